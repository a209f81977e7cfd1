// Icon and cursor files: the directory walk, the choice of image, and the chosen image decoded
// to blue, green, red and alpha, rows top-down. DIB-form images of 1, 4, 8, 24 and 32 bits hold
// their colour rows, then the AND mask, both bottom-up; a pixel whose mask bit is set is
// see-through (alpha 0), except in 32-bit images that carry alpha of their own, whose alpha is
// kept and whose mask is not consulted, as the system draws them.
#include <cstring>

#include "picture/formats/byte_reader.h"
#include "picture/formats/decoders.h"
#include "picture/formats/png.h"

namespace korvane {
namespace {

constexpr uint64_t kDirectoryHeaderSize = 6;
constexpr uint64_t kEntrySize = 16;
// Far above any icon the system draws (256 x 256 is the largest in use).
constexpr int32_t kMaxIconSide = 4096;

// Large images of newer icons are whole PNG files, decoded as a PNG file is.
bool is_png_image(ByteSpan image) { return is_png(image); }
std::optional<StillPicture> decode_png_icon_image(ByteSpan image, DecodeFailure* why) { return decode_png(image, why); }

std::optional<StillPicture> decode_dib_icon_image(ByteSpan image, DecodeFailure* why) {
  ByteReader in(image);
  uint32_t header_size = 0, colours_used = 0;
  int32_t width = 0, stored_height = 0;
  uint16_t bits = 0;
  if (!in.u32(0, header_size) || !in.i32(4, width) || !in.i32(8, stored_height) || !in.u16(14, bits) ||
      !in.u32(32, colours_used))
    return refuse(why, DecodeFailure::truncated);
  // The stored height counts colour rows and mask rows together.
  const int32_t height = stored_height / 2;
  if (header_size < 40) return refuse(why, DecodeFailure::bad_header);
  if (width <= 0 || height <= 0) return refuse(why, DecodeFailure::no_pixels);
  if (width > kMaxIconSide || height > kMaxIconSide) return refuse(why, DecodeFailure::too_large);
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return refuse(why, DecodeFailure::unsupported);
  const uint64_t colours = bits <= 8 ? (colours_used ? colours_used : (uint64_t{1} << bits)) : 0;
  ByteSpan table;
  if (!in.span(header_size, checked_mul(colours, 4), table)) return refuse(why, DecodeFailure::truncated);
  const uint64_t colour_row = round_up((uint64_t(width) * bits + 7) / 8, 4);
  const uint64_t mask_row = round_up((uint64_t(width) + 7) / 8, 4);
  ByteSpan colour_rows, mask_rows;
  const uint64_t colour_at = header_size + table.size;
  if (!in.span(colour_at, colour_row * height, colour_rows) ||
      !in.span(colour_at + colour_rows.size, mask_row * height, mask_rows))
    return refuse(why, DecodeFailure::truncated);

  bool has_alpha = false;
  if (bits == 32)
    for (size_t i = 3; i < colour_rows.size && !has_alpha; i += 4) has_alpha = colour_rows.data[i] != 0;

  StillPicture picture;
  picture.pixels = allocate_pixel_block(uint64_t(width) * height * 4);
  if (!picture.pixels.bytes) return refuse(why, DecodeFailure::out_of_memory);
  picture.width = width;
  picture.height = height;
  picture.channels = 4;
  for (int32_t y = 0; y < height; ++y) {  // y counts file rows, from the bottom
    const uint8_t* c = colour_rows.data + y * colour_row;
    const uint8_t* m = mask_rows.data + y * mask_row;
    uint8_t* o = picture.pixels.bytes.get() + size_t(height - 1 - y) * width * 4;
    for (int32_t x = 0; x < width; ++x, o += 4) {
      o[0] = o[1] = o[2] = 0;
      if (bits >= 24) {
        std::memcpy(o, c + x * (bits / 8), 3);
      } else {
        const unsigned shift = 8 - bits * (x % (8 / bits) + 1);
        const unsigned index = (c[x * bits / 8] >> shift) & ((1u << bits) - 1);
        if (index < colours) std::memcpy(o, table.data + 4 * index, 3);
      }
      if (has_alpha) {
        o[3] = c[x * 4 + 3];
      } else {
        o[3] = (m[x / 8] >> (7 - x % 8)) & 1 ? 0 : 0xFF;
      }
    }
  }
  return picture;
}

}  // namespace

bool is_icon(ByteSpan head) {
  if (head.size < 6) return false;
  const uint16_t w0 = load_u16(head.data), w1 = load_u16(head.data + 2), w2 = load_u16(head.data + 4);
  return w0 == 0 && (w1 == 1 || w1 == 2) && w2 > 0;
}

std::optional<StillPicture> decode_icon(ByteSpan bytes, DecodeFailure* why) {
  clear_failure(why);
  ByteReader in(bytes);
  uint16_t reserved = 0, type = 0, count = 0;
  if (!in.u16(0, reserved) || !in.u16(2, type) || !in.u16(4, count)) return refuse(why, DecodeFailure::truncated);
  if (reserved != 0 || (type != 1 && type != 2) || count == 0) return refuse(why, DecodeFailure::bad_header);

  // The first 32-pixel-wide entry of at least 16 colours, else the last entry.
  uint64_t chosen = 0;
  for (uint64_t i = 0; i < count; ++i) {
    const uint64_t entry = kDirectoryHeaderSize + kEntrySize * i;
    if (!in.has(entry, kEntrySize)) return refuse(why, DecodeFailure::truncated);
    chosen = entry;
    if (bytes.data[entry] == 32 && bytes.data[entry + 2] >= 16) break;
  }
  uint32_t image_size = 0, image_offset = 0;
  in.u32(chosen + 8, image_size);
  in.u32(chosen + 12, image_offset);
  ByteSpan image;
  if (!in.span(image_offset, image_size, image)) return refuse(why, DecodeFailure::truncated);
  return is_png_image(image) ? decode_png_icon_image(image, why) : decode_dib_icon_image(image, why);
}

}  // namespace korvane
