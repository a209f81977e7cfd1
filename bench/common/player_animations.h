// The animations the player benchmarks play as animated PNG and animated WebP: gif_player_cpu's
// 100 frames of 1000 x 1000 at 10 frames a second, each frame the whole canvas, a gradient that
// moves along the diagonal from one frame to the next. Written here with zlib and libwebp's
// encoder; needs both. Header only.
#pragma once
#include <webp/encode.h>

#include <cstdint>
#include <vector>

#include "tests/native/png_writer.h"

namespace korvane::bench {

constexpr int kPlayerSide = 1000, kPlayerFrames = 100;

// Frame `f`'s pixels, top-down RGB rows.
inline std::vector<uint8_t> player_frame_rgb(int f) {
  std::vector<uint8_t> rgb(static_cast<size_t>(kPlayerSide) * kPlayerSide * 3);
  uint8_t* p = rgb.data();
  for (int y = 0; y < kPlayerSide; ++y) {
    for (int x = 0; x < kPlayerSide; ++x, p += 3) {
      const uint8_t v = static_cast<uint8_t>((x + y + f * 7) / 8);
      p[0] = v;
      p[1] = static_cast<uint8_t>(v * 2);
      p[2] = static_cast<uint8_t>(v * 3);
    }
  }
  return rgb;
}

// An 8-bit RGB animated PNG: the first frame is the default image, every frame covers the canvas.
inline std::vector<uint8_t> player_apng() {
  using namespace korvane::test;
  const uint32_t side = kPlayerSide;
  PngBytes out = png_signature();
  put_chunk(out, "IHDR", ihdr_data(side, side, 8, 2));
  PngBytes actl;
  put_be32(actl, kPlayerFrames);
  put_be32(actl, 0);
  put_chunk(out, "acTL", actl);
  uint32_t sequence = 0;
  PngBytes raw(static_cast<size_t>(side) * (1 + 3 * side));
  for (int f = 0; f < kPlayerFrames; ++f) {
    const std::vector<uint8_t> rgb = player_frame_rgb(f);
    for (uint32_t y = 0; y < side; ++y) {
      uint8_t* row = &raw[y * (1 + 3 * size_t{side})];
      const uint8_t* from = &rgb[y * 3 * size_t{side}];
      row[0] = 1;  // Sub
      for (size_t i = 0; i < 3 * size_t{side}; ++i) row[1 + i] = uint8_t(from[i] - (i >= 3 ? from[i - 3] : 0));
    }
    uLongf size = compressBound(uLong(raw.size()));
    PngBytes data(size);
    compress2(data.data(), &size, raw.data(), uLong(raw.size()), 6);
    data.resize(size);
    PngBytes fctl;
    for (uint32_t v : {sequence++, side, side, 0u, 0u}) put_be32(fctl, v);
    put_be16(fctl, 1);
    put_be16(fctl, 10);
    fctl.push_back(0);  // dispose: none
    fctl.push_back(0);  // blend: source
    put_chunk(out, "fcTL", fctl);
    if (f == 0) {
      put_chunk(out, "IDAT", data);
    } else {
      PngBytes fdat;
      put_be32(fdat, sequence++);
      fdat.insert(fdat.end(), data.begin(), data.end());
      put_chunk(out, "fdAT", fdat);
    }
  }
  put_chunk(out, "IEND", {});
  return out;
}

// An animated WebP of lossy frames (quality 75, libwebp's fastest method), each 100 ms, none
// blended over the one before. Empty if the encoder fails.
inline std::vector<uint8_t> player_webp() {
  std::vector<uint8_t> out = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P'};
  auto put24 = [&out](uint32_t v) {
    for (int i = 0; i < 3; ++i) out.push_back(uint8_t(v >> (8 * i)));
  };
  auto put32 = [&out](uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
  };
  auto header = [&](const char* type, uint32_t size) {
    out.insert(out.end(), type, type + 4);
    put32(size);
  };
  const uint32_t side = kPlayerSide;
  header("VP8X", 10);
  out.insert(out.end(), {0x02, 0, 0, 0});  // animated
  put24(side - 1);
  put24(side - 1);
  header("ANIM", 6);
  put32(0xFFFFFFFF);              // background
  out.insert(out.end(), {0, 0});  // loop for ever
  for (int f = 0; f < kPlayerFrames; ++f) {
    WebPConfig config;
    WebPPicture picture;
    if (!WebPConfigInit(&config) || !WebPPictureInit(&picture)) return {};
    config.quality = 75;
    config.method = 0;
    picture.width = kPlayerSide;
    picture.height = kPlayerSide;
    WebPMemoryWriter writer;
    WebPMemoryWriterInit(&writer);
    picture.writer = WebPMemoryWrite;
    picture.custom_ptr = &writer;
    const std::vector<uint8_t> rgb = player_frame_rgb(f);
    const bool ok = WebPPictureImportRGB(&picture, rgb.data(), 3 * kPlayerSide) && WebPEncode(&config, &picture);
    WebPPictureFree(&picture);
    // The encoder writes a whole file: its chunks after the 12-byte RIFF header are the frame's.
    if (!ok || writer.size <= 12 || writer.size % 2) {
      WebPMemoryWriterClear(&writer);
      return {};
    }
    header("ANMF", static_cast<uint32_t>(16 + writer.size - 12));
    put24(0);
    put24(0);
    put24(side - 1);
    put24(side - 1);
    put24(100);
    out.push_back(0x02);  // no blending, no disposal
    out.insert(out.end(), writer.mem + 12, writer.mem + writer.size);
    WebPMemoryWriterClear(&writer);
  }
  const uint32_t riff = static_cast<uint32_t>(out.size() - 8);
  for (int i = 0; i < 4; ++i) out[4 + i] = uint8_t(riff >> (8 * i));
  return out;
}

}  // namespace korvane::bench
