#include "picture/scene/scene.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "picture/formats/format_table.h"
#include "picture/imaging/orientation.h"
#include "picture/scene/scene_picture.h"
#include "picture/scene/turn.h"
#include "png_writer.h"

namespace korvane {
namespace {

// Top-down blue, green, red rows with every pixel different.
struct Pixels {
  int32_t width = 0, height = 0;
  std::vector<uint8_t> bytes;
  ImageView view() const { return ImageView{bytes.data(), width, height, width * 3, 3}; }
  const uint8_t* at(int32_t x, int32_t y) const { return &bytes[(static_cast<size_t>(y) * width + x) * 3]; }
};

Pixels numbered(int32_t width, int32_t height) {
  Pixels p{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 3)};
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      uint8_t* q = &p.bytes[(static_cast<size_t>(y) * width + x) * 3];
      q[0] = static_cast<uint8_t>(x);
      q[1] = static_cast<uint8_t>(y);
      q[2] = static_cast<uint8_t>(x * 13 + y * 7);
    }
  return p;
}

// The user's steps, done pixel by pixel here rather than through orientations.
Pixels clockwise(const Pixels& in) {
  Pixels out{in.height, in.width, std::vector<uint8_t>(in.bytes.size())};
  for (int32_t y = 0; y < out.height; ++y)
    for (int32_t x = 0; x < out.width; ++x)  // the left column, bottom up, becomes the top row
      std::memcpy(&out.bytes[(static_cast<size_t>(y) * out.width + x) * 3], in.at(y, in.height - 1 - x), 3);
  return out;
}
Pixels mirrored(const Pixels& in) {
  Pixels out{in.width, in.height, std::vector<uint8_t>(in.bytes.size())};
  for (int32_t y = 0; y < out.height; ++y)
    for (int32_t x = 0; x < out.width; ++x)
      std::memcpy(&out.bytes[(static_cast<size_t>(y) * out.width + x) * 3], in.at(in.width - 1 - x, y), 3);
  return out;
}
Pixels stepped(const Pixels& in, TurnCommand command) {
  switch (command) {
    case TurnCommand::clockwise: return clockwise(in);
    case TurnCommand::anticlockwise: return clockwise(clockwise(clockwise(in)));
    case TurnCommand::mirror: return mirrored(in);
  }
  return in;
}

Pixels oriented(const Pixels& stored, int orientation) {
  const bool swap = orientation_swaps_sides(orientation);
  Pixels out{swap ? stored.height : stored.width, swap ? stored.width : stored.height,
             std::vector<uint8_t>(stored.bytes.size())};
  orient_image(stored.view(), MutableImageView{out.bytes.data(), out.width, out.height, out.width * 3, 3}, orientation);
  return out;
}

const std::vector<std::vector<TurnCommand>> kSteps = {
    {},
    {TurnCommand::clockwise},
    {TurnCommand::anticlockwise},
    {TurnCommand::mirror},
    {TurnCommand::clockwise, TurnCommand::clockwise},
    {TurnCommand::clockwise, TurnCommand::mirror},
    {TurnCommand::mirror, TurnCommand::clockwise},
    {TurnCommand::anticlockwise, TurnCommand::mirror, TurnCommand::anticlockwise},
    {TurnCommand::mirror, TurnCommand::mirror, TurnCommand::clockwise, TurnCommand::clockwise, TurnCommand::clockwise,
     TurnCommand::clockwise},
};

