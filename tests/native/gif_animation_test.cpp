#include "picture/formats/gif_animation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "picture/formats/decoders.h"
#include "tests/instruments/shown_picture.h"
#include "picture/imaging/scaler.h"
#include "tests/native/gif_writer.h"

namespace korvane {
namespace {

using test::gif_solid;
using test::GifTestImage;

constexpr uint32_t kWhite = 0xFFFFFF, kRed = 0xFF0000, kBlue = 0x0000FF, kGreen = 0x00FF00, kYellow = 0xFFFF00;

// 0x00RRGGBB of a canvas pixel.
uint32_t colour_at(const GifAnimation& a, int32_t x, int32_t y) {
  return a.animation_canvas()->pixel_at(x, y) & 0xFFFFFF;
}

GifAnimation animation_of(const std::vector<uint8_t>& gif) {
  GifStream stream;
  EXPECT_TRUE(parse_gif_header(ByteSpan{gif.data(), gif.size()}, stream));
  return GifAnimation(std::move(stream));
}

// A covers the screen, B (the disposal under test) a corner, C the opposite corner.
std::vector<uint8_t> abc_gif(uint32_t b_disposal) {
  std::vector<GifTestImage> frames = {gif_solid(0, 0, 8, 8, 0), gif_solid(1, 1, 3, 3, 1), gif_solid(5, 5, 3, 3, 2)};
  frames[0].disposal_code = 4;
  frames[1].disposal_code = b_disposal;
  std::vector<uint8_t> gif = test::make_gif(8, 8, {kRed, kBlue, kGreen, kYellow}, frames);
  gif[11] = 3;  // the background index names yellow, which restoring must not paint
  return gif;
}

TEST(GifAnimation, RestoringDisposalsBringBackWhatTheFrameCovered) {
  for (uint32_t disposal : {8u, 12u}) {
    GifAnimation a = animation_of(abc_gif(disposal));
    ASSERT_TRUE(a.step());
    ASSERT_TRUE(a.step());
    EXPECT_EQ(colour_at(a, 2, 2), kBlue);
    ASSERT_TRUE(a.step());
    EXPECT_EQ(colour_at(a, 2, 2), kRed) << disposal;
    EXPECT_EQ(colour_at(a, 6, 6), kGreen) << disposal;
  }
}

TEST(GifAnimation, OtherDisposalsLeaveTheFrameInPlace) {
  for (uint32_t disposal : {0u, 4u, 16u, 28u}) {
    GifAnimation a = animation_of(abc_gif(disposal));
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(a.step());
    EXPECT_EQ(colour_at(a, 2, 2), kBlue) << disposal;
  }
}

TEST(GifAnimation, TransparentPixelsShowTheCanvasAndTheTrailerStartsOver) {
  std::vector<GifTestImage> frames = {gif_solid(0, 0, 4, 4, 0), gif_solid(0, 0, 4, 4, 1)};
  frames[0].transparent = true;  // index 0 (red) is see-through: the white canvas shows
  frames[0].transparent_index = 0;
  frames[1].transparent = false;
  GifAnimation a = animation_of(test::make_gif(4, 4, {kRed, kBlue}, frames));
  ASSERT_TRUE(a.step());
  EXPECT_EQ(colour_at(a, 0, 0), kWhite);
  ASSERT_TRUE(a.step());
  EXPECT_EQ(colour_at(a, 0, 0), kBlue);
  ASSERT_TRUE(a.step());  // the first frame again, drawn over what the canvas holds
  EXPECT_EQ(colour_at(a, 3, 3), kBlue);
}

// The key is a colour, not an index: a pixel through another table entry of the key's colour is
// see-through too, and a pixel of any other colour is drawn.
TEST(GifAnimation, EveryEntryOfTheKeyColourIsSeeThrough) {
  std::vector<GifTestImage> frames = {gif_solid(0, 0, 4, 1, 1), gif_solid(0, 0, 4, 1, 2)};
  frames[1].indices = {2, 0, 3, 2};  // red again, red, green, red again
  frames[1].transparent = true;
  frames[1].transparent_index = 0;
  GifAnimation a = animation_of(test::make_gif(4, 1, {kRed, kBlue, kRed, kGreen}, frames));
  ASSERT_TRUE(a.step());
  ASSERT_TRUE(a.step());
  const uint32_t expected[] = {kBlue, kBlue, kGreen, kBlue};
  for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(colour_at(a, x, 0), expected[x]) << x;
}

TEST(GifAnimation, DelaysInMillisecondsWithZeroStandingForFifty) {
  std::vector<GifTestImage> frames = {gif_solid(0, 0, 2, 2, 0), gif_solid(0, 0, 2, 2, 1), gif_solid(0, 0, 2, 2, 0)};
  frames[0].delay = 0;
  frames[1].delay = 20;
  frames[2].control = false;  // keeps the values of the last control block
  GifAnimation a = animation_of(test::make_gif(2, 2, {kRed, kBlue}, frames));
  const uint32_t expected[] = {50, 200, 200};
  for (uint32_t ms : expected) {
    ASSERT_TRUE(a.step());
    EXPECT_EQ(a.delay_ms(), ms);
  }
}

TEST(GifAnimation, ScreensTooLargeForACanvasStillStep) {
  GifAnimation a =
      animation_of(test::make_gif(65535, 65535, {kRed, kBlue}, {gif_solid(0, 0, 2, 2, 0), gif_solid(0, 0, 2, 2, 1)}));
  EXPECT_TRUE(a.step());
  EXPECT_FALSE(a.has_canvas());
  EXPECT_EQ(a.canvas().rows, nullptr);
}

TEST(GifAnimation, SingleImageIsToldFromAnAnimationWithoutDecodingIt) {
  const struct {
    int images;
    bool single;
  } cases[] = {{1, true}, {2, false}, {3, false}};
  for (const auto& c : cases) {
    std::vector<GifTestImage> frames(static_cast<size_t>(c.images), gif_solid(0, 0, 3, 3, 1));
    const std::vector<uint8_t> gif = test::make_gif(3, 3, {kRed, kBlue}, frames);
    GifStream s;
    ASSERT_TRUE(parse_gif_header(ByteSpan{gif.data(), gif.size()}, s));
    EXPECT_EQ(gif_holds_one_image(s), c.single) << c.images;
    EXPECT_EQ(s.read_position, 0u);
    // A file holding one image is a still picture; more make an animation.
    EXPECT_EQ(open_gif_animation(ByteSpan{gif.data(), gif.size()}, nullptr) == nullptr, c.single) << c.images;
  }
}

// The player scales again only the target pixels that the step's changed areas influence; after
// every step that must give the very bytes of scaling the whole canvas again. Random frames
// (some partly off the screen), placements, disposals and transparency, shrinking, enlarging and
// mixed target sizes, both scalers, and more steps than frames so that the stream starts over.
TEST(GifAnimation, ScalingOnlyTheChangedAreasMatchesScalingTheWholeCanvas) {
  const struct {
    int screen_width, screen_height, target_width, target_height;
  } sizes[] = {{97, 61, 15, 15}, {40, 30, 150, 150}, {64, 9, 20, 30}, {5, 300, 7, 7}};
  using Scale = void (*)(const ImageView&, const MutableImageView&, const PixelRect&);
  const Scale scalers[] = {scale_area_average_area, scale_nearest_area};
  uint32_t seed = 20240613;
  auto next = [&seed](uint32_t n) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % n;
  };
  for (const auto& size : sizes) {
    std::vector<GifTestImage> frames(23);
    for (GifTestImage& f : frames) {
      f.width = 1 + static_cast<int>(next(static_cast<uint32_t>(size.screen_width) / 2 + 3));
      f.height = 1 + static_cast<int>(next(static_cast<uint32_t>(size.screen_height) / 2 + 3));
      f.left = static_cast<int>(next(static_cast<uint32_t>(size.screen_width) + 4));
      f.top = static_cast<int>(next(static_cast<uint32_t>(size.screen_height) + 4));
      f.disposal_code = next(4) * 4;
      f.transparent = next(3) == 0;
      f.transparent_index = static_cast<uint8_t>(next(4));
      f.indices.resize(static_cast<size_t>(f.width) * static_cast<size_t>(f.height));
      for (uint8_t& i : f.indices) i = static_cast<uint8_t>(next(4));
    }
    const std::vector<uint8_t> gif =
        test::make_gif(size.screen_width, size.screen_height, {kRed, kBlue, kGreen, kYellow}, frames);
    for (Scale scale : scalers) {
      GifAnimation a = animation_of(gif);
      const size_t bytes = static_cast<size_t>(size.target_width) * static_cast<size_t>(size.target_height) * 4;
      std::vector<uint8_t> kept(bytes), whole(bytes);
      const MutableImageView kept_view{kept.data(), size.target_width, size.target_height, size.target_width * 4, 4};
      const MutableImageView whole_view{whole.data(), size.target_width, size.target_height, size.target_width * 4, 4};
      const PixelRect all{0, 0, size.target_width, size.target_height};
      ASSERT_TRUE(a.step());
      scale(a.canvas(), kept_view, all);
      for (int step = 0; step < 60; ++step) {
        ASSERT_TRUE(a.step());
        const ImageView canvas = a.canvas();
        for (const PixelRect& changed : {a.last_change().restored, a.last_change().drawn}) {
          scale(canvas, kept_view,
                target_area_of(changed, canvas.width, canvas.height, size.target_width, size.target_height));
        }
        scale(canvas, whole_view, all);
        ASSERT_EQ(0, std::memcmp(kept.data(), whole.data(), bytes))
            << size.screen_width << "x" << size.screen_height << " to " << size.target_width << "x"
            << size.target_height << ", step " << step;
      }
    }
  }
}

TEST(GifAnimation, LastChangeNamesTheRestoredAndTheDrawnAreasClippedToTheScreen) {
  std::vector<GifTestImage> frames = {gif_solid(6, 5, 4, 4, 1), gif_solid(0, 0, 2, 2, 2)};
  frames[0].disposal_code = 8;
  GifAnimation a = animation_of(test::make_gif(8, 8, {kRed, kBlue, kGreen}, frames));
  ASSERT_TRUE(a.step());
  EXPECT_TRUE(a.last_change().restored.empty());
  const PixelRect first = a.last_change().drawn;
  EXPECT_EQ((std::vector<int32_t>{first.left, first.top, first.right, first.bottom}),
            (std::vector<int32_t>{6, 5, 8, 8}));
  ASSERT_TRUE(a.step());
  const PixelRect restored = a.last_change().restored, drawn = a.last_change().drawn;
  EXPECT_EQ((std::vector<int32_t>{restored.left, restored.top, restored.right, restored.bottom}),
            (std::vector<int32_t>{6, 5, 8, 8}));
  EXPECT_EQ((std::vector<int32_t>{drawn.left, drawn.top, drawn.right, drawn.bottom}),
            (std::vector<int32_t>{0, 0, 2, 2}));
}

// What korvane-picture --frame K writes: frame K as the player shows it, composed over white
// (the transparent index shows the canvas), counting on past the last frame as the player does.
TEST(GifAnimation, FrameAsShownIsThePlayersFrame) {
  std::vector<GifTestImage> frames = {gif_solid(0, 0, 4, 4, 0), gif_solid(2, 0, 2, 4, 1)};
  frames[1].transparent = true;
  frames[1].transparent_index = 2;
  frames[1].indices[0] = 2;  // frame 1's top-left pixel is see-through: frame 0's red stays
  const std::vector<uint8_t> gif = test::make_gif(4, 4, {kRed, kBlue, kGreen}, frames);
  const ByteSpan bytes{gif.data(), gif.size()};
  const struct {
    uint32_t frame;
    uint32_t at_2_0, at_3_0, at_0_0;
  } cases[] = {{0, kRed, kRed, kRed}, {1, kRed, kBlue, kRed}, {2, kRed, kRed, kRed}, {3, kRed, kBlue, kRed}};
  auto colour_at = [](const StillPicture& p, int x, int y) {
    const uint8_t* b = p.pixels.bytes.get() + (static_cast<size_t>(y) * p.width + x) * 3;
    return uint32_t{b[2]} << 16 | uint32_t{b[1]} << 8 | b[0];
  };
  for (const auto& c : cases) {
    std::optional<StillPicture> shown = frame_as_shown(bytes, c.frame);
    ASSERT_TRUE(shown) << c.frame;
    ASSERT_EQ(shown->channels, 3);
    EXPECT_EQ(colour_at(*shown, 2, 0), c.at_2_0) << c.frame;
    EXPECT_EQ(colour_at(*shown, 3, 0), c.at_3_0) << c.frame;
    EXPECT_EQ(colour_at(*shown, 0, 0), c.at_0_0) << c.frame;
  }
  // A still picture is its own frame 0 and has no other.
  const std::vector<uint8_t> still = test::make_gif(4, 4, {kRed, kBlue}, {gif_solid(0, 0, 4, 4, 1)});
  EXPECT_TRUE(frame_as_shown(ByteSpan{still.data(), still.size()}, 0));
  DecodeFailure why = DecodeFailure::none;
  EXPECT_FALSE(frame_as_shown(ByteSpan{still.data(), still.size()}, 1, &why));
  EXPECT_EQ(why, DecodeFailure::no_pixels);
}

}  // namespace
}  // namespace korvane
