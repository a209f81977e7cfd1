// PCX, 8 bits in one plane and 1 bit in one plane, run-length coded from byte 128.
// Both come out as opaque still pictures: 8-bit indices looked up in the colour table that
// follows the rows, 1-bit pixels white for bit 1 and black for bit 0.
#include <cstring>
#include <memory>
#include <new>

#include "picture/formats/byte_reader.h"
#include "picture/formats/decoders.h"

namespace korvane {
namespace {

constexpr size_t kPcxHeaderSize = 128;
// One run-length pair (2 bytes) expands to at most 63 bytes, so no real file decodes to more
// than about 32 bytes per input byte. A header claiming rows far larger than its data could
// fill is refused before anything is allocated.
constexpr uint64_t kMaxBlockPerInputByte = 64;
constexpr uint64_t kSmallBlockAllowance = 65536;

// The run-length stream: a byte above 192 repeats the next byte (byte - 192) times, any other
// byte (192 included) stands for itself. A run may carry on into the next row. Past the end of
// the data the stream yields zeros and reports itself exhausted.
class RunLengthReader {
 public:
  RunLengthReader(const uint8_t* data, size_t size) : p_(data), end_(data + size) {}

  // Fills out[0, count) with the next decoded bytes.
  void read(uint8_t* out, size_t count) {
    while (count > 0) {
      if (run_left_ == 0 && !start_run()) {
        std::memset(out, 0, count);
        return;
      }
      size_t n = run_left_ < count ? run_left_ : count;
      std::memset(out, run_value_, n);
      out += n;
      count -= n;
      run_left_ -= n;
    }
  }
  // Drops count decoded bytes (rows wider than what is kept of them).
  void skip(size_t count) {
    while (count > 0) {
      if (run_left_ == 0 && !start_run()) return;
      size_t n = run_left_ < count ? run_left_ : count;
      count -= n;
      run_left_ -= n;
    }
  }
  const uint8_t* position() const { return p_; }
  size_t remaining() const { return static_cast<size_t>(end_ - p_); }

 private:
  bool start_run() {
    if (p_ == end_) return false;
    const uint8_t b = *p_++;
    if (b > 192) {
      if (p_ == end_) return false;
      run_left_ = b - 192u;
      run_value_ = *p_++;
    } else {
      run_left_ = 1;
      run_value_ = b;
    }
    return true;
  }

