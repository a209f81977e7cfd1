// A picture file's avatar as the command line asks for it: the picture opened as the window opens
// it, at first as the window shows it (an animation: its first frame), turned as asked, and the
// part of it chosen: the whole picture stretched, as the window shows it untouched; the largest
// centred square, as the window's first wheel step shows it; or a square of the picture's own
// pixels as shown (after its own orientation and the turn asked for).
#pragma once
#include <cstdint>

#include "picture/picture.h"
#include "picture/scene/scene.h"
#include "values/bytes.h"

namespace korvane {

struct AvatarChoice {
  enum class Kind { stretch, cover, square };
  Kind kind = Kind::stretch;
  int64_t left = 0, top = 0, size = 0;  // the square
  Turn turn;                            // applied before the square is counted
};

// The scene `choice` asks for of `scene`'s picture; false for a square that does not lie inside
// the picture as shown.
bool choose(const AvatarChoice& choice, Scene& scene);

// The avatar file's bytes, or empty with `why` set: unrecognised or undecodable bytes (the
// decoder's reason), out_of_memory when the avatar could not be drawn; `outside` (when given) is
// set when the chosen square does not lie inside the picture.
Bytes avatar_of_picture_file(Bytes bytes, uint32_t window_background, DecodeFailure* why,
                             const AvatarChoice& choice = {}, bool* outside = nullptr);

}  // namespace korvane
