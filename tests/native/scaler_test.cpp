/*
 * Checks the area-average and nearest scalers and the RoundedDivider they rely on. Most tests
 * compare each target pixel with a floating-point mean over the geometric overlap of the source
 * and target grids, either over the whole source or over a part whose edges are given in
 * subpixels. Other tests push the sums to their largest, using white pictures with edges 1/256 of
 * a pixel in. The rest check refused inputs, negative strides, mixed three- and four-byte pixels,
 * and a RowGate through which the scaler waits for each source row before it reads it.
 */
#include "picture/imaging/scaler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "picture/imaging/rounded_divider.h"

namespace korvane {
namespace {

struct Image {
  int32_t width, height, bpp;
  std::vector<uint8_t> bytes;
  Image(int32_t w, int32_t h, int32_t b = 3) : width(w), height(h), bpp(b), bytes(size_t(w) * h * b) {}
  // Unchecked: x and y must lie inside the image.
  uint8_t* at(int32_t x, int32_t y) { return &bytes[(size_t(y) * width + x) * bpp]; }
  ImageView view() const { return ImageView{bytes.data(), width, height, ptrdiff_t(width) * bpp, bpp}; }
  MutableImageView mutable_view() { return MutableImageView{bytes.data(), width, height, ptrdiff_t(width) * bpp, bpp}; }
};

// Deterministic content with every channel different.
Image pattern(int32_t w, int32_t h, int32_t bpp = 3) {
  Image img(w, h, bpp);
  // The seed depends on the size, so images of different sizes get different bytes; each byte is
  // taken from the top of the state, where this generator's bits vary most.
  uint32_t state = uint32_t(w) * 7919u + uint32_t(h) * 104729u;
  for (auto& b : img.bytes) {
    state = state * 1664525u + 1013904223u;
    b = uint8_t(state >> 24);
  }
  return img;
}

// The exact mean of the source area under each target pixel, computed in floating point from the
// geometric overlap of the two pixel grids.
// `from` is the source area scaled, in pixels (left, top, right, bottom); the whole source when
// absent.
struct Area {
  double left, top, right, bottom;
};
// A negative from.left stands for the whole source. Target pixel tx covers from.left + tx·w/tw up
// to the next such edge. For example, when 300 columns become 150, pixel 0 covers columns 0 and 1
// with weight 1 each; fractional edges give partial weights through ox and oy.
double reference_mean(const Image& src, int32_t tw, int32_t th, int32_t tx, int32_t ty, int32_t c,
                      Area from = Area{-1, 0, 0, 0}) {
  if (from.left < 0) from = Area{0, 0, double(src.width), double(src.height)};
  const double w = from.right - from.left, h = from.bottom - from.top;
  const double x0 = from.left + tx * w / tw, x1 = from.left + (tx + 1) * w / tw;
  const double y0 = from.top + ty * h / th, y1 = from.top + (ty + 1) * h / th;
  double sum = 0, area = 0;
  // floor and ceil take in every row the span touches, and the clamps keep them inside the
  // picture.
  const int32_t first_y = std::max(0, int32_t(std::floor(y0))), end_y = std::min(src.height, int32_t(std::ceil(y1)));
  const int32_t first_x = std::max(0, int32_t(std::floor(x0))), end_x = std::min(src.width, int32_t(std::ceil(x1)));
  for (int32_t y = first_y; y < end_y; ++y) {
    const double oy = std::min<double>(y + 1, y1) - std::max<double>(y, y0);
    // This skips rows that don't overlap, for example the row below an edge that falls exactly on
    // an integer.
    if (oy <= 0) continue;
    for (int32_t x = first_x; x < end_x; ++x) {
      const double ox = std::min<double>(x + 1, x1) - std::max<double>(x, x0);
      if (ox <= 0) continue;
      sum += ox * oy * src.bytes[(size_t(y) * src.width + x) * src.bpp + c];
      area += ox * oy;
    }
  }
  // area is above zero only when the span lies at least partly inside the picture; every case here
  // does.
  return sum / area;
}

struct SizeCase {
  int32_t sw, sh, tw, th;
};

class AreaAverageSizes : public ::testing::TestWithParam<SizeCase> {};

TEST_P(AreaAverageSizes, EveryPixelIsTheRoundedMeanOfItsArea) {
  const SizeCase k = GetParam();
  const Image src = pattern(k.sw, k.sh);
  Image dst(k.tw, k.th);
  scale_area_average(src.view(), dst.mutable_view());
  for (int32_t y = 0; y < k.th; ++y)
    for (int32_t x = 0; x < k.tw; ++x)
      for (int32_t c = 0; c < 3; ++c) {
        const double mean = reference_mean(src, k.tw, k.th, x, y, c);
        // Half a level either way allows either rounding of an exact half, and the 1e-9 absorbs
        // floating-point error in the reference.
        ASSERT_LE(std::fabs(dst.at(x, y)[c] - mean), 0.5 + 1e-9) << x << "," << y << " channel " << c;
      }
}

// Shrinking, enlarging, equal size, single rows and columns, a single pixel, sizes just off one to
// one, and extreme shapes in both directions.
INSTANTIATE_TEST_SUITE_P(Shapes, AreaAverageSizes,
                         ::testing::Values(SizeCase{300, 200, 150, 150}, SizeCase{100, 50, 150, 150},
                                           SizeCase{150, 150, 150, 150}, SizeCase{7, 5, 3, 4}, SizeCase{13, 1, 4, 3},
                                           SizeCase{1, 9, 5, 2}, SizeCase{1, 1, 6, 6}, SizeCase{149, 151, 150, 150},
                                           SizeCase{1000, 3, 150, 150}, SizeCase{40, 300, 7, 9},
                                           SizeCase{9, 700, 4, 3}));

// A chosen part of the picture, edges in quarter pixels or finer; the target 6 x 5 unless given.
struct PartCase {
  const char* name;
  int32_t sw, sh;
  Area from;
  int32_t tw = 6, th = 5;
};
void PrintTo(const PartCase& k, std::ostream* os) { *os << k.name; }

// The casts truncate toward zero, so an edge lands exactly only when it is a whole number of
// subpixels.
SourceRect subpixels(const Area& a) {
  return SourceRect{int64_t(a.left * kSubpixels), int64_t(a.top * kSubpixels), int64_t(a.right * kSubpixels),
                    int64_t(a.bottom * kSubpixels)};
}

// Edges 1/256 of a pixel in, on large pictures: the weights of rows outgrow 16 bits (tall), the
// sums down the columns 32 bits (very tall), a target pixel's sums 32 bits (wide).
struct FinestEdges {
  // About 100 source rows for each of 300 target rows, each row's weight split at 1/256 of a
  // pixel.
  static constexpr PartCase kTall{"FinestEdgesOfATallPicture", 2, 30001, {0, 1 / 256.0, 2, 30001 - 2 / 256.0}, 2, 300};
  static constexpr PartCase kVeryTall{"FinestEdgesOfAVeryTallPicture",      2, 70000,
                                      {0, 1 / 256.0, 2, 70000 - 2 / 256.0}, 2, 300};
  static constexpr PartCase kWide{"FinestEdgesOfAWidePicture", 9000, 80, {1 / 256.0, 0, 9000 - 1 / 256.0, 80}};
};

class AreaAverageFrom : public ::testing::TestWithParam<PartCase> {};

TEST_P(AreaAverageFrom, EveryPixelIsTheRoundedMeanOfItsAreaInThePart) {
  const PartCase k = GetParam();
  const Image src = pattern(k.sw, k.sh);
  Image dst(k.tw, k.th);
  const SourceRect from = subpixels(k.from);
  // It returns false when it refuses the part; the assertion stops the test before the comparison
  // loop runs.
  ASSERT_TRUE(scale_area_average_from(src.view(), from, dst.mutable_view()));
  for (int32_t y = 0; y < dst.height; ++y)
    for (int32_t x = 0; x < dst.width; ++x)
      for (int32_t c = 0; c < 3; ++c) {
        const double mean = reference_mean(src, dst.width, dst.height, x, y, c, k.from);
        ASSERT_LE(std::fabs(dst.at(x, y)[c] - mean), 0.5 + 1e-9) << x << "," << y << " channel " << c;
      }
}

INSTANTIATE_TEST_SUITE_P(Parts, AreaAverageFrom,
                         ::testing::Values(PartCase{"QuarterPixelOffset", 30, 20, {0.25, 0.75, 29.25, 19.5}},
                                           PartCase{"TwiceZoomedTopLeftCorner", 24, 20, {0, 0, 12, 10}},
                                           PartCase{"TwiceZoomedBottomRightCorner", 24, 20, {12, 10, 24, 20}},
                                           PartCase{"EnlargedPastOneToOne", 40, 40, {10.5, 20.25, 13.75, 23}},
                                           FinestEdges::kTall, FinestEdges::kVeryTall, FinestEdges::kWide),
                         [](const auto& info) { return std::string(info.param.name); });

// The largest sums there are: a white picture's.
TEST(AreaAverage, WhiteStaysWhiteAtTheFinestEdges) {
  // A white picture gives the largest sums there are, so any overflow shows up as a value other
  // than 255.
  for (const PartCase& k : {FinestEdges::kTall, FinestEdges::kVeryTall, FinestEdges::kWide}) {
    Image src(k.sw, k.sh);
    std::fill(src.bytes.begin(), src.bytes.end(), 255);
    Image dst(k.tw, k.th);
    const SourceRect from = subpixels(k.from);
    ASSERT_TRUE(scale_area_average_from(src.view(), from, dst.mutable_view()));
    EXPECT_EQ(dst.bytes, std::vector<uint8_t>(dst.bytes.size(), 255)) << k.name;
  }
}

TEST(AreaAverage, WholePictureAsAPartGivesTheWholeScalesBytes) {
  for (const SizeCase k : {SizeCase{300, 200, 150, 150}, SizeCase{100, 50, 150, 150}, SizeCase{149, 151, 150, 150},
                           SizeCase{1000, 3, 150, 150}, SizeCase{9, 700, 4, 3}}) {
    const Image src = pattern(k.sw, k.sh, 4);
    Image whole(k.tw, k.th, 4), part(k.tw, k.th, 4);
    scale_area_average(src.view(), whole.mutable_view());
    // whole_source(sw, sh) covers the whole picture in subpixels, and the result must match the
    // plain scale byte for byte, fourth byte included.
    ASSERT_TRUE(scale_area_average_from(src.view(), whole_source(k.sw, k.sh), part.mutable_view()));
    ASSERT_EQ(part.bytes, whole.bytes) << k.sw << "x" << k.sh;
  }
}

TEST(AreaAverage, PartsOutsideThePictureOrEmptyAreRefused) {
  const Image src = pattern(8, 8);
  Image dst(4, 4);
  const int64_t side = 8 * kSubpixels;
  // In order: left of the picture, past its right edge, past its bottom edge, zero width, and top
  // below bottom.
  for (const SourceRect from :
       {SourceRect{-1, 0, side, side}, SourceRect{0, 0, side + 1, side}, SourceRect{0, 0, side, side + 1},
        SourceRect{5, 0, 5, side}, SourceRect{0, 9, side, 3}}) {
    EXPECT_FALSE(scale_area_average_from(src.view(), from, dst.mutable_view()));
    // A refused part leaves the target's zero bytes untouched.
    EXPECT_EQ(dst.bytes, std::vector<uint8_t>(dst.bytes.size(), 0));
  }
}

TEST(AreaAverage, EqualSizeIsAnExactCopy) {
  const Image src = pattern(37, 23);
  Image dst(37, 23);
  scale_area_average(src.view(), dst.mutable_view());
  EXPECT_EQ(dst.bytes, src.bytes);
  Image near(37, 23);
  scale_nearest(src.view(), near.mutable_view());
  EXPECT_EQ(near.bytes, src.bytes);
}

TEST(AreaAverage, HalvingAveragesTwoByTwoBlocksRoundingHalvesUp) {
  Image src(4, 2);
  const uint8_t left[4] = {10, 11, 20, 21};  // mean 15.5 -> 16
  const uint8_t right[4] = {0, 0, 0, 255};   // mean 63.75 -> 64
  for (int i = 0; i < 4; ++i) {
    src.at(i % 2, i / 2)[0] = left[i];
    src.at(2 + i % 2, i / 2)[0] = right[i];
    src.at(i % 2, i / 2)[1] = 200;
    src.at(2 + i % 2, i / 2)[2] = 1;  // mean 1
  }
  Image dst(2, 1);
  scale_area_average(src.view(), dst.mutable_view());
  EXPECT_EQ(dst.at(0, 0)[0], 16);
  EXPECT_EQ(dst.at(0, 0)[1], 200);
  EXPECT_EQ(dst.at(1, 0)[0], 64);
  EXPECT_EQ(dst.at(1, 0)[2], 1);
}

// Target pixel 1 covers source x from 2/3 to 4/3, half over each source pixel: (0 + 99) / 2 =
// 49.5. Pixels 0 and 2 each lie wholly over one source pixel.
TEST(AreaAverage, EnlargingBlendsOnlyWhereTargetPixelsStraddleTwoSources) {
  Image src(2, 1);
  src.at(0, 0)[0] = 0;
  src.at(1, 0)[0] = 99;
  Image dst(3, 2);
  scale_area_average(src.view(), dst.mutable_view());
  for (int32_t y = 0; y < 2; ++y) {
    EXPECT_EQ(dst.at(0, y)[0], 0);
    EXPECT_EQ(dst.at(1, y)[0], 50);  // 49.5 rounds up
    EXPECT_EQ(dst.at(2, y)[0], 99);
  }
}

TEST(AreaAverage, OnePixelSourceFillsTheTarget) {
  Image src(1, 1);
  src.at(0, 0)[0] = 1, src.at(0, 0)[1] = 2, src.at(0, 0)[2] = 3;
  Image dst(150, 150);
  scale_area_average(src.view(), dst.mutable_view());
  for (int32_t i = 0; i < 150 * 150; ++i) {
    ASSERT_EQ(dst.bytes[i * 3], 1);
    ASSERT_EQ(dst.bytes[i * 3 + 1], 2);
    ASSERT_EQ(dst.bytes[i * 3 + 2], 3);
  }
}

// Shrinking rows adds whole source rows up in narrow sums before weighting them: white pictures
// shrunk by factors around where those sums would overflow, with an edge row that is only partly
// covered, stay white; and a partial area, also four bytes a pixel, gives the whole scale's bytes.
TEST(AreaAverage, TallWhiteSourcesShrunkByLargeFactorsStayWhite) {
  for (const int32_t factor : {2, 255, 256, 257, 300, 1000}) {
    for (const int32_t bpp : {3, 4}) {
      // With 3·factor + 1 rows, each of the 3 target rows covers factor + 1/3 source rows, so an
      // edge row is only partly covered; factors 255 to 257 sit where the narrow row sums reach
      // their limit.
      const int32_t height = 3 * factor + 1;
      Image src(5, height, bpp);
      for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < 5; ++x) std::memset(src.at(x, y), 0xFF, 3);
      Image whole(2, 3, 4), part(2, 3, 4);
      scale_area_average(src.view(), whole.mutable_view());
      for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 2; ++x)
          for (int32_t c = 0; c < 3; ++c) ASSERT_EQ(whole.at(x, y)[c], 0xFF) << factor << " " << bpp;
      // Only the target pixels of the given rectangle are written; the loop compares column 1,
      // rows 1 and 2.
      scale_area_average_area(src.view(), part.mutable_view(), PixelRect{1, 1, 2, 3});
      for (int32_t y = 1; y < 3; ++y) EXPECT_EQ(std::memcmp(part.at(1, y), whole.at(1, y), 4), 0) << factor;
    }
  }
}

