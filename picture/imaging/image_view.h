// Borrowed views of pixel rows, and rectangles of pixels.
// `rows` points at the top row's first byte and `stride` is the signed distance from one row to
// the row below, so a bottom-up buffer has its last stored row as `rows` and a negative stride.
// Pixels are blue, green, red (3 bytes) or blue, green, red and a fourth byte (4 bytes: alpha,
// or unused, as the owner of the pixels says).
#pragma once
#include <cstddef>
#include <cstdint>

namespace korvane {

struct ImageView {
  const uint8_t* rows = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  ptrdiff_t stride = 0;
  int32_t bytes_per_pixel = 3;
};

struct MutableImageView {
  uint8_t* rows = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  ptrdiff_t stride = 0;
  int32_t bytes_per_pixel = 3;
};

// A rectangle of pixels: columns [left, right), rows [top, bottom).
struct PixelRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
  bool empty() const { return right <= left || bottom <= top; }
};

}  // namespace korvane
