// The window of a control that shows nothing of its own (the file dialogs, the drop target): a
// child window at the control's place that is never shown, or a pop-up when it has no parent.
#pragma once
#include <memory>

#include "win/window_base.h"

namespace korvane {

class HiddenWindow : public WindowBase<HiddenWindow> {
 public:
  // Null when no window can be made.
  static std::unique_ptr<HiddenWindow> create(const char* class_name, const ControlPlace& place, HWND parent,
                                              DWORD child_style = WS_CHILD | WS_CLIPSIBLINGS) {
    std::unique_ptr<HiddenWindow> window(new HiddenWindow());
    WindowCreation c = child_window(class_name, place, parent);
    c.class_style = 0;
    c.style = parent ? child_style : WS_POPUP;
    if (!parent) c.child_id = 0;
    if (!window->create_window(c)) return nullptr;
    return window;
  }
  LRESULT on_message(UINT message, WPARAM w, LPARAM l) { return default_procedure(message, w, l); }

 private:
  HiddenWindow() = default;
};

}  // namespace korvane
