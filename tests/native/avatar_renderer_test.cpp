#include "picture/scene/scene.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "assets/badge_picture.h"
#include "picture/imaging/bmp_file.h"
#include "picture/imaging/orientation.h"
#include "picture/scene/scene_picture.h"

namespace korvane {
namespace {

constexpr int32_t kBox = 150;
constexpr uint32_t kMagenta = 0xFF00FF;

// 0x00RRGGBB of pixel (x, y) of top-down blue, green, red rows `width` wide.
uint32_t rgb_at(const std::vector<uint8_t>& pixels, int32_t width, int32_t x, int32_t y) {
  const uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 3];
  return uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
}

uint32_t badge_pixel(int32_t x, int32_t y) {
  const BmpView badge = *view_bmp(ByteSpan{kBadgePicture, kBadgePictureSize});
  const uint8_t* p = badge.pixel(x, y);
  return uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
}

// The window's look, written out here from its placement: the box's drawing, the badge's
// non-magenta pixels over it where it lies on the box, and the background beside the box.
void expect_window_look(const AvatarImages& images, const std::vector<uint8_t>& box_drawing, uint32_t background) {
  int wrong_frame = 0, wrong_badge = 0;
  for (int32_t y = 0; y < kBox; ++y)
    for (int32_t x = 0; x < kBox; ++x) {
      const int32_t bx = x - 94, by = y - 71;
      const bool badge_here = bx >= 0 && by >= 0 && bx < 60 && by < 83 && badge_pixel(bx, by) != kMagenta;
      const uint32_t want = badge_here ? badge_pixel(bx, by) : rgb_at(box_drawing, kBox, x, y);
      wrong_frame += rgb_at(images.frame, kBox, x, y) != want;
    }
  for (int32_t y = 0; y < 83; ++y)
    for (int32_t x = 0; x < 60; ++x) {
      const bool on_box = x < 56 && y < 79;
      const uint32_t want = on_box ? rgb_at(images.frame, kBox, 94 + x, 71 + y) : background;
      wrong_badge += rgb_at(images.badge, 60, x, y) != want;
    }
  EXPECT_EQ(wrong_frame, 0);
  EXPECT_EQ(wrong_badge, 0);
}

// A picture whose area average and nearest pixel differ everywhere the picture is shrunk.
std::vector<uint8_t> stripes(int32_t width, int32_t height, int32_t bytes_per_pixel) {
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * bytes_per_pixel);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * bytes_per_pixel];
      p[0] = static_cast<uint8_t>((x % 2) * 200 + y);
      p[1] = static_cast<uint8_t>((y % 3) * 90 + x);
      p[2] = static_cast<uint8_t>(x * 7 + y * 3);
      if (bytes_per_pixel == 4) p[3] = static_cast<uint8_t>((x + y) * 37);
    }
  return pixels;
}

std::vector<uint8_t> area_averaged(const ImageView& source, int32_t width, int32_t height) {
  std::vector<uint8_t> out(static_cast<size_t>(width) * height * 3);
  scale_area_average(source, MutableImageView{out.data(), width, height, width * 3, 3});
  return out;
}

TEST(AvatarRenderer, ShrunkPictureIsAreaAveragedUnderTheBadgeWithTheBackgroundBesideTheBox) {
  std::vector<uint8_t> picture = stripes(401, 333, 3);
  const ImageView view{picture.data(), 401, 333, 401 * 3, 3};
  const std::optional<AvatarImages> images = avatar_images(Scene{view}, 0x123456);
  ASSERT_TRUE(images);
  expect_window_look(*images, area_averaged(view, kBox, kBox), 0x123456);
}

TEST(AvatarRenderer, EnlargedBottomUpPictureIsAreaAveraged) {
  std::vector<uint8_t> picture = stripes(7, 5, 3);
  const ImageView bottom_up{picture.data() + 4 * 21, 7, 5, -21, 3};
  const std::optional<AvatarImages> images = avatar_images(Scene{bottom_up}, kStandardWindowBackground);
  ASSERT_TRUE(images);
  expect_window_look(*images, area_averaged(bottom_up, kBox, kBox), 0xF0F0F0);
}

