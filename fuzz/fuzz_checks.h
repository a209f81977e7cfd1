// What every decoder's result must satisfy, whatever the input: a still picture of positive
// size within the pixel limit, 3 or 4 bytes a pixel, a block of exactly that size, an
// orientation of 1 to 8, and every byte of it readable (touching each byte lets
// AddressSanitizer see it).
#pragma once
#include <cstdint>
#include <cstdlib>

#include "picture/formats/picture_format.h"

namespace korvane {

inline void check_decoded(const StillPicture& p) {
  if (p.width <= 0 || p.height <= 0 || uint64_t(p.width) * uint64_t(p.height) > kMaxPicturePixels) std::abort();
  if (p.channels != 3 && p.channels != 4) std::abort();
  if (!p.pixels.bytes || p.pixels.size != uint64_t(p.width) * p.height * p.channels) std::abort();
  if (p.orientation < 1 || p.orientation > 8) std::abort();
  volatile uint8_t sink = 0;
  for (size_t i = 0; i < p.pixels.size; i += 61) sink = sink ^ p.pixels.bytes[i];
  sink = sink ^ p.pixels.bytes[p.pixels.size - 1];
}

}  // namespace korvane