TEST(Scalers, FourBytePixelsGiveTheSameColoursAsThreeBytePixels) {
  const Image src3 = pattern(31, 17);
  Image src4(31, 17, 4);
  for (size_t i = 0; i < size_t(31 * 17); ++i) std::memcpy(&src4.bytes[i * 4], &src3.bytes[i * 3], 3);
  // Both scalers share one signature, so the same checks run on each.
  for (auto scale : {scale_area_average, scale_nearest}) {
    Image dst3(20, 40), dst4(20, 40, 4), mixed(20, 40, 4);
    std::fill(mixed.bytes.begin(), mixed.bytes.end(), 0xEE);
    scale(src3.view(), dst3.mutable_view());
    scale(src4.view(), dst4.mutable_view());
    scale(src3.view(), mixed.mutable_view());
    for (size_t i = 0; i < size_t(20 * 40); ++i) {
      ASSERT_EQ(0, std::memcmp(&dst3.bytes[i * 3], &dst4.bytes[i * 4], 3));
      ASSERT_EQ(0, std::memcmp(&dst3.bytes[i * 3], &mixed.bytes[i * 4], 3));
      ASSERT_EQ(mixed.bytes[i * 4 + 3], 0);  // no fourth byte in the source: written as 0
    }
  }
}

TEST(Scalers, NegativeStridesReadBottomUpBuffersAndWriteBottomUpTargets) {
  const Image src = pattern(45, 33);
  // The same picture stored bottom-up with padded rows, as a DIB holds it.
  const ptrdiff_t padded = 45 * 3 + 1;
  std::vector<uint8_t> bottom_up(size_t(padded) * 33);
  for (int32_t y = 0; y < 33; ++y)
    std::memcpy(&bottom_up[size_t(32 - y) * padded], &src.bytes[size_t(y) * 45 * 3], 45 * 3);
  // The view starts at the last stored row and steps back by padded bytes, so its row 0 is the
  // picture's top row.
  const ImageView flipped{bottom_up.data() + 32 * padded, 45, 33, -padded, 3};
  for (auto scale : {scale_area_average, scale_nearest}) {
    Image expected(150, 150);
    scale(src.view(), expected.mutable_view());
    // Each target row is 452 bytes, 450 of pixels and 2 of padding, and the target is written
    // bottom-up like the source.
    std::vector<uint8_t> out(150 * 452);
    scale(flipped, MutableImageView{out.data() + 149 * 452, 150, 150, -452, 3});
    for (int32_t y = 0; y < 150; ++y)
      ASSERT_EQ(0, std::memcmp(&out[size_t(149 - y) * 452], expected.at(0, y), 450)) << "row " << y;
  }
}

