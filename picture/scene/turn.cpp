#include "picture/scene/turn.h"

namespace korvane {
namespace {

int quarter(int n) { return ((n % 4) + 4) % 4; }

// EXIF orientations 1 to 8 as turns: 2 mirrors, 6 turns a quarter clockwise, 7 and 5 mirror and
// then turn a quarter clockwise and anticlockwise.
constexpr Turn kTurnOfOrientation[9] = {{0, false}, {0, false}, {0, true}, {2, false}, {2, true},
                                        {3, true},  {1, false}, {1, true}, {3, false}};

}  // namespace

Turn then(Turn first, Turn second) {
  // A mirror after a turn is the mirror before the opposite turn.
  return Turn{quarter((second.mirrored ? -first.quarters : first.quarters) + second.quarters),
              first.mirrored != second.mirrored};
}

Turn turn_of_orientation(int orientation) {
  return orientation >= 1 && orientation <= 8 ? kTurnOfOrientation[orientation] : Turn{};
}

int orientation_of_turn(Turn turn) {
  const Turn wanted{quarter(turn.quarters), turn.mirrored};
  for (int orientation = 1; orientation <= 8; ++orientation)
    if (kTurnOfOrientation[orientation] == wanted) return orientation;
  return 1;
}

Turn turned(Turn turn, TurnCommand command) {
  switch (command) {
    case TurnCommand::clockwise: return then(turn, Turn{1, false});
    case TurnCommand::anticlockwise: return then(turn, Turn{3, false});
    case TurnCommand::mirror: return then(turn, Turn{0, true});
  }
  return turn;
}

Turn turn_of_options(int degrees, bool mirror) { return then(Turn{quarter(degrees / 90), false}, Turn{0, mirror}); }

PictureView view_after(const PictureView& view, TurnCommand command, Extent before, Extent box) {
  if (view.mode == ViewMode::stretch) return view;
  PictureView next = view;
  Extent after = before;
  const double x = view.centre_x, y = view.centre_y;
  switch (command) {
    case TurnCommand::clockwise:
      after = Extent{before.height, before.width};
      next.centre_x = before.height - y;
      next.centre_y = x;
      break;
    case TurnCommand::anticlockwise:
      after = Extent{before.height, before.width};
      next.centre_x = y;
      next.centre_y = before.width - x;
      break;
    case TurnCommand::mirror: next.centre_x = before.width - x; break;
  }
  // Moving by nothing holds the square inside the turned picture.
  return pan(next, 0, 0, after, box);
}

}  // namespace korvane
