// The base of every window class the program registers. It holds the one window procedure: the
// object arrives through lpCreateParams at WM_NCCREATE and every later message goes to the
// derived class's on_message. The class is registered on first use of its name, and the window
// is owned: destroy_window() (or the base's destructor) destroys it. Classes and windows are
// the wide kind, so that a caption keeps every character whatever the system's code page.
//
// A derived destructor that must still answer messages while its window goes (a WM_DESTROY
// handler) calls destroy_window() first: by the time the base's destructor runs, the derived
// part is gone and the window is detached from it before it is destroyed.
#pragma once
#include <windows.h>

#include "values/control_place.h"
#include "win/handles.h"

namespace korvane {

struct WindowCreation {
  const char* class_name = nullptr;
  UINT class_style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
  DWORD ex_style = 0;
  const char* caption = "";
  DWORD style = 0;
  int left = 0, top = 0, width = 0, height = 0;
  HWND parent = nullptr;
  int child_id = 0;  // a child window's identifier (0 for none)
};

// The styles every child control's window gets from its place's state bits.
inline DWORD child_style(const ControlPlace& place) {
  DWORD style = WS_CHILD | WS_CLIPSIBLINGS;
  if (place.disabled) style |= WS_DISABLED;
  if (place.tab_stop) style |= WS_TABSTOP;
  return style;
}

// A child control's window at its place, with its child identifier, created hidden.
inline WindowCreation child_window(const char* class_name, const ControlPlace& place, HWND parent) {
  WindowCreation c;
  c.class_name = class_name;
  c.style = child_style(place);
  c.left = place.left;
  c.top = place.top;
  c.width = place.width;
  c.height = place.height;
  c.parent = parent;
  c.child_id = place.child_id;
  return c;
}

namespace window_detail {
bool register_class_once(const char* name, UINT style, WNDPROC procedure);
HWND create(const WindowCreation& c, void* self);
void attach(HWND window, void* self);
void* attached(HWND window);
}  // namespace window_detail

template <class Derived>
class WindowBase {
 public:
  WindowBase(const WindowBase&) = delete;
  WindowBase& operator=(const WindowBase&) = delete;

  // Null before creation and once the window is gone (with its parent, for instance).
  HWND hwnd() const { return window_.get(); }

 protected:
  WindowBase() = default;
  ~WindowBase() {
    if (hwnd()) window_detail::attach(hwnd(), nullptr);
    window_.reset();
  }

  bool create_window(const WindowCreation& creation) {
    if (!window_detail::register_class_once(creation.class_name, creation.class_style, &procedure)) return false;
    window_detail::create(creation, this);
    return hwnd() != nullptr;
  }
  void destroy_window() { window_.reset(); }
  LRESULT default_procedure(UINT message, WPARAM w, LPARAM l) { return DefWindowProcW(hwnd(), message, w, l); }

  // Called at WM_NCDESTROY, after the window has let go of the object; derived classes may hide it.
  void on_window_gone() {}

 private:
  static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_NCCREATE) {
      auto* self = static_cast<WindowBase*>(reinterpret_cast<CREATESTRUCTW*>(l)->lpCreateParams);
      self->window_ = WindowHandle(window);
      window_detail::attach(window, self);
    }
    auto* self = static_cast<WindowBase*>(window_detail::attached(window));
    if (!self) return DefWindowProcW(window, message, w, l);
    if (message == WM_NCDESTROY) {
      window_detail::attach(window, nullptr);
      self->window_.release();  // the window is going: nothing left to destroy
      static_cast<Derived*>(self)->on_window_gone();
      return DefWindowProcW(window, message, w, l);
    }
    return static_cast<Derived*>(self)->on_message(message, w, l);
  }

  WindowHandle window_;
};

}  // namespace korvane
