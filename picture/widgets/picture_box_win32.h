// The picture box window (图片框): shows one picture stretched over its client area on its
// background brush, and plays animations on a worker thread of its own.
//
// What the box shows is its scene (scene/scene.h): the picture, the square the user chooses and
// the user's turn and mirror. The wheel over the box zooms around the pointer, a drag with the left
// button moves the picture, a double click goes back to the stretch (keeping the turn);
// change_view() and turn() do what the keys ask; a right click opens a menu of the turns, of
// going back to the picture as opened, and of paste and copy, which the box does not do itself:
// it sends its parent WM_COMMAND with kPastePictureCommand or kCopyAvatarCommand (as a menu's
// command: no control window, notification 0). A new picture is stretched and unturned again. A tooltip
// tells how.
//
// Pictures are scaled by our own scaler (area averaging on displays deeper than 16 bits, nearest
// pixel otherwise) and the result is cached, so a repaint copies W x H pixels whatever the size
// of the picture. The animation player composes each frame on the canvas and draws the scaled canvas
// straight into the window, under the canvas lock that painting takes too. The player is stopped,
// and waited for, before the picture is replaced and before the window goes away.
#pragma once
#include <windows.h>

#include <memory>

#include "picture/imaging/picture_view.h"
#include "picture/scene/turn.h"
#include "values/bytes.h"
#include "values/control_place.h"

namespace korvane {

constexpr WORD kPastePictureCommand = 0x7A01;
constexpr WORD kCopyAvatarCommand = 0x7A02;

class PictureBox {
 public:
  // The window is created hidden (WS_CHILD | WS_CLIPSIBLINGS) at `place`, with child id
  // place.child_id; the builder shows it. Null when the record is refused or no window is made.
  static std::unique_ptr<PictureBox> create(ByteSpan settings_record, const ControlPlace& place, HWND parent);
  ~PictureBox();
  PictureBox(const PictureBox&) = delete;
  PictureBox& operator=(const PictureBox&) = delete;

  HWND hwnd() const;

  // The picture property (10): replaces whatever was shown, then repaints. Bytes that are empty,
  // unrecognised or refused leave the box showing its background only.
  void set_picture(ByteSpan bytes);
  // The same for bytes handed over: the box keeps this block instead of a copy.
  void set_picture(Bytes bytes);
  // The same, but bytes that do not open leave the box showing what it showed: true when shown.
  bool offer_picture(Bytes bytes);

  // A key's change of the view (zooms around the box's centre); repaints when it changed.
  void change_view(ViewCommand command);
  // The picture turned or mirrored as it shows now (a chosen square stays on the same point of
  // the picture); repaints.
  void turn(TurnCommand command);
  // Back to the picture as opened: no turn, no mirror, stretched.
  void restore();
  // A wheel message the box's parent got while the pointer was over the box (the platform sends
  // the wheel to the window with the focus): handled as the box's own.
  void take_wheel(WPARAM w, LPARAM l);

  // The avatar file of what the box shows (imaging/avatar_renderer.h): its picture, or while an
  // animation plays its current canvas, taken under the canvas lock. `window_background`
  // (0x00RRGGBB) fills the badge's strip beside the box. Empty on failure.
  Bytes make_avatar(uint32_t window_background) const;

  // The running animation player's thread (borrowed), or null when no player runs. For measurements.
  HANDLE player_thread() const;

  // Threads and events currently held by all picture boxes (GDI objects are counted by
  // live_gdi_objects()). For leak checks where the platform counts nothing.
  static long live_handles();

  class State;

 private:
  PictureBox();
  std::unique_ptr<State> state_;
};

}  // namespace korvane
