#include "picture/imaging/compose.h"

namespace korvane {

void compose_over(const ImageView& source, const MutableImageView& target, const PixelRect& area, Bgr background) {
  if (!source.rows || !target.rows || source.bytes_per_pixel != 4 || area.empty()) return;
  if (target.bytes_per_pixel != 3 && target.bytes_per_pixel != 4) return;
  const unsigned under[3] = {background.blue, background.green, background.red};
  for (int32_t y = area.top; y < area.bottom; ++y) {
    const uint8_t* in = source.rows + static_cast<ptrdiff_t>(y) * source.stride + static_cast<ptrdiff_t>(area.left) * 4;
    uint8_t* out = target.rows + static_cast<ptrdiff_t>(y) * target.stride +
                   static_cast<ptrdiff_t>(area.left) * target.bytes_per_pixel;
    for (int32_t x = area.left; x < area.right; ++x, in += 4, out += target.bytes_per_pixel) {
      const unsigned alpha = in[3];
      for (int c = 0; c < 3; ++c) out[c] = static_cast<uint8_t>((in[c] * alpha + under[c] * (255 - alpha) + 127) / 255);
      if (target.bytes_per_pixel == 4) out[3] = 0xFF;
    }
  }
}

}  // namespace korvane
