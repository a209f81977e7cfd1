/*
 * Turns a decoded picture, or one frame of an animation, into an opaque 3-channel picture in the
 * orientation it is meant to be seen. shown_view composes 4-channel pixels over white as stored,
 * then orient_image writes them into a new block. picture_as_shown decodes and then shows.
 * frame_as_shown opens an animation when the format has one, and steps to the frame asked for.
 */
#include "picture/formats/shown_picture.h"

#include "picture/formats/format_table.h"
#include "picture/imaging/compose.h"
#include "picture/imaging/orientation.h"

namespace korvane {
namespace {

std::optional<StillPicture> shown_view(const ImageView& view, int orientation) {
  if (!view.rows || view.width <= 0 || view.height <= 0) return std::nullopt;
  // Composed first, as stored, then turned.
  StillPicture composed;
  const ImageView* source = &view;
  ImageView composed_view;
  // Only 4-channel views are composed, into a temporary 3-channel block; 3-channel views go
  // straight to orient_image.
  if (view.bytes_per_pixel == 4) {
    composed.pixels = allocate_pixel_block(uint64_t(view.width) * view.height * 3);
    if (!composed.pixels.bytes) return std::nullopt;
    const MutableImageView target{composed.pixels.bytes.get(), view.width, view.height,
                                  static_cast<ptrdiff_t>(view.width) * 3, 3};
    compose_over(view, target, PixelRect{0, 0, view.width, view.height}, kWhite);
    composed_view = ImageView{target.rows, target.width, target.height, target.stride, 3};
    source = &composed_view;
  }
  StillPicture shown;
  shown.width = view.width;
  shown.height = view.height;
  // The block size uses the stored sides, while shown.width gives the target's stride.
  stored_size_for(orientation, shown.width, shown.height);
  shown.channels = 3;
  shown.pixels = allocate_pixel_block(uint64_t(view.width) * view.height * 3);
  if (!shown.pixels.bytes) return std::nullopt;
  orient_image(
      *source,
      MutableImageView{shown.pixels.bytes.get(), shown.width, shown.height, static_cast<ptrdiff_t>(shown.width) * 3, 3},
      orientation);
  return shown;
}

}  // namespace

std::optional<StillPicture> shown_still(const StillPicture& picture) {
  return shown_view(picture.view(), picture.orientation);
}

std::optional<StillPicture> picture_as_shown(ByteSpan bytes, DecodeFailure* why) {
  std::optional<StillPicture> picture = decode_picture(bytes, why);
  if (!picture) return std::nullopt;
  std::optional<StillPicture> shown = shown_still(*picture);
  // decode_picture has already set `why` when it fails, so a failure here can only come from
  // allocation.
  if (!shown) return refuse(why, DecodeFailure::out_of_memory);
  return shown;
}

std::optional<StillPicture> frame_as_shown(ByteSpan bytes, uint32_t frame, DecodeFailure* why) {
  const PictureFormat* format = recognise_format(bytes);
  if (!format) return refuse(why, DecodeFailure::unrecognised);
  std::unique_ptr<Animation> animation;
  // A format with no open_animation, or a file that does not animate, has only frame 0.
  if (format->open_animation) animation = format->open_animation(bytes, why);
  if (!animation) {
    if (frame != 0) return refuse(why, DecodeFailure::no_pixels);
    return picture_as_shown(bytes, why);
  }
  // Frame n takes n + 1 steps, so frame 2 takes three. Past the last frame the steps wrap to the
  // first. A step that fails leaves the canvas as it was.
  for (uint32_t i = 0; i <= frame; ++i) animation->step();
  std::optional<StillPicture> shown = shown_view(animation->canvas(), animation->orientation());
  // A null canvas and a failed allocation are both reported as no_pixels.
  if (!shown) return refuse(why, DecodeFailure::no_pixels);
  return shown;
}

}  // namespace korvane
