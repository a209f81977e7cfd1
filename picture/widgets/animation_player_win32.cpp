#include "picture/widgets/animation_player_win32.h"

#include "win/device_contexts.h"

namespace korvane {

void AnimationPlayer::start() {
  started_ = true;
  {
    Lock::Held held(stop_lock_);
    stop_requested_ = false;
  }
  thread_ = start_thread(&AnimationPlayer::main, this);
}

void AnimationPlayer::stop() {
  {
    Lock::Held held(stop_lock_);
    stop_requested_ = true;
  }
  stop_asked_.wake_all();
  join_thread(thread_);
}

Extent AnimationPlayer::shown_extent() {
  Lock::Held held(canvas_lock_);
  return korvane::shown_extent(scene());
}

void AnimationPlayer::set_view(const PictureView& view, Turn turn) {
  Lock::Held held(canvas_lock_);
  view_ = view;
  turn_ = turn;
}

void AnimationPlayer::paint(HDC dc, SIZE size, Sampling sampling) {
  Lock::Held held(canvas_lock_);
  if (scaled_canvas_.ensure(scene(), size, sampling, canvas_version_)) scaled_canvas_.draw(dc);
}

Bytes AnimationPlayer::make_avatar(uint32_t window_background) {
  Lock::Held held(canvas_lock_);
  return avatar_of_box(scaled_canvas_, client_size(window_), scene(), canvas_version_, nullptr, window_background);
}

DWORD WINAPI AnimationPlayer::main(void* self) {
  static_cast<AnimationPlayer*>(self)->play_frames();
  return 0;
}

bool AnimationPlayer::wait_unless_stopped(ULONGLONG milliseconds) {
  const ULONGLONG due = GetTickCount64() + milliseconds;
  Lock::Held held(stop_lock_);
  while (!stop_requested_) {
    const ULONGLONG now = GetTickCount64();
    if (now >= due) return true;
    stop_asked_.wait(held, static_cast<DWORD>(due - now));
  }
  return false;
}

void AnimationPlayer::play_frames() {
  WindowDc dc = WindowDc::client_beside_children(window_);
  const Sampling sampling = current_sampling(dc.get());
  uint32_t plays = 0;
  for (;;) {
    const ULONGLONG started = GetTickCount64();
    uint32_t delay;
    {
      Lock::Held held(canvas_lock_);
      // A step that changed nothing leaves the scaled frame fitting as it is.
      const CanvasChange change = picture_.step();
      if (!change.empty()) ++canvas_version_;
      const PixelRect changed[2] = {change.restored, change.drawn};
      const SIZE size = client_size(window_);
      // Only the part of the frame that the step changed is drawn again, straight into the
      // window, around the badge, which stays as it is (all of it for a turned or chosen frame).
      PixelRect redrawn[2];
      if (dc && IsWindow(window_) &&
          scaled_canvas_.ensure_changed(scene(), size, sampling, canvas_version_, changed, 2, redrawn)) {
        scaled_canvas_.draw(dc.get(), redrawn[0]);
        scaled_canvas_.draw(dc.get(), redrawn[1]);
        GdiFlush();
      }
      Animation& animation = *picture_.animation();
      delay = animation.delay_ms();
      // After its last play the last frame stays; painting goes on showing it.
      const uint32_t loops = animation.loop_count();
      if (loops != 0 && animation.step_ended_loop() && ++plays >= loops) return;
    }
    const ULONGLONG elapsed = GetTickCount64() - started;
    if (!wait_unless_stopped(elapsed < delay ? delay - elapsed : 0)) return;
  }
}

}  // namespace korvane
