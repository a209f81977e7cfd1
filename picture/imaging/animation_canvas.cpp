/*
 * Composes an animation's frames on a canvas it owns, four bytes a pixel, and records what each
 * step changed. make fills the new canvas with its background. Each step then undoes the previous
 * frame's pending disposal, through begin_play or dispose_last_frame, before draw_frame puts the
 * next frame on. draw_frame clips the frame's area to the canvas, saves the covered pixels when
 * the disposal is a restore, and copies or blends the frame in. end_draw then stores the disposal
 * and the clipped area in pending_ and pending_area_ for the next step to act on. A full-canvas
 * replacing frame swaps buffers with the canvas, so frame_rows must be written again before every
 * frame.
 */
#include "picture/imaging/animation_canvas.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace korvane {
namespace {

bool same_rect(const PixelRect& a, const PixelRect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// `source` over `target`, one pixel of blue, green, red, alpha each.
template <OverArithmetic kArithmetic>
inline void over_pixel(const uint8_t* source, uint8_t* target) {
  const uint32_t source_alpha = source[3];
  if constexpr (kArithmetic == OverArithmetic::exact) {
    // An opaque source, or any source onto a fully clear canvas pixel, gives exactly the source,
    // so it is copied unrounded.
    if (source_alpha == 255 || target[3] == 0) {
      std::memcpy(target, source, 4);
      return;
    }
    if (source_alpha == 0) return;
    // For example, a source alpha of 128 over a canvas alpha of 255 gives under = 255 * 127 =
    // 32385.
    const uint32_t under = target[3] * (255 - source_alpha);  // the canvas's share, times 255
    const uint32_t alpha255 = source_alpha * 255 + under;
    for (int c = 0; c < 3; ++c)
      target[c] = uint8_t((source[c] * source_alpha * 255 + target[c] * under + alpha255 / 2) / alpha255);
    target[3] = uint8_t((alpha255 + 127) / 255);
  } else {
    if (source_alpha == 0) return;
    // The canvas's weight is truncated to 8 bits. With a source alpha of 128 over 255, it is 255 *
    // 128 >> 8 = 127, which gives alpha = 255 and scale = 16777216 / 255 = 65793. A white source
    // over black then yields 32640 * 65793 >> 24 = 127, where the exact arithmetic gives 128.
    const uint32_t target_weight = (target[3] * (256 - source_alpha)) >> 8;
    const uint32_t alpha = source_alpha + target_weight;
    const uint32_t scale = (uint32_t{1} << 24) / alpha;
    for (int c = 0; c < 3; ++c)
      target[c] = static_cast<uint8_t>(((source[c] * source_alpha + target[c] * target_weight) * scale) >> 24);
    target[3] = static_cast<uint8_t>(alpha);
  }
}

template <OverArithmetic kArithmetic>
void over_row(const uint8_t* source, uint8_t* target, size_t pixels) {
  for (size_t x = 0; x < pixels; ++x) over_pixel<kArithmetic>(source + x * 4, target + x * 4);
}

// A canvas word as the bytes in memory: little-endian blue, green, red, alpha.
inline void store_word(uint32_t word, uint8_t* p) {
  p[0] = uint8_t(word);
  p[1] = uint8_t(word >> 8);
  p[2] = uint8_t(word >> 16);
  p[3] = uint8_t(word >> 24);
}

}  // namespace

std::optional<AnimationCanvas> AnimationCanvas::make(int32_t width, int32_t height, uint32_t background,
                                                     OverArithmetic over) {
  if (width <= 0 || height <= 0) return std::nullopt;
  // Both sides are positive int32 values here, so their 64-bit product cannot overflow.
  const uint64_t pixels = uint64_t(width) * uint64_t(height);
  if (pixels > kMaxCanvasPixels) return std::nullopt;
  AnimationCanvas canvas;
  canvas.pixels_ = allocate_pixel_block(pixels * 4);
  if (!canvas.pixels_.bytes) return std::nullopt;
  canvas.width_ = width;
  canvas.height_ = height;
  canvas.background_ = background;
  canvas.over_ = over;
  // A canvas word's top byte is its alpha.
  canvas.opaque_background_ = background >> 24 == 0xFF;
  canvas.fill(PixelRect{0, 0, width, height}, background);
  return canvas;
}

ImageView AnimationCanvas::view() const {
  return ImageView{pixels_.bytes.get(), width_, height_, static_cast<ptrdiff_t>(width_) * 4, 4};
}

uint32_t AnimationCanvas::pixel_at(int32_t x, int32_t y) const {
  const uint8_t* p = at(x, y);
  // Rebuilds the 0xAARRGGBB word from the stored blue, green, red, alpha bytes.
  return uint32_t{p[3]} << 24 | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
}

PixelBlock AnimationCanvas::take_pixels() {
  // Zeroing the size leaves view() describing an empty image once the pixels have gone.
  width_ = height_ = 0;
  return std::move(pixels_);
}

PixelRect AnimationCanvas::clip(const PixelRect& area) const {
  const int32_t left = std::max(area.left, 0), top = std::max(area.top, 0);
  const int32_t right = std::min(area.right, width_), bottom = std::min(area.bottom, height_);
  // For example, an area of {-10, 5, 20, 30} on a 16 x 16 canvas gives {0, 5, 16, 16}, and an area
  // entirely off the canvas gives the default empty rectangle.
  if (right <= left || bottom <= top) return PixelRect{};
  return PixelRect{left, top, right, bottom};
}

void AnimationCanvas::fill(const PixelRect& area, uint32_t word) {
  // at() does no bounds checking, so `area` must already lie on the canvas. The callers pass
  // either the whole canvas or a rectangle from clip().
  const size_t row = size_t(area.right - area.left) * 4;
  for (int32_t y = area.top; y < area.bottom; ++y) {
    uint8_t* p = at(area.left, y);
    if (word == 0) {
      std::memset(p, 0, row);
    } else {
      for (size_t x = 0; x < row; x += 4) store_word(word, p + x);
    }
  }
}

bool AnimationCanvas::save(const PixelRect& area) {
  if (area.empty()) return true;
  const size_t row = size_t(area.right - area.left) * 4;
  const uint64_t size = uint64_t(row) * uint64_t(area.bottom - area.top);
  // saved_ only ever grows, so a smaller area reuses it. Its rows are packed at the area's width,
  // and dispose_last_frame reads them back at the width of pending_area_, which is the same
  // clipped rectangle.
  if (saved_.size < size) saved_ = allocate_pixel_block(size);
  if (!saved_.bytes) return false;
  for (int32_t y = area.top; y < area.bottom; ++y)
    std::memcpy(saved_.bytes.get() + size_t(y - area.top) * row, at(area.left, y), row);
  return true;
}

void AnimationCanvas::begin_play() {
  // Before any draw, the canvas still holds the background that make() filled in, so nothing needs
  // clearing.
  if (drawn_) {
    change_.restored = PixelRect{0, 0, width_, height_};
    fill(change_.restored, background_);
  }
  // Drops the previous play's last disposal, so that it is not applied to the freshly cleared
  // canvas.
  pending_ = Disposal::keep;
}

void AnimationCanvas::dispose_last_frame() {
  const PixelRect area = pending_area_;
  if (pending_ == Disposal::clear) {
    fill(area, background_);
    change_.restored = area;
  } else if (pending_ == Disposal::restore) {
    const size_t row = size_t(area.right - area.left) * 4;
    for (int32_t y = area.top; y < area.bottom; ++y)
      std::memcpy(at(area.left, y), saved_.bytes.get() + size_t(y - area.top) * row, row);
    change_.restored = area;
  }
  // Resetting to keep makes a second call do nothing.
  pending_ = Disposal::keep;
}

uint8_t* AnimationCanvas::frame_rows(int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) return nullptr;
  const uint64_t size = uint64_t(width) * uint64_t(height) * 4;
  // The buffer only grows, so a smaller frame reuses it. A frame smaller than the buffer uses just
  // its first width * height * 4 bytes.
  if (frame_.size < size) {
    frame_ = allocate_pixel_block(size);
    if (!frame_.bytes) {
      // A failed allocation leaves frame_.bytes null, and draw_frame then returns without drawing.
      frame_width_ = frame_height_ = 0;
      return nullptr;
    }
  }
  frame_width_ = width;
  frame_height_ = height;
  return frame_.bytes.get();
}

