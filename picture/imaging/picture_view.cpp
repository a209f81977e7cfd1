#include "picture/imaging/picture_view.h"

#include <algorithm>
#include <cmath>

namespace korvane {
namespace {

bool usable(Extent e) { return e.width > 0 && e.height > 0; }

// The box's shape at the view's scale, in picture pixels: never larger than the picture, since
// the cover scale already makes one side fit.
struct Area {
  double left, top, width, height;
};

Area covered_area(const PictureView& view, Extent picture, Extent box) {
  const double cover = std::max(double(box.width) / picture.width, double(box.height) / picture.height);
  const double scale = cover * view.zoom();
  const double width = std::min(box.width / scale, double(picture.width));
  const double height = std::min(box.height / scale, double(picture.height));
  const double left = std::clamp(view.centre_x - width / 2, 0.0, picture.width - width);
  const double top = std::clamp(view.centre_y - height / 2, 0.0, picture.height - height);
  return Area{left, top, width, height};
}

// The centre held where the covered area stays inside the picture.
PictureView held(PictureView view, Extent picture, Extent box) {
  const Area a = covered_area(view, picture, box);
  view.centre_x = a.left + a.width / 2;
  view.centre_y = a.top + a.height / 2;
  return view;
}

int64_t subpixels(double pixels) { return std::llround(pixels * kSubpixels); }

}  // namespace

double PictureView::zoom() const { return std::exp2(double(zoom_steps) / kZoomStepsPerDoubling); }

SourceRect source_rect(const PictureView& view, Extent picture, Extent box) {
  if (!usable(picture) || !usable(box)) return SourceRect{};
  if (view.mode == ViewMode::stretch) return whole_source(picture.width, picture.height);
  const Area a = covered_area(view, picture, box);
  const int64_t right_edge = int64_t{picture.width} * kSubpixels;
  const int64_t bottom_edge = int64_t{picture.height} * kSubpixels;
  // At least one subpixel each way, inside the picture whatever the rounding.
  const int64_t left = std::clamp<int64_t>(subpixels(a.left), 0, right_edge - 1);
  const int64_t top = std::clamp<int64_t>(subpixels(a.top), 0, bottom_edge - 1);
  const int64_t right = std::clamp<int64_t>(subpixels(a.left + a.width), left + 1, right_edge);
  const int64_t bottom = std::clamp<int64_t>(subpixels(a.top + a.height), top + 1, bottom_edge);
  return SourceRect{left, top, right, bottom};
}

PictureView wheel_step(const PictureView& view, int32_t steps, double x, double y, Extent picture, Extent box) {
  if (!usable(picture) || !usable(box) || steps == 0 || !std::isfinite(x) || !std::isfinite(y)) return view;
  if (view.mode == ViewMode::stretch) {
    if (steps < 0) return view;
    PictureView cover;
    cover.mode = ViewMode::cover;
    cover.centre_x = picture.width / 2.0;
    cover.centre_y = picture.height / 2.0;
    return cover;
  }
  const Area before = covered_area(view, picture, box);
  PictureView next = view;
  next.zoom_steps = std::clamp(view.zoom_steps + std::clamp(steps, -kMaxZoomSteps, kMaxZoomSteps), 0, kMaxZoomSteps);
  // The picture point under the pointer, and where the new area must start to keep it there.
  const double fx = std::clamp(x / box.width, 0.0, 1.0), fy = std::clamp(y / box.height, 0.0, 1.0);
  const double px = before.left + fx * before.width, py = before.top + fy * before.height;
  const Area after = covered_area(next, picture, box);
  next.centre_x = px - fx * after.width + after.width / 2;
  next.centre_y = py - fy * after.height + after.height / 2;
  return held(next, picture, box);
}

PictureView pan(const PictureView& view, double dx, double dy, Extent picture, Extent box) {
  if (!usable(picture) || !usable(box) || view.mode == ViewMode::stretch || !std::isfinite(dx) || !std::isfinite(dy))
    return view;
  const Area a = covered_area(view, picture, box);
  PictureView next = held(view, picture, box);
  // Dragging the picture right shows more of its left: the centre moves the other way.
  next.centre_x -= dx * a.width / box.width;
  next.centre_y -= dy * a.height / box.height;
  return held(next, picture, box);
}

PictureView commanded_view(const PictureView& view, ViewCommand command, Extent picture, Extent box) {
  const double step_x = box.width / 15.0, step_y = box.height / 15.0;
  switch (command) {
    case ViewCommand::zoom_in: return wheel_step(view, 1, box.width / 2.0, box.height / 2.0, picture, box);
    case ViewCommand::zoom_out: return wheel_step(view, -1, box.width / 2.0, box.height / 2.0, picture, box);
    case ViewCommand::stretch: return PictureView{};
    // Showing more of the left drags the picture to the right.
    case ViewCommand::show_left: return pan(view, step_x, 0, picture, box);
    case ViewCommand::show_right: return pan(view, -step_x, 0, picture, box);
    case ViewCommand::show_up: return pan(view, 0, step_y, picture, box);
    case ViewCommand::show_down: return pan(view, 0, -step_y, picture, box);
  }
  return view;
}

}  // namespace korvane
