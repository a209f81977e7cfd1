// A GIF as an animation: the stream state of gif.h, and the animation canvas on which its frames
// are composed. One frame step restores what the previous frame's disposal asks for, decodes the
// next frame from the compressed stream and hands it to the canvas; no decoded frames are kept
// besides the canvas. The first step makes the canvas (opaque white, the screen's size); the
// walker never ends a stream, so neither do the steps, and loop counts are not read: a GIF plays
// for ever.
#pragma once
#include <cstdint>
#include <optional>
#include <utility>

#include "picture/formats/gif.h"
#include "picture/formats/picture_format.h"
#include "picture/imaging/animation_canvas.h"

namespace korvane {

class GifAnimation : public Animation {
 public:
  // `stream` has had its header parsed; its read position should be 0.
  explicit GifAnimation(GifStream stream) : stream_(std::move(stream)) {}

  // The canvas, or rows null before the first step and when a canvas of the screen's size was
  // refused (the animation then steps through its frames with nothing to draw on).
  ImageView canvas() const override { return canvas_ ? canvas_->view() : ImageView{}; }
  // One frame: undo the last frame's disposal, take the next frame from the walker and compose
  // it. False when the walker gave no frame (only the restore may then have changed the canvas).
  bool step() override;
  const CanvasChange& last_change() const override { return canvas_ ? canvas_->change() : no_change_; }
  // Its delay in milliseconds, 0 standing for 50.
  uint32_t delay_ms() const override;
  uint32_t loop_count() const override { return 0; }
  bool opaque() const override { return true; }  // a white canvas, and frames without alpha

  // Why the last step gave no frame (none after a frame).
  DecodeFailure last_failure() const { return last_failure_; }
  bool has_canvas() const { return canvas_.has_value(); }
  const AnimationCanvas* animation_canvas() const { return canvas_ ? &*canvas_ : nullptr; }
  // Hands the canvas's pixels over; the animation has no canvas afterwards.
  PixelBlock take_canvas_pixels();
  const GifStream& stream() const { return stream_; }

 private:
  GifStream stream_;
  GifFrame frame_;
  bool canvas_tried_ = false;
  std::optional<AnimationCanvas> canvas_;
  CanvasChange no_change_;
  uint32_t colours_[256] = {};
  DecodeFailure last_failure_ = DecodeFailure::none;
};

}  // namespace korvane
