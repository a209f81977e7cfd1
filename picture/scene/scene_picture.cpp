/*
 * Holds an opened still or animation and keeps an opaque copy of it for scenes. A four-channel
 * still is composed over the background once, in its own buffer. An animation is composed into
 * composed_ after each step: whole when the canvas size changes, otherwise only over the step's
 * restored and drawn areas. pixels() then gives the still, the opaque canvas, or composed_.
 */
#include "picture/scene/scene_picture.h"

#include <utility>

namespace korvane {

ScenePicture::ScenePicture(OpenedPicture opened, Bgr background) : opened_(std::move(opened)), background_(background) {
  if (opened_.still && opened_.still->channels == 4) {
    StillPicture& still = *opened_.still;
    const ImageView view = still.view();
    compose_over(view, MutableImageView{still.pixels.bytes.get(), view.width, view.height, view.stride, 4},
                 PixelRect{0, 0, view.width, view.height}, background_);
  }
}

CanvasChange ScenePicture::step() {
  if (!opened_.animation) return CanvasChange{};
  Animation& animation = *opened_.animation;
  animation.step();
  const CanvasChange change = animation.last_change();
  const ImageView canvas = animation.canvas();
  // An opaque canvas is shown as it is, with nothing composed.
  if (!canvas.rows || animation.opaque()) return change;
  // Built from the old buffer before the size check, and used only when the size is unchanged.
  const MutableImageView target{composed_.data(), canvas.width, canvas.height, static_cast<ptrdiff_t>(canvas.width) * 4,
                                4};
  if (composed_width_ != canvas.width || composed_height_ != canvas.height) {
    try {
      composed_.assign(static_cast<size_t>(canvas.width) * static_cast<size_t>(canvas.height) * 4, 0);
    } catch (...) {  // the player's thread must never see an exception
      // Zero sizes make pixels() give no picture until a later step allocates.
      composed_width_ = composed_height_ = 0;
      return change;
    }
    composed_width_ = canvas.width;
    composed_height_ = canvas.height;
    const MutableImageView whole{composed_.data(), canvas.width, canvas.height, target.stride, 4};
    compose_over(canvas, whole, PixelRect{0, 0, canvas.width, canvas.height}, background_);
  } else {
    compose_over(canvas, target, change.restored, background_);
    compose_over(canvas, target, change.drawn, background_);
  }
  return change;
}

ImageView ScenePicture::pixels() const {
  if (opened_.still) return opened_.still->view();
  if (!opened_.animation) return ImageView{};
  if (opened_.animation->opaque()) return opened_.animation->canvas();
  if (composed_width_ == 0) return ImageView{};
  return ImageView{composed_.data(), composed_width_, composed_height_, static_cast<ptrdiff_t>(composed_width_) * 4, 4};
}

int ScenePicture::orientation() const {
  if (opened_.still) return opened_.still->orientation;
  return opened_.animation ? opened_.animation->orientation() : 1;
}

}  // namespace korvane
