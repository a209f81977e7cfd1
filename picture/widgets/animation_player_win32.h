// The animation player: a thread of the picture box that steps an animation (any format's, see
// picture_format.h) at its pace and draws each frame, scaled, straight into the box's window,
// around the box's child windows (the badge stays on top of every frame), as many times as the
// animation's loop count says (for ever when it is 0; then the thread ends and the last frame
// stays).
// Only what a step changed is composed over the box's background (when the canvas can hold
// see-through pixels), scaled again and drawn. Painting and the avatar, on the user-interface
// thread, take the same canvas lock, so neither sees half a frame.
//
// Stop handshake: stop() asks, wakes a player that is waiting for its next frame, and waits for
// the thread to end; a frame being composed is finished first. The player never waits for the
// user-interface thread, so the wait always ends.
#pragma once
#include <windows.h>

#include <memory>
#include <optional>
#include <vector>

#include "picture/formats/picture_format.h"
#include "picture/imaging/compose.h"
#include "picture/imaging/picture_view.h"
#include "picture/widgets/scaled_picture_win32.h"
#include "values/bytes.h"
#include "win/handles.h"
#include "win/sync.h"

namespace korvane {

class AnimationPlayer {
 public:
  AnimationPlayer(HWND window, std::unique_ptr<Animation> animation, Bgr background)
      : window_(window), background_(background), animation_(std::move(animation)) {}
  ~AnimationPlayer() { stop(); }
  AnimationPlayer(const AnimationPlayer&) = delete;
  AnimationPlayer& operator=(const AnimationPlayer&) = delete;

  // The first paint starts the player (and shows the background only).
  bool started() const { return started_; }
  void start();
  void stop();

  // The current canvas, scaled to `size`, into `dc`; nothing before the first frame.
  void paint(HDC dc, SIZE size, StretchMode mode);

  // The part of the canvas the box shows from now on (the caller repaints); and the canvas's size
  // as shown, which views are reckoned in (nothing before the first frame).
  void set_view(const PictureView& view);
  Extent shown_extent();

  // The avatar file of the current frame as the box shows it (imaging/avatar_renderer.h), taken
  // under the canvas lock; before the first frame, of the box's white.
  Bytes make_avatar(uint32_t window_background);

  // The running player's thread (borrowed), or null.
  HANDLE thread() const { return thread_.get(); }

 private:
  static DWORD WINAPI main(void* self);
  void play_frames();
  // Waits up to `milliseconds`; false as soon as a stop is asked.
  bool wait_unless_stopped(ULONGLONG milliseconds);
  // The canvas as the box shows it: the canvas itself when it is opaque, else its copy composed
  // over the background, brought up to date inside `changed` (the whole of it when the size
  // changed). Rows null when there is no canvas or no memory for the copy.
  ImageView shown_canvas(const PixelRect* changed, size_t count);
  // The canvas as last shown (under the canvas lock): the canvas itself or its composed copy.
  ImageView kept_canvas() const;
  // The part of the canvas the view shows in a box of `size`; nullopt for the stretch.
  std::optional<SourceRect> shown_part(SIZE size) const;
  Extent shown_extent_held() const;
  // The kept canvas scaled to `size` (the whole or the viewed part) is ready; under the canvas lock.
  bool scale_for(SIZE size, StretchMode mode);

  const HWND window_;
  const Bgr background_;
  bool started_ = false;

  Lock canvas_lock_;  // the animation, its canvas, the composed copy and the scaled canvas
  std::unique_ptr<Animation> animation_;
  std::vector<uint8_t> composed_;  // 4 bytes a pixel, the canvas's size
  int32_t composed_width_ = 0;
  int32_t composed_height_ = 0;
  uint64_t canvas_version_ = 0;  // bumped by every step that changed the canvas
  ScaledImage scaled_canvas_;
  PictureView view_;

  Lock stop_lock_;
  Condition stop_asked_;
  bool stop_requested_ = false;  // under stop_lock_

  KernelHandle thread_;
};

}  // namespace korvane
