// A small PNG and animated PNG writer for test fixtures: chunks with their CRCs, image data
// deflated by zlib from rows given here, and the animation chunks written field by field so that
// a test can break any one of them.
#pragma once
#include <zlib.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace korvane::test {

using PngBytes = std::vector<uint8_t>;

inline void put_be32(PngBytes& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
}
inline void put_be16(PngBytes& out, uint32_t v) {
  out.push_back(uint8_t(v >> 8));
  out.push_back(uint8_t(v));
}

inline void put_chunk(PngBytes& out, const char* type, const PngBytes& data) {
  put_be32(out, uint32_t(data.size()));
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  put_be32(out, uint32_t(crc32(0, out.data() + start, uInt(out.size() - start))));
}

inline PngBytes png_signature() { return {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}; }

inline PngBytes ihdr_data(uint32_t width, uint32_t height, int bit_depth, int colour_type, int interlace = 0) {
  PngBytes d;
  put_be32(d, width);
  put_be32(d, height);
  d.insert(d.end(), {uint8_t(bit_depth), uint8_t(colour_type), 0, 0, uint8_t(interlace)});
  return d;
}

inline PngBytes deflated(const PngBytes& raw) {
  uLongf size = compressBound(uLong(raw.size()));
  PngBytes out(size);
  compress2(out.data(), &size, raw.data(), uLong(raw.size()), 9);
  out.resize(size);
  return out;
}

// Filter-0 rows of 8-bit RGBA pixels of one colour (red, green, blue, alpha).
// Filtered rows of one colour; with `channels` 3 the alpha is left out.
inline PngBytes rgba_rows(uint32_t width, uint32_t height, const uint8_t (&rgba)[4], int channels = 4) {
  PngBytes raw;
  for (uint32_t y = 0; y < height; ++y) {
    raw.push_back(0);
    for (uint32_t x = 0; x < width; ++x) raw.insert(raw.end(), rgba, rgba + channels);
  }
  return raw;
}

// A whole 8-bit RGBA PNG of one colour.
inline PngBytes solid_png(uint32_t width, uint32_t height, const uint8_t (&rgba)[4]) {
  PngBytes out = png_signature();
  put_chunk(out, "IHDR", ihdr_data(width, height, 8, 6));
  put_chunk(out, "IDAT", deflated(rgba_rows(width, height, rgba)));
  put_chunk(out, "IEND", {});
  return out;
}

// A large 8-bit PNG written as it is deflated, never held whole: `row` fills each row's samples
// (width * channels bytes), each row goes out with the Sub filter, IDAT chunks of 64 KiB go to
// `sink` as they fill.
inline bool stream_png(uint32_t width, uint32_t height, int colour_type,
                       const std::function<void(uint32_t y, uint8_t* samples)>& row,
                       const std::function<void(const PngBytes&)>& sink) {
  const size_t channels = colour_type == 6 ? 4 : colour_type == 2 ? 3 : colour_type == 4 ? 2 : 1;
  PngBytes head = png_signature();
  put_chunk(head, "IHDR", ihdr_data(width, height, 8, colour_type));
  sink(head);
  z_stream z{};
  if (deflateInit(&z, 6) != Z_OK) return false;
  std::vector<uint8_t> samples(width * channels), filtered(1 + width * channels);
  PngBytes out(65536), chunk;
  auto drain = [&](int flush) {
    int result = Z_OK;
    do {
      z.next_out = out.data();
      z.avail_out = uInt(out.size());
      result = deflate(&z, flush);
      const size_t n = out.size() - z.avail_out;
      if (n > 0) {
        chunk.clear();
        put_chunk(chunk, "IDAT", PngBytes(out.begin(), out.begin() + long(n)));
        sink(chunk);
      }
    } while (z.avail_out == 0 || (flush == Z_FINISH && result != Z_STREAM_END));
  };
  for (uint32_t y = 0; y < height; ++y) {
    row(y, samples.data());
    filtered[0] = 1;  // Sub: each sample less the one a pixel to its left
    for (size_t i = 0; i < samples.size(); ++i)
      filtered[1 + i] = uint8_t(samples[i] - (i >= channels ? samples[i - channels] : 0));
    z.next_in = filtered.data();
    z.avail_in = uInt(filtered.size());
    drain(Z_NO_FLUSH);
  }
  drain(Z_FINISH);
  deflateEnd(&z);
  PngBytes end;
  put_chunk(end, "IEND", {});
  sink(end);
  return true;
}

// One chunk before assembly, so that a test can change, drop or reorder any of them.
struct ChunkSpec {
  std::string type;
  PngBytes data;
  bool bad_crc = false;
};

inline PngBytes assemble(const std::vector<ChunkSpec>& chunks) {
  PngBytes out = png_signature();
  for (const ChunkSpec& c : chunks) {
    put_chunk(out, c.type.c_str(), c.data);
    if (c.bad_crc) out.back() ^= 1;
  }
  return out;
}

struct ApngFrameSpec {
  uint32_t x = 0, y = 0, width = 1, height = 1;
  uint8_t rgba[4] = {0, 0, 0, 255};
  uint16_t delay_numerator = 1, delay_denominator = 10;
  uint8_t dispose = 0, blend = 0;
};

struct ApngSpec {
  uint32_t width = 4, height = 4;
  std::vector<ApngFrameSpec> frames;
  uint32_t plays = 0;
  bool default_is_frame = true;  // else a default image of its own comes first
  uint8_t default_rgba[4] = {0, 0, 255, 255};
  bool rgb = false;  // 8-bit RGB, every alpha left out
};

// The chunks of an 8-bit RGBA (or RGB) animated PNG: IHDR, acTL, then each frame's fcTL and data (IDAT
// for a first frame that is the default image, fdAT otherwise), sequence numbers counted up.
inline std::vector<ChunkSpec> apng_chunks(const ApngSpec& spec) {
  std::vector<ChunkSpec> chunks;
  const int channels = spec.rgb ? 3 : 4;
  chunks.push_back({"IHDR", ihdr_data(spec.width, spec.height, 8, spec.rgb ? 2 : 6)});
  PngBytes actl;
  put_be32(actl, uint32_t(spec.frames.size()));
  put_be32(actl, spec.plays);
  chunks.push_back({"acTL", actl});
  if (!spec.default_is_frame)
    chunks.push_back({"IDAT", deflated(rgba_rows(spec.width, spec.height, spec.default_rgba, channels))});
  uint32_t sequence = 0;
  for (size_t i = 0; i < spec.frames.size(); ++i) {
    const ApngFrameSpec& f = spec.frames[i];
    PngBytes fctl;
    for (uint32_t v : {sequence++, f.width, f.height, f.x, f.y}) put_be32(fctl, v);
    put_be16(fctl, f.delay_numerator);
    put_be16(fctl, f.delay_denominator);
    fctl.push_back(f.dispose);
    fctl.push_back(f.blend);
    chunks.push_back({"fcTL", fctl});
    const PngBytes data = deflated(rgba_rows(f.width, f.height, f.rgba, channels));
    if (i == 0 && spec.default_is_frame) {
      chunks.push_back({"IDAT", data});
    } else {
      PngBytes fdat;
      put_be32(fdat, sequence++);
      fdat.insert(fdat.end(), data.begin(), data.end());
      chunks.push_back({"fdAT", fdat});
    }
  }
  chunks.push_back({"IEND", {}});
  return chunks;
}

}  // namespace korvane::test
