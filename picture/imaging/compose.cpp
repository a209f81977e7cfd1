#include "picture/imaging/compose.h"

#include <cstring>

namespace korvane {
namespace {

// One row of `pixels` pixels. Most pixels are opaque or clear: those take what the sum gives for
// them without it; a run of opaque pixels onto four bytes a pixel is one copy (their alpha is
// already 255), or nothing at all when the row is composed in place.
template <int kTargetBpp>
void compose_row(const uint8_t* in, uint8_t* out, int32_t pixels, const unsigned (&under)[3]) {
  int32_t x = 0;
  while (x < pixels) {
    if (kTargetBpp == 4 && in[3] == 255) {
      int32_t run = 1;
      for (const uint8_t* a = in + 7; x + run + 4 <= pixels && (a[0] & a[4] & a[8] & a[12]) == 255; a += 16) run += 4;
      while (x + run < pixels && in[size_t(run) * 4 + 3] == 255) ++run;
      if (in != out) std::memmove(out, in, size_t(run) * 4);
      x += run;
      in += size_t(run) * 4;
      out += size_t(run) * 4;
      continue;
    }
    const unsigned alpha = in[3];
    if (alpha == 255) {
      for (int c = 0; c < 3; ++c) out[c] = in[c];
    } else if (alpha == 0) {
      for (int c = 0; c < 3; ++c) out[c] = static_cast<uint8_t>(under[c]);
    } else {
      for (int c = 0; c < 3; ++c) out[c] = static_cast<uint8_t>((in[c] * alpha + under[c] * (255 - alpha) + 127) / 255);
    }
    if (kTargetBpp == 4) out[3] = 0xFF;
    ++x;
    in += 4;
    out += kTargetBpp;
  }
}

}  // namespace

void compose_over(const ImageView& source, const MutableImageView& target, const PixelRect& area, Bgr background) {
  if (!source.rows || !target.rows || source.bytes_per_pixel != 4 || area.empty()) return;
  if (target.bytes_per_pixel != 3 && target.bytes_per_pixel != 4) return;
  const unsigned under[3] = {background.blue, background.green, background.red};
  for (int32_t y = area.top; y < area.bottom; ++y) {
    const uint8_t* in = source.rows + static_cast<ptrdiff_t>(y) * source.stride + static_cast<ptrdiff_t>(area.left) * 4;
    uint8_t* out = target.rows + static_cast<ptrdiff_t>(y) * target.stride +
                   static_cast<ptrdiff_t>(area.left) * target.bytes_per_pixel;
    if (target.bytes_per_pixel == 4)
      compose_row<4>(in, out, area.right - area.left, under);
    else
      compose_row<3>(in, out, area.right - area.left, under);
  }
}

}  // namespace korvane
