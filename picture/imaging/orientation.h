// Turning and mirroring pictures as their EXIF orientation says (StillPicture::orientation):
//   1 as stored            2 mirrored left to right   3 turned half way   4 mirrored top to bottom
//   5 mirrored on the main diagonal   6 turned a quarter clockwise   7 mirrored on the other
//   diagonal   8 turned a quarter anticlockwise
// 5 to 8 swap width and height.
//
// Area averaging commutes exactly with all eight (each target pixel's weights are a product of
// one weight per axis, and flips and quarter turns only rename the axes and reverse them), so a
// large photo is scaled as stored to the swapped size and only the small result is oriented.
#pragma once
#include <cstdint>
#include <vector>

#include "picture/imaging/scaler.h"

namespace korvane {

constexpr int kOrientationAsStored = 1;

inline bool orientation_swaps_sides(int orientation) { return orientation >= 5 && orientation <= 8; }

// The size to scale the stored picture to, so that oriented it comes out width x height.
inline void stored_size_for(int orientation, int32_t& width, int32_t& height) {
  if (orientation_swaps_sides(orientation)) {
    const int32_t w = width;
    width = height;
    height = w;
  }
}

// Writes `source` oriented into `target`, whose size must be the source's (swapped for 5 to 8)
// and whose pixels have the source's size; the two must not overlap. Does nothing otherwise.
// An orientation outside 1 to 8 copies as stored.
void orient_image(const ImageView& source, const MutableImageView& target, int orientation);

// Orients top-down rows of `bytes_per_pixel`-byte pixels (no padding) of a stored_width x
// stored_height picture; afterwards they are rows of the oriented picture. False, leaving them
// as stored, when there is no memory for the copy this takes.
bool orient_pixels(std::vector<uint8_t>& pixels, int32_t stored_width, int32_t stored_height, int32_t bytes_per_pixel,
                   int orientation);

// A rectangle of the picture as shown (oriented) mapped to the same pixels of the picture as
// stored, whose size is stored_width x stored_height. Scaling the stored rectangle to the
// target's stored size and then orienting the result gives what scaling the shown rectangle of
// the oriented picture gives, without turning the whole picture first.
SourceRect stored_rect_of(const SourceRect& shown, int orientation, int32_t stored_width, int32_t stored_height);

}  // namespace korvane
