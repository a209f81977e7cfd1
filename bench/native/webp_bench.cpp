// WebP decoding against libwebp's own, side by side in one run on a 24-megapixel (6000 x 4000)
// photo-like lossy WebP written here with libwebp's encoder. Prints:
//   webp_import_vs_libwebp: our whole decode (header checks, limits, the picture block) / libwebp's
//                           WebPDecodeBGR into memory of its own
// The median of alternating pairs, with the pairs' spread. Below 1 we are faster.
#include <webp/decode.h>
#include <webp/encode.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "bench/common/paired.h"
#include "picture/formats/webp.h"

namespace {

std::vector<uint8_t> photo_like_webp(int width, int height) {
  std::vector<uint8_t> rgb(size_t(width) * height * 3);
  uint32_t seed = 12345;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      seed = seed * 1664525u + 1013904223u;
      const int noise = static_cast<int>(seed >> 28) - 8;
      uint8_t* p = rgb.data() + (size_t(y) * width + x) * 3;
      p[0] = static_cast<uint8_t>(std::clamp(x * 255 / width + noise, 0, 255));
      p[1] = static_cast<uint8_t>(std::clamp(y * 255 / height + noise, 0, 255));
      p[2] = static_cast<uint8_t>(std::clamp(128 + ((x / 40 + y / 40) % 2) * 60 + noise, 0, 255));
    }
  uint8_t* out = nullptr;
  const size_t size = WebPEncodeRGB(rgb.data(), width, height, width * 3, 80.0f, &out);
  if (size == 0) std::abort();
  std::vector<uint8_t> file(out, out + size);
  WebPFree(out);
  return file;
}

}  // namespace

int main() {
  const std::vector<uint8_t> webp = photo_like_webp(6000, 4000);
  korvane::bench::timed_pairs(
      "webp_import_vs_libwebp", korvane::bench::kPairs,
      [&] {
        if (!korvane::decode_webp(korvane::ByteSpan{webp.data(), webp.size()})) std::abort();
      },
      [&] {
        int width = 0, height = 0;
        uint8_t* pixels = WebPDecodeBGR(webp.data(), webp.size(), &width, &height);
        if (!pixels) std::abort();
        WebPFree(pixels);
      },
      false);
  return 0;
}
