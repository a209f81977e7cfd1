#include "fuzz/fuzz_checks.h"
#include "picture/formats/decoders.h"
#include "picture/formats/exif.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  korvane::DecodeFailure why = korvane::DecodeFailure::none;
  auto picture = korvane::decode_jpeg(korvane::ByteSpan{data, size}, &why);
  if (picture) korvane::check_decoded(*picture);
  if (bool(picture) != (why == korvane::DecodeFailure::none)) std::abort();
  // The marker walk on its own, past whatever made the library give up.
  const int orientation = korvane::jpeg_exif_orientation(korvane::ByteSpan{data, size});
  if (orientation < 1 || orientation > 8) std::abort();
  return 0;
}
