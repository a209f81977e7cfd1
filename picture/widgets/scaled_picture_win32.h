// The picture box's scaled pictures: a picture scaled to the client size once and kept (so a
// repaint costs the same for any picture), large pictures scaled on two threads, the JPEG scale
// that runs beside the decoder, and the partial rescale of the animation player: after a frame step only
// the target pixels whose source area the step changed are scaled again (the same bytes as a
// whole scale), so a small frame on a large screen costs what it changes.
//
// Pixels of a ScaledImage: 4 bytes each (blue, green, red, 0), rows top-down, stride width * 4.
#pragma once
#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "picture/imaging/orientation.h"
#include "picture/imaging/reduced_copies.h"
#include "picture/imaging/scaler.h"
#include "picture/picture.h"
#include "values/bytes.h"
#include "win/handles.h"
#include "win/sync.h"

namespace korvane {

enum class StretchMode { area_average, nearest };

// Asked of the display at every paint: the user may change the depth while the program runs.
StretchMode current_stretch_mode(HDC display_dc);

SIZE client_size(HWND window);

// A picture scaled to the client size, kept until the picture, the stretch mode or the size
// changes. `version` names the source's content: a new picture or a new frame bumps it.
class ScaledImage {
 public:
  bool fits(int32_t width, int32_t height, StretchMode mode, uint64_t version) const {
    return valid_ && !chosen_part_ && width_ == width && height_ == height && mode_ == mode && version_ == version;
  }
  // Whether the kept result is the part `shown` (of the picture as shown, in subpixels) of that
  // version at that size.
  bool fits_part(int32_t width, int32_t height, const SourceRect& shown, uint64_t version) const {
    return valid_ && chosen_part_ && width_ == width && height_ == height && version_ == version &&
           part_.left == shown.left && part_.top == shown.top && part_.right == shown.right &&
           part_.bottom == shown.bottom;
  }
  // Scales `source` unless the kept result already fits; false when there is nothing to scale.
  // A turned photo is scaled as stored to the swapped size, then only the result is turned.
  bool ensure(const ImageView& source, SIZE size, StretchMode mode, uint64_t version,
              int orientation = kOrientationAsStored);
  // The same for a source that changed only inside the `count` rectangles `changed` since
  // version - 1: when the kept result is of that version, of a source of the same size, at this
  // size and mode, only the target pixels those rectangles influence are scaled again (the bytes
  // are those of a whole scale). redrawn[i] is set to the target area scaled again for changed[i]
  // (empty when none); after a whole scale redrawn[0] is the whole target and the rest empty.
  // A turned source (orientation other than as stored) is scaled whole every time.
  bool ensure_changed(const ImageView& source, SIZE size, StretchMode mode, uint64_t version, const PixelRect* changed,
                      size_t count, PixelRect* redrawn, int orientation = kOrientationAsStored);
  // The part `shown` of the picture as shown, area-averaged to `size` whatever the display (nearest
  // pixels of a chosen part would jump as it moves): the stored picture's part, through its halved
  // `copies` when given (made over `source`), then turned.
  bool ensure_part(const ImageView& source, ReducedCopies* copies, const SourceRect& shown, SIZE size, uint64_t version,
                   int orientation = kOrientationAsStored);
  // Takes pixels scaled elsewhere (beside the decoder) as the kept result.
  void adopt(std::vector<uint8_t> pixels, SIZE size, StretchMode mode, uint64_t version);
  // The kept pixels (borrowed until the next change); rows null when nothing is kept.
  ImageView kept() const {
    return valid_ ? ImageView{pixels_.data(), width_, height_, static_cast<ptrdiff_t>(width_) * 4, 4} : ImageView{};
  }
  // A plain copy of the kept pixels to (0, 0) of the DC.
  void draw(HDC dc) const;
  // Only the part of that copy inside `area`.
  void draw(HDC dc, const PixelRect& area) const;

 private:
  // Scales into the kept pixels at `size` through `scale` (handed the target as stored), turns
  // the result and records its sizes; the caller records what the result is of.
  bool keep_scaled(const ImageView& source, SIZE size, int orientation,
                   const std::function<bool(const MutableImageView&)>& scale);

  std::vector<uint8_t> pixels_;
  int32_t source_width_ = 0;  // of the source last scaled whole; 0 after adopt()
  int32_t source_height_ = 0;
  int orientation_ = kOrientationAsStored;  // of the result last scaled whole
  int32_t width_ = 0;
  int32_t height_ = 0;
  StretchMode mode_ = StretchMode::area_average;
  uint64_t version_ = 0;
  bool chosen_part_ = false;  // the kept result is part_ rather than the whole
  SourceRect part_;
  bool valid_ = false;
};

// The avatar file (imaging/avatar_renderer.h) of the part `shown` of a picture as a box of
// `box_size` shows it: the kept result when it is that part at the avatar frame's size already,
// else the part scaled to that size as ensure_part() scales it. Empty on failure.
Bytes avatar_of_part(const ScaledImage& kept, SIZE box_size, const ImageView& source, ReducedCopies* copies,
                     const SourceRect& shown, uint64_t version, int orientation, uint32_t window_background);

// Scales a JPEG into the box while it is being decoded: a worker thread area-averages each
// source row as soon as the decoder has finished it, so that the first paint finds the result
// ready instead of spending a pass over the whole picture after the decode.
class StreamingScale : public DecodeObserver, public RowGate {
 public:
  explicit StreamingScale(SIZE target) : target_(target) {}
  ~StreamingScale() override { stop(); }
  StreamingScale(const StreamingScale&) = delete;
  StreamingScale& operator=(const StreamingScale&) = delete;

  void orientation_known(int orientation) override { orientation_ = orientation; }
  void pixels_ready(const uint8_t* pixels, int32_t width, int32_t height) override;
  void rows_complete(int32_t rows) override;
  void decoding_ended(bool succeeded) override;
  bool wait_for_rows(int32_t rows) override;

  // Waits for the worker; the scaled pixels when it ran to the end, else nothing.
  std::optional<std::vector<uint8_t>> finish();

 private:
  static DWORD WINAPI run(void* self);
  void stop();

  const SIZE target_;
  int orientation_ = kOrientationAsStored;
  SIZE stored_target_{};  // the target before orienting: swapped for quarter turns
  ImageView source_;
  std::vector<uint8_t> scaled_;
  Lock lock_;
  Condition more_rows_;
  int32_t rows_ = 0;         // under lock_
  int32_t waiting_for_ = 0;  // under lock_: the rows the scaler waits for, 0 when it does not wait
  bool abandoned_ = false;   // under lock_
  bool completed_ = false;   // written by the worker, read after it ended
  KernelHandle thread_;
};

}  // namespace korvane
