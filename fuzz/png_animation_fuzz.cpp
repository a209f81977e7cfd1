// Animated PNG played as the player does: open, then frame steps composing onto the canvas
// (frames anywhere on it, every disposal and blend); each step's changed areas lie on the canvas.
#include <cstdlib>

#include "picture/formats/png.h"

namespace {

void check_inside(const korvane::PixelRect& r, const korvane::ImageView& canvas) {
  if (r.empty()) return;
  if (r.left < 0 || r.top < 0 || r.right > canvas.width || r.bottom > canvas.height) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const korvane::ByteSpan bytes{data, size};
  // Keep each input cheap: a large canvas only costs time, not coverage.
  if (size >= 24) {
    const uint64_t width = uint64_t(data[16]) << 24 | data[17] << 16 | data[18] << 8 | data[19];
    const uint64_t height = uint64_t(data[20]) << 24 | data[21] << 16 | data[22] << 8 | data[23];
    if (width * height > (1u << 20)) return 0;
  }
  std::unique_ptr<korvane::Animation> animation = korvane::open_png_animation(bytes);
  if (!animation) return 0;
  const korvane::ImageView canvas = animation->canvas();
  if (!canvas.rows || canvas.width <= 0 || canvas.height <= 0 || canvas.bytes_per_pixel != 4) std::abort();
  for (int i = 0; i < 8; ++i) {
    animation->step();
    check_inside(animation->last_change().restored, canvas);
    check_inside(animation->last_change().drawn, canvas);
    if (animation->delay_ms() == 0) std::abort();
  }
  // A frame that replaces the whole canvas becomes it: the rows read are the canvas's now.
  const korvane::ImageView now = animation->canvas();
  if (!now.rows || now.width != canvas.width || now.height != canvas.height || now.stride != canvas.stride)
    std::abort();
  volatile uint8_t sink = 0;
  const size_t canvas_size = size_t(now.stride) * now.height;
  for (size_t i = 0; i < canvas_size; i += 61) sink = sink ^ now.rows[i];
  sink = sink ^ now.rows[canvas_size - 1];
  return 0;
}
