/*
 * Composes GIF animation frames onto an owned canvas of 4 bytes a pixel, which is filled with
 * opaque white when made. draw_frame clips each frame through clip(). It then turns the frame's
 * 256-entry palette into opaque canvas words and copies index rows, skipping pixels whose palette
 * colour equals the key. save_area copies one clipped rectangle into saved_ and records its place
 * in saved_place_, replacing any earlier copy. restore_saved_area writes that copy back and drops
 * it.
 */
#include "picture/imaging/canvas.h"

#include <algorithm>
#include <cstring>

namespace korvane {
namespace {

// ORed onto each palette colour in draw_frame, so drawn pixels keep the canvas opaque.
constexpr uint32_t kOpaque = 0xFF000000;
constexpr uint32_t kOpaqueWhite = 0xFFFFFFFF;

// width * height when both are positive and the product stays within `limit`, else 0.
uint64_t checked_pixels(int32_t width, int32_t height, uint64_t limit) {
  if (width <= 0 || height <= 0) return 0;
  // Each side is below 2^31, so the product fits in 64 bits. For example, 100000 x 100000 is
  // 10^10, which is above kMaxCanvasPixels, so the result is 0 and make() fails.
  const uint64_t n = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
  return n <= limit ? n : 0;
}

}  // namespace

std::optional<GifCanvas> GifCanvas::make(int32_t width, int32_t height) {
  const uint64_t n = checked_pixels(width, height, kMaxCanvasPixels);
  if (n == 0) return std::nullopt;
  GifCanvas canvas;
  // n is at most kMaxCanvasPixels, so n * 4 cannot overflow.
  canvas.pixels_ = allocate_pixel_block(n * 4);
  if (!canvas.pixels_.bytes) return std::nullopt;
  canvas.width_ = width;
  canvas.height_ = height;
  uint32_t* p = reinterpret_cast<uint32_t*>(canvas.pixels_.bytes.get());
  // Blue, green, red, alpha in memory: opaque white is 0xFFFFFFFF as a little-endian word.
  std::fill(p, p + n, kOpaqueWhite);
  return canvas;
}

ImageView GifCanvas::view() const {
  return ImageView{pixels_.bytes.get(), width_, height_, static_cast<ptrdiff_t>(width_) * 4, 4};
}

uint32_t GifCanvas::pixel_at(int32_t x, int32_t y) const {
  const uint8_t* p =
      pixels_.bytes.get() + (static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)) * 4;
  // Bytes 0 to 2 are blue, green and red; alpha is dropped. There is no bounds check.
  return uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
}

GifCanvas::Clip GifCanvas::clip(int32_t left, int32_t top, int32_t width, int32_t height) const {
  // 64-bit so that a far-off placement plus its size cannot overflow.
  const int64_t x0 = std::max<int64_t>(left, 0);
  const int64_t y0 = std::max<int64_t>(top, 0);
  // A negative size counts as 0, so the area collapses to empty. For example, left -10, width 30
  // on a 16-wide canvas gives x0 0 and x1 16, a clip 16 wide.
  const int64_t x1 = std::min<int64_t>(int64_t{left} + std::max(width, 0), width_);
  const int64_t y1 = std::min<int64_t>(int64_t{top} + std::max(height, 0), height_);
  // Callers test only width == 0 for the empty result.
  if (x1 <= x0 || y1 <= y0) return Clip{};
  return Clip{static_cast<int32_t>(x0), static_cast<int32_t>(y0), static_cast<int32_t>(x1 - x0),
              static_cast<int32_t>(y1 - y0)};
}

PixelRect GifCanvas::saved_area() const {
  if (!saved_.bytes) return PixelRect{};
  // saved_place_ is meaningful only while saved_ holds bytes.
  const Clip c = saved_place_;
  return PixelRect{c.left, c.top, c.left + c.width, c.top + c.height};
}

