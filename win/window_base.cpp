/*
 * Holds the non-template helpers behind WindowBase. They register a window class, create a window
 * that is passed the object as its creation parameter, and keep the object pointer in
 * GWLP_USERDATA, where the window procedure finds it for every message.
 */
#include "win/window_base.h"

#include "win/wide_text.h"

namespace korvane::window_detail {

bool register_class_once(const char* name, UINT style, WNDPROC procedure) {
  const HINSTANCE module = GetModuleHandleW(nullptr);
  const std::wstring class_name = shown_wide(name);
  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof wc;
  // A class that is found already counts as registered, and so does one that RegisterClassExW
  // refuses because it exists.
  if (GetClassInfoExW(module, class_name.c_str(), &wc)) return true;
  wc = {};
  wc.cbSize = sizeof wc;
  wc.style = style;
  wc.lpfnWndProc = procedure;
  wc.hInstance = module;
  wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  wc.lpszClassName = class_name.c_str();  // no class brush: each window paints its own background
  return RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

HWND create(const WindowCreation& c, void* self) {
  return CreateWindowExW(c.ex_style, shown_wide(c.class_name).c_str(), shown_wide(c.caption).c_str(), c.style, c.left,
                         c.top, c.width, c.height, c.parent,
                         c.child_id ? reinterpret_cast<HMENU>(static_cast<INT_PTR>(c.child_id)) : nullptr,
                         GetModuleHandleW(nullptr), self);
}

void attach(HWND window, void* self) { SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self)); }

void* attached(HWND window) { return reinterpret_cast<void*>(GetWindowLongPtrW(window, GWLP_USERDATA)); }

}  // namespace korvane::window_detail
