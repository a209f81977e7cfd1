// The GIF player: a thread of the picture box that composes an animation's frames on its canvas
// at the GIF's pace and draws each, scaled, straight into the box's window, around the box's
// child windows (the badge stays on top of every frame). Painting and the avatar, on the
// user-interface thread, take the same canvas lock, so neither sees half a frame.
//
// Stop handshake: stop() asks, wakes a player that is waiting for its next frame, and waits for
// the thread to end; a frame being composed is finished first. The player never waits for the
// user-interface thread, so the wait always ends.
#pragma once
#include <windows.h>

#include <memory>

#include "picture/gif_animation.h"
#include "picture/scaled_picture_win32.h"
#include "values/bytes.h"
#include "win/handles.h"
#include "win/sync.h"

namespace korvane {

class GifPlayer {
 public:
  GifPlayer(HWND window, std::unique_ptr<GifAnimation> animation) : window_(window), animation_(std::move(animation)) {}
  ~GifPlayer() { stop(); }
  GifPlayer(const GifPlayer&) = delete;
  GifPlayer& operator=(const GifPlayer&) = delete;

  // The first paint starts the player (and shows the background only).
  bool started() const { return started_; }
  void start();
  void stop();

  // The current canvas, scaled to `size`, into `dc`; nothing before the first frame.
  void paint(HDC dc, SIZE size, StretchMode mode);

  // The avatar file of the current canvas (avatar_renderer.h), taken under the canvas lock; before
  // the first frame, of the box's white.
  Bytes make_avatar(uint32_t window_background);
  // The running player's thread (borrowed), or null.
  HANDLE thread() const { return thread_.get(); }

 private:
  static DWORD WINAPI main(void* self);
  void play_frames();
  // Waits up to `milliseconds`; false as soon as a stop is asked.
  bool wait_unless_stopped(ULONGLONG milliseconds);

  const HWND window_;
  bool started_ = false;

  Lock canvas_lock_;  // the animation, its canvas and the scaled canvas
  std::unique_ptr<GifAnimation> animation_;
  uint64_t canvas_version_ = 0;  // bumped by every step that changed the canvas
  ScaledImage scaled_canvas_;

  Lock stop_lock_;
  Condition stop_asked_;
  bool stop_requested_ = false;  // under stop_lock_

  KernelHandle thread_;
};

}  // namespace korvane
