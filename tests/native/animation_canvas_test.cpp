// The animation canvas: frames clipped to it, each disposal and what a step says it changed,
// see-through palette entries, the whole-canvas frame that becomes the canvas, and when the
// canvas may call itself opaque.
#include "picture/imaging/animation_canvas.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

namespace korvane {
namespace {

constexpr uint32_t kWhite = 0xFFFFFFFF, kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF;

// An indexed frame of one index over a table of red, green, blue, then `fourth` at index 3.
struct Indexed {
  std::vector<uint8_t> indices;
  ptrdiff_t stride = 0;
  uint32_t colours[256] = {kRed, kGreen, kBlue};
  Indexed(int32_t width, int32_t height, uint8_t index, uint32_t fourth = kRed)
      : indices(size_t((width + 3) / 4 * 4) * size_t(height), index), stride((width + 3) / 4 * 4) {
    colours[3] = fourth;
  }
  IndexedFrame frame() const { return IndexedFrame{indices.data(), stride, colours}; }
};

void draw(AnimationCanvas& c, PixelRect area, const Indexed& f, Disposal disposal = Disposal::keep) {
  c.draw_frame(FrameRules{area, disposal, Blend::over}, f.frame());
}

// A frame of 4-byte pixels of one canvas word, through the canvas's frame rows.
void draw_bgra(AnimationCanvas& c, PixelRect area, uint32_t word, Blend blend, bool opaque,
               Disposal disposal = Disposal::keep) {
  uint8_t* rows = c.frame_rows(area.right - area.left, area.bottom - area.top);
  ASSERT_NE(rows, nullptr);
  for (int32_t i = 0; i < (area.right - area.left) * (area.bottom - area.top); ++i) std::memcpy(rows + i * 4, &word, 4);
  c.draw_frame(FrameRules{area, disposal, blend, opaque});
}

int count(const AnimationCanvas& c, uint32_t word) {
  int n = 0;
  for (int y = 0; y < c.height(); ++y)
    for (int x = 0; x < c.width(); ++x) n += c.pixel_at(x, y) == word;
  return n;
}

bool same(const PixelRect& a, const PixelRect& b) {
  return (a.empty() && b.empty()) || (a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom);
}

TEST(AnimationCanvas, StartsWithItsBackground) {
  for (uint32_t background : {kWhite, 0u}) {
    auto c = AnimationCanvas::make(7, 5, background, OverArithmetic::exact);
    ASSERT_TRUE(c);
    EXPECT_EQ(count(*c, background), 35);
    EXPECT_EQ(c->view().stride, 28);
    EXPECT_EQ(c->view().bytes_per_pixel, 4);
    EXPECT_EQ(c->opaque(), background == kWhite);
  }
}

TEST(AnimationCanvas, RefusesSizesNothingCouldBack) {
  EXPECT_FALSE(AnimationCanvas::make(0, 10, 0, OverArithmetic::exact));
  EXPECT_FALSE(AnimationCanvas::make(10, -1, 0, OverArithmetic::exact));
  EXPECT_FALSE(AnimationCanvas::make(65535, 65535, 0, OverArithmetic::exact));
}

TEST(AnimationCanvas, FramesAreClippedToTheCanvas) {
  struct Case {
    PixelRect area;
    int covered;  // canvas pixels the frame lands on
  } cases[] = {
      {{0, 0, 10, 10}, 100},
      {{2, 3, 6, 5}, 8},
      {{8, 8, 13, 13}, 4},
      {{-3, -2, 2, 2}, 4},
      {{10, 0, 13, 3}, 0},
      {{0, 10, 3, 13}, 0},
      {{-5, 0, 0, 5}, 0},
      {{-100, -100, 200, 200}, 100},
      {{INT_MAX - 1000, INT_MAX - 1000, INT_MAX, INT_MAX}, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.area.left << "," << k.area.top);
    for (bool indexed : {true, false}) {
      auto c = AnimationCanvas::make(10, 10, kWhite, OverArithmetic::exact);
      ASSERT_TRUE(c);
      if (indexed && k.area.right - k.area.left <= 1000)
        draw(*c, k.area, Indexed(k.area.right - k.area.left, k.area.bottom - k.area.top, 1));
      else if (!indexed && k.area.right - k.area.left <= 300)
        draw_bgra(*c, k.area, kGreen, Blend::replace, true);
      else
        continue;
      EXPECT_EQ(count(*c, kGreen), k.covered);
      EXPECT_EQ(count(*c, kWhite), 100 - k.covered);
      const PixelRect drawn = c->change().drawn;
      EXPECT_EQ(drawn.empty() ? 0 : (drawn.right - drawn.left) * (drawn.bottom - drawn.top), k.covered);
    }
  }
}

TEST(AnimationCanvas, PixelsLandAtTheirPlaceFromAClippedFrame) {
  auto c = AnimationCanvas::make(4, 4, kWhite, OverArithmetic::exact);
  ASSERT_TRUE(c);
  Indexed f(3, 3, 0);
  f.indices[1 * f.stride + 2] = 2;  // frame (2, 1) is blue
  draw(*c, PixelRect{-1, 2, 2, 5}, f);
  EXPECT_EQ(c->pixel_at(1, 3), kBlue);
  EXPECT_EQ(c->pixel_at(0, 2), kRed);
  EXPECT_EQ(c->pixel_at(2, 2), kWhite);
}

TEST(AnimationCanvas, ClearEntriesLeaveTheCanvasAsItWas) {
  auto c = AnimationCanvas::make(4, 1, kWhite, OverArithmetic::exact);
  ASSERT_TRUE(c);
  draw(*c, PixelRect{0, 0, 4, 1}, Indexed(4, 1, 1));  // green underneath
  Indexed f(4, 1, 3, kRed & 0xFFFFFF);                // index 3: red, clear
  f.indices[2] = 2;                                   // blue
  draw(*c, PixelRect{0, 0, 4, 1}, f);
  EXPECT_EQ(c->pixel_at(0, 0), kGreen);
  EXPECT_EQ(c->pixel_at(2, 0), kBlue);
  EXPECT_EQ(c->pixel_at(3, 0), kGreen);
}

// A covers the canvas, B (the disposal under test) a corner reaching past it, C a pixel far
// from B: what B's area holds once disposed of, and what the step says it put back.
TEST(AnimationCanvas, EachDisposalDoesItsWorkOnceBeforeTheNextFrame) {
  const PixelRect b_on_canvas{4, 4, 6, 6};
  const struct {
    Disposal disposal;
    uint32_t under_c;
    PixelRect restored;
  } cases[] = {
      {Disposal::keep, kBlue, {}},
      {Disposal::clear, 0, b_on_canvas},
      {Disposal::restore, kRed, b_on_canvas},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(int(k.disposal));
    auto c = AnimationCanvas::make(6, 6, 0, OverArithmetic::exact);
    ASSERT_TRUE(c);
    c->begin_step();
    c->begin_play();
    draw_bgra(*c, PixelRect{0, 0, 6, 6}, kRed, Blend::replace, true);
    EXPECT_TRUE(c->change().restored.empty()) << "nothing drawn before the first play";
    c->begin_step();
    c->dispose_last_frame();
    draw(*c, PixelRect{4, 4, 9, 9}, Indexed(5, 5, 2), k.disposal);
    EXPECT_EQ(count(*c, kBlue), 4);
    EXPECT_TRUE(same(c->change().drawn, b_on_canvas));
    c->begin_step();
    c->dispose_last_frame();
    EXPECT_EQ(c->pixel_at(5, 5), k.under_c);
    EXPECT_TRUE(same(c->change().restored, k.restored));
    c->begin_step();
    c->dispose_last_frame();  // done once only, as when the next frame did not decode
    EXPECT_TRUE(c->change().restored.empty());
    draw_bgra(*c, PixelRect{0, 0, 1, 1}, kGreen, Blend::replace, true);
    EXPECT_EQ(c->pixel_at(5, 5), k.under_c);
    c->begin_play();  // a new play clears everything, whatever was pending
    EXPECT_EQ(count(*c, 0), 36);
    EXPECT_TRUE(same(c->change().restored, PixelRect{0, 0, 6, 6}));
  }
}

// A whole-canvas frame that replaces the canvas is taken as it is (the canvas's rows change
// hands); the pixels are those a copy would leave, and the next frame decodes into the old rows.
TEST(AnimationCanvas, AWholeFrameThatReplacesBecomesTheCanvas) {
  auto c = AnimationCanvas::make(3, 2, 0, OverArithmetic::exact);
  ASSERT_TRUE(c);
  const uint8_t* before = c->view().rows;
  draw_bgra(*c, PixelRect{0, 0, 3, 2}, 0x80102030, Blend::replace, false);
  EXPECT_NE(c->view().rows, before);
  EXPECT_EQ(count(*c, 0x80102030), 6);
  EXPECT_EQ(c->frame_rows(3, 2), before);
  draw_bgra(*c, PixelRect{0, 0, 3, 2}, 0xFF405060, Blend::over, true);  // opaque "over" replaces too
  EXPECT_EQ(c->view().rows, before);
  EXPECT_EQ(count(*c, 0xFF405060), 6);
}

TEST(AnimationCanvas, OverRoundsAsItsArithmeticSays) {
  const struct {
    OverArithmetic over;
    uint32_t canvas, frame, result;
  } cases[] = {
      {OverArithmetic::exact, 0xFFFF0000, 0x800000FF, 0xFF7F0080},    // half blue over red
      {OverArithmetic::exact, 0x00000000, 0x00102030, 0x00102030},    // anything onto clear is copied
      {OverArithmetic::exact, 0xFFFF0000, 0x00102030, 0xFFFF0000},    // clear over opaque leaves it
      {OverArithmetic::libwebp, 0xFFFF0000, 0x800000FF, 0xFF7E007F},  // truncated
      {OverArithmetic::libwebp, 0x00000000, 0x00102030, 0x00000000},  // clear leaves the canvas
      {OverArithmetic::libwebp, 0x00000000, 0x03FFFFFF, 0x03FEFEFE},  // the reciprocal's shortfall
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << k.frame << " over " << k.canvas);
    auto c = AnimationCanvas::make(2, 1, k.canvas, k.over);
    ASSERT_TRUE(c);
    draw_bgra(*c, PixelRect{0, 0, 1, 1}, k.frame, Blend::over, false);
    EXPECT_EQ(c->pixel_at(0, 0), k.result);
    EXPECT_EQ(c->pixel_at(1, 0), k.canvas);
  }
}

// Opaque only under the format's promise and once a first frame has covered the canvas; a
// player relies on its answer not turning in the middle of a play.
TEST(AnimationCanvas, OpaqueOnceAPromisedFirstFrameHasCoveredIt) {
  const struct {
    const char* name;
    bool promised;
    PixelRect first;
    bool opaque;
  } cases[] = {
      {"promised, covering", true, {0, 0, 4, 4}, true},
      {"promised, first in part", true, {0, 0, 2, 4}, false},
      {"not promised", false, {0, 0, 4, 4}, false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    auto c = AnimationCanvas::make(4, 4, 0, OverArithmetic::exact);
    ASSERT_TRUE(c);
    if (k.promised) c->promise_opaque_frames();
    EXPECT_FALSE(c->opaque());
    draw_bgra(*c, k.first, kRed, Blend::replace, true);
    EXPECT_EQ(c->opaque(), k.opaque);
    draw_bgra(*c, PixelRect{0, 0, 4, 4}, kGreen, Blend::over, true);
    draw_bgra(*c, PixelRect{1, 1, 2, 2}, kBlue, Blend::replace, true);
    EXPECT_EQ(c->opaque(), k.opaque);
  }
}

}  // namespace
}  // namespace korvane
