// The picture button's settings record and its normal picture read as a 24-bit BMP, then the
// picture's shape: every span handed out must lie inside the input.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "picture/imaging/bmp_file.h"
#include "picture/imaging/picture_shape.h"
#include "picture/widgets/picture_button.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace korvane;
  const ByteSpan input{data, size};
  // Input that is not a settings record ends the run early; only parsed records go on to the
  // checks below.
  const std::optional<PictureButtonSettings> settings = parse_picture_button_settings(input);
  if (!settings) return 0;
  // Each of the four picture spans must be empty or point wholly inside the fuzzer's buffer.
  for (ByteSpan picture : {settings->normal, settings->hover, settings->pressed, settings->disabled}) {
    if (picture.size && (picture.data < data || picture.data + picture.size > data + size)) __builtin_trap();
  }
  const std::optional<BmpView> bmp = view_bmp(settings->normal);
  // Pictures over 2^20 pixels are skipped to keep each input cheap; the product is taken in 64
  // bits so large sides cannot overflow.
  if (!bmp || int64_t{bmp->width} * bmp->height > 1 << 20) return 0;
  std::vector<uint32_t> pixels(static_cast<size_t>(bmp->width) * static_cast<size_t>(bmp->height));
  for (int32_t y = 0; y < bmp->height; ++y)
    for (int32_t x = 0; x < bmp->width; ++x) {
      const uint8_t* p = bmp->pixel(x, y);
      // Packs p[2] into bits 16 to 23 and p[0] into the low byte: bytes 10, 20, 30 give 0x1E140A.
      pixels[static_cast<size_t>(y) * bmp->width + x] = uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
    }
  size_t covered = 0;
  // The shape arrives in batches through the callback; each rectangle must end within the picture,
  // and its width is added to covered.
  build_picture_shape(pixels.data(), bmp->width, bmp->height, settings->transparent_colour,
                      [&](const PixelRect* rects, size_t n) {
                        for (size_t i = 0; i < n; ++i) {
                          if (rects[i].right > bmp->width || rects[i].bottom > bmp->height) __builtin_trap();
                          covered += static_cast<size_t>(rects[i].right - rects[i].left);
                        }
                      });
  // The widths summed over every rectangle may not exceed the picture's pixel count.
  if (covered > pixels.size()) __builtin_trap();
  return 0;
}
