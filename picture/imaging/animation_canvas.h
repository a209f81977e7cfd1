// The canvas on which an animation's frames are composed, whatever the format: 4 bytes a pixel
// (blue, green, red, alpha; straight alpha, not premultiplied), rows top-down, stride = width * 4,
// owned by the canvas. A format decodes each frame's rectangle and hands it over with its rules
// (where it goes, how it is blended, what becomes of it once its time is over); the canvas
// applies them and keeps what each step changed. A rectangle may reach past the canvas: only the
// part on it is drawn, saved and reported.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>

#include "picture/imaging/image_view.h"
#include "picture/imaging/pixel_block.h"

namespace korvane {

// The canvas areas one step changed: what it put back of the frame before (disposals, and a new
// play's clearing) and where it drew its frame, each clipped to the canvas and empty when there
// is none. Two rectangles rather than the one around both: a small frame far from the last one
// changes little.
struct CanvasChange {
  PixelRect restored;
  PixelRect drawn;
  bool empty() const { return restored.empty() && drawn.empty(); }
};

// What becomes of a frame's rectangle before the next frame is drawn.
enum class Disposal : uint8_t {
  keep,     // it stays as drawn
  clear,    // back to the canvas's background
  restore,  // back to what the canvas held there before the frame
};

enum class Blend : uint8_t {
  replace,  // the frame's pixels, alpha and all, take the canvas's
  over,     // source-over
};

// How source-over rounds. Each is a format's reference composition, kept to the byte so that
// frames compose as that format's own tools show them.
enum class OverArithmetic : uint8_t {
  // Each channel the rounded quotient of the weighted sum; an opaque pixel, or any pixel onto a
  // clear one, is copied as it is.
  exact,
  // libwebp's animation decoder: the canvas weighed in 8 bits, the sum scaled by a 24-bit
  // reciprocal and truncated; a clear pixel leaves the canvas as it was.
  libwebp,
};

struct FrameRules {
  PixelRect area;  // where the frame goes: its size is the frame's
  Disposal disposal = Disposal::keep;
  Blend blend = Blend::replace;
  // The format's word that every pixel of the frame has alpha 255: "over" then replaces.
  bool opaque = false;
};

// Frame pixels as 8-bit indices, rows top-down `stride` bytes apart, into a table of 256 canvas
// words (blue, green, red, alpha as a little-endian uint32_t).
struct IndexedFrame {
  const uint8_t* indices = nullptr;
  ptrdiff_t stride = 0;
  const uint32_t* colours = nullptr;
};

// A step: begin_step(), then begin_play() for the first frame of a play or dispose_last_frame()
// for any other, then one draw_frame(). A format may dispose of the last frame before it decodes
// the next (GIF) or only once the next has decoded (so that a broken frame changes nothing).
class AnimationCanvas {
 public:
  // A canvas filled with `background` (a canvas word), or nullopt when a side is not positive,
  // the size is above kMaxCanvasPixels or the memory cannot be had.
  static std::optional<AnimationCanvas> make(int32_t width, int32_t height, uint32_t background, OverArithmetic over);

  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  ImageView view() const;
  // The canvas word at (x, y), which must lie on the canvas: 0xAARRGGBB.
  uint32_t pixel_at(int32_t x, int32_t y) const;
  // Hands the pixels over (the canvas is empty afterwards).
  PixelBlock take_pixels();

  // The format's word, before the first frame, that every frame it will draw is opaque and that
  // no frame is ever cleared to a see-through background.
  void promise_opaque_frames() { opaque_frames_ = true; }
  // True when every pixel is opaque: the background is, or the format's promise holds and the
  // first frame drawn covered the whole canvas. Once true it stays true, so that a player may
  // show the canvas as it is from then on.
  bool opaque() const { return opaque_background_ || (opaque_frames_ && covered_); }

  // What changed since begin_step().
  const CanvasChange& change() const { return change_; }
  void begin_step() { change_ = CanvasChange{}; }
  // A play starts again: once any frame has been drawn, the whole canvas goes back to its
  // background, and no disposal is left to do.
  void begin_play();
  // Does what the last frame drawn asked for its rectangle, once.
  void dispose_last_frame();

  // Rows of width * 4 bytes for the next frame's pixels, kept from frame to frame; null when the
  // memory cannot be had.
  uint8_t* frame_rows(int32_t width, int32_t height);
  // Draws the pixels last written at frame_rows(), whose size must be the area's.
  void draw_frame(const FrameRules& rules);
  void draw_frame(const FrameRules& rules, const IndexedFrame& frame);

 private:
  // The part of `area` on the canvas (empty when none).
  PixelRect clip(const PixelRect& area) const;
  uint8_t* at(int32_t x, int32_t y) const {
    return pixels_.bytes.get() + (static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)) * 4;
  }
  void fill(const PixelRect& area, uint32_t word);
  // Keeps a copy of `area` for a later restore; false when the memory cannot be had.
  bool save(const PixelRect& area);
  // What every draw shares: the copy a restore needs before it, the change and the pending
  // disposal after it. begin_draw gives the disposal that will be done.
  Disposal begin_draw(const FrameRules& rules, const PixelRect& on);
  void end_draw(const PixelRect& on, Disposal disposal, bool frame_opaque);

  int32_t width_ = 0;
  int32_t height_ = 0;
  uint32_t background_ = 0;
  OverArithmetic over_ = OverArithmetic::exact;
  PixelBlock pixels_;
  PixelBlock frame_;  // the next frame's pixels, rows of frame_width_ * 4 bytes
  int32_t frame_width_ = 0;
  int32_t frame_height_ = 0;
  PixelBlock saved_;  // what a "restore" puts back, rows of the pending area's width
  Disposal pending_ = Disposal::keep;
  PixelRect pending_area_;
  CanvasChange change_;
  bool drawn_ = false;
  bool opaque_background_ = false;
  bool opaque_frames_ = false;
  bool covered_ = false;
};

}  // namespace korvane
