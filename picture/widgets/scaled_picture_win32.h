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
#include <optional>
#include <vector>

#include "picture/imaging/orientation.h"
#include "picture/imaging/reduced_copies.h"
#include "picture/imaging/scaler.h"
#include "picture/picture.h"
#include "picture/scene/scene.h"
#include "values/bytes.h"
#include "win/handles.h"
#include "win/sync.h"

namespace korvane {

// Asked of the display at every paint: the user may change the depth while the program runs.
Sampling current_sampling(HDC display_dc);

SIZE client_size(HWND window);

// The scene's frame drawn at the client size (scene.h), kept until the picture, the sampling, the
// size or what the scene plans changes. `version` names the picture's content: a new picture or a
// new frame bumps it.
class ScaledImage {
 public:
  // Whether the kept result is the scene's frame planned as `plan`, of that version.
  bool fits(const FramePlan& plan, Sampling sampling, uint64_t version) const {
    return valid_ && plan_ == plan && (sampling_ == sampling || !plan.whole) && version_ == version;
  }
  // Draws the scene's frame unless the kept result already is it; false when there is nothing to draw.
  // Large pictures are scaled on two threads.
  bool ensure(const Scene& scene, SIZE size, Sampling sampling, uint64_t version, ReducedCopies* copies = nullptr);
  // The same for a picture that changed only inside the `count` rectangles `changed` since
  // version - 1: when the kept result is the whole picture of that version as stored, of a picture
  // of the same size, at this size and sampling, only the target pixels those rectangles influence
  // are scaled again (the bytes are those of a whole scale). redrawn[i] is set to the target area
  // scaled again for changed[i] (empty when none); after a whole drawing redrawn[0] is the whole
  // target and the rest empty.
  bool ensure_changed(const Scene& scene, SIZE size, Sampling sampling, uint64_t version, const PixelRect* changed,
                      size_t count, PixelRect* redrawn);
  // Takes a frame scaled elsewhere (beside the decoder) as the kept result of `plan`: the plan's
  // part at its size as stored, not yet turned. False when it is not of that size.
  bool adopt(std::vector<uint8_t> stored, const FramePlan& plan, Sampling sampling, uint64_t version);
  // The kept pixels (borrowed until the next change); rows null when nothing is kept.
  ImageView kept() const {
    return valid_ ? ImageView{pixels_.data(), width_, height_, static_cast<ptrdiff_t>(width_) * 4, 4} : ImageView{};
  }
  // A plain copy of the kept pixels to (0, 0) of the DC.
  void draw(HDC dc) const;
  // Only the part of that copy inside `area`.
  void draw(HDC dc, const PixelRect& area) const;

 private:
  // The frame before it was turned, while it is the kept frame's: a turn that keeps the part and
  // the size as stored only turns it again.
  bool keeps_stored_for(const FramePlan& plan, Sampling sampling, uint64_t version) const;
  std::vector<uint8_t> stored_;
  bool stored_valid_ = false;

  std::vector<uint8_t> pixels_;
  int32_t source_width_ = 0;  // of the picture last drawn; 0 after adopt()
  int32_t source_height_ = 0;
  int32_t width_ = 0;
  int32_t height_ = 0;
  FramePlan plan_;
  Sampling sampling_ = Sampling::area_average;
  uint64_t version_ = 0;
  bool valid_ = false;
};

// The avatar file (scene.h) of what a box of `box_size` shows: the kept frame when it is the
// scene's frame at the avatar's size already, else the scene drawn at that size. Empty on failure.
Bytes avatar_of_box(const ScaledImage& kept, SIZE box_size, const Scene& scene, uint64_t version, ReducedCopies* copies,
                    uint32_t window_background);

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

  // Waits for the worker; the scaled pixels (as stored, not yet turned) when it ran to the end,
  // else nothing.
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
