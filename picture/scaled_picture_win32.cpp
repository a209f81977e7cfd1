/*
 * Scales a decoded picture to the window's client size and keeps it ready for painting.
 * ScaledImage::ensure rescales only when fits reports the held copy stale, scaling into the size
 * as stored and then orienting it; draw hands the result to the device as a top-down 32-bit
 * bitmap. StreamingScale scales on its own thread while the decoder is still producing rows:
 * pixels_ready starts the thread, rows_complete and wait_for_rows pass progress under lock_, and
 * finish or stop joins it.
 */
#include "picture/scaled_picture_win32.h"

#include "picture/display_win32.h"

namespace korvane {
namespace {

// Large pictures are scaled on two threads, each computing half of the target rows: on a photo
// the scaling is then a small part of the decode it follows.
struct ScaleJob {
  const ImageView* source;
  const MutableImageView* target;
  int32_t first_row;
  int32_t end_row;
};

DWORD WINAPI run_scale_job(void* parameter) {
  const auto* job = static_cast<const ScaleJob*>(parameter);
  scale_area_average_rows(*job->source, *job->target, job->first_row, job->end_row);
  return 0;
}

void scale_in_two_halves(const ImageView& source, const MutableImageView& target) {
  // This is 2^20 = 1,048,576 source pixels, so a 1024 x 1024 picture is the smallest square that
  // earns the second thread.
  constexpr int64_t kWorthASecondThread = 1 << 20;  // source pixels
  // The helper takes rows 0 to middle and this thread the rest. A target one row high gives middle
  // 0 and stays on one thread.
  const int32_t middle = target.height / 2;
  ScaleJob top{&source, &target, 0, middle};
  KernelHandle helper;
  if (static_cast<int64_t>(source.width) * source.height >= kWorthASecondThread && middle > 0)
    helper = start_thread(run_scale_job, &top);
  if (!helper) {
    scale_area_average(source, target);
    return;
  }
  scale_area_average_rows(source, target, middle, target.height);
  // top lives on this stack frame, so the helper is joined before returning.
  join_thread(helper);
}

}  // namespace

StretchMode current_stretch_mode(HDC display_dc) {
  return display_deeper_than_16_bits(display_dc) ? StretchMode::area_average : StretchMode::nearest;
}

SIZE client_size(HWND window) {
  RECT r{};
  GetClientRect(window, &r);
  return SIZE{r.right - r.left, r.bottom - r.top};
}

bool ScaledImage::ensure(const ImageView& source, SIZE size, StretchMode mode, uint64_t version, int orientation) {
  if (fits(size.cx, size.cy, mode, version)) return true;
  // Cleared first so that a refusal below leaves nothing that draw would paint.
  valid_ = false;
  if (!source.rows || size.cx <= 0 || size.cy <= 0) return false;
  // The buffer holds the size as shown. The stored width and height that stored_size_for gives for
  // the orientation have the same product, so the scaled pixels fit before orient_pixels turns
  // them in place.
  pixels_.resize(static_cast<size_t>(size.cx) * static_cast<size_t>(size.cy) * 4);
  int32_t stored_width = size.cx, stored_height = size.cy;
  stored_size_for(orientation, stored_width, stored_height);
  MutableImageView target{pixels_.data(), stored_width, stored_height, static_cast<ptrdiff_t>(stored_width) * 4, 4};
  if (mode == StretchMode::area_average) {
    scale_in_two_halves(source, target);
  } else {
    scale_nearest(source, target);
  }
  orient_pixels(pixels_, stored_width, stored_height, 4, orientation);
  width_ = size.cx;
  height_ = size.cy;
  mode_ = mode;
  version_ = version;
  valid_ = true;
  return true;
}

// The caller must hand in width * height * 4 bytes, since draw reads that many.
void ScaledImage::adopt(std::vector<uint8_t> pixels, SIZE size, StretchMode mode, uint64_t version) {
  pixels_ = std::move(pixels);
  width_ = size.cx;
  height_ = size.cy;
  mode_ = mode;
  version_ = version;
  valid_ = true;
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

void StreamingScale::pixels_ready(const uint8_t* pixels, int32_t width, int32_t height) {
  // Nothing is done without a target size, and a call while a thread exists is ignored.
  if (target_.cx <= 0 || target_.cy <= 0 || thread_) return;
  int32_t stored_width = target_.cx, stored_height = target_.cy;
  stored_size_for(orientation_, stored_width, stored_height);
  stored_target_ = SIZE{stored_width, stored_height};
  const ptrdiff_t stride = static_cast<ptrdiff_t>(width) * 3;
  // The view starts at the buffer's last row with a negative stride, so its first row is the last
  // row in memory.
  source_ = ImageView{pixels + (height - 1) * stride, width, height, -stride, 3};
  try {
    scaled_.resize(static_cast<size_t>(target_.cx) * static_cast<size_t>(target_.cy) * 4);
  } catch (...) {
    return;  // the first paint scales instead
  }
  thread_ = start_thread(&StreamingScale::run, this);
}

void StreamingScale::rows_complete(int32_t rows) {
  {
    Lock::Held held(lock_);
    rows_ = rows;
  }
  more_rows_.wake_all();
}

void StreamingScale::decoding_ended(bool succeeded) {
  if (!succeeded) stop();  // the block goes away when this returns
}

bool StreamingScale::wait_for_rows(int32_t rows) {
  Lock::Held held(lock_);
  while (rows_ < rows && !abandoned_) more_rows_.wait(held);
  return !abandoned_;
}

std::optional<std::vector<uint8_t>> StreamingScale::finish() {
  join_thread(thread_);
  // Nothing is returned unless the thread's scale completed.
  if (!completed_) return std::nullopt;
  if (!orient_pixels(scaled_, stored_target_.cx, stored_target_.cy, 4, orientation_)) return std::nullopt;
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
  // Setting abandoned_ first lets a thread blocked in wait_for_rows return, so this join can end.
  join_thread(thread_);
}

}  // namespace korvane
