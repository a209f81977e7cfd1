#include "win/window_base.h"

namespace korvane::window_detail {

bool register_class_once(const char* name, UINT style, WNDPROC procedure) {
  const HINSTANCE module = GetModuleHandleA(nullptr);
  WNDCLASSEXA wc = {};
  wc.cbSize = sizeof wc;
  if (GetClassInfoExA(module, name, &wc)) return true;
  wc = {};
  wc.cbSize = sizeof wc;
  wc.style = style;
  wc.lpfnWndProc = procedure;
  wc.hInstance = module;
  wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  wc.lpszClassName = name;  // no class brush: each window paints its own background
  return RegisterClassExA(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

HWND create(const WindowCreation& c, void* self) {
  return CreateWindowExA(c.ex_style, c.class_name, c.caption, c.style, c.left, c.top, c.width, c.height, c.parent,
                         c.child_id ? reinterpret_cast<HMENU>(static_cast<INT_PTR>(c.child_id)) : nullptr,
                         GetModuleHandleA(nullptr), self);
}

void attach(HWND window, void* self) { SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self)); }

void* attached(HWND window) { return reinterpret_cast<void*>(GetWindowLongPtrA(window, GWLP_USERDATA)); }

}  // namespace korvane::window_detail
