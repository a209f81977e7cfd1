// Which part of the picture the picture box shows. Stretch, the default, shows the whole picture
// stretched to the box. Cover keeps the picture's aspect ratio and scales it to cover the box,
// times a zoom of 1 to 8, around a centre in the picture's own pixel coordinates (x to the right,
// y down, from the picture's top left corner). All functions take the sizes they need and return
// a new view: a view holds no picture and no box.
#pragma once
#include <cstdint>

#include "picture/imaging/scaler.h"

namespace korvane {

enum class ViewMode { stretch, cover };

// The zoom moves in steps of a quarter of a doubling: four steps double it, twelve reach 8.
constexpr int32_t kZoomStepsPerDoubling = 4;
constexpr int32_t kMaxZoomSteps = 3 * kZoomStepsPerDoubling;

struct PictureView {
  ViewMode mode = ViewMode::stretch;
  int32_t zoom_steps = 0;  // 0 .. kMaxZoomSteps
  double centre_x = 0;
  double centre_y = 0;
  double zoom() const;
};

struct Extent {
  int32_t width = 0;
  int32_t height = 0;
};

// The part of the picture the box shows, in subpixels: the whole picture when stretched; when
// covering, the box's shape at the view's scale, around its centre, held inside the picture.
// Empty for an empty picture or box.
SourceRect source_rect(const PictureView& view, Extent picture, Extent box);

// The wheel turned by `steps` (positive zooms in) with the pointer at (x, y) in the box: the
// first step in from the stretch covers the box, centred; then the zoom moves between 1 and 8,
// the picture point under the pointer staying where it is as far as the picture's edges allow.
PictureView wheel_step(const PictureView& view, int32_t steps, double x, double y, Extent picture, Extent box);

// The picture dragged by (dx, dy) box pixels, held so that it still covers the box. A stretched
// view has nothing to move.
PictureView pan(const PictureView& view, double dx, double dy, Extent picture, Extent box);

// What the keys ask of the view: zoom by one step around the box's centre, back to the stretch,
// or show more of the picture's side named (a fifteenth of the box, 10 pixels in a 150-pixel box).
enum class ViewCommand { zoom_in, zoom_out, stretch, show_left, show_right, show_up, show_down };
PictureView commanded_view(const PictureView& view, ViewCommand command, Extent picture, Extent box);

}  // namespace korvane
