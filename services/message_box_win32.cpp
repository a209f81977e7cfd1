#include <windows.h>

#include "services/message_box_win32.h"
#include "win/wide_text.h"

namespace korvane {

int32_t message_box(const char* text, std::optional<int32_t> flags, const char* title) {
  // No owner: being task-modal, the box disables every top-level window of this thread itself.
  // It enables them again only after it is gone, so when it goes the window manager finds no
  // window of this program to activate and hands activation to another program's window (the
  // rule for any modal window: re-enable the owner before the modal window is destroyed). The
  // window that was active before the box is put back in front.
  const HWND active = GetActiveWindow();
  int button = MessageBoxW(nullptr, shown_wide(text ? text : kEmptyText).c_str(),
                           shown_wide(title ? title : kDefaultMessageTitle).c_str(),
                           static_cast<UINT>(message_box_flags(flags)));
  if (active && IsWindow(active) && IsWindowEnabled(active) && GetForegroundWindow() != active)
    SetForegroundWindow(active);
  return message_box_result(button);
}

int32_t message_box(const Message& message, std::optional<int32_t> flags, const char* title) {
  Text text = message_text(message);
  return message_box(text.c_str(), flags, title);
}

}  // namespace korvane