PixelRect GifCanvas::area_on_canvas(int32_t left, int32_t top, int32_t width, int32_t height) const {
  const Clip c = clip(left, top, width, height);
  if (c.width == 0) return PixelRect{};
  return PixelRect{c.left, c.top, c.left + c.width, c.top + c.height};
}

void GifCanvas::draw_frame(const GifFrame& frame, int32_t left, int32_t top, std::optional<uint32_t> key_colour) {
  // Rows are read stride bytes apart and width bytes long, so stride must be at least width.
  if (!pixels_.bytes || !frame.indices || frame.width <= 0 || frame.height <= 0 || frame.stride < frame.width) return;
  const Clip c = clip(left, top, frame.width, frame.height);
  if (c.width == 0) return;
  // The key is a colour, not an index: every table entry of that colour is see-through.
  bool see_through[256] = {};
  bool any_see_through = false;
  uint32_t colour[256];
  uint32_t drawn[256];  // the colour as a canvas word: alpha 255
  // The tables cover every byte value, so any index read from the frame has an entry.
  for (int i = 0; i < 256; ++i) {
    const uint8_t* e = frame.palette[i];
    colour[i] = uint32_t{e[2]} << 16 | uint32_t{e[1]} << 8 | e[0];
    drawn[i] = colour[i] | kOpaque;
    see_through[i] = key_colour && colour[i] == *key_colour;
    any_see_through |= see_through[i];
  }
  // For example, left -3 gives c.left 0 and fx 3, skipping three frame columns past the left edge.
  const int32_t fx = c.left - left;  // first frame column and row that land on the canvas
  const int32_t fy = c.top - top;
  for (int32_t y = 0; y < c.height; ++y) {
    const uint8_t* in = frame.indices.get() + static_cast<size_t>(fy + y) * static_cast<size_t>(frame.stride) + fx;
    uint32_t* out = reinterpret_cast<uint32_t*>(pixels_.bytes.get()) +
                    static_cast<size_t>(c.top + y) * static_cast<size_t>(width_) + c.left;
    // A frame with no see-through entry takes the loop without a test per pixel.
    if (any_see_through) {
      for (int32_t x = 0; x < c.width; ++x) {
        if (!see_through[in[x]]) out[x] = drawn[in[x]];
      }
    } else {
      for (int32_t x = 0; x < c.width; ++x) out[x] = drawn[in[x]];
    }
  }
}

void GifCanvas::save_area(int32_t left, int32_t top, int32_t width, int32_t height) {
  // The old copy is dropped first, so an empty or failed save leaves has_saved_area() false.
  saved_ = PixelBlock{};
  const Clip c = clip(left, top, width, height);
  if (c.width == 0 || !pixels_.bytes) return;
  const size_t row = static_cast<size_t>(c.width) * 4;
  saved_ = allocate_pixel_block(static_cast<uint64_t>(row) * static_cast<uint64_t>(c.height));
  if (!saved_.bytes) return;  // nothing to restore later: the frame then stays on the canvas
  // The place is recorded only once the copy exists.
  saved_place_ = c;
  for (int32_t y = 0; y < c.height; ++y) {
    std::memcpy(saved_.bytes.get() + static_cast<size_t>(y) * row,
                pixels_.bytes.get() + (static_cast<size_t>(c.top + y) * static_cast<size_t>(width_) + c.left) * 4, row);
  }
}

void GifCanvas::restore_saved_area() {
  if (!saved_.bytes) return;
  const Clip c = saved_place_;
  const size_t row = static_cast<size_t>(c.width) * 4;
  for (int32_t y = 0; y < c.height; ++y) {
    std::memcpy(pixels_.bytes.get() + (static_cast<size_t>(c.top + y) * static_cast<size_t>(width_) + c.left) * 4,
                saved_.bytes.get() + static_cast<size_t>(y) * row, row);
  }
  // Dropping the copy makes a second restore do nothing.
  saved_ = PixelBlock{};
}
}  // namespace korvane