Disposal AnimationCanvas::begin_draw(const FrameRules& rules, const PixelRect& on) {
  // With no memory to keep what the frame covers, the frame stays.
  if (rules.disposal == Disposal::restore && !save(on)) return Disposal::keep;
  return rules.disposal;
}

void AnimationCanvas::end_draw(const PixelRect& on, Disposal disposal, bool frame_opaque) {
  // `on` is already clipped, so the reported change and the later disposal both stay on the
  // canvas.
  change_.drawn = on;
  pending_ = disposal;
  pending_area_ = on;
  // Only the first frame counts: opaque() must not turn true in the middle of a play, when a
  // player has been composing the canvas over a background.
  if (!drawn_) covered_ = frame_opaque && same_rect(on, PixelRect{0, 0, width_, height_});
  drawn_ = true;
}

void AnimationCanvas::draw_frame(const FrameRules& rules) {
  const PixelRect& area = rules.area;
  // The 64-bit differences keep right - left from overflowing. A frame whose size disagrees with
  // the area is dropped without changing the canvas or the pending disposal.
  if (!pixels_.bytes || !frame_.bytes || int64_t{area.right} - area.left != frame_width_ ||
      int64_t{area.bottom} - area.top != frame_height_)
    return;
  const PixelRect on = clip(area);
  const Disposal disposal = begin_draw(rules, on);
  // When every pixel of a frame has alpha 255, source-over gives the same result as a copy.
  const bool replaces = rules.blend == Blend::replace || rules.opaque;
  // The swap needs equal block sizes, because frame_ may have grown past the canvas's size on an
  // earlier, larger frame.
  if (replaces && same_rect(area, PixelRect{0, 0, width_, height_}) && frame_.size == pixels_.size) {
    // The frame replaces the whole canvas and becomes it; the old canvas takes the next frame.
    std::swap(frame_, pixels_);
  } else if (!on.empty()) {
    const size_t row = size_t(frame_width_) * 4;
    const size_t pixels = size_t(on.right - on.left);
    // Skips the rows and columns clipped off at the top and left. An area whose left is -3 starts
    // 12 bytes into each frame row.
    const uint8_t* source =
        frame_.bytes.get() + size_t(int64_t{on.top} - area.top) * row + size_t(int64_t{on.left} - area.left) * 4;
    for (int32_t y = on.top; y < on.bottom; ++y, source += row) {
      uint8_t* target = at(on.left, y);
      if (replaces)
        std::memcpy(target, source, pixels * 4);
      else if (over_ == OverArithmetic::exact)
        over_row<OverArithmetic::exact>(source, target, pixels);
      else
        over_row<OverArithmetic::libwebp>(source, target, pixels);
    }
  }
  end_draw(on, disposal, rules.opaque);
}

