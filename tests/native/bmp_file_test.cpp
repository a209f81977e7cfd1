/*
 * Checks the BMP writer and reader in bmp_file.h. bmp_layout sizes a 24-bit file, and encode_bmp
 * writes its 54 header bytes followed by the given padded rows. view_bmp reads that file back and
 * refuses any header byte that differs from what encode_bmp wrote.
 */
#include "picture/imaging/bmp_file.h"

#include <gtest/gtest.h>

#include <vector>

namespace korvane {
namespace {

// Builds an expected byte run from the listed bytes plus `zeros` zero bytes; each header case
// lists 38 bytes and adds 16, giving the 54 bytes the loop compares.
std::vector<uint8_t> hex(std::initializer_list<int> bytes, int zeros) {
  std::vector<uint8_t> v(bytes.begin(), bytes.end());
  v.insert(v.end(), size_t(zeros), 0);
  return v;
}

struct HeaderCase {
  int32_t width, height;
  std::vector<uint8_t> expected;
};

TEST(BmpFile, HeadersOfTheTwoCapturedWindows) {
  const HeaderCase cases[] = {
      {150, 150,
       hex({0x42, 0x4D, 0x0E, 0x09, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x36, 0x00, 0x00,
            0x00, 0x28, 0x00, 0x00, 0x00, 0x96, 0x00, 0x00, 0x00, 0x96, 0x00, 0x00, 0x00,
            0x01, 0x00, 0x18, 0x00, 0x00, 0x00, 0x00, 0x00, 0xD8, 0x08, 0x01, 0x00},
           16)},
      {60, 83,
       hex({0x42, 0x4D, 0x92, 0x3A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x36, 0x00, 0x00,
            0x00, 0x28, 0x00, 0x00, 0x00, 0x3C, 0x00, 0x00, 0x00, 0x53, 0x00, 0x00, 0x00,
            0x01, 0x00, 0x18, 0x00, 0x00, 0x00, 0x00, 0x00, 0x5C, 0x3A, 0x00, 0x00},
           16)},
  };
  for (const HeaderCase& k : cases) {
    const BmpLayout layout = *bmp_layout(k.width, k.height);
    // The rows are a nonzero fill of the layout's image size; only the first 54 bytes are
    // compared, so the headers must come out the same whatever the rows hold.
    std::vector<uint8_t> rows(size_t(layout.image_size), 0x5A);
    const Bytes file = encode_bmp(k.width, k.height, rows.data());
    ASSERT_EQ(file.size(), layout.file_size);
    ASSERT_EQ(k.expected.size(), 54u);
    EXPECT_EQ(std::vector<uint8_t>(file.data(), file.data() + 54), k.expected) << k.width << "x" << k.height;
  }
  // At 150 x 150, rows of 450 pixel bytes pad to 452, and 54 + 452 × 150 = 67854.
  EXPECT_EQ(bmp_layout(150, 150)->file_size, 67854);
  EXPECT_EQ(bmp_layout(60, 83)->file_size, 14994);
}

TEST(BmpFile, RowsKeepTheirOrderAndPaddingIsZeroed) {
  // 2 x 2: rows of 6 pixel bytes and 2 padding bytes, bottom row first.
  const uint8_t rows[16] = {1, 2, 3, 4, 5, 6, 0xEE, 0xEE, 7, 8, 9, 10, 11, 12, 0xEE, 0xEE};
  const Bytes file = encode_bmp(2, 2, rows);
  ASSERT_EQ(file.size(), 54 + 16);
  const uint8_t expected[16] = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0};
  EXPECT_EQ(0, memcmp(file.data() + 54, expected, 16));
  const std::optional<BmpView> view = view_bmp(file.span());
  ASSERT_TRUE(view);
  EXPECT_EQ(view->pixel(0, 1)[0], 1);  // bottom-left pixel is the first stored
  EXPECT_EQ(view->pixel(1, 0)[2], 12);
}

TEST(BmpFile, UnusableSizesGiveNothing) {
  const uint8_t row[4] = {};
  // Zero and negative sides give no layout and an empty file. So do sides whose pixel bytes pass
  // INT32_MAX: 20000 × 3 × 40000 is 2.4 billion.
  for (auto [w, h] : {std::pair{0, 1}, {1, 0}, {-3, 5}, {5, -3}, {INT32_MAX, 2}, {20000, 40000}}) {
    EXPECT_FALSE(bmp_layout(w, h)) << w << "x" << h;
    EXPECT_TRUE(encode_bmp(w, h, row).missing());
  }
  EXPECT_TRUE(encode_bmp(1, 1, nullptr).missing());
}

TEST(BmpFile, ViewRefusesOtherLayouts) {
  const std::vector<uint8_t> rows(12 * 3, 0);
  const Bytes good = encode_bmp(3, 3, rows.data());
  ASSERT_TRUE(view_bmp(good.span()));
  struct Damage {
    size_t offset;
    uint8_t value;
  };
  // Each damage sets one header byte of the 3 x 3 file to a value other than the one encode_bmp
  // wrote, starting with the first byte of the BM signature.
  for (Damage d : {Damage{0, 'X'}, {2, 0}, {10, 0x37}, {14, 12}, {22, 0xFD}, {28, 32}, {30, 1}, {46, 1}}) {
    std::vector<uint8_t> copy(good.data(), good.data() + good.size());
    copy[d.offset] = d.value;
    EXPECT_FALSE(view_bmp(ByteSpan{copy.data(), copy.size()})) << "offset " << d.offset;
  }
  // A span one byte short of the file, and a span too short to hold the headers, are both refused.
  EXPECT_FALSE(view_bmp(ByteSpan{good.data(), size_t(good.size()) - 1}));
  EXPECT_FALSE(view_bmp(ByteSpan{good.data(), 20}));
}

}  // namespace
}  // namespace korvane