// The window hands over what its box keeps, already scaled to the box: taken pixel for pixel.
TEST(AvatarRenderer, PictureOfTheBoxsSizeIsTakenAsItIs) {
  std::vector<uint8_t> kept = stripes(kBox, kBox, 4);
  std::vector<uint8_t> bgr(kBox * kBox * 3);
  for (size_t i = 0; i < size_t{kBox} * kBox; ++i) std::memcpy(&bgr[i * 3], &kept[i * 4], 3);
  const std::optional<AvatarImages> images = render_avatar(ImageView{kept.data(), kBox, kBox, kBox * 4, 4}, 0);
  ASSERT_TRUE(images);
  expect_window_look(*images, bgr, 0);
}

TEST(AvatarRenderer, NoPictureGivesTheWhiteBox) {
  const std::optional<AvatarImages> images = avatar_images(Scene{}, 0xF0F0F0);
  ASSERT_TRUE(images);
  expect_window_look(*images, std::vector<uint8_t>(kBox * kBox * 3, 0xFF), 0xF0F0F0);
}

// Orientation 6: the stored picture turned a quarter clockwise, then scaled.
TEST(AvatarRenderer, TaggedPictureIsTurnedAsTheBoxTurnsIt) {
  std::vector<uint8_t> stored = stripes(300, 180, 3);
  std::vector<uint8_t> upright(stored.size());
  for (int32_t y = 0; y < 300; ++y)    // upright is 180 wide, 300 high
    for (int32_t x = 0; x < 180; ++x)  // upright (x, y) is stored (y, 179 - x)
      std::memcpy(&upright[(static_cast<size_t>(y) * 180 + x) * 3],
                  &stored[(static_cast<size_t>(179 - x) * 300 + y) * 3], 3);
  Scene picture{ImageView{stored.data(), 300, 180, 900, 3}};
  picture.orientation = 6;
  const std::optional<AvatarImages> images = avatar_images(picture, 0xF0F0F0);
  ASSERT_TRUE(images);
  expect_window_look(*images, area_averaged(ImageView{upright.data(), 180, 300, 540, 3}, kBox, kBox), 0xF0F0F0);
}

// Four-byte pixels: a still's straight alpha is composed over white when it is opened, before
// scaling, rounded to the nearest level; an unused fourth byte (the player's canvas) is ignored.
TEST(AvatarRenderer, FourthByteIsAlphaOverWhiteOnlyWhenSaidSo) {
  std::vector<uint8_t> bgra = stripes(150, 150, 4);
  const ImageView view{bgra.data(), 150, 150, 600, 4};
  std::vector<uint8_t> composed(150 * 150 * 3), opaque(150 * 150 * 3);
  for (size_t i = 0; i < 150 * 150; ++i)
    for (int c = 0; c < 3; ++c) {
      const uint32_t a = bgra[i * 4 + 3];
      composed[i * 3 + c] = static_cast<uint8_t>((bgra[i * 4 + c] * a + 255 * (255 - a) + 127) / 255);
      opaque[i * 3 + c] = bgra[i * 4 + c];
    }
  OpenedPicture opened;
  opened.still.emplace();
  opened.still->width = opened.still->height = 150;
  opened.still->channels = 4;
  opened.still->pixels = allocate_pixel_block(bgra.size());
  std::memcpy(opened.still->pixels.bytes.get(), bgra.data(), bgra.size());
  const ScenePicture see_through(std::move(opened), kWhite);
  const std::optional<AvatarImages> alpha = avatar_images(see_through.scene(), 0);
  const std::optional<AvatarImages> unused = avatar_images(Scene{view}, 0);
  ASSERT_TRUE(alpha && unused);
  expect_window_look(*alpha, composed, 0);
  expect_window_look(*unused, opaque, 0);
}

// A chosen part is averaged from exactly its sub-pixel edges in the picture as shown: for every
// orientation, the same pixels as scaling that part of the picture turned first.
TEST(AvatarRenderer, ChosenPartOfATurnedPictureIsTheSameAreaOfThePictureAsShown) {
  const int32_t w = 301, h = 180;
  std::vector<uint8_t> stored = stripes(w, h, 3);
  const ImageView stored_view{stored.data(), w, h, w * 3, 3};
  const struct {
    const char* name;
    SourceRect part;  // in the picture as shown; the shown picture is at least 180 x 180
  } parts[] = {
      {"sub-pixel square, shrunk",
       {10 * kSubpixels + 64, 3 * kSubpixels + 200, 170 * kSubpixels + 64, 163 * kSubpixels + 200}},
      {"small square, enlarged", {40 * kSubpixels + 128, 20 * kSubpixels, 70 * kSubpixels + 128, 50 * kSubpixels}},
      {"whole shorter side", {0, 0, 180 * kSubpixels, 180 * kSubpixels}},
  };
  for (int orientation = 1; orientation <= 8; ++orientation) {
    const bool swap = orientation_swaps_sides(orientation);
    std::vector<uint8_t> shown(stored.size());
    const MutableImageView shown_view{shown.data(), swap ? h : w, swap ? w : h, (swap ? h : w) * 3, 3};
    orient_image(stored_view, shown_view, orientation);
    for (const auto& c : parts) {
      SCOPED_TRACE(::testing::Message() << "orientation " << orientation << ", " << c.name);
      std::vector<uint8_t> want(kBox * kBox * 3);
      ASSERT_TRUE(
          scale_area_average_from(ImageView{shown.data(), shown_view.width, shown_view.height, shown_view.stride, 3},
                                  c.part, MutableImageView{want.data(), kBox, kBox, kBox * 3, 3}));
      Scene picture{stored_view, orientation};
      picture.part = c.part;
      const std::optional<AvatarImages> images = avatar_images(picture, 0xF0F0F0);
      ASSERT_TRUE(images);
      expect_window_look(*images, want, 0xF0F0F0);
    }
  }
}

