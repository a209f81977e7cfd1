// What the still and the animated PNG decoders share: a checked walk over a PNG file's chunks,
// the header and the size its filtered rows take, and one run of libpng over a stream given as
// pieces laid end to end (a whole file is one piece; an animation frame is made of a few chunks
// written here and the frame's data borrowed from the file). Nothing here prints or throws;
// libpng's errors come back as a DecodeFailure.
#pragma once
#include <cstddef>
#include <cstdint>

#include "picture/picture.h"

namespace korvane {

constexpr size_t kPngSignatureSize = 8;
extern const uint8_t kPngSignature[kPngSignatureSize];

constexpr uint32_t png_chunk_type(const char (&name)[5]) {
  return uint32_t(uint8_t(name[0])) << 24 | uint32_t(uint8_t(name[1])) << 16 | uint32_t(uint8_t(name[2])) << 8 |
         uint8_t(name[3]);
}

inline uint32_t load_be32(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}
inline void store_be32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24);
  p[1] = uint8_t(v >> 16);
  p[2] = uint8_t(v >> 8);
  p[3] = uint8_t(v);
}

struct PngChunk {
  uint32_t type = 0;
  ByteSpan data;   // the chunk's contents, inside the file
  ByteSpan whole;  // length, type, contents and CRC
  bool crc_matches() const;
};

// Walks the chunks after the signature, each checked to lie whole inside the file.
class PngChunkWalker {
 public:
  // From the first chunk, or from the chunk that starts at `start`.
  explicit PngChunkWalker(ByteSpan file, size_t start = kPngSignatureSize) : file_(file), at_(start) {}
  // The next chunk; false at IEND (which it does return first) or where the file ends or a
  // chunk would run past it.
  bool next(PngChunk& chunk);
  // The walk ended because the file ended inside a chunk (or before IEND).
  bool cut_short() const { return cut_short_; }

 private:
  ByteSpan file_;
  size_t at_;
  bool ended_ = false;
  bool cut_short_ = false;
};

struct PngHeader {
  uint32_t width = 0;
  uint32_t height = 0;
  uint8_t bit_depth = 0;
  uint8_t colour_type = 0;
  uint8_t interlace = 0;
  int channels() const;  // samples a stored pixel holds
};

// The signature and the IHDR chunk that must follow it, checked: unrecognised without the
// signature, truncated when the header is cut, bad_header for values outside the format, no_pixels
// for a zero side. `ihdr` receives the whole chunk.
bool read_png_header(ByteSpan file, PngHeader& header, PngChunk& ihdr, DecodeFailure& why);

// The bytes a width x height picture takes once inflated (filter byte and packed samples of
// every row of every interlace pass): what its compressed data has to back.
uint64_t png_inflated_size(const PngHeader& header, uint32_t width, uint32_t height);

// Deflate turns one byte into at most 1032 (a length-258 copy coded in two bits): compressed
// data smaller than its inflated size / 1032 cannot be a real picture and is refused before any
// allocation, whatever its header says.
bool png_data_can_back(uint64_t compressed_bytes, uint64_t inflated_bytes);

enum class PngPixelLayout {
  as_stored,  // 3 bytes a pixel (blue, green, red) when opaque; 4 with alpha when it has any
  bgra,       // always 4 bytes: blue, green, red, alpha
};

// Where libpng's rows go: asked once, when the size and channels are known.
class PngRowsTarget {
 public:
  virtual ~PngRowsTarget() = default;
  // The top row of width * channels bytes a row, `stride` apart; null with a reason to refuse.
  virtual uint8_t* rows(uint32_t width, uint32_t height, int channels, ptrdiff_t& stride, DecodeFailure& why) = 0;
};

struct PngStream {
  const ByteSpan* pieces = nullptr;
  size_t piece_count = 0;
  // The stream's CRCs were already checked (an animation checks its chunks when it opens; the
  // chunks written for a frame carry none).
  bool crcs_checked = false;
  // These very bytes decoded whole before: zlib's checksum of them already matched and is not
  // computed again (an animation's frames, from the second play on).
  bool checksum_matched_before = false;
};

// Decodes the stream's image into the target: palettes, grey levels, transparency chunks and
// 16-bit samples expanded or reduced to 8 bits, interlaced pictures put together. False with a
// reason: truncated when the stream ends early, bad_data for what libpng refuses.
bool read_png_rows(const PngStream& stream, PngPixelLayout layout, PngRowsTarget& target, DecodeFailure& why);

// The EXIF orientation of an eXIf chunk's contents (1 when there is none or it is not sound).
int png_exif_orientation(ByteSpan exif);

}  // namespace korvane
