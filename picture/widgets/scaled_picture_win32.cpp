#include "picture/widgets/scaled_picture_win32.h"

#include <algorithm>

#include "generated/definition_numbers.h"
#include "picture/imaging/avatar_renderer.h"
#include "picture/widgets/display_win32.h"

namespace korvane {
namespace {

// Large pictures are scaled on two threads, each computing half of the target rows: on a photo
// the scaling is then a small part of the decode it follows.
struct ScaleJob {
  const ImageView* source;
  const MutableImageView* target;
  PixelRect area;
};

DWORD WINAPI run_scale_job(void* parameter) {
  const auto* job = static_cast<const ScaleJob*>(parameter);
  scale_area_average_area(*job->source, *job->target, job->area);
  return 0;
}

// `area` of the target, its top and bottom halves on two threads when the source pixels under it
// are many. Below about 4 megapixels the scale takes a few milliseconds on one thread, and
// starting and joining a thread (for every frame step of a player) would cost more than it saves.
void scale_in_two_halves(const ImageView& source, const MutableImageView& target, const PixelRect& area) {
  constexpr int64_t kWorthASecondThread = 1 << 22;  // source pixels
  const int32_t middle = area.top + (area.bottom - area.top) / 2;
  const int64_t source_pixels = static_cast<int64_t>(source.width) * source.height * (area.right - area.left) /
                                target.width * (area.bottom - area.top) / target.height;
  ScaleJob top{&source, &target, PixelRect{area.left, area.top, area.right, middle}};
  KernelHandle helper;
  if (source_pixels >= kWorthASecondThread && middle > area.top) helper = start_thread(run_scale_job, &top);
  if (!helper) {
    scale_area_average_area(source, target, area);
    return;
  }
  scale_area_average_area(source, target, PixelRect{area.left, middle, area.right, area.bottom});
  join_thread(helper);
}

void scale_part(const ImageView& source, const MutableImageView& target, const PixelRect& area, Sampling sampling) {
  if (sampling == Sampling::area_average) {
    scale_in_two_halves(source, target, area);
  } else {
    scale_nearest_area(source, target, area);
  }
}

std::optional<FramePlan> plan_for(const Scene& scene, SIZE size) { return plan_frame(scene, Extent{size.cx, size.cy}); }

}  // namespace

Sampling current_sampling(HDC display_dc) {
  return display_deeper_than_16_bits(display_dc) ? Sampling::area_average : Sampling::nearest;
}

SIZE client_size(HWND window) {
  RECT r{};
  GetClientRect(window, &r);
  return SIZE{r.right - r.left, r.bottom - r.top};
}

bool ScaledImage::ensure(const Scene& scene, SIZE size, Sampling sampling, uint64_t version, ReducedCopies* copies) {
  const std::optional<FramePlan> plan = plan_for(scene, size);
  if (!plan) {
    valid_ = false;
    return false;
  }
  if (fits(*plan, sampling, version)) return true;
  const bool turn_only = keeps_stored_for(*plan, sampling, version);
  valid_ = false;
  stored_valid_ =
      turn_only || draw_stored_frame(scene, *plan, 4, stored_, DrawOptions{sampling, copies, scale_in_two_halves});
  if (!stored_valid_) return false;
  try {
    pixels_ = stored_;
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (!turn_stored_frame(*plan, 4, pixels_)) return false;
  valid_ = true;
  source_width_ = scene.picture.width;
  source_height_ = scene.picture.height;
  width_ = size.cx;
  height_ = size.cy;
  plan_ = *plan;
  sampling_ = sampling;
  version_ = version;
  return true;
}

bool ScaledImage::keeps_stored_for(const FramePlan& plan, Sampling sampling, uint64_t version) const {
  FramePlan same_turn = plan;
  same_turn.orientation = plan_.orientation;
  same_turn.shown_part = plan_.shown_part;
  return stored_valid_ && fits(same_turn, sampling, version);
}

bool ScaledImage::ensure_changed(const Scene& scene, SIZE size, Sampling sampling, uint64_t version,
                                 const PixelRect* changed, size_t count, PixelRect* redrawn) {
  const std::optional<FramePlan> plan = plan_for(scene, size);
  // Only the whole picture as stored is scaled in place: a turned or chosen frame is drawn whole.
  const bool follows = plan && valid_ && plan->whole && plan->orientation == kOrientationAsStored && plan_ == *plan &&
                       version_ + 1 == version && scene.picture.width == source_width_ &&
                       scene.picture.height == source_height_ && sampling_ == sampling;
  if (!follows) {
    const bool drawn_whole = !plan || !fits(*plan, sampling, version);
    if (!ensure(scene, size, sampling, version)) return false;
    for (size_t i = 0; i < count; ++i) redrawn[i] = PixelRect{};
    if (drawn_whole && count > 0) redrawn[0] = PixelRect{0, 0, width_, height_};
    return true;
  }
  MutableImageView target{pixels_.data(), width_, height_, static_cast<ptrdiff_t>(width_) * 4, 4};
  stored_valid_ = false;
  for (size_t i = 0; i < count; ++i) {
    redrawn[i] = target_area_of(changed[i], scene.picture.width, scene.picture.height, width_, height_);
    if (!redrawn[i].empty()) scale_part(scene.picture, target, redrawn[i], sampling);
  }
  version_ = version;
  return true;
}

bool ScaledImage::adopt(std::vector<uint8_t> stored, const FramePlan& plan, Sampling sampling, uint64_t version) {
  valid_ = false;
  stored_ = std::move(stored);
  stored_valid_ = stored_.size() == static_cast<size_t>(plan.stored_size.width) * plan.stored_size.height * 4;
  if (!stored_valid_) return false;
  try {
    pixels_ = stored_;
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (!turn_stored_frame(plan, 4, pixels_)) return false;
  source_width_ = 0;
  source_height_ = 0;
  width_ = orientation_swaps_sides(plan.orientation) ? plan.stored_size.height : plan.stored_size.width;
  height_ = orientation_swaps_sides(plan.orientation) ? plan.stored_size.width : plan.stored_size.height;
  plan_ = plan;
  sampling_ = sampling;
  version_ = version;
  valid_ = true;
  return true;
}

void ScaledImage::draw(HDC dc, const PixelRect& area) const {
  if (!valid_ || area.empty()) return;
  // Clipped rather than a part of the bitmap handed over: a part of a top-down DIB is named in
  // bottom-up scan lines. The rest of the window (the badge too) is left as it is.
  const int saved = SaveDC(dc);
  IntersectClipRect(dc, area.left, area.top, area.right, area.bottom);
  draw(dc);
  RestoreDC(dc, saved);
}

void ScaledImage::draw(HDC dc) const {
  if (!valid_) return;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width_;
  info.bmiHeader.biHeight = -height_;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  SetDIBitsToDevice(dc, 0, 0, static_cast<DWORD>(width_), static_cast<DWORD>(height_), 0, 0, 0,
                    static_cast<UINT>(height_), pixels_.data(), &info, DIB_RGB_COLORS);
}

Bytes avatar_of_box(const ScaledImage& kept, SIZE box_size, const Scene& scene, uint64_t version, ReducedCopies* copies,
                    uint32_t window_background) {
  // What the box keeps when it is the avatar's frame already (drawing it again would give the
  // same bytes); otherwise, at another display scale, on a display that shows nearest pixels or
  // before the first paint, the frame is drawn at the avatar's size.
  if (box_size.cx == kPictureBoxWidth && box_size.cy == kPictureBoxHeight) {
    const std::optional<FramePlan> plan = plan_for(scene, box_size);
    if (plan && kept.fits(*plan, Sampling::area_average, version))
      return make_avatar_file(kept.kept(), window_background);
  }
  return avatar_file(scene, window_background, DrawOptions{Sampling::area_average, copies, scale_in_two_halves});
}

void StreamingScale::pixels_ready(const uint8_t* pixels, int32_t width, int32_t height) {
  if (target_.cx <= 0 || target_.cy <= 0 || thread_) return;
  int32_t stored_width = target_.cx, stored_height = target_.cy;
  stored_size_for(orientation_, stored_width, stored_height);
  stored_target_ = SIZE{stored_width, stored_height};
  source_ = ImageView{pixels, width, height, static_cast<ptrdiff_t>(width) * 3, 3};
  try {
    scaled_.resize(static_cast<size_t>(target_.cx) * static_cast<size_t>(target_.cy) * 4);
  } catch (...) {
    return;  // the first paint scales instead
  }
  thread_ = start_thread(&StreamingScale::run, this);
}

void StreamingScale::rows_complete(int32_t rows) {
  bool wake;
  {
    Lock::Held held(lock_);
    rows_ = rows;
    wake = waiting_for_ > 0 && rows >= waiting_for_;
  }
  // Only when the scaler waits for these rows: a wake per decoded row costs the decoder more
  // than the scale itself.
  if (wake) more_rows_.wake_all();
}

void StreamingScale::decoding_ended(bool succeeded) {
  if (!succeeded) stop();  // the block goes away when this returns
}

bool StreamingScale::wait_for_rows(int32_t rows) {
  // Once the scaler has caught up with the decoder it sleeps until a band of rows is there, not
  // the next one only: a sleep and a wake-up cost more than scaling a band, and the decoder then
  // finishes most bands without waking anyone. The last band ends with the picture.
  constexpr int32_t kRowsPerWake = 64;
  Lock::Held held(lock_);
  const int32_t band_end = rows < source_.height - kRowsPerWake ? rows + kRowsPerWake : source_.height;
  while (rows_ < rows && !abandoned_) {
    waiting_for_ = std::max(rows, band_end);
    more_rows_.wait(held);
  }
  waiting_for_ = 0;
  return !abandoned_;
}

std::optional<std::vector<uint8_t>> StreamingScale::finish() {
  join_thread(thread_);
  if (!completed_) return std::nullopt;
  return std::move(scaled_);
}

DWORD WINAPI StreamingScale::run(void* parameter) {
  auto* self = static_cast<StreamingScale*>(parameter);
  MutableImageView target{self->scaled_.data(), self->stored_target_.cx, self->stored_target_.cy,
                          static_cast<ptrdiff_t>(self->stored_target_.cx) * 4, 4};
  self->completed_ = scale_area_average(self->source_, target, *self);
  return 0;
}

void StreamingScale::stop() {
  {
    Lock::Held held(lock_);
    abandoned_ = true;
  }
  more_rows_.wake_all();
  join_thread(thread_);
}

}  // namespace korvane
