#include "picture/widgets/animation_player_win32.h"

#include "generated/definition_numbers.h"
#include "picture/imaging/avatar_renderer.h"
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

ImageView AnimationPlayer::shown_canvas(const PixelRect* changed, size_t count) {
  const ImageView canvas = animation_->canvas();
  if (!canvas.rows || animation_->opaque()) return canvas;
  const MutableImageView target{composed_.data(), canvas.width, canvas.height, static_cast<ptrdiff_t>(canvas.width) * 4,
                                4};
  if (composed_width_ != canvas.width || composed_height_ != canvas.height) {
    try {
      composed_.assign(static_cast<size_t>(canvas.width) * static_cast<size_t>(canvas.height) * 4, 0);
    } catch (...) {  // the player thread must never see an exception
      composed_width_ = composed_height_ = 0;
      return ImageView{};
    }
    composed_width_ = canvas.width;
    composed_height_ = canvas.height;
    const MutableImageView whole{composed_.data(), canvas.width, canvas.height, target.stride, 4};
    compose_over(canvas, whole, PixelRect{0, 0, canvas.width, canvas.height}, background_);
  } else {
    for (size_t i = 0; i < count; ++i) compose_over(canvas, target, changed[i], background_);
  }
  return ImageView{composed_.data(), canvas.width, canvas.height, target.stride, 4};
}

ImageView AnimationPlayer::kept_canvas() const {
  return animation_->opaque() ? animation_->canvas()
                              : ImageView{composed_.data(), composed_width_, composed_height_,
                                          static_cast<ptrdiff_t>(composed_width_) * 4, 4};
}

Extent AnimationPlayer::shown_extent_held() const {
  const ImageView canvas = kept_canvas();
  if (!canvas.rows || canvas.width <= 0) return Extent{};
  Extent e{canvas.width, canvas.height};
  stored_size_for(animation_->orientation(), e.width, e.height);
  return e;
}

Extent AnimationPlayer::shown_extent() {
  Lock::Held held(canvas_lock_);
  return shown_extent_held();
}

void AnimationPlayer::set_view(const PictureView& view) {
  Lock::Held held(canvas_lock_);
  view_ = view;
}

std::optional<SourceRect> AnimationPlayer::shown_part(SIZE size) const {
  if (view_.mode == ViewMode::stretch) return std::nullopt;
  return source_rect(view_, shown_extent_held(), Extent{size.cx, size.cy});
}

bool AnimationPlayer::scale_for(SIZE size, StretchMode mode) {
  const ImageView canvas = kept_canvas();
  if (!canvas.rows || canvas.width <= 0) return false;
  if (const std::optional<SourceRect> part = shown_part(size))
    return scaled_canvas_.ensure_part(canvas, nullptr, *part, size, canvas_version_, animation_->orientation());
  return scaled_canvas_.ensure(canvas, size, mode, canvas_version_, animation_->orientation());
}

void AnimationPlayer::paint(HDC dc, SIZE size, StretchMode mode) {
  Lock::Held held(canvas_lock_);
  if (scale_for(size, mode)) scaled_canvas_.draw(dc);
}

Bytes AnimationPlayer::make_avatar(uint32_t window_background) {
  Lock::Held held(canvas_lock_);
  const SIZE size = client_size(window_);
  const ImageView canvas = kept_canvas();
  if (const std::optional<SourceRect> part = shown_part(size); part && canvas.rows && canvas.width > 0)
    return avatar_of_part(scaled_canvas_, size, canvas, nullptr, *part, canvas_version_, animation_->orientation(),
                          window_background);
  // The scaled canvas when it is the avatar's frame already (see PictureBox::make_avatar).
  if (size.cx == kPictureBoxWidth && size.cy == kPictureBoxHeight &&
      scaled_canvas_.fits(size.cx, size.cy, StretchMode::area_average, canvas_version_)) {
    return make_avatar_file(AvatarPicture{scaled_canvas_.kept()}, window_background);
  }
  AvatarPicture shown;  // before the first frame: the box's white
  if (canvas.rows && canvas.width > 0) shown = AvatarPicture{canvas, FourthByte::unused, animation_->orientation()};
  return make_avatar_file(shown, window_background);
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
  const StretchMode mode = current_stretch_mode(dc.get());
  uint32_t plays = 0;
  for (;;) {
    const ULONGLONG started = GetTickCount64();
    uint32_t delay;
    {
      Lock::Held held(canvas_lock_);
      // A step that changed nothing leaves the scaled copy fitting as it is.
      animation_->step();
      const CanvasChange& change = animation_->last_change();
      if (!change.empty()) ++canvas_version_;
      const PixelRect changed[2] = {change.restored, change.drawn};
      const ImageView canvas = shown_canvas(changed, 2);
      const SIZE size = client_size(window_);
      if (canvas.rows && dc && IsWindow(window_) && shown_part(size)) {
        // A chosen part is scaled again whole: it seldom lines up with what the step changed.
        if (scale_for(size, mode)) {
          scaled_canvas_.draw(dc.get());
          GdiFlush();
        }
      } else if (canvas.rows && dc && IsWindow(window_)) {
        // Only the part of the scaled copy that the step changed is scaled again and drawn,
        // straight into the window, around the badge, which stays as it is.
        PixelRect redrawn[2];
        if (scaled_canvas_.ensure_changed(canvas, size, mode, canvas_version_, changed, 2, redrawn,
                                          animation_->orientation())) {
          scaled_canvas_.draw(dc.get(), redrawn[0]);
          scaled_canvas_.draw(dc.get(), redrawn[1]);
          GdiFlush();
        }
      }
      delay = animation_->delay_ms();
      // After its last play the last frame stays; painting goes on showing it.
      const uint32_t loops = animation_->loop_count();
      if (loops != 0 && animation_->step_ended_loop() && ++plays >= loops) return;
    }
    const ULONGLONG elapsed = GetTickCount64() - started;
    if (!wait_unless_stopped(elapsed < delay ? delay - elapsed : 0)) return;
  }
}

}  // namespace korvane
