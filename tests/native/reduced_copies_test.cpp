/*
 * Checks ReducedCopies, which makes halved copies of a picture only when pick first needs them and
 * keeps them for later picks. pick takes a part of the picture in subpixels and a target extent
 * and returns a level (0 being the picture itself), the copy at that level and the part's edges in
 * that copy. The tests check which level is chosen, that the part is large enough in the copy, how
 * many bytes the copies hold, that scaling through a copy stays within two levels of scaling the
 * picture directly, and how one halving is computed.
 */
#include "picture/imaging/reduced_copies.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

namespace korvane {
namespace {

// A photo-like picture: smooth waves, each channel its own.
struct Picture {
  int32_t width, height, bpp;
  std::vector<uint8_t> bytes;
  // Only the first three channels are filled, so a four-byte picture's fourth byte stays zero;
  // each channel gets its own wave periods so that channels can't be mixed up unnoticed.
  Picture(int32_t w, int32_t h, int32_t b) : width(w), height(h), bpp(b), bytes(size_t(w) * h * b) {
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x)
        for (int32_t c = 0; c < 3; ++c)
          bytes[(size_t(y) * w + x) * b + c] =
              uint8_t(std::lround(127.5 + 120 * std::sin(x / (97.0 + 13 * c)) * std::cos(y / (131.0 - 11 * c))));
  }
  ImageView view() const { return ImageView{bytes.data(), width, height, ptrdiff_t(width) * bpp, bpp}; }
};

struct Target {
  std::vector<uint8_t> bytes = std::vector<uint8_t>(150 * 150 * 4);
  MutableImageView view() { return MutableImageView{bytes.data(), 150, 150, 150 * 4, 4}; }
};

struct CopyCase {
  const char* name;
  int32_t bpp;
  // Multiplied by kSubpixels below; a quarter pixel such as 400.25 gives a part whose edge lies
  // inside a pixel.
  double left, top, right, bottom;  // picture pixels
  int32_t level;
};
void PrintTo(const CopyCase& k, std::ostream* os) { *os << k.name; }

class ReducedCopiesViews : public ::testing::TestWithParam<CopyCase> {};

TEST_P(ReducedCopiesViews, ScaleFromTheRightCopyCloseToTheFullPicture) {
  const CopyCase& k = GetParam();
  const Picture picture(1601, 1203, k.bpp);
  ReducedCopies copies(picture.view());
  // No copy is made before the first pick.
  EXPECT_EQ(copies.bytes(), 0u);
  const SourceRect from{int64_t(k.left * kSubpixels), int64_t(k.top * kSubpixels), int64_t(k.right * kSubpixels),
                        int64_t(k.bottom * kSubpixels)};
  const ReducedCopies::Choice choice = copies.pick(from, Extent{150, 150});
  EXPECT_EQ(choice.level, k.level);
  // Level 0 scales from the picture itself, so its part needs no check; in WholePicture 1601 / 8
  // gives about 200 pixels across at level 3, while level 4 would give about 100, fewer than the
  // 150 the target needs.
  if (choice.level > 0) {
    // The part spans at least the target's pixels in the copy, and at most twice as many.
    for (const int64_t span : {choice.from.right - choice.from.left, choice.from.bottom - choice.from.top}) {
      // The two subpixels of slack allow for rounding when the edges are halved; for example
      // CoverSquare's 1203 rows give 150.375 at level 3, which only just passes.
      EXPECT_GE(span, 150 * kSubpixels - 2);
      EXPECT_LT(span, 300 * kSubpixels);
    }
  }
  // The halved copies add up to 1/4 + 1/16 + 1/64 … of the picture, which is always under a third.
  EXPECT_LE(copies.bytes() * 3, picture.bytes.size());

  Target direct, through;
  ASSERT_TRUE(scale_area_average_from(picture.view(), from, direct.view()));
  ASSERT_TRUE(scale_view(copies, from, through.view()));
  int worst = 0;
  for (size_t i = 0; i < direct.bytes.size(); ++i)
    worst = std::max(worst, std::abs(direct.bytes[i] - through.bytes[i]));
  // Differences of up to two levels are allowed, since the copy's rounded averages are averaged
  // again.
  EXPECT_LE(worst, 2);
}

INSTANTIATE_TEST_SUITE_P(Parts, ReducedCopiesViews,
                         ::testing::Values(CopyCase{"WholePicture", 3, 0, 0, 1601, 1203, 3},
                                           CopyCase{"CoverSquare", 4, 199, 0, 1402, 1203, 3},
                                           CopyCase{"TwiceZoomedAtAQuarterPixel", 3, 400.25, 300.75, 1001.75, 902, 2},
                                           CopyCase{"EightTimesZoomedUsesThePicture", 4, 700, 500, 850.5, 650.5, 0},
                                           CopyCase{"EnlargedUsesThePicture", 3, 10, 10, 60, 60, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ReducedCopies, MadeOnceAndKeptForTheNextStep) {
  const Picture picture(640, 480, 3);
  ReducedCopies copies(picture.view());
  const SourceRect whole = whole_source(640, 480);
  const ImageView first = copies.pick(whole, Extent{100, 100}).copy;
  const size_t held = copies.bytes();
  EXPECT_EQ(held, size_t(320 * 240 + 160 * 120) * 3);  // halved twice: 160 x 120 still spans 100 x 100
  // The same rows pointer means the copy was kept rather than made again.
  EXPECT_EQ(copies.pick(whole, Extent{100, 100}).copy.rows, first.rows);
  EXPECT_EQ(copies.bytes(), held);
}

TEST(ReducedCopies, HalvedCopyAveragesTwoByTwoBlocksAndKeepsOddEdgesAlone) {
  // 5 x 3, first channel only: the copy is 3 x 2, its last column and row from one source
  // column or row.
  const uint8_t first[3][5] = {{0, 1, 2, 3, 200}, {10, 30, 4, 5, 100}, {7, 9, 11, 13, 50}};
  std::vector<uint8_t> bytes(5 * 3 * 3, 0);
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 5; ++x) bytes[(y * 5 + x) * 3] = first[y][x];
  ReducedCopies copies(ImageView{bytes.data(), 5, 3, 15, 3});
  // The existing comment's 10.25 rounds to 10 and 3.5 rounds up to 4, which is the same half-up
  // rounding the scaler uses.
  const ReducedCopies::Choice choice = copies.pick(whole_source(5, 3), Extent{1, 1});
  ASSERT_EQ(choice.level, 1);
  ASSERT_EQ(choice.copy.width, 3);
  ASSERT_EQ(choice.copy.height, 2);
  const uint8_t want[2][3] = {{10, 4, 150}, {8, 12, 50}};  // 10.25, 3.5, 150; 8, 12, 50
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 3; ++x)
      EXPECT_EQ(choice.copy.rows[y * choice.copy.stride + x * 3], want[y][x]) << x << "," << y;
}

}  // namespace
}  // namespace korvane