// Whatever the picture's own orientation, the user's turns and mirrors show the picture as the
// same steps done on the upright picture pixel by pixel: the whole picture at its size, and a
// chosen square of it at the avatar's size.
TEST(Scene, TurnsAndMirrorsApplyAfterThePicturesOwnOrientation) {
  const Pixels stored = numbered(23, 17);
  for (int orientation = 1; orientation <= 8; ++orientation)
    for (const std::vector<TurnCommand>& steps : kSteps) {
      SCOPED_TRACE(::testing::Message() << "orientation " << orientation << ", " << steps.size() << " steps");
      Pixels want = oriented(stored, orientation);
      Scene scene{stored.view(), orientation};
      for (TurnCommand step : steps) {
        want = stepped(want, step);
        scene.turn = turned(scene.turn, step);
      }
      const Extent extent = shown_extent(scene);
      ASSERT_EQ(extent.width, want.width);
      ASSERT_EQ(extent.height, want.height);
      EXPECT_EQ(shown_pixels(scene), want.bytes);

      const SourceRect part{3 * kSubpixels + 40, 2 * kSubpixels, 14 * kSubpixels + 40, 13 * kSubpixels};
      scene.part = part;
      std::vector<uint8_t> frame, expected(150 * 150 * 3);
      ASSERT_TRUE(draw_frame(scene, Extent{150, 150}, 3, frame));
      ASSERT_TRUE(scale_area_average_from(want.view(), part, MutableImageView{expected.data(), 150, 150, 450, 3}));
      EXPECT_EQ(frame, expected);
    }
}

TEST(Scene, TurnsComposeAsTheirOrientations) {
  for (int first = 1; first <= 8; ++first) {
    EXPECT_EQ(orientation_of_turn(turn_of_orientation(first)), first);
    for (int second = 1; second <= 8; ++second) {
      const Pixels p = numbered(5, 3);
      const Pixels once = oriented(oriented(p, first), second);
      const Pixels composed =
          oriented(p, orientation_of_turn(then(turn_of_orientation(first), turn_of_orientation(second))));
      EXPECT_EQ(once.bytes, composed.bytes) << first << " then " << second;
    }
  }
  EXPECT_EQ(turn_of_options(90, false), turn_of_orientation(6));
  EXPECT_EQ(turn_of_options(270, false), turn_of_orientation(8));
  EXPECT_EQ(turn_of_options(0, true), turn_of_orientation(2));
  // A quarter clockwise, then the mirror: the other diagonal.
  EXPECT_EQ(turn_of_options(90, true), turn_of_orientation(5));
}

// A chosen square stays on the point of the picture it was centred on, held inside the turned
// picture; the stretch stays the stretch; four quarter turns or two mirrors give the view back.
TEST(Scene, ChosenSquareFollowsTheTurn) {
  const Extent picture{400, 300}, box{150, 150};
  PictureView view;
  view.mode = ViewMode::cover;
  view.zoom_steps = 8;
  view.centre_x = 120;
  view.centre_y = 100;
  const PictureView turned_view = view_after(view, TurnCommand::clockwise, picture, box);
  EXPECT_DOUBLE_EQ(turned_view.centre_x, 300 - 100.0);
  EXPECT_DOUBLE_EQ(turned_view.centre_y, 120);
  EXPECT_EQ(turned_view.zoom_steps, 8);
  const PictureView left = view_after(view, TurnCommand::anticlockwise, picture, box);
  EXPECT_DOUBLE_EQ(left.centre_x, 100);
  EXPECT_DOUBLE_EQ(left.centre_y, 400 - 120.0);
  const PictureView back =
      view_after(view_after(view, TurnCommand::mirror, picture, box), TurnCommand::mirror, picture, box);
  EXPECT_DOUBLE_EQ(back.centre_x, view.centre_x);
  // Near an edge: the largest square of a wide picture turned upright is held inside it.
  PictureView cover;
  cover.mode = ViewMode::cover;
  cover.centre_x = 200;
  cover.centre_y = 150;
  const PictureView upright = view_after(cover, TurnCommand::clockwise, picture, box);
  const SourceRect shown = source_rect(upright, Extent{300, 400}, box);
  EXPECT_GE(shown.top, 0);
  EXPECT_LE(shown.bottom, 400 * kSubpixels);
  EXPECT_EQ(view_after(PictureView{}, TurnCommand::clockwise, picture, box).mode, ViewMode::stretch);
}

