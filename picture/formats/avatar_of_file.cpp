#include "picture/formats/avatar_of_file.h"

#include <memory>
#include <optional>

#include "picture/formats/format_table.h"
#include "picture/imaging/avatar_renderer.h"

namespace korvane {
namespace {

Bytes drawn_or_failure(const AvatarPicture& picture, uint32_t window_background, DecodeFailure* why) {
  Bytes file = make_avatar_file(picture, window_background);
  *why = file.missing() ? DecodeFailure::out_of_memory : DecodeFailure::none;
  return file;
}

FourthByte fourth_byte_of(int32_t channels) { return channels == 4 ? FourthByte::straight_alpha : FourthByte::unused; }

}  // namespace

Bytes avatar_of_picture_file(ByteSpan bytes, uint32_t window_background, DecodeFailure* why,
                             PlatformDecoder platform) {
  DecodeFailure ignored;
  if (!why) why = &ignored;
  *why = DecodeFailure::unrecognised;
  const PictureFormat* format = recognise_format(bytes);
  if (!format) {
    if (!platform || bytes.empty()) return Bytes();
    const std::optional<StillPicture> still = platform(bytes, why);
    if (!still) return Bytes();
    return drawn_or_failure(AvatarPicture{still->view(), fourth_byte_of(still->channels), still->orientation},
                            window_background, why);
  }
  // As the box shows it at first: an animation's canvas after its first step, else the still.
  std::unique_ptr<Animation> animation;
  if (format->open_animation) animation = format->open_animation(bytes, why);
  if (animation) {
    animation->step();
    const ImageView canvas = animation->canvas();
    if (!canvas.rows || canvas.width <= 0 || canvas.height <= 0) {
      *why = DecodeFailure::no_pixels;
      return Bytes();
    }
    const FourthByte fourth = animation->opaque() ? FourthByte::unused : FourthByte::straight_alpha;
    return drawn_or_failure(AvatarPicture{canvas, fourth, animation->orientation()}, window_background, why);
  }
  const std::optional<StillPicture> still = format->decode(bytes, why);
  if (!still) return Bytes();
  return drawn_or_failure(AvatarPicture{still->view(), fourth_byte_of(still->channels), still->orientation},
                          window_background, why);
}

}  // namespace korvane
