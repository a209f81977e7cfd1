#include "picture/imaging/orientation.h"

#include <cstring>

namespace korvane {

void orient_image(const ImageView& source, const MutableImageView& target, int orientation) {
  if (orientation < 1 || orientation > 8) orientation = kOrientationAsStored;
  const int32_t w = source.width, h = source.height, bpp = source.bytes_per_pixel;
  const bool swap = orientation_swaps_sides(orientation);
  if (!source.rows || !target.rows || w <= 0 || h <= 0 || (bpp != 3 && bpp != 4) || target.bytes_per_pixel != bpp ||
      target.width != (swap ? h : w) || target.height != (swap ? w : h))
    return;
  // Target pixel (X, Y) comes from source (x, y), both affine in X and Y: the source address of
  // a target row's first pixel and the step from one pixel to the next in that row.
  const ptrdiff_t px = bpp, row = source.stride;
  const ptrdiff_t last_x = static_cast<ptrdiff_t>(w - 1) * px, last_y = static_cast<ptrdiff_t>(h - 1) * row;
  ptrdiff_t origin = 0, step_x = 0, step_y = 0;  // source offsets of (0, 0), per X, per Y
  switch (orientation) {
    case 1:
      origin = 0;
      step_x = px;
      step_y = row;
      break;  // x = X, y = Y
    case 2:
      origin = last_x;
      step_x = -px;
      step_y = row;
      break;  // x = w-1-X
    case 3:
      origin = last_x + last_y;
      step_x = -px;
      step_y = -row;
      break;  // x = w-1-X, y = h-1-Y
    case 4:
      origin = last_y;
      step_x = px;
      step_y = -row;
      break;  // y = h-1-Y
    case 5:
      origin = 0;
      step_x = row;
      step_y = px;
      break;  // x = Y, y = X
    case 6:
      origin = last_y;
      step_x = -row;
      step_y = px;
      break;  // x = Y, y = h-1-X
    case 7:
      origin = last_x + last_y;
      step_x = -row;
      step_y = -px;
      break;  // x = w-1-Y, y = h-1-X
    case 8:
      origin = last_x;
      step_x = row;
      step_y = -px;
      break;  // x = w-1-Y, y = X
  }
  for (int32_t y = 0; y < target.height; ++y) {
    const uint8_t* in = source.rows + origin + static_cast<ptrdiff_t>(y) * step_y;
    uint8_t* out = target.rows + static_cast<ptrdiff_t>(y) * target.stride;
    if (step_x == px) {
      std::memcpy(out, in, static_cast<size_t>(target.width) * static_cast<size_t>(bpp));
      continue;
    }
    for (int32_t x = 0; x < target.width; ++x, in += step_x, out += bpp) std::memcpy(out, in, static_cast<size_t>(bpp));
  }
}

bool orient_pixels(std::vector<uint8_t>& pixels, int32_t stored_width, int32_t stored_height, int32_t bytes_per_pixel,
                   int orientation) {
  if (orientation <= kOrientationAsStored || orientation > 8) return true;
  if (stored_width <= 0 || stored_height <= 0 || (bytes_per_pixel != 3 && bytes_per_pixel != 4)) return false;
  const size_t size =
      static_cast<size_t>(stored_width) * static_cast<size_t>(stored_height) * static_cast<size_t>(bytes_per_pixel);
  if (pixels.size() < size) return false;
  std::vector<uint8_t> oriented;
  try {
    oriented.resize(pixels.size());
  } catch (...) {
    return false;
  }
  const ImageView source{pixels.data(), stored_width, stored_height,
                         static_cast<ptrdiff_t>(stored_width) * bytes_per_pixel, bytes_per_pixel};
  int32_t w = stored_width, h = stored_height;
  stored_size_for(orientation, w, h);  // the same swap, either way round
  const MutableImageView target{oriented.data(), w, h, static_cast<ptrdiff_t>(w) * bytes_per_pixel, bytes_per_pixel};
  orient_image(source, target, orientation);
  pixels.swap(oriented);
  return true;
}

SourceRect stored_rect_of(const SourceRect& shown, int orientation, int32_t stored_width, int32_t stored_height) {
  if (orientation < 1 || orientation > 8) orientation = kOrientationAsStored;
  const int64_t w = int64_t{stored_width} * kSubpixels, h = int64_t{stored_height} * kSubpixels;
  // The shown picture's horizontal edges run along the stored x axis unless the sides swap; the
  // mirrored axes count from the far edge (as orient_image's table says, for edges not pixels).
  const bool swap = orientation_swaps_sides(orientation);
  const bool mirror_x = orientation == 2 || orientation == 3 || orientation == 7 || orientation == 8;
  const bool mirror_y = orientation == 3 || orientation == 4 || orientation == 6 || orientation == 7;
  int64_t left = swap ? shown.top : shown.left, right = swap ? shown.bottom : shown.right;
  int64_t top = swap ? shown.left : shown.top, bottom = swap ? shown.right : shown.bottom;
  if (mirror_x) {
    const int64_t l = w - right;
    right = w - left;
    left = l;
  }
  if (mirror_y) {
    const int64_t t = h - bottom;
    bottom = h - top;
    top = t;
  }
  return SourceRect{left, top, right, bottom};
}

}  // namespace korvane
