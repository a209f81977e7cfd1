// The area-averaging scaler on pictures and parts of every shape: every target pixel must be the
// rounded mean of the source area under it, to within a half (computed here in floating point),
// and the fourth byte of a four-byte target 0. Sources have up to a quarter of a megapixel, parts
// have edges in 1/256 of a pixel, targets up to 300 pixels on a side: enough for weights and sums
// of every width the scaler has.
// Input: source width and height (3 bytes each), a byte of flags (bit 0: three-byte source,
// bit 1: three-byte target), target width and height (2 bytes each), the part's left, top, width
// and height in 1/256 of a pixel (4 bytes each), then the source's bytes, repeated as needed.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "picture/imaging/scaler.h"

namespace {

uint32_t read(const uint8_t* d, int bytes) {
  uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v = v << 8 | d[i];
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace korvane;
  constexpr size_t kHeader = 27;
  if (size < kHeader) return 0;
  const int32_t sw = 1 + static_cast<int32_t>(read(data, 3)), sh = 1 + static_cast<int32_t>(read(data + 3, 3));
  const int32_t sbpp = data[6] & 1 ? 3 : 4, tbpp = data[6] & 2 ? 3 : 4;
  const int32_t tw = 1 + static_cast<int32_t>(read(data + 7, 2) % 300);
  const int32_t th = 1 + static_cast<int32_t>(read(data + 9, 2) % 300);
  if (int64_t{sw} * sh > (1 << 18) || int64_t{tw} * th > 4096) return 0;
  const int64_t width = int64_t{sw} * kSubpixels, height = int64_t{sh} * kSubpixels;
  SourceRect from;
  from.left = read(data + 11, 4) % width;
  from.top = read(data + 15, 4) % height;
  from.right = from.left + 1 + read(data + 19, 4) % (width - from.left);
  from.bottom = from.top + 1 + read(data + 23, 4) % (height - from.top);

  std::vector<uint8_t> source(static_cast<size_t>(sw) * sh * sbpp);
  const uint8_t* pixels = data + kHeader;
  const size_t count = size - kHeader;
  for (size_t i = 0; i < source.size(); ++i) source[i] = count ? pixels[i % count] : 0;
  std::vector<uint8_t> target(static_cast<size_t>(tw) * th * tbpp, 0xAB);
  const ImageView in{source.data(), sw, sh, static_cast<ptrdiff_t>(sw) * sbpp, sbpp};
  const MutableImageView out{target.data(), tw, th, static_cast<ptrdiff_t>(tw) * tbpp, tbpp};
  if (!scale_area_average_from(in, from, out)) std::abort();

  const double left = double(from.left) / kSubpixels, top = double(from.top) / kSubpixels;
  const double part_width = double(from.right - from.left) / kSubpixels;
  const double part_height = double(from.bottom - from.top) / kSubpixels;
  for (int32_t ty = 0; ty < th; ++ty) {
    const double y0 = top + ty * part_height / th, y1 = top + (ty + 1) * part_height / th;
    for (int32_t tx = 0; tx < tw; ++tx) {
      const double x0 = left + tx * part_width / tw, x1 = left + (tx + 1) * part_width / tw;
      double sums[3] = {0, 0, 0}, area = 0;
      for (int32_t y = std::max(0, int32_t(std::floor(y0))); y < std::min(sh, int32_t(std::ceil(y1))); ++y) {
        const double oy = std::min<double>(y + 1, y1) - std::max<double>(y, y0);
        if (oy <= 0) continue;
        for (int32_t x = std::max(0, int32_t(std::floor(x0))); x < std::min(sw, int32_t(std::ceil(x1))); ++x) {
          const double ox = std::min<double>(x + 1, x1) - std::max<double>(x, x0);
          if (ox <= 0) continue;
          const uint8_t* p = &source[(static_cast<size_t>(y) * sw + x) * sbpp];
          for (int c = 0; c < 3; ++c) sums[c] += ox * oy * p[c];
          area += ox * oy;
        }
      }
      const uint8_t* q = &target[(static_cast<size_t>(ty) * tw + tx) * tbpp];
      for (int c = 0; c < 3; ++c)
        if (std::fabs(q[c] - sums[c] / area) > 0.5 + 1e-6) std::abort();
      if (tbpp == 4 && q[3] != 0) std::abort();
    }
  }
  return 0;
}
