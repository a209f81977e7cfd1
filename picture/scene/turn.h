// The user's turn of the picture: quarter turns clockwise and a mirror left to right, on top of
// the picture's own orientation (EXIF numbering, imaging/orientation.h). A turn is held as "mirror
// first (when mirrored), then `quarters` quarter turns clockwise", which names each of the eight
// ways a picture can lie exactly once.
#pragma once
#include <cstdint>

#include "picture/imaging/picture_view.h"

namespace korvane {

struct Turn {
  int quarters = 0;  // 0 to 3, clockwise
  bool mirrored = false;
  bool operator==(const Turn& other) const { return quarters == other.quarters && mirrored == other.mirrored; }
};

// `first`, then `second`.
Turn then(Turn first, Turn second);

// The turn an EXIF orientation stands for, and back.
Turn turn_of_orientation(int orientation);
int orientation_of_turn(Turn turn);

// What the user asks: a quarter clockwise, a quarter anticlockwise, a mirror left to right, each
// of the picture as it shows now.
enum class TurnCommand { clockwise, anticlockwise, mirror };
Turn turned(Turn turn, TurnCommand command);

// korvane-avatar's --turn DEGREES (0, 90, 180, 270) then, when asked, --mirror.
Turn turn_of_options(int degrees, bool mirror);

// The view of a picture shown `before` wide and high, after the picture turned by `command`: a
// chosen square stays centred on the same point of the picture, held inside the picture; the
// stretch stays the stretch.
PictureView view_after(const PictureView& view, TurnCommand command, Extent before, Extent box);

}  // namespace korvane
