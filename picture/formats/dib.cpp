/*
 * Reads a clipboard-style packed DIB into a StillPicture in blue, green, red (and alpha) order
 * with rows top-down, and can rewrap it as a BMP or PNG file. decode_packed_dib checks the header
 * size and every header field before touching the rows. It finds where the masks, colour table and
 * rows start by advancing `consumed`, turns each bit-field mask into a Field, and only then
 * allocates. Each row is then copied (24 bits), unpacked through the Fields (16 and 32 bits) or
 * looked up in the palette (1, 4 and 8 bits). picture_file_of_dib runs that decoder and encodes
 * its result.
 */
#include "picture/formats/dib.h"

#include <cstring>

#include "picture/formats/byte_reader.h"
#include "picture/formats/png_writer.h"
#include "picture/imaging/bmp_file.h"

namespace korvane {
namespace {

constexpr uint32_t kBiRgb = 0;
constexpr uint32_t kBiBitfields = 3;

bool is_known_header_size(uint32_t size) {
  return size == 40 || size == 52 || size == 56 || size == 108 || size == 124;
}

// One colour of a bit-field pixel: where its bits are and how they become 8 bits (fewer bits are
// spread over 0..255, more keep their top 8).
struct Field {
  uint32_t mask = 0;
  int shift = 0;
  int width = 0;
  uint8_t widen[128] = {};  // for widths below 8: value -> 0..255
  // At width 8 or more the top 8 bits are kept, so a 10-bit value of 1023 shifts right by 2 to
  // 255. Narrower fields use widen. A zero mask gives width 0 and returns widen[0], which is 0.
  uint8_t of(uint32_t pixel) const {
    const uint32_t v = (pixel & mask) >> shift;
    if (width >= 8) return static_cast<uint8_t>(v >> (width - 8));
    return widen[v];
  }
};

// A mask whose set bits are one run inside `bits` bits (or none); nullopt otherwise.
std::optional<Field> field_of(uint32_t mask, int bits) {
  Field field;
  if (mask == 0) return field;
  // Set bits above the pixel depth are refused. At 32 bits the test is skipped because shifting by
  // 32 is undefined.
  if (bits < 32 && (mask >> bits) != 0) return std::nullopt;
  // The mask is nonzero here, so the loop below ends at its lowest set bit: 0x7C00 gives shift 10
  // and run 0x1F.
  int shift = 0;
  while (!((mask >> shift) & 1)) ++shift;
  const uint32_t run = mask >> shift;
  if ((run & (run + 1)) != 0) return std::nullopt;  // a gap in the run
  // Counting stops at 32 so an all-ones run never shifts by 32.
  int width = 0;
  while (width < 32 && ((run >> width) & 1)) ++width;
  field.mask = mask;
  field.shift = shift;
  field.width = width;
  // Spreads 0..top evenly over 0..255 with rounding: at width 5, top is 31, 16 becomes (4080 + 15)
  // / 31 = 132 and 31 becomes 255.
  if (width < 8) {
    const uint32_t top = (1u << width) - 1;
    for (uint32_t v = 0; v <= top; ++v) field.widen[v] = static_cast<uint8_t>((v * 255 + top / 2) / top);
  }
  return field;
}

struct Masks {
  uint32_t red = 0, green = 0, blue = 0, alpha = 0;
};

uint32_t pixel_at(const uint8_t* row, uint64_t x, int bits) {
  return bits == 16 ? load_u16(row + 2 * x) : load_u32(row + 4 * x);
}

}  // namespace

std::optional<StillPicture> decode_packed_dib(ByteSpan block, DecodeFailure* why) {
  clear_failure(why);
  ByteReader in(block);
  uint32_t header_size = 0;
  if (!in.u32(0, header_size)) return refuse(why, DecodeFailure::truncated);
  // The 12-byte core header is a known layout this decoder leaves out, so it is unsupported rather
  // than a bad header.
  if (header_size == 12) return refuse(why, DecodeFailure::unsupported);
  if (!is_known_header_size(header_size)) return refuse(why, DecodeFailure::bad_header);
  // A header that claims more than the block holds is refused before any field of it is read.
  if (!in.has(0, header_size)) return refuse(why, DecodeFailure::truncated);
  int32_t stored_width = 0, stored_height = 0;
  uint16_t bits = 0;
  uint32_t compression = 0, colours_used = 0;
  in.i32(4, stored_width);
  in.i32(8, stored_height);
  in.u16(14, bits);
  in.u32(16, compression);
  in.u32(32, colours_used);

  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
    return refuse(why, DecodeFailure::unsupported);
  const bool bitfields = compression == kBiBitfields;
  // BI_BITFIELDS is accepted only at 16 and 32 bits; every other compression value is refused.
  if (compression != kBiRgb && !(bitfields && (bits == 16 || bits == 32)))
    return refuse(why, DecodeFailure::unsupported);

  uint64_t consumed = header_size;
  Masks masks;
  // Without bit fields, 16 bits is 5-5-5 and 32 bits is 8-8-8 with the top byte unused, so these
  // defaults leave alpha empty.
  if (bits == 16) masks = Masks{0x7C00, 0x03E0, 0x001F, 0};
  if (bits == 32) masks = Masks{0xFF0000, 0x00FF00, 0x0000FF, 0};
  if (bitfields) {
    // Under the 40-byte header the masks follow it; the longer headers hold them.
    const uint64_t at = 40;
    if (header_size == 40) consumed = checked_add(consumed, 12);
    if (!in.u32(at, masks.red) || !in.u32(at + 4, masks.green) || !in.u32(at + 8, masks.blue))
      return refuse(why, DecodeFailure::truncated);
    masks.alpha = 0;
    // Only headers of 56 bytes or more carry an alpha mask at offset 52; the earlier in.has(0,
    // header_size) check makes this read succeed.
    if (header_size >= 56) in.u32(52, masks.alpha);
  }

  // 64-bit before negating: -2^31 has no 32-bit absolute value.
  const int64_t signed_height = stored_height;
  // Only the height's sign has a meaning (row order), so a negative width is a bad header.
  if (stored_width < 0) return refuse(why, DecodeFailure::bad_header);
  const uint64_t width = static_cast<uint64_t>(stored_width);
  const uint64_t height = signed_height < 0 ? -signed_height : signed_height;
  if (width == 0 || height == 0) return refuse(why, DecodeFailure::no_pixels);
  if (checked_mul(width, height) > kMaxPicturePixels) return refuse(why, DecodeFailure::too_large);

  uint8_t palette[256][3] = {};  // indexes past a short table show black
  // A nonzero clrUsed sizes the table at any depth, so above 8 bits it is stepped over but unused;
  // with none given, 8 bits and fewer take 2^bits entries, e.g. 16 at 4 bits.
  const uint64_t table_entries = colours_used ? colours_used : (bits <= 8 ? uint64_t{1} << bits : 0);
  ByteSpan table;
  if (!in.span(consumed, checked_mul(table_entries, 4), table)) return refuse(why, DecodeFailure::truncated);
  consumed += table.size;
  if (bits <= 8) {
    const uint64_t kept = table_entries < 256 ? table_entries : 256;
    for (uint64_t i = 0; i < kept; ++i) std::memcpy(palette[i], table.data + 4 * i, 3);
  }

  std::optional<Field> red, green, blue, alpha;
  if (bits == 16 || bits == 32) {
    red = field_of(masks.red, bits);
    green = field_of(masks.green, bits);
    blue = field_of(masks.blue, bits);
    alpha = field_of(masks.alpha, bits);
    // A zero mask gives a width-0 field and passes; a gap, bits beyond the depth, or two masks
    // sharing a bit refuse the picture.
    if (!red || !green || !blue || !alpha) return refuse(why, DecodeFailure::bad_header);
    const uint32_t all[] = {masks.red, masks.green, masks.blue, masks.alpha};
    for (int i = 0; i < 4; ++i)
      for (int j = i + 1; j < 4; ++j)
        if (all[i] & all[j]) return refuse(why, DecodeFailure::bad_header);
  }

  // Partial bytes round up: 3 pixels at 4 bits are 12 bits, so 2 bytes, padded to a stride of 4;
  // the last row needs only its 2 bytes.
  const uint64_t row_bytes_in = (width * bits + 7) / 8;
  const uint64_t stride = round_up(row_bytes_in, 4);
  const uint64_t needed = checked_add(consumed, checked_add(checked_mul(height - 1, stride), row_bytes_in));
  if (!in.has(0, needed)) return refuse(why, DecodeFailure::truncated);  // before anything is allocated

  // For 1 to 24 bits `alpha` stays empty, so only a bit-field alpha mask with bits gives a fourth
  // channel.
  const bool has_alpha = alpha && alpha->width > 0;
  const int channels = has_alpha ? 4 : 3;
  StillPicture picture;
  picture.pixels = allocate_pixel_block(width * height * channels);
  if (!picture.pixels.bytes) return refuse(why, DecodeFailure::out_of_memory);
  picture.width = static_cast<int32_t>(width);
  picture.height = static_cast<int32_t>(height);
  picture.channels = channels;

  const bool top_down = stored_height < 0;
  const uint8_t* in_row = block.data + consumed;
  uint8_t* const out = picture.pixels.bytes.get();
  const uint64_t row_bytes_out = width * channels;
  bool any_alpha = false;
  for (uint64_t i = 0; i < height; ++i, in_row += stride) {
    // A bottom-up file's first row goes last: with height 3, file row 0 lands in output row 2.
    uint8_t* o = out + (top_down ? i : height - 1 - i) * row_bytes_out;
    if (bits == 24) {
      std::memcpy(o, in_row, row_bytes_out);
    } else if (bits == 16 || bits == 32) {
      for (uint64_t x = 0; x < width; ++x, o += channels) {
        const uint32_t pixel = pixel_at(in_row, x, bits);
        o[0] = blue->of(pixel);
        o[1] = green->of(pixel);
        o[2] = red->of(pixel);
        if (has_alpha) any_alpha |= (o[3] = alpha->of(pixel)) != 0;
      }
    } else {
      const int per_byte = 8 / bits;
      const unsigned index_mask = (1u << bits) - 1;
      for (uint64_t x = 0; x < width; ++x, o += 3) {
        const unsigned byte = in_row[x / per_byte];
        // Each byte's pixels start from its top bits: at 4 bits, x = 3 reads byte 1 and shifts by
        // 8 - 4 * 2 = 0, its low nibble.
        const unsigned index = (byte >> (8 - bits * (x % per_byte + 1))) & index_mask;
        std::memcpy(o, palette[index], 3);
      }
    }
  }
  // With every alpha zero, each fourth byte of the block from index 3 on is set to 255.
  if (has_alpha && !any_alpha)
    for (uint64_t i = 3; i < picture.pixels.size; i += 4) out[i] = 0xFF;
  return picture;
}

Bytes picture_file_of_dib(ByteSpan block, DecodeFailure* why) {
  const std::optional<StillPicture> picture = decode_packed_dib(block, why);
  if (!picture) return Bytes();
  const ImageView view = picture->view();
  // Four channels need PNG to keep alpha; three go out as BMP.
  Bytes file = picture->channels == 4 ? encode_png(view, PngEffort::fast) : encode_bmp(view);
  // A refused block has already returned with `why` set; here the picture decoded but the encoder
  // gave no bytes, reported as out of memory.
  if (file.missing() && why) *why = DecodeFailure::out_of_memory;
  return file;
}

}  // namespace korvane
