// The avatar file around a drawn frame: the picture box's frame (what the scene drew, at the
// avatar's 150 x 150) with the badge over its lower-right corner, and the badge's own rectangle
// with what lies beneath it, as the window shows them on a display of more than 16 bits per pixel.
// The frame is borrowed for the call: 3 or 4 bytes a pixel (blue, green, red, a fourth unused).
// The results are owned: blue, green, red pixels, rows top-down, no padding.
#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "generated/definition_numbers.h"
#include "picture/imaging/image_view.h"
#include "values/bytes.h"

namespace korvane {

// What the window's background shows where the system's colour cannot be asked: the standard
// button face of Windows, 0x00RRGGBB.
constexpr uint32_t kStandardWindowBackground = 0xF0F0F0;

struct AvatarImages {
  std::vector<uint8_t> frame;  // kPictureBoxWidth x kPictureBoxHeight
  std::vector<uint8_t> badge;  // kBadgeButtonWidth x kBadgeButtonHeight
};

// `window_background` (0x00RRGGBB) fills the strip of the badge's rectangle that lies outside the
// box. Nothing when the frame is not kPictureBoxWidth x kPictureBoxHeight pixels of 3 or 4 bytes,
// or memory runs out.
std::optional<AvatarImages> render_avatar(const ImageView& frame, uint32_t window_background);

// The avatar file: the frame's BMP file image, then the badge's (bmp_file.h), back to back.
Bytes encode_avatar(const AvatarImages& images);

// Both steps; empty on failure.
Bytes make_avatar_file(const ImageView& frame, uint32_t window_background);

}  // namespace korvane