void AnimationCanvas::draw_frame(const FrameRules& rules, const IndexedFrame& frame) {
  const PixelRect& area = rules.area;
  // The stride must cover the area's full width, because clipped rows are still read from the
  // area's own origin.
  if (!pixels_.bytes || !frame.indices || !frame.colours || frame.stride < int64_t{area.right} - area.left) return;
  const PixelRect on = clip(area);
  const Disposal disposal = begin_draw(rules, on);
  // A copy of the table on the stack, which the rows cannot alias: the compiler then runs the
  // lookups several pixels at a time.
  uint32_t colours[256];
  bool opaque = true, see_through_only = true;  // every entry opaque; every entry opaque or clear
  for (int i = 0; i < 256; ++i) {
    colours[i] = frame.colours[i];
    const uint32_t alpha = colours[i] >> 24;
    opaque &= alpha == 255;
    see_through_only &= alpha == 255 || alpha == 0;
  }
  // The format's own statement that the frame is opaque counts even when the table has see-through
  // entries.
  opaque |= rules.opaque;
  const bool replaces = rules.blend == Blend::replace || opaque;
  const bool exact = over_ == OverArithmetic::exact;
  const size_t columns = size_t(on.right - on.left);
  for (int32_t y = on.top; y < on.bottom; ++y) {
    const uint8_t* in = frame.indices + (int64_t{y} - area.top) * frame.stride + (int64_t{on.left} - area.left);
    uint8_t* target = at(on.left, y);
    uint32_t* out = reinterpret_cast<uint32_t*>(target);
    if (replaces) {
      for (size_t x = 0; x < columns; ++x) out[x] = colours[in[x]];
    } else if (see_through_only) {
      // A clear pixel leaves the canvas as it was, except that the exact arithmetic copies it
      // onto a clear one.
      for (size_t x = 0; x < columns; ++x) {
        const uint32_t word = colours[in[x]];
        // Alphas here are only 0 or 255, so a nonzero top byte means an opaque pixel that replaces
        // the canvas. A clear pixel is written only under the exact arithmetic onto a clear canvas
        // pixel, which matches over_pixel's copy rule for that case.
        if (word >> 24 || (exact && out[x] >> 24 == 0)) out[x] = word;
      }
    } else {
      // over_pixel takes bytes, so each table word is laid out as blue, green, red, alpha first.
      uint8_t source[4];
      for (size_t x = 0; x < columns; ++x) {
        store_word(colours[in[x]], source);
        if (exact)
          over_pixel<OverArithmetic::exact>(source, target + x * 4);
        else
          over_pixel<OverArithmetic::libwebp>(source, target + x * 4);
      }
    }
  }
  end_draw(on, disposal, opaque);
}

}  // namespace korvane
