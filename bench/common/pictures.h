// The pictures that more than one benchmark measures, made the same way wherever they are used,
// so that a native figure and the Wine figure it explains work on the same bytes. Header only.
#pragma once
#include <algorithm>
#include <cstdint>
#include <vector>

#include "tests/native/gif_writer.h"
#include "tests/native/jpeg_writer.h"

namespace korvane::bench {

// A photo-like JPEG: smooth gradients with fine texture (import_vs_decode's 24-megapixel photo).
inline std::vector<uint8_t> photo_like_jpeg(int width, int height) {
  uint32_t seed = 12345;
  return test::write_jpeg(width, height, 90, false, [&](int y, uint8_t* row) {
    for (int x = 0; x < width; ++x) {
      seed = seed * 1664525u + 1013904223u;
      const int noise = static_cast<int>(seed >> 28) - 8;
      row[3 * x] = static_cast<uint8_t>(std::clamp(x * 255 / width + noise, 0, 255));
      row[3 * x + 1] = static_cast<uint8_t>(std::clamp(y * 255 / height + noise, 0, 255));
      row[3 * x + 2] = static_cast<uint8_t>(std::clamp(128 + ((x / 40 + y / 40) % 2) * 60 + noise, 0, 255));
    }
  });
}

// gif_player_cpu's animation: 100 frames of 1000 x 1000 at 10 frames a second, each frame the
// whole screen.
inline std::vector<uint8_t> player_gif() {
  constexpr int kSide = 1000, kFrames = 100;
  std::vector<uint32_t> table(256);
  for (uint32_t i = 0; i < 256; ++i) table[i] = (i * 0x010203u) & 0xFFFFFF;
  std::vector<test::GifTestImage> frames(kFrames);
  for (int f = 0; f < kFrames; ++f) {
    test::GifTestImage& frame = frames[static_cast<size_t>(f)];
    frame.width = kSide;
    frame.height = kSide;
    frame.delay = 10;
    frame.indices.resize(static_cast<size_t>(kSide) * kSide);
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x)
        frame.indices[static_cast<size_t>(y) * kSide + x] = static_cast<uint8_t>((x + y + f * 7) / 8);
  }
  return test::make_gif(kSide, kSide, table, frames);
}

}  // namespace korvane::bench
