// The animation player: a thread of the picture box that steps an animation (any format's, see
// picture_format.h) at its pace and draws each frame, scaled, straight into the box's window,
// around the box's child windows (the badge stays on top of every frame), as many times as the
// animation's loop count says (for ever when it is 0; then the thread ends and the last frame
// stays).
// The frame is the scene's (scene/scene.h) of the canvas as it is now: only what a step changed is
// composed over the box's background (scene_picture.h), scaled again and drawn. Painting and the
// avatar, on the user-interface thread, take the same canvas lock, so neither sees half a frame.
//
// Stop handshake: stop() asks, wakes a player that is waiting for its next frame, and waits for
// the thread to end; a frame being composed is finished first. The player never waits for the
// user-interface thread, so the wait always ends.
#pragma once
#include <windows.h>

#include <memory>
#include <optional>
#include <vector>

#include "picture/imaging/picture_view.h"
#include "picture/scene/scene_picture.h"
#include "picture/widgets/scaled_picture_win32.h"
#include "values/bytes.h"
#include "win/handles.h"
#include "win/sync.h"

namespace korvane {

class AnimationPlayer {
 public:
  AnimationPlayer(HWND window, ScenePicture picture) : window_(window), picture_(std::move(picture)) {}
  ~AnimationPlayer() { stop(); }
  AnimationPlayer(const AnimationPlayer&) = delete;
  AnimationPlayer& operator=(const AnimationPlayer&) = delete;

  // The first paint starts the player (and shows the background only).
  bool started() const { return started_; }
  void start();
  void stop();

  // The current frame at `size` into `dc`; nothing before the first frame.
  void paint(HDC dc, SIZE size, Sampling sampling);

  // The user's view and turn from now on (the caller repaints).
  void set_view(const PictureView& view, Turn turn);
  // The scene as it is now: its picture is borrowed and is only good under the canvas lock, so
  // callers use it for sizes (views are reckoned in the canvas's size as shown).
  Extent shown_extent();

  // The avatar file of the current frame as the box shows it, taken under the canvas lock;
  // before the first frame, of the box's white.
  Bytes make_avatar(uint32_t window_background);

  // The running player's thread (borrowed), or null.
  HANDLE thread() const { return thread_.get(); }

 private:
  static DWORD WINAPI main(void* self);
  void play_frames();
  // Waits up to `milliseconds`; false as soon as a stop is asked.
  bool wait_unless_stopped(ULONGLONG milliseconds);
  // Under the canvas lock.
  Scene scene() const { return picture_.scene(view_, turn_); }

  const HWND window_;
  bool started_ = false;

  Lock canvas_lock_;  // the picture, its canvas and composed copy, the view, the turn and the scaled frame
  ScenePicture picture_;
  uint64_t canvas_version_ = 0;  // bumped by every step that changed the canvas
  ScaledImage scaled_canvas_;
  PictureView view_;
  Turn turn_;

  Lock stop_lock_;
  Condition stop_asked_;
  bool stop_requested_ = false;  // under stop_lock_

  KernelHandle thread_;
};

}  // namespace korvane
