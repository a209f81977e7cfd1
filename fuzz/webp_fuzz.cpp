// Hostile bytes through the WebP still decoder (and, for animated files, its first frame): a
// picture that comes back has the size its header gives, inside the limits, every byte readable.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "picture/formats/webp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  korvane::DecodeFailure why = korvane::DecodeFailure::none;
  const std::optional<korvane::StillPicture> picture = korvane::decode_webp(korvane::ByteSpan{data, size}, &why);
  if (!picture) {
    if (why == korvane::DecodeFailure::none) std::abort();  // a refusal always says why
    return 0;
  }
  if (why != korvane::DecodeFailure::none) std::abort();
  if (picture->width <= 0 || picture->height <= 0 || (picture->channels != 3 && picture->channels != 4)) std::abort();
  if (uint64_t(picture->width) * uint64_t(picture->height) > korvane::kMaxPicturePixels) std::abort();
  if (picture->pixels.size != size_t(picture->width) * picture->height * picture->channels) std::abort();
  if (picture->orientation < 1 || picture->orientation > 8) std::abort();
  volatile uint8_t sink = 0;
  for (size_t i = 0; i < picture->pixels.size; i += 61) sink = sink ^ picture->pixels.bytes[i];
  sink = sink ^ picture->pixels.bytes[picture->pixels.size - 1];
  return 0;
}
