// Scaling a picture into the picture box's frame (images as image_view.h describes them). Only
// blue, green and red are scaled: a fourth byte of the source is ignored, and written as 0.
#pragma once
#include <cstddef>
#include <cstdint>

#include "picture/imaging/image_view.h"

namespace korvane {

// The target pixels (of a source_width x source_height picture scaled to target_width x
// target_height) whose source area overlaps `changed`, clipped to both pictures: when those source
// pixels change, these are the only target pixels either scaler gives differently.
PixelRect target_area_of(const PixelRect& changed, int32_t source_width, int32_t source_height, int32_t target_width,
                         int32_t target_height);

// Area averaging (stands for HALFTONE): each destination pixel is the mean of the source area
// it covers, weighted by coverage; works for shrinking and enlarging, each axis on its own.
void scale_area_average(const ImageView& source, const MutableImageView& target);

// The same for target rows [first_row, end_row) only, weighted exactly as the whole would be:
// separate row ranges can be computed at the same time, on separate threads.
void scale_area_average_rows(const ImageView& source, const MutableImageView& target, int32_t first_row,
                             int32_t end_row);

// The same for the target pixels inside `area` only (clipped to the target); the rest of the target
// is left as it was. Gives the bytes the whole scale gives there.
void scale_area_average_area(const ImageView& source, const MutableImageView& target, const PixelRect& area);

// A source that is still being written, top row first: the area-averaging scaler asks before it
// reads each source row. wait_for_rows(n) returns once the top n rows are there, or false to
// abandon the scale (the target is then left partly written).
class RowGate {
 public:
  virtual ~RowGate() = default;
  virtual bool wait_for_rows(int32_t rows) = 0;
};
// Area averaging of a source that arrives row by row; true when it ran to the end.
bool scale_area_average(const ImageView& source, const MutableImageView& target, RowGate& gate);

// A rectangle of the source with sub-pixel edges, in 1/kSubpixels of a source pixel: columns
// [left, right), rows [top, bottom), all counted from the picture's top left corner.
constexpr int64_t kSubpixels = 256;
struct SourceRect {
  int64_t left = 0;
  int64_t top = 0;
  int64_t right = 0;
  int64_t bottom = 0;
};
SourceRect whole_source(int32_t width, int32_t height);

// Area averaging of the part of the source under `from` into the whole target: each target pixel
// is the mean of the (fractional) source area it covers, weighted by coverage, shrinking or
// enlarging. The whole source gives scale_area_average()'s bytes. False, the target untouched,
// when `from` is empty or reaches outside the source.
bool scale_area_average_from(const ImageView& source, const SourceRect& from, const MutableImageView& target);

// Nearest pixel (stands for COLORONCOLOR): whole rows and columns are dropped or repeated.
void scale_nearest(const ImageView& source, const MutableImageView& target);
void scale_nearest_area(const ImageView& source, const MutableImageView& target, const PixelRect& area);

}  // namespace korvane