TEST(AvatarRenderer, PartReachingOutsideThePictureGivesNothing) {
  std::vector<uint8_t> pixels = stripes(40, 30, 3);
  Scene picture{ImageView{pixels.data(), 40, 30, 120, 3}};
  picture.part = SourceRect{20 * kSubpixels, 0, 41 * kSubpixels, 21 * kSubpixels};
  EXPECT_FALSE(avatar_images(picture, 0));
  picture.orientation = 6;  // shown 30 wide, 40 high: the same part is inside but for its right edge
  picture.part = SourceRect{10 * kSubpixels, 19 * kSubpixels, 31 * kSubpixels, 40 * kSubpixels};
  EXPECT_FALSE(avatar_images(picture, 0));
  picture.part = SourceRect{9 * kSubpixels, 19 * kSubpixels, 30 * kSubpixels, 40 * kSubpixels};
  EXPECT_TRUE(avatar_images(picture, 0));
  picture.part = SourceRect{5 * kSubpixels, 5 * kSubpixels, 5 * kSubpixels, 9 * kSubpixels};
  EXPECT_FALSE(avatar_images(picture, 0));
}

TEST(AvatarRenderer, UnusableViewGivesNothing) {
  uint8_t pixels[8] = {};
  EXPECT_FALSE(avatar_images(Scene{ImageView{pixels, 2, 2, 4, 2}}, 0));
  EXPECT_FALSE(avatar_images(Scene{ImageView{pixels, 0, 2, 4, 3}}, 0));
  EXPECT_EQ(avatar_file(Scene{ImageView{pixels, 2, -1, 6, 3}}, 0).size(), 0);
  EXPECT_FALSE(render_avatar(ImageView{pixels, 2, 2, 6, 3}, 0)) << "a frame not of the avatar's size";
}

// The file: the frame's BMP image, then the badge's, each readable as bmp_file.h lays it out.
TEST(AvatarRenderer, FileIsTheTwoBmpImagesBackToBack) {
  std::vector<uint8_t> picture = stripes(40, 30, 3);
  const Scene source{ImageView{picture.data(), 40, 30, 120, 3}};
  const Bytes file = avatar_file(source, 0xF0F0F0);
  const AvatarImages images = *avatar_images(source, 0xF0F0F0);
  ASSERT_EQ(file.size(), 67854 + 14994);
  const std::optional<BmpView> frame = view_bmp(ByteSpan{file.data(), 67854});
  const std::optional<BmpView> badge = view_bmp(ByteSpan{file.data() + 67854, 14994});
  ASSERT_TRUE(frame && badge);
  ASSERT_EQ(frame->width, 150);
  ASSERT_EQ(badge->height, 83);
  int wrong = 0;
  for (int32_t y = 0; y < 150; ++y)
    for (int32_t x = 0; x < 150; ++x)
      wrong += std::memcmp(frame->pixel(x, y), &images.frame[(y * 150 + x) * 3], 3) != 0;
  for (int32_t y = 0; y < 83; ++y)
    for (int32_t x = 0; x < 60; ++x) wrong += std::memcmp(badge->pixel(x, y), &images.badge[(y * 60 + x) * 3], 3) != 0;
  EXPECT_EQ(wrong, 0);
  for (int32_t y = 0; y < 150; ++y) EXPECT_EQ(file.data()[54 + y * 452 + 450], 0) << "padding of row " << y;
}

}  // namespace
}  // namespace korvane
