// An opened picture as a scene shows it: see-through pixels composed over the box's background,
// once for a still, and for an animation after each step only where the step changed the canvas.
// What pixels() gives is opaque, as stored (not turned): 3 bytes a pixel for a still decoded
// opaque, else 4 with the fourth unused; rows top-down. It stays valid until the next step or
// until the picture goes.
//
// Not thread-safe: the animation player steps it and the user-interface thread reads it under
// the player's canvas lock.
#pragma once
#include <cstdint>
#include <vector>

#include "picture/formats/format_table.h"
#include "picture/imaging/compose.h"
#include "picture/scene/scene.h"

namespace korvane {

class ScenePicture {
 public:
  ScenePicture() = default;
  ScenePicture(OpenedPicture opened, Bgr background);
  ScenePicture(ScenePicture&&) = default;
  ScenePicture& operator=(ScenePicture&&) = default;

  bool empty() const { return !opened_.opened(); }
  bool animated() const { return opened_.animation != nullptr; }
  const OpenedPicture& opened() const { return opened_; }

  // An animation's next frame composed (the first step shows its first frame); what it changed
  // on the canvas. Nothing for a still.
  CanvasChange step();
  Animation* animation() const { return opened_.animation.get(); }

  // Rows null: no picture, or an animation before its first step (or without memory for the
  // composed canvas).
  ImageView pixels() const;
  int orientation() const;

  // The scene of this picture with the user's view and turn.
  Scene scene(const PictureView& view = {}, Turn turn = {}) const {
    Scene s(pixels(), orientation());
    s.view = view;
    s.turn = turn;
    return s;
  }

 private:
  OpenedPicture opened_;
  Bgr background_;
  std::vector<uint8_t> composed_;  // an animation's canvas over the background, when it can see through
  int32_t composed_width_ = 0;
  int32_t composed_height_ = 0;
};

}  // namespace korvane
