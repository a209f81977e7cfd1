#include <string>

#include "picture/formats/byte_reader.h"
#include "picture/formats/decoders.h"
#include "picture/formats/format_table.h"
#include "picture_test_support.h"

namespace korvane::test {
namespace {

// A PCX header; the caller appends the run-length data.
ByteVector pcx_header(int version, int bits, int planes, int width, int height, int bytes_per_line) {
  ByteVector v(128, 0);
  v[0] = 0x0A;
  v[1] = uint8_t(version);
  v[2] = 1;
  v[3] = uint8_t(bits);
  put16(v, 8, uint32_t(width - 1));
  put16(v, 10, uint32_t(height - 1));
  v[65] = uint8_t(planes);
  put16(v, 66, uint32_t(bytes_per_line));
  return v;
}

TEST(PcxDecoder, EightBitMatchesImageMagick) {
  const std::string path = scratch_path("p8.pcx");
  ASSERT_TRUE(
      convert("-size 29x11 gradient:lime-purple -seed 2 -attenuate 0.3 +noise uniform -colors 60 -type palette '" +
              path + "'"));
  const ByteVector file = read_bytes(path);
  ASSERT_TRUE(is_pcx(span_of(file)));
  EXPECT_EQ(our_bgr(file), imagemagick_bgr(path));
  auto picture = decode_pcx(span_of(file), nullptr);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->channels, 3);
  EXPECT_EQ(picture->pixels.size, 29u * 11 * 3);
}

TEST(PcxDecoder, OneBitRowsPaddedOnDiskDoNotDrift) {
  // 13 pixels wide: 2 bytes of bits, but each row on disk is 4 bytes (bytes per line 4).
  ByteVector file = pcx_header(3, 1, 1, 13, 3, 4);
  const uint8_t rows[3][4] = {{0xFF, 0xFF, 0xAA, 0xAA}, {0x81, 0x0F, 0x55, 0x55}, {0x00, 0xF8, 0x12, 0x34}};
  append(file, {0xC2, 0xFF, 0xC2, 0xAA});        // row 0: two runs
  append(file, {0x81, 0x0F, 0xC2, 0x55});        // row 1: literals, then a run
  append(file, {0x00, 0xC1, 0xF8, 0x12, 0x34});  // row 2
  auto picture = decode_picture(span_of(file));
  ASSERT_TRUE(picture);
  ASSERT_EQ(picture->width, 13);
  ASSERT_EQ(picture->channels, 3);
  // The first 13 bits of each row only; bit 1 is white, bit 0 black.
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 13; ++x) {
      const bool white = (rows[y][x / 8] >> (7 - x % 8)) & 1;
      EXPECT_EQ(picture->pixels.bytes[(y * 13 + x) * 3], white ? 0xFF : 0) << x << "," << y;
    }
  }
}

TEST(PcxDecoder, RunsPastRowsAndBlockAndShortDataStayInside) {
  ByteVector run_past_block = pcx_header(5, 8, 1, 4, 2, 4);
  append(run_past_block, {0xFF, 7, 0xFF, 7, 0xFF, 7});  // 189 bytes for a block of 8
  ByteVector short_data = pcx_header(5, 8, 1, 16, 16, 16);
  append(short_data, {0xC5, 3});
  ByteVector run_across_rows = pcx_header(3, 1, 1, 8, 3, 2);
  append(run_across_rows, {0xC5, 0xF0, 0xC1});  // a 5-byte run crosses rows; a dangling run byte
  for (const ByteVector* file : {&run_past_block, &short_data, &run_across_rows}) {
    auto picture = decode_picture(span_of(*file));
    ASSERT_TRUE(picture);
    EXPECT_EQ(our_bgr(*file).size(), size_t(picture->width) * picture->height * 3);
  }
  auto crossing = decode_pcx(span_of(run_across_rows), nullptr);
  // Row 2 still gets the end of the run: 0xF0, four white pixels then four black.
  EXPECT_EQ(crossing->pixels.bytes[(2 * 8 + 3) * 3], 0xFF);
  EXPECT_EQ(crossing->pixels.bytes[(2 * 8 + 4) * 3], 0);
}

TEST(PcxDecoder, RefusesWhatTheRulesRefuse) {
  ByteVector just_header = pcx_header(5, 8, 1, 4, 4, 4);
  ByteVector ends_before_start = pcx_header(5, 8, 1, 4, 4, 4);
  put16(ends_before_start, 4, 10);  // x start 10, x end 3
  ByteVector huge = pcx_header(5, 8, 1, 30000, 30000, 30000);
  ByteVector three_planes = pcx_header(5, 8, 3, 4, 4, 4);
  ByteVector short_lines = pcx_header(5, 8, 1, 40, 4, 8);  // rows shorter than the picture
  for (ByteVector* v : {&ends_before_start, &huge, &three_planes, &short_lines}) append(*v, {0, 0, 0, 0});
  struct Case {
    const char* name;
    const ByteVector& bytes;
    DecodeFailure why;
  };
  const Case cases[] = {
      {"128 bytes", just_header, DecodeFailure::truncated},
      {"end before start", ends_before_start, DecodeFailure::bad_header},
      {"30000 x 30000", huge, DecodeFailure::too_large},
      {"three planes", three_planes, DecodeFailure::unsupported},
      {"bytes per line below width", short_lines, DecodeFailure::bad_header},
  };
  for (const Case& c : cases) {
    DecodeFailure why = DecodeFailure::none;
    EXPECT_FALSE(decode_picture(span_of(c.bytes), &why)) << c.name;
    EXPECT_EQ(why, c.why) << c.name << ": " << decode_failure_name(why);
  }
}

}  // namespace
}  // namespace korvane::test
