/*
 * Turns the bytes of a picture file into an avatar file of a chosen part of the picture, drawn
 * over the window background. Formats come from the format table. A file the table does not
 * recognise may go to an optional platform decoder. A format that opens as an animation is drawn
 * as its canvas after one step; otherwise its still decode is used. drawn_or_failure then applies
 * the choice through choose_part. A square outside the picture sets `outside` and leaves `why` at
 * none, which keeps a bad choice apart from a decode failure. A missing output file becomes
 * out_of_memory.
 */
#include "picture/formats/avatar_of_file.h"

#include <memory>
#include <optional>
#include <utility>

#include "picture/formats/format_table.h"
#include "picture/imaging/avatar_renderer.h"
#include "picture/imaging/picture_view.h"

namespace korvane {
namespace {

// Four channels carry straight alpha in the fourth byte; three channels leave it unused.
FourthByte fourth_byte_of(int32_t channels) { return channels == 4 ? FourthByte::straight_alpha : FourthByte::unused; }

// Sets the picture's part to the chosen one, in subpixels of the picture as shown; false for a
// square that does not lie inside it.
bool choose_part(const AvatarChoice& choice, AvatarPicture& picture) {
  // Choices are measured on the picture as shown, so an orientation that turns it by a quarter
  // swaps width and height.
  Extent shown{picture.pixels.width, picture.pixels.height};
  if (orientation_swaps_sides(picture.orientation)) std::swap(shown.width, shown.height);
  switch (choice.kind) {
    case AvatarChoice::Kind::stretch: return true;
    case AvatarChoice::Kind::cover: {
      PictureView centred;
      centred.mode = ViewMode::cover;
      centred.centre_x = shown.width / 2.0;
      centred.centre_y = shown.height / 2.0;
      // The part a cover view centred on the middle shows in a box of the picture box's size.
      picture.part = source_rect(centred, shown, Extent{kPictureBoxWidth, kPictureBoxHeight});
      return true;
    }
    case AvatarChoice::Kind::square:
      // Keeps the square inside the shown picture: with 100 shown across and size 40, left may go
      // up to 60, and 61 is refused.
      if (choice.left < 0 || choice.top < 0 || choice.size <= 0 || choice.left > shown.width - choice.size ||
          choice.top > shown.height - choice.size)
        return false;
      // Pixels become subpixels: left 10 and size 40 give edges 10 and 50 times kSubpixels.
      picture.part = SourceRect{choice.left * kSubpixels, choice.top * kSubpixels,
                                (choice.left + choice.size) * kSubpixels, (choice.top + choice.size) * kSubpixels};
      return true;
  }
  return false;
}

Bytes drawn_or_failure(AvatarPicture picture, uint32_t window_background, const AvatarChoice& choice,
                       DecodeFailure* why, bool* outside) {
  if (!choose_part(choice, picture)) {
    *why = DecodeFailure::none;
    *outside = true;
    return Bytes();
  }
  Bytes file = make_avatar_file(picture, window_background);
  *why = file.missing() ? DecodeFailure::out_of_memory : DecodeFailure::none;
  return file;
}

}  // namespace

Bytes avatar_of_picture_file(ByteSpan bytes, uint32_t window_background, DecodeFailure* why, PlatformDecoder platform,
                             const AvatarChoice& choice, bool* outside) {
  DecodeFailure ignored;
  if (!why) why = &ignored;
  bool not_asked;
  if (!outside) outside = &not_asked;
  *outside = false;
  *why = DecodeFailure::unrecognised;
  const PictureFormat* format = recognise_format(bytes);
  if (!format) {
    if (!platform || bytes.empty()) return Bytes();
    const std::optional<StillPicture> still = platform(bytes, why);
    if (!still) return Bytes();
    return drawn_or_failure(AvatarPicture{still->view(), fourth_byte_of(still->channels), still->orientation},
                            window_background, choice, why, outside);
  }
  // As the box shows it at first: an animation's canvas after its first step, else the still.
  std::unique_ptr<Animation> animation;
  // The result of step is not checked; the canvas it leaves is checked instead.
  if (format->open_animation) animation = format->open_animation(bytes, why);
  if (animation) {
    animation->step();
    const ImageView canvas = animation->canvas();
    if (!canvas.rows || canvas.width <= 0 || canvas.height <= 0) {
      *why = DecodeFailure::no_pixels;
      return Bytes();
    }
    // An animation that stays opaque has no alpha to carry.
    const FourthByte fourth = animation->opaque() ? FourthByte::unused : FourthByte::straight_alpha;
    return drawn_or_failure(AvatarPicture{canvas, fourth, animation->orientation()}, window_background, choice, why,
                            outside);
  }
  const std::optional<StillPicture> still = format->decode(bytes, why);
  if (!still) return Bytes();
  return drawn_or_failure(AvatarPicture{still->view(), fourth_byte_of(still->channels), still->orientation},
                          window_background, choice, why, outside);
}

}  // namespace korvane
