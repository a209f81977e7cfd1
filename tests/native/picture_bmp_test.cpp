/*
 * Checks the BMP decoder against ImageMagick and against fixed refusal rules. BmpFixture writes a
 * BMP header field by field, with chosen depth, size, table, gap and offset.
 * expect_same_as_imagemagick writes those bytes to a scratch file and requires the bytes from
 * our_bgr to equal imagemagick_bgr of the same file. The other tests call decode_bmp or
 * decode_picture directly: they compare the two row orders, match each broken header to its exact
 * DecodeFailure, and check where the colour table is read from.
 */
#include <string>

#include "picture/formats/decoders.h"
#include "picture/formats/format_table.h"
#include "picture_test_support.h"

namespace korvane::test {
namespace {

// A BMP written field by field, so that each header field can be set to the case under test.
// Pixel bytes follow a fixed pattern; colour table entries are distinct colours.
struct BmpFixture {
  // Defaults: 24 bits, 5 x 3 pixels, no compression, a 40-byte info header and no colour table.
  int bits = 24;
  int32_t width = 5;
  int32_t height = 3;
  uint32_t compression = 0;
  uint32_t colours_used = 0;
  uint32_t header_size = 40;
  uint32_t table_entries = 0;
  int32_t data_offset_delta = 0;  // added to the offset where the data really starts
  uint32_t gap = 0;               // bytes between the table and the data

