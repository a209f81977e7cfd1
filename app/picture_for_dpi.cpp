/*
 * Scales a 96-DPI BMP of the capture layout to another DPI by nearest-neighbour sampling.
 * `view_bmp` reads the design picture and `scaled_length` sizes the result. `bmp_layout` gives the
 * row stride, each new pixel copies three bytes from the design pixel under its centre, and
 * `encode_bmp` wraps the filled rows. Any step that cannot read or lay out the picture gives empty
 * bytes.
 */
#include "app/picture_for_dpi.h"

#include <vector>

#include "picture/imaging/bmp_file.h"

namespace korvane {

Bytes picture_file_for_dpi(ByteSpan bmp, int dpi) {
  const std::optional<BmpView> design = view_bmp(bmp);
  if (!design) return Bytes();
  dpi = usable_dpi(dpi);
  const int32_t width = scaled_length(design->width, dpi);
  const int32_t height = scaled_length(design->height, dpi);
  const std::optional<BmpLayout> layout = bmp_layout(width, height);
  if (!layout) return Bytes();
  // The design pixel under the centre of each pixel: (2x + 1) / 2 * 96 / dpi, in integers.
  auto design_index = [dpi](int32_t at, int32_t design_count) {
    // At dpi 192, x = 0 gives 96/384 = 0, x = 1 gives 288/384 = 0 and x = 2 gives 480/384 = 1, so
    // each design pixel covers two new ones; the clamp keeps rounding at the far edge inside the
    // design picture.
    const int64_t index = (2 * int64_t{at} + 1) * kDesignDpi / (2 * int64_t{dpi});
    return static_cast<int32_t>(index < design_count ? index : design_count - 1);
  };
  std::vector<uint8_t> rows(static_cast<size_t>(layout->image_size), 0);
  for (int32_t y = 0; y < height; ++y) {
    // Output row y is written at buffer row height - 1 - y, so the buffer holds the rows
    // bottom-up.
    uint8_t* row = rows.data() + static_cast<size_t>(height - 1 - y) * static_cast<size_t>(layout->row_stride);
    const int32_t from_y = design_index(y, design->height);
    for (int32_t x = 0; x < width; ++x) {
      const uint8_t* from = design->pixel(design_index(x, design->width), from_y);
      row[x * 3] = from[0];
      row[x * 3 + 1] = from[1];
      row[x * 3 + 2] = from[2];
    }
  }
  return encode_bmp(width, height, rows.data());
}

}  // namespace korvane
