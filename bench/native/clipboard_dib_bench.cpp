// What a pasted DIB costs for taking the one road in: the DIB made into a file the table of formats
// opens, then opened (picture/formats/dib.h), over reading the DIB's pixels straight. On a
// 1920 x 1080 screen copy, photo-like, as screenshot tools leave it:
//   paste_opaque_dib_vs_direct  32 bits BI_RGB, the top byte unused (goes in as BMP)
//   paste_alpha_dib_vs_direct   version 5 header, bit fields with an alpha mask (goes in as PNG)
//   paste_alpha_dib_ms          that road's own time, in milliseconds
// Ratios are medians of alternating pairs, printed with their spread.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/common/paired.h"
#include "picture/formats/dib.h"
#include "picture/formats/format_table.h"

namespace {

using korvane::bench::kPairs;

std::vector<uint8_t> screen_dib(uint32_t header_size, bool alpha) {
  const int32_t w = 1920, h = 1080;
  std::vector<uint8_t> b(header_size + size_t(w) * h * 4, 0);
  const uint32_t fields[] = {header_size, uint32_t(w), uint32_t(h)};
  std::memcpy(b.data(), fields, sizeof fields);
  b[12] = 1;
  b[14] = 32;
  if (alpha) {
    b[16] = 3;  // BI_BITFIELDS
    const uint32_t masks[] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
    std::memcpy(b.data() + 40, masks, sizeof masks);
  }
  uint32_t seed = 12345;
  uint8_t* p = b.data() + header_size;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x, p += 4) {
      seed = seed * 1664525u + 1013904223u;
      const int noise = int(seed >> 29);
      p[0] = uint8_t(x * 255 / w + noise);
      p[1] = uint8_t(y * 255 / h + noise);
      p[2] = uint8_t(128 + ((x / 40 + y / 40) % 2) * 60);
      p[3] = alpha ? uint8_t(200 + (x / 100 % 2) * 55) : 0;
    }
  return b;
}

}  // namespace

int main() {
  for (const bool alpha : {false, true}) {
    const std::vector<uint8_t> dib = screen_dib(alpha ? 124 : 40, alpha);
    const korvane::ByteSpan span{dib.data(), dib.size()};
    korvane::bench::timed_pairs(
        alpha ? "paste_alpha_dib_vs_direct" : "paste_opaque_dib_vs_direct", kPairs,
        [&] {
          if (!korvane::open_picture(korvane::picture_file_of_dib(span)).opened()) std::abort();
        },
        [&] {
          if (!korvane::decode_packed_dib(span)) std::abort();
        },
        false);
    if (alpha) {
      std::vector<double> ms;
      for (int i = 0; i < kPairs; ++i)
        ms.push_back(1000 *
                     korvane::bench::seconds_of([&] { korvane::open_picture(korvane::picture_file_of_dib(span)); }));
      korvane::bench::print_figure("paste_alpha_dib_ms", korvane::bench::figure_of(ms), "runs", 1);
    }
  }
  return 0;
}
