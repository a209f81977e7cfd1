/*
 * Turns the bytes of a picture file into an avatar file drawn over the window background, and
 * reports why through a DecodeFailure when it cannot. GIFs take their own path: a single image is
 * drawn as its frame alone, and an animation as its canvas after one step. Every other format goes
 * through decode_picture. Icons and cursors become a bottom-up true-colour view, and the rest
 * become a true-colour picture that keeps its orientation. Each path ends in drawn_or_failure,
 * which maps a missing file to out_of_memory and a made one to none.
 */
#include "picture/avatar_of_file.h"

#include <optional>
#include <utility>

#include "picture/avatar_renderer.h"
#include "picture/gif.h"
#include "picture/gif_animation.h"
#include "picture/picture_box.h"
#include "picture/true_colour.h"

namespace korvane {
namespace {

Bytes drawn_or_failure(const AvatarPicture& picture, uint32_t window_background, DecodeFailure* why) {
  Bytes file = make_avatar_file(picture, window_background);
  *why = file.missing() ? DecodeFailure::out_of_memory : DecodeFailure::none;
  return file;
}

// As the box shows a GIF: a single image is its frame alone, at the frame's size and without
// transparency; an animation is its canvas after the first step.
Bytes avatar_of_gif(ByteSpan bytes, uint32_t window_background, DecodeFailure* why) {
  GifStream stream;
  if (!parse_gif_header(bytes, stream)) {
    *why = DecodeFailure::bad_header;
    return Bytes();
  }
  GifFrame first;
  // next_gif_frame is handed `why` and records its own reason when the first frame cannot be read.
  if (!next_gif_frame(stream, first, why)) return Bytes();
  if (gif_is_single_image(stream)) {
    const std::optional<GifCanvas> canvas = canvas_of_frame(first);
    if (!canvas) *why = DecodeFailure::too_large;
    return canvas ? drawn_or_failure(AvatarPicture{canvas->view()}, window_background, why) : Bytes();
  }
  // Reading the first frame moved the stream past it, so rewinding lets the animation read that
  // frame again as its first step.
  rewind_gif(stream);
  GifAnimation animation(std::move(stream));
  if (!animation.make_canvas() || !animation.step() || !animation.canvas()) {
    *why = DecodeFailure::too_large;
    return Bytes();
  }
  return drawn_or_failure(AvatarPicture{animation.canvas()->view()}, window_background, why);
}

}  // namespace

Bytes avatar_of_picture_file(ByteSpan bytes, uint32_t window_background, DecodeFailure* why) {
  // Callers may pass null; pointing at a local lets every later step write the reason without a
  // check.
  DecodeFailure ignored;
  if (!why) why = &ignored;
  *why = DecodeFailure::unrecognised;
  // Empty input returns with the reason unrecognised, set just above.
  if (bytes.empty()) return Bytes();
  if (recognise_picture(bytes) == PictureKind::gif) return avatar_of_gif(bytes, window_background, why);
  // decode_picture records its own reason in `why` when it returns nothing.
  const std::optional<DecodedPicture> picture = decode_picture(bytes, nullptr, why);
  if (!picture) return Bytes();
  if (picture->kind == PictureKind::icon || picture->kind == PictureKind::cursor) {
    // The chosen image over white at its own size.
    const std::optional<TrueColourImage> icon = to_true_colour(*picture, bytes);
    if (!icon) {
      *why = DecodeFailure::unsupported;
      return Bytes();
    }
    return drawn_or_failure(AvatarPicture{bottom_up_view(*icon)}, window_background, why);
  }
  const TrueColourPicture shown = true_colour_of(*picture);
  // A picture that decoded but yields no rows has nothing to draw, so it is refused as no_pixels.
  if (!shown.view.rows) {
    *why = DecodeFailure::no_pixels;
    return Bytes();
  }
  return drawn_or_failure(AvatarPicture{shown.view, FourthByte::unused, picture->orientation}, window_background, why);
}

}  // namespace korvane