TEST(Nearest, RepeatsAndDropsWholeColumnsAndRows) {
  Image src(4, 2);
  for (int32_t x = 0; x < 4; ++x) src.at(x, 0)[0] = uint8_t(x), src.at(x, 1)[0] = uint8_t(10 + x);
  Image wide(8, 4);
  scale_nearest(src.view(), wide.mutable_view());
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 8; ++x) EXPECT_EQ(wide.at(x, y)[0], (y < 2 ? 0 : 10) + x / 2);
  Image narrow(2, 1);
  scale_nearest(src.view(), narrow.mutable_view());
  // Each target pixel takes the source pixel under its centre.
  EXPECT_EQ(narrow.at(0, 0)[0], 11);
  EXPECT_EQ(narrow.at(1, 0)[0], 13);
}

TEST(Scalers, UnusableViewsLeaveTheTargetUntouched) {
  const Image src = pattern(4, 4);
  Image dst(2, 2);
  std::fill(dst.bytes.begin(), dst.bytes.end(), 7);
  ImageView empty = src.view();
  empty.width = 0;
  ImageView odd = src.view();
  odd.bytes_per_pixel = 2;
  for (auto scale : {scale_area_average, scale_nearest}) {
    // A zero width, two bytes a pixel and a default view are each refused without writing.
    scale(empty, dst.mutable_view());
    scale(odd, dst.mutable_view());
    scale(ImageView{}, dst.mutable_view());
  }
  for (uint8_t b : dst.bytes) ASSERT_EQ(b, 7);
}

