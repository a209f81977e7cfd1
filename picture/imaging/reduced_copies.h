// Halved copies of one picture, so that a view of a large photo is averaged from a copy near the
// box's size instead of from every pixel. Copy k is copy k - 1 with each 2x2 block averaged into
// one pixel (an odd last column or row alone), pixels laid out as the picture's (3 or 4 bytes,
// the fourth written as 0), top row first. Copies are made when first asked for and owned here;
// the picture is borrowed and must outlive this object. Together they take at most a third of the
// picture's bytes more (a little above for pictures of a few pixels).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "picture/imaging/image_view.h"
#include "picture/imaging/picture_view.h"
#include "picture/imaging/scaler.h"

namespace korvane {

class ReducedCopies {
 public:
  explicit ReducedCopies(const ImageView& picture);

  // The picture itself or the smallest copy in which `from` still spans at least the target's
  // pixels each way (so at most twice them, unless the picture is the smallest there is), with
  // `from` mapped into it.
  struct Choice {
    ImageView copy;
    SourceRect from;
    int32_t level = 0;  // 0 for the picture itself
  };
  Choice pick(const SourceRect& from, Extent target);

  // Bytes held by the copies made so far.
  size_t bytes() const;

 private:
  ImageView level_view(size_t level) const;

  ImageView picture_;
  struct Copy {
    int32_t width, height;
    std::vector<uint8_t> pixels;
  };
  std::vector<Copy> copies_;  // copies_[k] is level k + 1
};

// Scales `from` of the picture into the target through the copy pick() chooses.
bool scale_view(ReducedCopies& copies, const SourceRect& from, const MutableImageView& target);

}  // namespace korvane
