// What the picture box's frame shows, decided here and nowhere else: the picture (a still, or an
// animation's canvas as it is now), the user's view of it (stretched, or a chosen square), the
// user's turn and mirror on top of the picture's own orientation, or a part chosen outright (the
// command line's square). One function draws the frame from it at any size: the box's client
// size at the display's scale for the screen, 150 x 150 for the avatar, the picture's own size for
// the tools.
//
// A scene borrows its picture: opaque pixels as stored (3 bytes a pixel, or 4 with the fourth
// unused), rows top-down; see-through pixels are composed before they reach a scene
// (scene_picture.h). Frames come out as top-down, unpadded rows of 3 or 4 bytes a pixel (blue,
// green, red, and 0).
#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "picture/imaging/avatar_renderer.h"
#include "picture/imaging/image_view.h"
#include "picture/imaging/picture_view.h"
#include "picture/imaging/reduced_copies.h"
#include "picture/imaging/scaler.h"
#include "picture/scene/turn.h"
#include "values/bytes.h"

namespace korvane {

struct Scene {
  Scene() = default;
  explicit Scene(const ImageView& picture, int orientation = 1) : picture(picture), orientation(orientation) {}

  ImageView picture;    // rows null: no picture, only the box's background
  int orientation = 1;  // the picture's own, EXIF numbering
  Turn turn;            // the user's, after the picture's own
  PictureView view;
  // A part chosen outright, in subpixels of the picture as shown (turned); over the view.
  std::optional<SourceRect> part;
};

// How the picture lies as shown: its own orientation, then the user's turn (EXIF numbering).
int shown_orientation(const Scene& scene);
// The picture's size as shown; empty without a picture.
Extent shown_extent(const Scene& scene);

// How a frame of `frame` pixels is drawn: `stored_part` of the stored picture scaled to
// `stored_size` (the frame's size as stored: its sides swapped for quarter turns), then turned
// by `orientation`. `whole` when the whole picture is stretched; `shown_part` is the same part of
// the picture as shown.
struct FramePlan {
  bool whole = true;
  SourceRect shown_part;
  SourceRect stored_part;
  Extent stored_size;
  int orientation = 1;
  bool operator==(const FramePlan& other) const;
};
// Nothing without a picture, for an empty frame, or for a chosen part that does not lie inside
// the picture as shown.
std::optional<FramePlan> plan_frame(const Scene& scene, Extent frame);

// Nearest pixels stand for a display of 16 bits or fewer, where the platform's own stretch would
// show them; a chosen part is always area-averaged (nearest pixels would jump as it moves).
enum class Sampling { area_average, nearest };

// A scaler of `area` of the target from the whole source, giving the bytes scale_area_average()
// gives there; the window hands in one that splits large pictures over two threads.
using AreaScaler = void (*)(const ImageView& source, const MutableImageView& target, const PixelRect& area);

struct DrawOptions {
  Sampling sampling = Sampling::area_average;
  ReducedCopies* copies = nullptr;  // halved copies of the scene's picture, for a chosen part
  AreaScaler scaler = nullptr;      // scale_area_average_area when null
};

// The frame, `frame` wide and high, into `pixels` (resized to hold it; `bytes_per_pixel` 3 or 4).
// False, with `pixels` unspecified, when the plan gives nothing or memory runs out.
bool draw_frame(const Scene& scene, Extent frame, int32_t bytes_per_pixel, std::vector<uint8_t>& pixels,
                const DrawOptions& options = {});
// draw_frame's two steps, for a caller that keeps the frame as stored: the plan's part scaled to
// its size as stored, and that turned as the plan says. A turn that leaves the part and the size
// as stored as they were (a quarter turn of the whole picture in a square box) needs the second
// step only.
bool draw_stored_frame(const Scene& scene, const FramePlan& plan, int32_t bytes_per_pixel, std::vector<uint8_t>& pixels,
                       const DrawOptions& options = {});
bool turn_stored_frame(const FramePlan& plan, int32_t bytes_per_pixel, std::vector<uint8_t>& pixels);

// The avatar of the scene (imaging/avatar_renderer.h): its frame at the avatar's 150 x 150, white
// without a picture, with the badge over it; and the file of the two. Nothing (empty) when the
// frame cannot be drawn.
std::optional<AvatarImages> avatar_images(const Scene& scene, uint32_t window_background,
                                          const DrawOptions& options = {});
Bytes avatar_file(const Scene& scene, uint32_t window_background, const DrawOptions& options = {});

// The picture as shown, whole, at its own size (3 bytes a pixel): what the tools write.
std::optional<std::vector<uint8_t>> shown_pixels(const Scene& scene);

}  // namespace korvane