  // Writes the 14-byte file header and the info header at their fixed BMP offsets. The data offset
  // and the file size are written only after the bytes before them exist.
  ByteVector bytes() const {
    // Zero-filled, so every header field not set below stays zero.
    ByteVector v(14 + header_size, 0);
    v[0] = 'B';
    v[1] = 'M';
    put32(v, 14, header_size);
    put32(v, 18, uint32_t(width));
    put32(v, 22, uint32_t(height));
    put16(v, 26, 1);
    put16(v, 28, uint32_t(bits));
    put32(v, 30, compression);
    put32(v, 46, colours_used);
    // Each entry is four bytes with the last byte zero, so the table ends at 14 + header_size + 4
    // * table_entries.
    for (uint32_t i = 0; i < table_entries; ++i)
      append(v, {int(i * 37 % 256), int(255 - i * 11), int(i * 90 % 256), 0});
    // The gap is added before the offset is taken, so the data offset points past the gap bytes.
    v.resize(v.size() + gap, 0xEE);
    // Example: the defaults give 14 + 40 = 54. A delta of -1 points one byte back, into the table
    // or the header.
    put32(v, 10, uint32_t(int64_t(v.size()) + data_offset_delta));
    // A negative height marks a top-down file, and the row count is its magnitude.
    const uint64_t abs_h = height < 0 ? -int64_t(height) : height;
    // Rows are padded to whole four-byte words. Width 5 at 24 bits is 120 bits; (120 + 31) / 32 =
    // 4 words, a 16-byte stride, and 48 bytes for three rows.
    const uint64_t stride = ((uint64_t(width) * bits + 31) / 32) * 4;
    // Indexed pixels stay inside the table, which ImageMagick insists on.
    const unsigned n = bits <= 8 && table_entries ? table_entries : 256;
    for (uint64_t i = 0; i < stride * abs_h; ++i) {
      const unsigned a = unsigned(i * 29 + i / 7), b = unsigned(i * 13 + 5);
      // At 4 bits each byte holds two indices, each below both n and 16. At 1 bit the raw pattern
      // byte gives eight one-bit pixels. At 8 bits the index stays below n. Above 8 bits n is 256,
      // so a % n is just the low byte.
      v.push_back(uint8_t(bits == 4 ? (a % n % 16) << 4 | (b % n % 16) : bits == 1 ? a : a % n));
    }
    // The file size is written last, once the pixel bytes are in.
    put32(v, 2, uint32_t(v.size()));
    return v;
  }
};

// The ASSERT returns from this helper only, so a refused file fails with its name and the calling
// test goes on.
void expect_same_as_imagemagick(const ByteVector& file, const std::string& name,
                                const std::string& imagemagick_options = "") {
  const std::string path = scratch_path(name);
  write_bytes(path, file);
  int32_t width = 0, height = 0;
  const ByteVector ours = our_bgr(file, &width, &height);
  ASSERT_FALSE(ours.empty()) << name << " refused";
  EXPECT_EQ(ours, imagemagick_bgr(path, imagemagick_options)) << name;
}

TEST(BmpDecoder, EachBitDepthAndHeaderMatchesImageMagick) {
  // ImageMagick writes the common layouts; our writer the ones it does not produce.
  struct Made {
    const char* name;
    const char* options;
    int bits;
    uint32_t header_size;
  };
  const Made made[] = {
      {"im24.bmp", "-type truecolor bmp3:", 24, 40},
      {"im8.bmp", "-colors 200 -type palette -compress none bmp3:", 8, 40},
      {"im4.bmp", "-colors 12 -type palette -compress none bmp3:", 4, 40},
      {"im1.bmp", "-monochrome bmp3:", 1, 40},
      {"im4v5.bmp", "-colors 9 -type palette -compress none bmp:", 4, 124},  // table after a 124-byte header
  };
  for (const Made& m : made) {
    const std::string path = scratch_path(m.name);
    // A width of 31 leaves padding at the end of every row at all four depths.
    ASSERT_TRUE(convert("-size 31x9 gradient:red-blue -seed 3 -attenuate 0.4 +noise uniform " + std::string(m.options) +
                        "'" + path + "'"));
    const ByteVector file = read_bytes(path);
    ASSERT_GE(file.size(), 54u);
    // Checks that ImageMagick wrote the depth and header asked for: byte 28 is the low byte of the
    // bit count, and byte 14 the low byte of the header size.
    EXPECT_EQ(file[28], m.bits) << m.name;
    EXPECT_EQ(file[14], m.header_size) << m.name;
    expect_same_as_imagemagick(file, m.name);
  }
  // Width 7 at 4 bits is seven nibbles, so each row ends in a half-used byte, and every index
  // stays below 5.
  BmpFixture four_with_five_colours;
  four_with_five_colours.bits = 4;
  four_with_five_colours.colours_used = 5;
  four_with_five_colours.table_entries = 5;
  four_with_five_colours.width = 7;
  BmpFixture thirty_two;
  thirty_two.bits = 32;  // fourth bytes hold the pattern, ignored
  BmpFixture with_gap;
  with_gap.bits = 8;
  with_gap.table_entries = 256;
  with_gap.gap = 10;  // data offset past the table: skipped
  // 24 bits with height -4: four rows stored top row first.
  BmpFixture top_down;
  top_down.height = -4;
  expect_same_as_imagemagick(four_with_five_colours.bytes(), "four_with_five_colours.bmp");
  // With -alpha off, ImageMagick also ignores the fourth byte of each pixel.
  expect_same_as_imagemagick(thirty_two.bytes(), "thirty_two.bmp", "-alpha off");
  expect_same_as_imagemagick(with_gap.bytes(), "with_gap.bmp");
  expect_same_as_imagemagick(top_down.bytes(), "top_down.bmp");
}

// Stores the same rows in the opposite order with the height negated; both files must decode to
// identical pixels.
TEST(BmpDecoder, TopDownAndBottomUpOfOneImageDecodeAlike) {
  BmpFixture bottom_up;
  bottom_up.width = 6;
  bottom_up.height = 4;
  ByteVector up = bottom_up.bytes();
  // The same rows in the other order, with the height negated.
  ByteVector down = up;
  // Stride 20: 6 pixels x 24 bits = 144 bits, padded to 160. The data starts at 54 because there
  // is no table.
  const size_t stride = 20, data = 54;
  for (size_t r = 0; r < 4; ++r)
    std::copy_n(up.begin() + data + r * stride, stride, down.begin() + data + (3 - r) * stride);
  put32(down, 22, uint32_t(-4));
  auto a = decode_bmp(span_of(up), nullptr), b = decode_bmp(span_of(down), nullptr);
  ASSERT_TRUE(a && b);
  ASSERT_EQ(a->pixels.size, 6u * 4 * 3);
  EXPECT_TRUE(std::equal(a->pixels.bytes.get(), a->pixels.bytes.get() + a->pixels.size, b->pixels.bytes.get()));
  // Blue, green, red, top row first. The file's first row is the bottom row.
  EXPECT_EQ(a->pixels.bytes[3 * 6 * 3], up[data]);
  EXPECT_EQ(a->pixels.bytes[3 * 6 * 3 + 2], up[data + 2]);
}

TEST(BmpDecoder, RefusesWhatTheRulesRefuse) {
  // Builds a default fixture with one change applied.
  auto with = [](auto change) {
    BmpFixture f;
    change(f);
    return f.bytes();
  };
  ByteVector huge = BmpFixture{}.bytes();
  // A 60000 x 60000 header in a 100-byte file must be reported as too_large, not truncated.
  huge.resize(100);
  put32(huge, 18, 60000);
  put32(huge, 22, 60000);
  ByteVector truncated = BmpFixture{}.bytes();
  truncated.resize(truncated.size() - 4);  // the last (top) row loses pixel bytes
  ByteVector short_table = with([](BmpFixture& f) {
    f.bits = 8;
    f.table_entries = 200;
  });  // expects 256
  ByteVector large_info_header_past_end = BmpFixture{}.bytes();
  put32(large_info_header_past_end, 14, 124);  // table and data would start at 138: offset 54 too small
  struct Case {
    const char* name;
    ByteVector bytes;
    DecodeFailure why;
  };
  const Case cases[] = {
      {"bit fields", with([](BmpFixture& f) {
         f.bits = 32;
         f.compression = 3;
       }),
       DecodeFailure::unsupported},
      {"run-length", with([](BmpFixture& f) {
         f.bits = 8;
         f.compression = 1;
         f.table_entries = 256;
       }),
       DecodeFailure::unsupported},
      {"16 bits", with([](BmpFixture& f) { f.bits = 16; }), DecodeFailure::unsupported},
      {"2 bits", with([](BmpFixture& f) {
         f.bits = 2;
         f.table_entries = 4;
       }),
       DecodeFailure::unsupported},
      {"data offset inside the table", with([](BmpFixture& f) {
         // Sixteen entries end the table at 14 + 40 + 64 = 118, so the offset becomes 117.
         f.bits = 4;
         f.table_entries = 16;
         f.data_offset_delta = -1;
       }),
       DecodeFailure::bad_header},
      {"colours used past the file", with([](BmpFixture& f) {
         f.bits = 8;
         // A colour count far beyond the file, with only three entries written, must give
         // truncated.
         f.colours_used = 0x40000000;
         f.table_entries = 3;
       }),
       DecodeFailure::truncated},
      {"zero width", with([](BmpFixture& f) { f.width = 0; }), DecodeFailure::no_pixels},
      {"60000 x 60000 in 100 bytes", huge, DecodeFailure::too_large},
      {"short pixel data", truncated, DecodeFailure::truncated},
      {"short colour table", short_table, DecodeFailure::truncated},
      {"124-byte header counted", large_info_header_past_end, DecodeFailure::bad_header},
      {"six bytes", ByteVector{'B', 'M', 0, 0, 0, 0}, DecodeFailure::truncated},
  };
  // Goes through decode_picture, not decode_bmp. Each case must fail with exactly its own reason,
  // and the name is printed on a mismatch.
  for (const Case& c : cases) {
    DecodeFailure why = DecodeFailure::none;
    EXPECT_FALSE(decode_picture(span_of(c.bytes), &why)) << c.name;
    EXPECT_EQ(why, c.why) << c.name << ": " << decode_failure_name(why);
  }
}

TEST(BmpDecoder, TableIsReadAfterTheHeadersOwnSize) {
  // A 108-byte header: the colour table starts at 14 + 108, not at 54.
  BmpFixture f;
  f.bits = 8;
  f.header_size = 108;
  f.table_entries = 256;
  f.width = 4;
  f.height = 1;
  const ByteVector file = f.bytes();
  auto picture = decode_bmp(span_of(file), nullptr);
  ASSERT_TRUE(picture);
  // The pixel data follows the 1024-byte table of 256 four-byte entries. With height 1 its first
  // byte is the index of output pixel 0.
  const uint8_t first_index = file[14 + 108 + 1024];
  const uint8_t* entry = &file[14 + 108 + 4 * first_index];
  // Output is blue, green, red, taken from the entry's first three bytes.
  EXPECT_EQ(picture->pixels.bytes[0], entry[0]);
  EXPECT_EQ(picture->pixels.bytes[1], entry[1]);
  EXPECT_EQ(picture->pixels.bytes[2], entry[2]);
}

}  // namespace
}  // namespace korvane::test
