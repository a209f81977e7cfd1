/*
 * Drives PictureView through wheel turns, drags and keys on a 150 x 150 box, then checks the part
 * of the picture that source_rect reports, in picture pixels scaled by kSubpixels. wheel_step, pan
 * and commanded_view each return a new view that replaces the old one, so the order of actions
 * decides the result. An untouched view stretches the whole picture. The first zoom in moves to
 * the cover, the scale at which the picture just fills the box. Further steps zoom around a box
 * point, up to eight times the cover. Separate tests check that points that are not finite numbers
 * change nothing, and that an empty picture or box shows nothing.
 */
#include "picture/imaging/picture_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace korvane {
namespace {

// What the user does, in order: a wheel turn at a point of the box, a drag, or a key.
struct Action {
  enum { wheel, drag, key } kind;
  // For a wheel these are the box point turned at; for a drag, the distance moved in box pixels;
  // keys leave them 0.
  double a, b;
  // Wheel notches, positive to zoom in; drags and keys leave it 0.
  int32_t steps;
  ViewCommand command = ViewCommand::stretch;
};
Action wheel_at(int32_t steps, double x, double y) { return Action{Action::wheel, x, y, steps}; }
Action drag_by(double dx, double dy) { return Action{Action::drag, dx, dy, 0}; }
Action key(ViewCommand command) { return Action{Action::key, 0, 0, 0, command}; }

struct ViewCase {
  const char* name;
  Extent picture;
  std::vector<Action> actions;
  double left, top, right, bottom;  // the part shown, in picture pixels
};
// gtest prints a parameter through PrintTo, so a failure names its case.
void PrintTo(const ViewCase& k, std::ostream* os) { *os << k.name; }

class PictureViews : public ::testing::TestWithParam<ViewCase> {};

TEST_P(PictureViews, ShowTheExpectedPartOfThePicture) {
  const ViewCase& k = GetParam();
  const Extent box{150, 150};
  PictureView view;
  for (const Action& act : k.actions) {
    if (act.kind == Action::wheel) view = wheel_step(view, act.steps, act.a, act.b, k.picture, box);
    if (act.kind == Action::drag) view = pan(view, act.a, act.b, k.picture, box);
    if (act.kind == Action::key) view = commanded_view(view, act.command, k.picture, box);
  }
  const SourceRect got = source_rect(view, k.picture, box);
  // The expected edges are scaled to subpixels, and the int64_t conversion truncates any fraction.
  EXPECT_EQ(got.left, int64_t(k.left * kSubpixels));
  EXPECT_EQ(got.top, int64_t(k.top * kSubpixels));
  EXPECT_EQ(got.right, int64_t(k.right * kSubpixels));
  EXPECT_EQ(got.bottom, int64_t(k.bottom * kSubpixels));
}

// Both pictures have a cover scale of 150/300 = 0.5 in the square box. So 300 x 300 of the picture
// is shown, centred along the long side: 50 to 350 across the wide one.
const Extent kWide{400, 300}, kTall{300, 400};
// From the cover, doubling turns 300 shown pixels into 150. Around box point (75, 75), which shows
// picture point (200, 150), the part becomes 125 to 275 by 75 to 225.
const int32_t kDouble = kZoomStepsPerDoubling;
// The first kIn goes to the cover and four more double it, matching the wheel's 125 to 275. At
// twice the cover one box pixel is one picture pixel, so a drag by (-10, 20) gives 135, 55. At
// eight times the cover, 37.5 pixels show around 200.
const Action kIn = key(ViewCommand::zoom_in), kOut = key(ViewCommand::zoom_out);

INSTANTIATE_TEST_SUITE_P(
    Views, PictureViews,
    ::testing::Values(
        ViewCase{"UntouchedStretchesTheWholePicture", kWide, {}, 0, 0, 400, 300},
        ViewCase{"WheelingOutOfTheStretchKeepsIt", kWide, {wheel_at(-1, 75, 75)}, 0, 0, 400, 300},
        ViewCase{"DraggingTheStretchKeepsIt", kWide, {drag_by(30, 30)}, 0, 0, 400, 300},
        ViewCase{"FirstStepCoversAWidePictureCentred", kWide, {wheel_at(1, 0, 0)}, 50, 0, 350, 300},
        ViewCase{"FirstStepCoversATallPictureCentred", kTall, {wheel_at(1, 149, 149)}, 0, 50, 300, 350},
        ViewCase{
            "TwiceZoomedAroundTheTopLeftCorner", kWide, {wheel_at(1, 0, 0), wheel_at(kDouble, 0, 0)}, 50, 0, 200, 150},
        ViewCase{
            "TwiceZoomedAroundTheCentre", kWide, {wheel_at(1, 0, 0), wheel_at(kDouble, 75, 75)}, 125, 75, 275, 225},
        ViewCase{
            "ZoomStopsAtEightTimes", kWide, {wheel_at(1, 0, 0), wheel_at(99, 75, 75)}, 181.25, 131.25, 218.75, 168.75},
        ViewCase{"ZoomingOutStopsAtTheCover",
                 kWide,
                 {wheel_at(1, 0, 0), wheel_at(2, 0, 0), wheel_at(-9, 0, 0)},
                 50,
                 0,
                 350,
                 300},
        ViewCase{"DragHeldAtTheLeftEdge", kWide, {wheel_at(1, 0, 0), drag_by(1000, 1000)}, 0, 0, 300, 300},
        ViewCase{"DragHeldAtTheRightEdge", kWide, {wheel_at(1, 0, 0), drag_by(-1000, 0)}, 100, 0, 400, 300},
        ViewCase{"ZoomedDragMovesByBoxPixelsAtTheViewScale",
                 kWide,
                 {wheel_at(1, 0, 0), wheel_at(kDouble, 75, 75), drag_by(-10, 20)},
                 135,
                 55,
                 285,
                 205},
        ViewCase{"ZoomKeysCoverThenZoomAroundTheCentre", kWide, {kIn, kIn, kIn, kIn, kIn}, 125, 75, 275, 225},
        ViewCase{"ZoomOutKeyStopsAtTheCover", kWide, {kIn, kIn, kOut, kOut, kOut}, 50, 0, 350, 300},
        ViewCase{"StretchKeyShowsTheWholePictureAgain", kWide, {kIn, kIn, key(ViewCommand::stretch)}, 0, 0, 400, 300},
        // A fifteenth of the box, 10 of its 150 pixels, is 10 picture pixels at twice the cover.
        ViewCase{"ArrowKeysShowMoreOfTheirSide",
                 kWide,
                 {kIn, kIn, kIn, kIn, kIn, key(ViewCommand::show_up), key(ViewCommand::show_left),
                  key(ViewCommand::show_left), key(ViewCommand::show_down), key(ViewCommand::show_down),
                  key(ViewCommand::show_right)},
                 115,
                 85,
                 265,
                 235}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PictureView, PointsThatAreNotNumbersLeaveTheViewAsItWas) {
  const Extent box{150, 150};
  // One wheel step from the default view gives the cover, whose zoom and centre the bad inputs
  // must leave as they were.
  const PictureView cover = wheel_step(PictureView{}, 1, 0, 0, kWide, box);
  const double nan = std::nan("");
  // NaN and infinities go both into the wheel point and into the drag distance.
  for (const PictureView& view :
       {wheel_step(cover, 1, nan, 0, kWide, box), wheel_step(cover, 1, 0, HUGE_VAL, kWide, box),
        pan(cover, nan, 0, kWide, box), pan(cover, 0, -HUGE_VAL, kWide, box)}) {
    EXPECT_EQ(view.zoom_steps, cover.zoom_steps);
    EXPECT_EQ(view.centre_x, cover.centre_x);
    EXPECT_EQ(view.centre_y, cover.centre_y);
  }
}

TEST(PictureView, EmptyPictureOrBoxShowsNothing) {
  PictureView cover;
  // Both the default stretch and the cover mode are checked.
  cover.mode = ViewMode::cover;
  for (const PictureView& view : {PictureView{}, cover}) {
    // A zero-width picture and a zero-height box must each give a rectangle whose right edge is 0.
    const SourceRect a = source_rect(view, Extent{0, 10}, Extent{150, 150});
    const SourceRect b = source_rect(view, Extent{10, 10}, Extent{150, 0});
    EXPECT_EQ(a.right, 0);
    EXPECT_EQ(b.right, 0);
  }
}

}  // namespace
}  // namespace korvane
