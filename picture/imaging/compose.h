// Composing see-through pixels over a background colour: what the picture box does once to a
// still picture and the player to each changed area of an animation's canvas, before scaling.
#pragma once
#include <cstdint>

#include "picture/imaging/image_view.h"

namespace korvane {

struct Bgr {
  uint8_t blue = 0xFF;
  uint8_t green = 0xFF;
  uint8_t red = 0xFF;
};
constexpr Bgr kWhite{};

// The background colour of a colour value 0x00BBGGRR.
inline Bgr bgr_of_colour_value(uint32_t colour) {
  return Bgr{static_cast<uint8_t>(colour >> 16), static_cast<uint8_t>(colour >> 8), static_cast<uint8_t>(colour)};
}

// Writes `area` of `source` (4 bytes a pixel, straight alpha) composed over `background` to the
// same area of `target` (3 or 4 bytes a pixel; a fourth byte becomes 255). Both must hold the
// area; they may be the same pixels when both have 4 bytes a pixel. Each channel is (colour * alpha + background * (255
// - alpha)) / 255, rounded to nearest.
void compose_over(const ImageView& source, const MutableImageView& target, const PixelRect& area, Bgr background);

}  // namespace korvane
