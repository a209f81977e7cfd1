// What every picture format gives the rest of the program, whatever its file looks like:
//
// StillPicture: width x height pixels, rows top-down, no padding (stride = width * channels),
// owned by the picture. `channels` is 3 (blue, green, red: opaque) or 4 (blue, green, red,
// alpha, straight, not premultiplied). Palettes, grey levels, 16-bit samples and bit planes are
// expanded inside the decoder; composing see-through pixels over a background is the scene's
// job (scene/scene_picture.h), done once. The pixels stay as stored: `orientation` says how to turn them.
//
// Animation: a walker that composes frame after frame on an animation canvas of its own
// (animation_canvas.h: 4 bytes a pixel, blue, green, red, alpha, rows top-down), saying what each
// step changed and how long the frame stays. A still picture needs none; a format that can animate gives one only for a
// file that really holds more than one frame. An animation borrows the bytes it was opened on: they must outlive it.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>

#include "picture/imaging/animation_canvas.h"
#include "picture/imaging/image_view.h"
#include "picture/picture.h"
#include "values/bytes.h"

namespace korvane {

struct StillPicture {
  int32_t width = 0;
  int32_t height = 0;
  int32_t channels = 3;  // 3 or 4
  PixelBlock pixels;     // height * width * channels bytes
  int orientation = 1;   // EXIF numbering, 1 to 8
  ImageView view() const {
    return ImageView{pixels.bytes.get(), width, height, static_cast<ptrdiff_t>(width) * channels, channels};
  }
};

// Not thread-safe: a player holds its canvas lock around step() and every use of canvas().
class Animation {
 public:
  virtual ~Animation() = default;
  // The canvas, 4 bytes a pixel, rows top-down; rows null when there is none.
  virtual ImageView canvas() const = 0;
  // Composes the next frame (after the last one, the first again); false when no frame came,
  // and then the canvas shows what it showed.
  virtual bool step() = 0;
  // What the last step changed (nothing before the first step).
  virtual const CanvasChange& last_change() const = 0;
  // How long the frame just composed stays, in milliseconds.
  virtual uint32_t delay_ms() const = 0;
  // How many times the animation plays; 0 for ever.
  virtual uint32_t loop_count() const = 0;
  // True when the frame just composed is the animation's last: the next step starts it again.
  // A player counts the plays by it; an animation that never says so plays for ever.
  virtual bool step_ended_loop() const { return false; }
  // How the frames are meant to be seen (EXIF numbering); they are composed as stored.
  virtual int orientation() const { return 1; }
  // True when every canvas pixel is opaque whatever the frames hold (alpha 255 throughout), so
  // that a player can scale the canvas as it is instead of composing it over a background first.
  virtual bool opaque() const { return false; }
};

}  // namespace korvane