// A source written row by row while it is scaled: the scaler waits for every row it reads,
// in order, and the result is the same as scaling the finished source.
class RecordingGate : public RowGate {
 public:
  // A negative count never gives up; otherwise the first give_up_after waits succeed and the next
  // one fails.
  explicit RecordingGate(int32_t give_up_after = -1) : give_up_after_(give_up_after) {}
  bool wait_for_rows(int32_t rows) override {
    // This flags any wait for fewer rows than the one before it.
    if (rows < highest) out_of_order = true;
    highest = rows;
    ++waits;
    return give_up_after_ < 0 || waits <= give_up_after_;
  }
  int32_t highest = 0;
  int waits = 0;
  bool out_of_order = false;

 private:
  int give_up_after_;
};

TEST(AreaAverage, GatedSourceIsWaitedForRowByRowAndScalesTheSame) {
  const Image src = pattern(97, 61);
  Image whole(23, 17), gated(23, 17);
  scale_area_average(src.view(), whole.mutable_view());
  RecordingGate gate;
  EXPECT_TRUE(scale_area_average(src.view(), gated.mutable_view(), gate));
  EXPECT_EQ(gated.bytes, whole.bytes);
  // One wait for each of the 61 source rows, each asking for one more row, and ending at all of
  // them.
  EXPECT_EQ(gate.highest, 61);
  EXPECT_EQ(gate.waits, 61);
  EXPECT_FALSE(gate.out_of_order);

  RecordingGate giving_up(10);
  Image abandoned(23, 17);
  EXPECT_FALSE(scale_area_average(src.view(), abandoned.mutable_view(), giving_up));
  // Ten waits succeed, the eleventh is refused, and the scaler stops there and returns false.
  EXPECT_EQ(giving_up.waits, 11);
}

// Sums either side of every rounding edge, for totals up to the scaler's largest: the reciprocal's
// estimate is wrong by one at some of them and must be put right.
TEST(RoundedDivider, IsIntegerDivisionRoundedHalfUpAtEveryEdge) {
  // The largest total is just under 2^55, so 255 · total still fits in 64 bits.
  for (const uint64_t total : {uint64_t{1}, uint64_t{2}, uint64_t{3}, uint64_t{49}, uint64_t{400}, uint64_t{1000003},
                               (uint64_t{1} << 40) + 15, (uint64_t{1} << 52) + 1, (uint64_t{1} << 55) - 9}) {
    const RoundedDivider rounded(total);
    const uint64_t half = total / 2;
    for (uint64_t q = 1; q <= 255; ++q)
      for (const uint64_t sum : {q * total - half - 1, q * total - half, q * total - half + 1})
        ASSERT_EQ(rounded(sum), (sum + half) / total) << "total " << total << ", sum " << sum;
    EXPECT_EQ(rounded(0), 0u);
    EXPECT_EQ(rounded(255 * total), 255u);
  }
}

}  // namespace
}  // namespace korvane
