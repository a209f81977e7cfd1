// The arithmetic of reduced JPEG decodes: which scale a frame needs, and where a part of the stored
// picture lies in a reduced decode. Sizes come from headers and parts from the viewer, so every
// product is taken in 64 bits on values checked first.
#include "picture/formats/jpeg_scale.h"

#include <algorithm>

namespace korvane {
namespace {

// Within a width x height picture: non-empty, not negative, not past its edges.
bool part_inside(const SourceRect& part, int32_t width, int32_t height) {
  return width > 0 && height > 0 && part.left >= 0 && part.top >= 0 && part.right > part.left &&
         part.bottom > part.top && part.right <= int64_t{width} * kSubpixels &&
         part.bottom <= int64_t{height} * kSubpixels;
}

// An edge (1/256 pixel units, at most 2^31 pixels from the origin) times M / 8, to the nearest unit.
int64_t scaled_edge(int64_t edge, int scale_eighths) {
  return (edge * scale_eighths + kJpegFullScale / 2) / kJpegFullScale;
}

}  // namespace

int32_t jpeg_scaled_length(int32_t length, int scale_eighths) {
  if (length <= 0 || scale_eighths < 1 || scale_eighths > kJpegFullScale) return length;
  return static_cast<int32_t>((int64_t{length} * scale_eighths + kJpegFullScale - 1) / kJpegFullScale);
}

int jpeg_scale_for(int32_t width, int32_t height, const SourceRect& part, int32_t target_width, int32_t target_height) {
  if (!part_inside(part, width, height) || target_width <= 0 || target_height <= 0) return kJpegFullScale;
  // part length (subpixels) * M / 8 >= 2 * target * kSubpixels, kept in integers.
  const int64_t need_x = int64_t{2} * kJpegFullScale * kSubpixels * target_width;
  const int64_t need_y = int64_t{2} * kJpegFullScale * kSubpixels * target_height;
  for (int m = 1; m < kJpegFullScale; ++m)
    if ((part.right - part.left) * m >= need_x && (part.bottom - part.top) * m >= need_y) return m;
  return kJpegFullScale;
}

SourceRect jpeg_scaled_source(const SourceRect& part, int32_t width, int32_t height, int scale_eighths) {
  if (!part_inside(part, width, height) || scale_eighths < 1 || scale_eighths > kJpegFullScale) return part;
  SourceRect scaled{scaled_edge(part.left, scale_eighths), scaled_edge(part.top, scale_eighths),
                    scaled_edge(part.right, scale_eighths), scaled_edge(part.bottom, scale_eighths)};
  // The edges stay inside: M/8 of the whole width is at most the scaled width. A part thinner
  // than a unit after scaling keeps one unit.
  const int64_t right_end = int64_t{jpeg_scaled_length(width, scale_eighths)} * kSubpixels;
  const int64_t bottom_end = int64_t{jpeg_scaled_length(height, scale_eighths)} * kSubpixels;
  if (scaled.right == scaled.left) {
    if (scaled.right == right_end)
      --scaled.left;
    else
      ++scaled.right;
  }
  if (scaled.bottom == scaled.top) {
    if (scaled.bottom == bottom_end)
      --scaled.top;
    else
      ++scaled.bottom;
  }
  return scaled;
}

PixelRect jpeg_pixels_under(const SourceRect& part, int32_t width, int32_t height) {
  if (!part_inside(part, width, height)) return PixelRect{};
  return PixelRect{static_cast<int32_t>(part.left / kSubpixels), static_cast<int32_t>(part.top / kSubpixels),
                   static_cast<int32_t>((part.right + kSubpixels - 1) / kSubpixels),
                   static_cast<int32_t>((part.bottom + kSubpixels - 1) / kSubpixels)};
}

}  // namespace korvane
