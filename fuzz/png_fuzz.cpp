// PNG stills: whatever the bytes, a picture that comes back has the block its size and channels
// imply, every byte of it readable.
#include <cstdlib>

#include "picture/formats/png.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::optional<korvane::StillPicture> picture = korvane::decode_png(korvane::ByteSpan{data, size});
  if (!picture) return 0;
  const uint64_t pixels = uint64_t(picture->width) * uint64_t(picture->height);
  if (picture->width <= 0 || picture->height <= 0 || pixels > korvane::kMaxPicturePixels) std::abort();
  if (picture->channels != 3 && picture->channels != 4) std::abort();
  if (picture->pixels.size != pixels * picture->channels) std::abort();
  if (picture->orientation < 1 || picture->orientation > 8) std::abort();
  volatile uint8_t sink = 0;
  for (size_t i = 0; i < picture->pixels.size; i += 61) sink = sink ^ picture->pixels.bytes[i];
  sink = sink ^ picture->pixels.bytes[picture->pixels.size - 1];
  return 0;
}
