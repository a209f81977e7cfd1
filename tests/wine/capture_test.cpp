/*
 * Checks capture_window against windows whose painted content is known: each capture comes back as
 * a whole BMP file, and its pixels are compared with the picture the window painted. Each test
 * builds a PictureWindow and dispatches messages so the window is painted before it is captured.
 * The bytes are then read directly or through view_bmp. Requested sizes go through
 * capture_target_size, which is also checked on its own.
 */
#include "tests/instruments/capture_win32.h"

#include <gtest/gtest.h>

#include "picture/imaging/bmp_file.h"
#include "support/test_windows.h"

namespace korvane {
namespace {

using test::PictureWindow;

TEST(Capture, WindowWithKnownContentComesBackPixelForPixel) {
  const test::TestPicture picture = test::gradient_picture(150, 150);
  PictureWindow window(nullptr, RECT{40, 30, 190, 180}, &picture);
  test::dispatch_messages();
  const Bytes capture = capture_window(window.hwnd());
  // 54 header bytes plus 150 rows of 452 bytes: 150 x 3 = 450, padded to a multiple of four, so 54
  // + 67800 = 67854.
  ASSERT_EQ(capture.size(), 67854);
  std::vector<uint8_t> expected_rows(size_t(452) * 150, 0);
  // BMP rows are stored bottom-up, so picture row y goes to stored row 149 - y; the two padding
  // bytes of each row stay zero.
  for (int32_t y = 0; y < 150; ++y) memcpy(&expected_rows[size_t(149 - y) * 452], picture.at(0, y), 450);
  const Bytes expected = encode_bmp(150, 150, expected_rows.data());
  // The first 54 bytes are the file and info headers, compared before any row.
  ASSERT_EQ(0, memcmp(capture.data(), expected.data(), 54)) << "headers";
  for (int32_t row = 0; row < 150; ++row)
    ASSERT_EQ(0, memcmp(capture.data() + 54 + row * 452, expected.data() + 54 + row * 452, 452))
        << "stored row " << row;
  // The first pixel stored is the bottom-left one.
  EXPECT_EQ(capture.data()[54 + 1], 149);
}

TEST(Capture, SixtyByEightyThreeWindowHasUnpaddedRows) {
  const test::TestPicture picture = test::gradient_picture(60, 83);
  PictureWindow window(nullptr, RECT{300, 30, 360, 113}, &picture);
  test::dispatch_messages();
  const Bytes capture = capture_window(window.hwnd());
  // 60 x 3 = 180 is already a multiple of four, so rows have no padding: 54 + 180 x 83 = 14994.
  ASSERT_EQ(capture.size(), 14994);
  const std::optional<BmpView> view = view_bmp(capture.span());
  ASSERT_TRUE(view);
  EXPECT_EQ(view->row_stride, 180);
  for (int32_t y = 0; y < 83; ++y) ASSERT_EQ(0, memcmp(view->pixel(0, y), picture.at(0, y), 180)) << "row " << y;
}

TEST(Capture, DestroyedWindowGivesTheEmptyValue) {
  const test::TestPicture picture = test::plain_picture(10, 10, 1, 2, 3);
  PictureWindow window(nullptr, RECT{0, 0, 10, 10}, &picture);
  // The handle is kept so that after destroy the capture is asked of a window that no longer
  // exists.
  const HWND gone = window.hwnd();
  window.destroy();
  EXPECT_TRUE(capture_window(gone).missing());
}

TEST(Capture, RequestedSizesFollowThePercentRule) {
  const test::TestPicture picture = test::gradient_picture(150, 100);
  PictureWindow window(nullptr, RECT{40, 300, 190, 400}, &picture);
  test::dispatch_messages();
  struct Case {
    int32_t width, height, expected_width, expected_height;
  };
  // A negative size is a percent of the window's own size, a positive one is taken as is, and zero
  // keeps the natural size.
  for (Case k : {Case{-5, 0, 15, 100},
                 {-50, 0, 75, 100},
                 {300, 0, 300, 100},
                 {0, -1, 150, 10},
                 {-100, -200, 150, 200},
                 {7, 9, 7, 9}}) {
    const Bytes capture = capture_window(window.hwnd(), k.width, k.height);
    const std::optional<BmpView> view = view_bmp(capture.span());
    ASSERT_TRUE(view) << k.width << "," << k.height;
    EXPECT_EQ(view->width, k.expected_width);
    EXPECT_EQ(view->height, k.expected_height);
  }
  // 0, 0 gives the natural 150 x 100, so 54 header bytes and 100 rows of 452.
  EXPECT_EQ(capture_window(window.hwnd(), 0, 0).size(), 54 + 452 * 100);
  // A size no bitmap can have captures nothing rather than part of an image.
  EXPECT_TRUE(capture_window(window.hwnd(), 0, INT32_MIN).missing());
}

TEST(Capture, TargetSizeRule) {
  struct Case {
    int32_t natural, requested, expected;
  };
  // Percents round half up (-33 of 150 is 49.5, giving 50; -10 of 3 is 0.3, giving 0), and the
  // table expects -1 to -9 to give 15, the same as 10 percent of 150.
  for (Case k : {Case{150, 0, 150},
                 {150, -5, 15},
                 {150, -1, 15},
                 {150, -9, 15},
                 {150, -50, 75},
                 {150, 300, 300},
                 {5, -10, 1},
                 {3, -10, 0},
                 {150, -33, 50},
                 {83, -50, 42}}) {
    EXPECT_EQ(capture_target_size(k.natural, k.requested), k.expected) << k.natural << " " << k.requested;
  }
}

TEST(Capture, NullHandleCapturesTheScreen) {
  // With no size requested, a null handle is expected to give the whole primary screen at its
  // metric size.
  const Bytes capture = capture_window(nullptr, 0, 0);
  const std::optional<BmpView> view = view_bmp(capture.span());
  ASSERT_TRUE(view);
  EXPECT_EQ(view->width, GetSystemMetrics(SM_CXSCREEN));
  EXPECT_EQ(view->height, GetSystemMetrics(SM_CYSCREEN));
}

}  // namespace
}  // namespace korvane
