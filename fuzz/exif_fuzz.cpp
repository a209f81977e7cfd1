// The EXIF block parser on its own: the input is an APP1 marker's contents ("Exif\0\0" and a TIFF
// header are where the interesting paths start, so the seeds begin with them).
#include <cstdlib>

#include "picture/formats/exif.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int orientation = korvane::exif_orientation_of_block(korvane::ByteSpan{data, size});
  if (orientation < 1 || orientation > 8) std::abort();
  return 0;
}
