/*
 * Runs a GifAnimation on its own thread and paints it into the picture box's window. start()
 * clears the stop flag and launches main, which calls play_frames. play_frames steps the animation
 * under canvas_lock_, bumps canvas_version_ when the canvas changed, and rescales and draws only
 * the changed rectangles. It then waits out the rest of the frame's delay in wait_unless_stopped.
 * stop() sets the flag under stop_lock_, wakes the waiter and joins the thread. paint and
 * make_avatar read the same canvas under canvas_lock_.
 */
#include "picture/gif_player_win32.h"

#include "picture/avatar_renderer.h"
#include "win/device_contexts.h"

namespace korvane {

void GifPlayer::start() {
  started_ = true;
  {
    // The flag is cleared before the thread exists, so a stop asked earlier does not end the new
    // thread at once.
    Lock::Held held(stop_lock_);
    stop_requested_ = false;
  }
  thread_ = start_thread(&GifPlayer::main, this);
}

void GifPlayer::stop() {
  {
    Lock::Held held(stop_lock_);
    stop_requested_ = true;
  }
  stop_asked_.wake_all();
  join_thread(thread_);
}

void GifPlayer::paint(HDC dc, SIZE size, StretchMode mode) {
  Lock::Held held(canvas_lock_);
  const GifCanvas* canvas = animation_->canvas();
  if (!canvas) return;
  // ensure rescales only when the size, mode or canvas_version_ differ from the kept copy; it
  // draws only when a copy is ready.
  if (scaled_canvas_.ensure(canvas->view(), size, mode, canvas_version_)) scaled_canvas_.draw(dc);
}

Bytes GifPlayer::make_avatar(uint32_t window_background) {
  Lock::Held held(canvas_lock_);
  // The scaled canvas when it is the avatar's frame already (see PictureBox::make_avatar).
  const SIZE size = client_size(window_);
  if (size.cx == kPictureBoxWidth && size.cy == kPictureBoxHeight &&
      scaled_canvas_.fits(size.cx, size.cy, StretchMode::area_average, canvas_version_)) {
    return make_avatar_file(AvatarPicture{scaled_canvas_.kept()}, window_background);
  }
  const GifCanvas* canvas = animation_->canvas();
  return make_avatar_file(AvatarPicture{canvas ? canvas->view() : ImageView{}}, window_background);
}

DWORD WINAPI GifPlayer::main(void* self) {
  static_cast<GifPlayer*>(self)->play_frames();
  return 0;
}

// The due time is fixed before the lock is taken; the loop checks it again after each wake-up. A
// zero wait returns true at once unless a stop is pending.
bool GifPlayer::wait_unless_stopped(ULONGLONG milliseconds) {
  const ULONGLONG due = GetTickCount64() + milliseconds;
  Lock::Held held(stop_lock_);
  while (!stop_requested_) {
    const ULONGLONG now = GetTickCount64();
    if (now >= due) return true;
    stop_asked_.wait(held, static_cast<DWORD>(due - now));
  }
  return false;
}

void GifPlayer::play_frames() {
  WindowDc dc = WindowDc::client_beside_children(window_);
  const StretchMode mode = current_stretch_mode(dc.get());
  {
    Lock::Held held(canvas_lock_);
    animation_->make_canvas();
  }
  for (;;) {
    // The delay counts from the start of the step, so composing time is subtracted: a 100 ms frame
    // that took 30 ms to compose waits 70 ms, and one that took longer waits 0.
    const ULONGLONG started = GetTickCount64();
    uint32_t delay;
    {
      Lock::Held held(canvas_lock_);
      // A step that changed nothing leaves the scaled copy fitting as it is.
      animation_->step();
      const CanvasChange& change = animation_->last_change();
      if (!change.empty()) ++canvas_version_;
      const GifCanvas* canvas = animation_->canvas();
      if (canvas && dc && IsWindow(window_)) {
        // Only the part of the scaled copy that the step changed is scaled again and drawn,
        // straight into the window, around the badge, which stays as it is.
        const PixelRect changed[2] = {change.restored, change.drawn};
        PixelRect redrawn[2];
        if (scaled_canvas_.ensure_changed(canvas->view(), client_size(window_), mode, canvas_version_, changed, 2,
                                          redrawn)) {
          scaled_canvas_.draw(dc.get(), redrawn[0]);
          scaled_canvas_.draw(dc.get(), redrawn[1]);
          GdiFlush();
        }
      }
      delay = animation_->delay_ms();
    }
    const ULONGLONG elapsed = GetTickCount64() - started;
    if (!wait_unless_stopped(elapsed < delay ? delay - elapsed : 0)) return;
  }
}

}  // namespace korvane