  const uint8_t* p_;
  const uint8_t* end_;
  size_t run_left_ = 0;
  uint8_t run_value_ = 0;
};

bool block_is_backed(uint64_t block_size, size_t input_size) {
  return block_size <= checked_add(checked_mul(input_size, kMaxBlockPerInputByte), kSmallBlockAllowance);
}

// An opaque still picture of width x height, its pixels not yet written; empty when there is no
// memory for it.
std::optional<StillPicture> blank_picture(uint32_t width, uint32_t height) {
  StillPicture picture;
  picture.pixels = allocate_pixel_block(uint64_t{width} * height * 3);
  if (!picture.pixels.bytes) return std::nullopt;
  picture.width = static_cast<int32_t>(width);
  picture.height = static_cast<int32_t>(height);
  picture.channels = 3;
  return picture;
}

std::optional<StillPicture> decode_pcx8(ByteSpan bytes, uint32_t width, uint32_t height, uint16_t bytes_per_line,
                                        DecodeFailure* why) {
  // A row shorter than the picture leaves no index for its last pixels.
  if (bytes_per_line < width) return refuse(why, DecodeFailure::bad_header);
  if (!block_is_backed(uint64_t{bytes_per_line} * height, bytes.size)) return refuse(why, DecodeFailure::too_large);

  // The colour table follows the rows, so the indices are kept until it is found.
  PixelBlock indices = allocate_pixel_block(uint64_t{width} * height);
  std::optional<StillPicture> picture = blank_picture(width, height);
  if (!indices.bytes || !picture) return refuse(why, DecodeFailure::out_of_memory);
  RunLengthReader rle(bytes.data + kPcxHeaderSize, bytes.size - kPcxHeaderSize);
  for (uint32_t y = 0; y < height; ++y) {
    rle.read(indices.bytes.get() + uint64_t{y} * width, width);
    rle.skip(bytes_per_line - width);
  }
  // Behind a marker byte 12, as red, green, blue; without it every index shows black.
  uint8_t table[256][3] = {};
  if (rle.remaining() > 768 && rle.position()[0] == 12) {
    const uint8_t* rgb = rle.position() + 1;
    for (int i = 0; i < 256; ++i, rgb += 3) {
      table[i][0] = rgb[2];
      table[i][1] = rgb[1];
      table[i][2] = rgb[0];
    }
  }
  const uint8_t* in = indices.bytes.get();
  uint8_t* out = picture->pixels.bytes.get();
  for (uint64_t n = uint64_t{width} * height; n > 0; --n, ++in, out += 3) std::memcpy(out, table[*in], 3);
  return picture;
}

// Bit 1 shows white, bit 0 black.
std::optional<StillPicture> decode_pcx1(ByteSpan bytes, uint32_t width, uint32_t height, uint16_t bytes_per_line,
                                        DecodeFailure* why) {
  const uint64_t width_bytes = (uint64_t{width} + 7) / 8;
  if (!block_is_backed(width_bytes * height, bytes.size)) return refuse(why, DecodeFailure::too_large);
  std::optional<StillPicture> picture = blank_picture(width, height);
  std::unique_ptr<uint8_t[]> bits(new (std::nothrow) uint8_t[width_bytes]);
  if (!picture || !bits) return refuse(why, DecodeFailure::out_of_memory);

  // Every row on disk is bytes_per_line bytes (often padded past the width); the first width
  // bits of it are kept, so padded rows do not drift. Bits a short row lacks show black.
  const size_t kept = bytes_per_line < width_bytes ? bytes_per_line : static_cast<size_t>(width_bytes);
  RunLengthReader rle(bytes.data + kPcxHeaderSize, bytes.size - kPcxHeaderSize);
  uint8_t* out = picture->pixels.bytes.get();
  for (uint32_t y = 0; y < height; ++y) {
    std::memset(bits.get(), 0, static_cast<size_t>(width_bytes));
    rle.read(bits.get(), kept);
    rle.skip(bytes_per_line - kept);
    for (uint32_t x = 0; x < width; ++x, out += 3) std::memset(out, (bits[x >> 3] >> (7 - (x & 7))) & 1 ? 0xFF : 0, 3);
  }
  return picture;
}

}  // namespace

bool is_pcx(ByteSpan head) {
  if (head.size < 6 || head.data[0] != 0x0A || head.data[2] != 1) return false;
  const uint8_t version = head.data[1], bits = head.data[3];
  return (bits == 8 && version <= 5) || (bits == 1 && version == 3);
}

std::optional<StillPicture> decode_pcx(ByteSpan bytes, DecodeFailure* why) {
  clear_failure(why);
  if (!bytes.data || bytes.size <= kPcxHeaderSize) return refuse(why, DecodeFailure::truncated);
  const uint8_t* h = bytes.data;
  if (h[0] != 0x0A || h[1] > 5 || h[2] != 1) return refuse(why, DecodeFailure::bad_header);
  const int16_t x_start = static_cast<int16_t>(load_u16(h + 4)), y_start = static_cast<int16_t>(load_u16(h + 6));
  const int16_t x_end = static_cast<int16_t>(load_u16(h + 8)), y_end = static_cast<int16_t>(load_u16(h + 10));
  if (x_end < x_start || y_end < y_start) return refuse(why, DecodeFailure::bad_header);
  const uint32_t width = static_cast<uint32_t>(x_end - x_start + 1);
  const uint32_t height = static_cast<uint32_t>(y_end - y_start + 1);
  if (checked_mul(width, height) > kMaxPicturePixels) return refuse(why, DecodeFailure::too_large);
  const uint8_t bits = h[3], planes = h[65];
  const uint16_t bytes_per_line = load_u16(h + 66);
  if (bits == 1 && planes == 1) return decode_pcx1(bytes, width, height, bytes_per_line, why);
  // Several 8-bit planes would make a DIB that cannot be drawn: refused.
  if (bits != 8 || planes != 1) return refuse(why, DecodeFailure::unsupported);
  return decode_pcx8(bytes, width, height, bytes_per_line, why);
}

}  // namespace korvane
