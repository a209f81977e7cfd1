/*
 * Builds the avatar file for a picture file. The bytes are opened and composed over white, the
 * first frame is taken, choose applies the requested turn and part, and avatar_file draws the
 * scene.
 */
#include "picture/scene/avatar_choice.h"

#include <utility>

#include "generated/definition_numbers.h"
#include "picture/scene/scene_picture.h"

namespace korvane {

bool choose(const AvatarChoice& choice, Scene& scene) {
  // Set first so shown_extent counts the square in the turned picture.
  scene.turn = choice.turn;
  const Extent shown = shown_extent(scene);
  switch (choice.kind) {
    case AvatarChoice::Kind::stretch: return true;
    case AvatarChoice::Kind::cover: {
      PictureView centred;
      centred.mode = ViewMode::cover;
      centred.centre_x = shown.width / 2.0;
      centred.centre_y = shown.height / 2.0;
      scene.part = source_rect(centred, shown, Extent{kPictureBoxWidth, kPictureBoxHeight});
      return true;
    }
    case AvatarChoice::Kind::square:
      // Written as left > width - size so that left + size is never formed. For a picture shown
      // 300 x 200, a 200 square at left 50 passes (50 <= 100) and covers 50 to 250 across.
      if (choice.left < 0 || choice.top < 0 || choice.size <= 0 || choice.left > shown.width - choice.size ||
          choice.top > shown.height - choice.size)
        return false;
      scene.part = SourceRect{choice.left * kSubpixels, choice.top * kSubpixels,
                              (choice.left + choice.size) * kSubpixels, (choice.top + choice.size) * kSubpixels};
      return true;
  }
  return false;
}

Bytes avatar_of_picture_file(Bytes bytes, uint32_t window_background, DecodeFailure* why, const AvatarChoice& choice,
                             bool* outside) {
  DecodeFailure ignored;
  // Null pointers are pointed at locals so the rest can write through them unconditionally.
  if (!why) why = &ignored;
  bool not_asked;
  if (!outside) outside = &not_asked;
  *outside = false;
  ScenePicture picture(open_picture(std::move(bytes), why), kWhite);
  if (picture.empty()) return Bytes();
  picture.step();  // an animation's first frame
  Scene scene = picture.scene();
  if (!scene.picture.rows) {
    *why = DecodeFailure::no_pixels;
    return Bytes();
  }
  if (!choose(choice, scene)) {
    *why = DecodeFailure::none;
    *outside = true;
    return Bytes();
  }
  Bytes file = avatar_file(scene, window_background);
  *why = file.missing() ? DecodeFailure::out_of_memory : DecodeFailure::none;
  return file;
}

}  // namespace korvane
