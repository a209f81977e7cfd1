// A control of the main window as the window builder and the handlers see it: a window, and
// numbered properties read and written as texts, integers or byte values. Each kind adapts its
// own class to this; properties a kind does not have read as missing and ignore writes.
#pragma once
#include <windows.h>

#include <functional>
#include <memory>

#include "picture/imaging/picture_view.h"
#include "picture/scene/turn.h"
#include "values/bytes.h"
#include "values/control_place.h"
#include "values/text.h"
#include "win/hidden_window.h"

namespace korvane {

class Control {
 public:
  virtual ~Control() = default;
  virtual HWND hwnd() const = 0;
  virtual Text read_text(int /*property*/) { return Text(); }
  virtual void write_text(int /*property*/, const char* /*value*/) {}
  virtual void write_integer(int /*property*/, int32_t /*value*/) {}
  virtual void write_bytes(int /*property*/, ByteSpan /*value*/) {}
  // The same value handed over rather than lent: a control that keeps the bytes takes the block
  // instead of copying it. By default the control is lent the value.
  virtual void take_bytes(int property, Bytes value) { write_bytes(property, value.span()); }
  // Only the picture box takes a picture on trial: shown when it opens, refused (true/false)
  // with what it showed kept otherwise.
  virtual bool offer_picture(Bytes /*value*/) { return false; }
  // Only the file dialogs show.
  virtual bool show() { return false; }
  // Only the drop target serves another window.
  virtual bool register_window(HWND /*window*/) { return false; }
  // Work left for after the main window first shows, so that it shows at once (the browser box
  // embeds its control here).
  virtual void finish_after_show() {}
  // The window has been moved to its place at a new DPI: fonts and pictures follow.
  virtual void set_dpi(int /*dpi*/) {}
  // Only the picture box makes an avatar (avatar_renderer.h), with `window_background`
  // (0x00RRGGBB) beside the box.
  virtual Bytes make_avatar(uint32_t /*window_background*/) { return Bytes(); }
  // Only the picture box has a view the user chooses: a key's change of it, and a wheel message
  // turned while the pointer was over the box.
  virtual void change_view(ViewCommand /*command*/) {}
  virtual void turn(TurnCommand /*command*/) {}
  virtual void take_wheel(WPARAM /*w*/, LPARAM /*l*/) {}
  // Only the browser box offers keys to an embedded object: true when that object took the key.
  virtual bool translate_accelerator(const MSG& /*message*/) { return false; }
};

// How a control raises its events: event number and the event's text argument (or null).
using EventSink = std::function<void(int event, const char* argument)>;

// The window of a control that has no appearance of its own (the file dialogs): a plain child
// window at the control's stored place that is never shown.
std::unique_ptr<HiddenWindow> create_hidden_control_window(HWND parent, const ControlPlace& place);

// A standard push button (the platform's "BUTTON" class) with the default GUI font.
std::unique_ptr<Control> create_button(ByteSpan settings, const ControlPlace& place, HWND parent);
std::unique_ptr<Control> create_label(ByteSpan settings, const ControlPlace& place, HWND parent);
std::unique_ptr<Control> create_browser_box(ByteSpan settings, const ControlPlace& place, HWND parent);
// The kinds with subsystems of their own, adapted to Control.
std::unique_ptr<Control> create_picture_box(ByteSpan settings, const ControlPlace& place, HWND parent);
std::unique_ptr<Control> create_picture_button(ByteSpan settings, const ControlPlace& place, HWND parent,
                                               EventSink events);
std::unique_ptr<Control> create_file_dialog(ByteSpan settings, const ControlPlace& place, HWND parent);
std::unique_ptr<Control> create_drop_target(ByteSpan settings, const ControlPlace& place, HWND parent,
                                            EventSink events);

}  // namespace korvane
