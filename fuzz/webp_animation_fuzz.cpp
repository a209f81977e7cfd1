// Plays hostile WebP animations as the player does: steps past the last frame and round again,
// composing with every blend and dispose rule; what a step says it changed lies on the canvas.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "picture/formats/webp.h"

namespace {

bool inside(const korvane::PixelRect& r, const korvane::ImageView& canvas) {
  return r.empty() || (r.left >= 0 && r.top >= 0 && r.right <= canvas.width && r.bottom <= canvas.height);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::unique_ptr<korvane::Animation> animation = korvane::open_webp_animation(korvane::ByteSpan{data, size});
  if (!animation) return 0;
  const korvane::ImageView canvas = animation->canvas();
  if (!canvas.rows || canvas.width <= 0 || canvas.height <= 0 || canvas.stride != ptrdiff_t(canvas.width) * 4)
    std::abort();
  if (uint64_t(canvas.width) * uint64_t(canvas.height) > korvane::kMaxCanvasPixels) std::abort();
  for (int i = 0; i < 12; ++i) {
    const bool stepped = animation->step();
    const korvane::CanvasChange& change = animation->last_change();
    if (!inside(change.restored, canvas) || !inside(change.drawn, canvas)) std::abort();
    if (stepped && (change.drawn.empty() || animation->delay_ms() == 0)) std::abort();
    if (!stepped && !change.empty()) std::abort();
  }
  // A frame that replaces the whole canvas becomes it: the rows read are the canvas's now.
  const korvane::ImageView now = animation->canvas();
  if (!now.rows || now.width != canvas.width || now.height != canvas.height || now.stride != canvas.stride)
    std::abort();
  volatile uint8_t sink = 0;
  const size_t bytes = size_t(now.width) * now.height * 4;
  for (size_t i = 0; i < bytes; i += 61) sink = sink ^ now.rows[i];
  return 0;
}
