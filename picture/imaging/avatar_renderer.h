// The avatar drawn from the picture itself, never read back from the display: the picture box's
// frame with the badge over its lower-right corner, and the badge's own rectangle with what lies
// beneath it, as the window shows them on a display of more than 16 bits per pixel.
//
// The picture is borrowed for the call: 3-byte pixels (blue, green, red) or 4-byte ones, whose
// fourth byte is either unused or straight (not premultiplied) alpha, composed over the box's
// white as the box composes it (compose.h). It is area-averaged to the box's size as stored, then
// turned as its orientation says, as the box does. A picture with a part chosen shows only that
// part, area-averaged from exactly its (sub-pixel) edges.
// The results are owned: blue, green, red pixels, rows top-down, no padding.
#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "generated/definition_numbers.h"
#include "picture/imaging/image_view.h"
#include "picture/imaging/orientation.h"
#include "picture/imaging/scaler.h"
#include "values/bytes.h"

namespace korvane {

// What the window's background shows where the system's colour cannot be asked: the standard
// button face of Windows, 0x00RRGGBB.
constexpr uint32_t kStandardWindowBackground = 0xF0F0F0;

enum class FourthByte { unused, straight_alpha };

struct AvatarPicture {
  AvatarPicture() = default;
  AvatarPicture(const ImageView& pixels, FourthByte fourth_byte = FourthByte::unused,
                int orientation = kOrientationAsStored, std::optional<SourceRect> part = std::nullopt)
      : pixels(pixels), fourth_byte(fourth_byte), orientation(orientation), part(part) {}

  ImageView pixels;  // rows null: no picture, the box's white
  FourthByte fourth_byte = FourthByte::unused;
  int orientation = kOrientationAsStored;
  // The part of the picture the box shows, in the subpixels of the picture as shown (turned);
  // none: the whole picture stretched. A part reaching outside the picture is refused.
  std::optional<SourceRect> part;
};

struct AvatarImages {
  std::vector<uint8_t> frame;  // kPictureBoxWidth x kPictureBoxHeight
  std::vector<uint8_t> badge;  // kBadgeButtonWidth x kBadgeButtonHeight
};

// `window_background` (0x00RRGGBB) fills the strip of the badge's rectangle that lies outside the
// box. Nothing when the picture's view is unusable (a side not positive, 1 or 2 bytes a pixel),
// its part is empty or reaches outside it, or memory runs out.
std::optional<AvatarImages> render_avatar(const AvatarPicture& picture, uint32_t window_background);

// The avatar file: the frame's BMP file image, then the badge's (bmp_file.h), back to back.
Bytes encode_avatar(const AvatarImages& images);

// Both steps; empty on failure.
Bytes make_avatar_file(const AvatarPicture& picture, uint32_t window_background);

}  // namespace korvane
