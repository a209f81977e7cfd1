/*
 * Checks scaling from the 96-DPI design. Lengths round to the nearest pixel, and control places
 * scale their edges. picture_file_for_dpi enlarges the badge BMP and keeps its magenta margin and
 * notches exactly magenta.
 */
#include "values/display_scale.h"

#include <gtest/gtest.h>

#include <cstring>

#include "app/picture_for_dpi.h"
#include "assets/badge_picture.h"
#include "picture/imaging/bmp_file.h"

namespace korvane {
namespace {

TEST(DisplayScale, LengthsRoundToTheNearestPixel) {
  struct Case {
    int32_t design;
    int dpi;
    int32_t scaled;
  } cases[] = {{150, 96, 150}, {150, 120, 188}, {150, 144, 225}, {150, 192, 300}, {71, 144, 107},
               {83, 120, 104}, {1, 144, 2},     {1, 120, 1},     {-5, 144, -8},   {0, 192, 0},
               {163, 0, 163},  {163, -1, 163},  {10, 100000, 50}};
  // Lengths scale by dpi / 96. For example, 150 at 120 is 187.5, giving 188, and -5 at 144 is
  // -7.5, giving -8. A dpi of zero or below leaves the length as it is, and 10 at 100000 gives
  // only 50.
  for (const Case& c : cases) EXPECT_EQ(scaled_length(c.design, c.dpi), c.scaled) << c.design << " at " << c.dpi;
}

TEST(DisplayScale, PlacesScaleTheirEdgesSoNeighboursStillTouch) {
  // 按钮1 ends where 按钮2 would begin if it started at 75: the edges, not the widths, scale.
  ControlPlace left_button{3, 152, 72, 24, true, false, true, 110};
  ControlPlace touching{75, 152, 72, 24, true, false, true, 130};
  for (int dpi : {96, 120, 144, 168, 192}) {
    const ControlPlace a = scaled_place(left_button, dpi);
    const ControlPlace b = scaled_place(touching, dpi);
    // At 120 DPI, left edges 3 and 75 become 3.75 and 93.75, rounded to 4 and 94. The first button
    // is therefore 90 wide and still ends where the second begins.
    EXPECT_EQ(a.left + a.width, b.left) << dpi;
    EXPECT_NEAR(a.width, 72.0 * dpi / 96, 1.0) << dpi;
    EXPECT_EQ(a.child_id, 110);
    EXPECT_TRUE(a.tab_stop);
  }
}

ByteSpan badge() { return ByteSpan{kBadgePicture, sizeof kBadgePicture}; }
bool is_magenta(const uint8_t* bgr) { return bgr[0] == 255 && bgr[1] == 0 && bgr[2] == 255; }

// The 60 x 83 badge doubles to 120 x 166, and each pixel matches the design pixel at half its
// coordinates.
TEST(DisplayScale, PictureAtTwiceTheDpiRepeatsEachPixelTwiceEachWay) {
  const Bytes scaled = picture_file_for_dpi(badge(), 192);
  const std::optional<BmpView> view = view_bmp(scaled.span());
  const BmpView design = *view_bmp(badge());
  ASSERT_TRUE(view);
  ASSERT_EQ(view->width, 120);
  ASSERT_EQ(view->height, 166);
  for (int32_t y = 0; y < 166; ++y)
    for (int32_t x = 0; x < 120; ++x)
      ASSERT_EQ(0, std::memcmp(view->pixel(x, y), design.pixel(x / 2, y / 2), 3)) << x << ", " << y;
}

TEST(DisplayScale, PictureAtOneAndAHalfKeepsItsSeeThroughMarginExact) {
  const Bytes scaled = picture_file_for_dpi(badge(), 144);
  const std::optional<BmpView> view = view_bmp(scaled.span());
  ASSERT_TRUE(view);
  // 83 × 1.5 is 124.5, which rounds to 125 rows.
  ASSERT_EQ(view->width, 90);
  ASSERT_EQ(view->height, 125);
  // The 4-pixel margin becomes 6 pixels on the left and top; the body ends at column 83 and row 117.
  const int32_t middle_row = 60, middle_column = 45;
  EXPECT_TRUE(is_magenta(view->pixel(5, middle_row)));
  EXPECT_FALSE(is_magenta(view->pixel(6, middle_row)));
  EXPECT_FALSE(is_magenta(view->pixel(83, middle_row)));
  EXPECT_TRUE(is_magenta(view->pixel(84, middle_row)));
  EXPECT_TRUE(is_magenta(view->pixel(middle_column, 5)));
  EXPECT_FALSE(is_magenta(view->pixel(middle_column, 6)));
  EXPECT_FALSE(is_magenta(view->pixel(middle_column, 117)));
  EXPECT_TRUE(is_magenta(view->pixel(middle_column, 118)));
  // The notched corner stays see-through.
  EXPECT_TRUE(is_magenta(view->pixel(6, 6)));
}

TEST(DisplayScale, PictureOfAnotherLayoutIsRefused) {
  const uint8_t not_a_bmp[60] = {'B', 'M'};
  // Two inputs both give an empty file: a 60-byte block that starts with BM but holds no valid
  // headers, and the badge cut to its first 1000 bytes.
  EXPECT_TRUE(picture_file_for_dpi(ByteSpan{not_a_bmp, sizeof not_a_bmp}, 144).missing());
  EXPECT_TRUE(picture_file_for_dpi(ByteSpan{kBadgePicture, 1000}, 144).missing());
}

}  // namespace
}  // namespace korvane