// A 4-byte picture's fourth byte is not looked at; no picture draws nothing; a part outside the
// picture as shown (but inside it as stored) draws nothing.
TEST(Scene, FramesThatCannotBeDrawn) {
  std::vector<uint8_t> frame;
  EXPECT_FALSE(draw_frame(Scene{}, Extent{150, 150}, 3, frame));
  const Pixels p = numbered(40, 30);
  Scene scene{p.view()};
  scene.turn = Turn{1, false};
  scene.part = SourceRect{0, 0, 40 * kSubpixels, 30 * kSubpixels};
  EXPECT_FALSE(draw_frame(scene, Extent{150, 150}, 3, frame));
  scene.part = SourceRect{0, 0, 30 * kSubpixels, 40 * kSubpixels};
  EXPECT_TRUE(draw_frame(scene, Extent{150, 150}, 3, frame));
  EXPECT_FALSE(draw_frame(scene, Extent{0, 150}, 3, frame));
}

// A see-through pixel over the box's background, rounded to the nearest level, blue green red.
std::vector<uint8_t> over(const uint8_t (&rgba)[4], Bgr background) {
  const unsigned a = rgba[3], under[3] = {background.blue, background.green, background.red};
  const unsigned colour[3] = {rgba[2], rgba[1], rgba[0]};
  std::vector<uint8_t> bgr(3);
  for (int c = 0; c < 3; ++c) bgr[c] = static_cast<uint8_t>((colour[c] * a + under[c] * (255 - a) + 127) / 255);
  return bgr;
}

// Opened pictures as the scene shows them: a see-through still and each frame of an animation
// (whose default image is not one of its frames) composed over the background, then turned.
TEST(Scene, OpenedPicturesShowComposedOverTheBackgroundAndTurned) {
  const Bgr background{10, 20, 30};
  const uint8_t half_red[4] = {255, 0, 0, 128}, green[4] = {0, 255, 0, 255};
  test::ApngSpec spec;
  spec.width = 4;
  spec.height = 3;
  spec.default_is_frame = false;
  test::ApngFrameSpec first, second;
  first.width = 4;
  first.height = 3;
  std::memcpy(first.rgba, half_red, 4);
  second.x = 2;
  second.y = 1;
  second.width = 2;
  second.height = 2;
  std::memcpy(second.rgba, green, 4);
  spec.frames = {first, second};
  const test::PngBytes apng = test::assemble(test::apng_chunks(spec));
  const test::PngBytes still = test::solid_png(4, 3, half_red);

  // The pixels as shown before the turn, row by row: which of the two colours each pixel is.
  const auto frame_of = [&](bool second_drawn) {
    Pixels p{4, 3, {}};
    for (int32_t y = 0; y < 3; ++y)
      for (int32_t x = 0; x < 4; ++x) {
        const bool is_green = second_drawn && x >= 2 && y >= 1;
        const std::vector<uint8_t> bgr = is_green ? over(green, background) : over(half_red, background);
        p.bytes.insert(p.bytes.end(), bgr.begin(), bgr.end());
      }
    return p;
  };
  const struct {
    const char* name;
    const test::PngBytes& file;
    int steps;
    bool second_drawn;
  } cases[] = {{"see-through still", still, 0, false},
               {"animation, first frame", apng, 1, false},
               {"animation, second frame", apng, 2, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScenePicture picture(open_picture(Bytes::copy_of(c.file.data(), c.file.size())), background);
    ASSERT_FALSE(picture.empty());
    EXPECT_EQ(picture.animated(), c.steps > 0);
    for (int i = 0; i < c.steps; ++i) picture.step();
    const Pixels want = frame_of(c.second_drawn);
    EXPECT_EQ(shown_pixels(picture.scene()), want.bytes);
    // Mirrored first, then turned a quarter clockwise (turn.h).
    EXPECT_EQ(shown_pixels(picture.scene(PictureView{}, Turn{1, true})), clockwise(mirrored(want)).bytes);
  }
}

}  // namespace
}  // namespace korvane
