/*
 * Turns a scene into a frame of any size in three steps. plan_frame settles which part of the
 * stored picture to scale and how it lies, draw_stored_frame scales that part to the frame's size
 * as stored, and turn_stored_frame turns the small result into place. draw_frame runs them in that
 * order; avatar_images, avatar_file and shown_pixels are draw_frame at the avatar box's size or at
 * the picture's shown size.
 */
#include "picture/scene/scene.h"

#include <new>

#include "generated/definition_numbers.h"
#include "picture/imaging/orientation.h"

namespace korvane {
namespace {

bool usable(const ImageView& v) {
  // Only 3 or 4 bytes a pixel are drawn; anything else counts as no picture.
  return v.rows && v.width > 0 && v.height > 0 && (v.bytes_per_pixel == 3 || v.bytes_per_pixel == 4);
}

bool inside(const SourceRect& part, Extent picture) {
  // Bounds are in subpixels, so the picture's sides are widened to 64 bits before multiplying by
  // kSubpixels.
  return part.left >= 0 && part.top >= 0 && part.left < part.right && part.top < part.bottom &&
         part.right <= int64_t{picture.width} * kSubpixels && part.bottom <= int64_t{picture.height} * kSubpixels;
}

}  // namespace

bool FramePlan::operator==(const FramePlan& o) const {
  const auto same = [](const SourceRect& a, const SourceRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
  };
  return whole == o.whole && same(shown_part, o.shown_part) && same(stored_part, o.stored_part) &&
         stored_size.width == o.stored_size.width && stored_size.height == o.stored_size.height &&
         orientation == o.orientation;
}

int shown_orientation(const Scene& scene) {
  return orientation_of_turn(then(turn_of_orientation(scene.orientation), scene.turn));
}

Extent shown_extent(const Scene& scene) {
  if (!usable(scene.picture)) return Extent{};
  Extent e{scene.picture.width, scene.picture.height};
  stored_size_for(shown_orientation(scene), e.width, e.height);
  return e;
}

std::optional<FramePlan> plan_frame(const Scene& scene, Extent frame) {
  if (!usable(scene.picture) || frame.width <= 0 || frame.height <= 0) return std::nullopt;
  FramePlan plan;
  plan.orientation = shown_orientation(scene);
  const Extent shown = shown_extent(scene);
  // A part chosen outright wins over the view, and it is refused rather than clipped when it
  // leaves the picture.
  if (scene.part) {
    if (!inside(*scene.part, shown)) return std::nullopt;
    plan.whole = false;
    plan.shown_part = *scene.part;
  } else if (scene.view.mode != ViewMode::stretch) {
    plan.whole = false;
    plan.shown_part = source_rect(scene.view, shown, frame);
  } else {
    plan.shown_part = whole_source(shown.width, shown.height);
  }
  // Stretching the whole picture needs no mapping. A part in shown coordinates is carried back
  // through the orientation to the stored picture.
  plan.stored_part = plan.whole
                         ? whole_source(scene.picture.width, scene.picture.height)
                         : stored_rect_of(plan.shown_part, plan.orientation, scene.picture.width, scene.picture.height);
  plan.stored_size = frame;
  // For a picture turned a quarter and a 200 x 100 frame, the stored size becomes 100 x 200, and
  // turning the result restores 200 x 100.
  stored_size_for(plan.orientation, plan.stored_size.width, plan.stored_size.height);
  return plan;
}

bool draw_stored_frame(const Scene& scene, const FramePlan& plan, int32_t bytes_per_pixel, std::vector<uint8_t>& pixels,
                       const DrawOptions& options) {
  if (bytes_per_pixel != 3 && bytes_per_pixel != 4) return false;
  try {
    pixels.resize(static_cast<size_t>(plan.stored_size.width) * static_cast<size_t>(plan.stored_size.height) *
                  bytes_per_pixel);
  } catch (const std::bad_alloc&) {
    return false;
  }
  const MutableImageView target{pixels.data(), plan.stored_size.width, plan.stored_size.height,
                                static_cast<ptrdiff_t>(plan.stored_size.width) * bytes_per_pixel, bytes_per_pixel};
  const PixelRect all{0, 0, target.width, target.height};
  if (!plan.whole) {
    // A part is always area-averaged, from the halved copies when given, and the result is the
    // scaler's own.
    return options.copies ? scale_view(*options.copies, plan.stored_part, target)
                          : scale_area_average_from(scene.picture, plan.stored_part, target);
  }
  // Nearest sampling and the handed-in scaler apply only to the whole picture.
  if (options.sampling == Sampling::nearest) {
    scale_nearest_area(scene.picture, target, all);
  } else {
    (options.scaler ? options.scaler : scale_area_average_area)(scene.picture, target, all);
  }
  return true;
}

bool turn_stored_frame(const FramePlan& plan, int32_t bytes_per_pixel, std::vector<uint8_t>& pixels) {
  // Area averaging commutes with every turn and mirror: only the small result is turned.
  return orient_pixels(pixels, plan.stored_size.width, plan.stored_size.height, bytes_per_pixel, plan.orientation);
}

bool draw_frame(const Scene& scene, Extent frame, int32_t bytes_per_pixel, std::vector<uint8_t>& pixels,
                const DrawOptions& options) {
  const std::optional<FramePlan> plan = plan_frame(scene, frame);
  // Each step runs only after the one before it succeeded.
  return plan && draw_stored_frame(scene, *plan, bytes_per_pixel, pixels, options) &&
         turn_stored_frame(*plan, bytes_per_pixel, pixels);
}

std::optional<AvatarImages> avatar_images(const Scene& scene, uint32_t window_background, const DrawOptions& options) {
  std::vector<uint8_t> frame;
  const Extent size{kPictureBoxWidth, kPictureBoxHeight};
  try {
    if (!scene.picture.rows) {
      frame.assign(static_cast<size_t>(size.width) * size.height * 3, 0xFF);  // the box's white
    } else if (!draw_frame(scene, size, 3, frame, options)) {
      return std::nullopt;
    }
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
  // Rows are unpadded, so the stride is three bytes times the width.
  return render_avatar(ImageView{frame.data(), size.width, size.height, size.width * 3, 3}, window_background);
}

Bytes avatar_file(const Scene& scene, uint32_t window_background, const DrawOptions& options) {
  const std::optional<AvatarImages> images = avatar_images(scene, window_background, options);
  return images ? encode_avatar(*images) : Bytes();
}

std::optional<std::vector<uint8_t>> shown_pixels(const Scene& scene) {
  Scene whole = scene;
  // Clearing view and part makes plan_frame take the whole picture.
  whole.view = PictureView{};
  whole.part.reset();
  std::vector<uint8_t> pixels;
  // At its own size the area average is each pixel as it is.
  if (!draw_frame(whole, shown_extent(scene), 3, pixels)) return std::nullopt;
  return pixels;
}

}  // namespace korvane
