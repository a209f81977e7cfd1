// Plays hostile GIF bytes the way the picture box's player does: header, then frame steps
// composing onto the canvas (placements outside the screen, restoring disposals, colour keys).
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "picture/formats/gif_animation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  korvane::GifStream stream;
  if (!korvane::parse_gif_header(korvane::ByteSpan{data, size}, stream)) return 0;
  // Keep each input cheap: a large screen only costs time, not coverage.
  if (uint64_t{stream.screen_width} * stream.screen_height > (1u << 20)) return 0;
  korvane::GifAnimation animation(std::move(stream));
  for (int i = 0; i < 8; ++i) {
    animation.step();
    animation.delay_ms();
    // What a step says it changed lies on the canvas, however far off the screen a frame was placed.
    const korvane::ImageView canvas = animation.canvas();
    for (const korvane::PixelRect& r : {animation.last_change().restored, animation.last_change().drawn})
      if (!r.empty() && (r.left < 0 || r.top < 0 || r.right > canvas.width || r.bottom > canvas.height)) std::abort();
  }
  return 0;
}
