#include "win/dpi.h"

#include "values/display_scale.h"

namespace korvane {
namespace {

using GetDpiForWindowFunction = UINT WINAPI(HWND);
using AdjustWindowRectExForDpiFunction = BOOL WINAPI(RECT*, DWORD, BOOL, DWORD, UINT);

template <typename Function>
Function* user_function(const char* name) {
  // user32 is loaded already: every window of the program comes from it.
  HMODULE user = GetModuleHandleW(L"user32.dll");
  return user ? reinterpret_cast<Function*>(reinterpret_cast<void*>(GetProcAddress(user, name))) : nullptr;
}

// The frame around a client area at `dpi`: the rectangle AdjustWindowRectEx makes of an empty one.
RECT frame_at(DWORD style, DWORD ex_style, int dpi) {
  static auto* const for_dpi = user_function<AdjustWindowRectExForDpiFunction>("AdjustWindowRectExForDpi");
  RECT frame{0, 0, 0, 0};
  if (for_dpi && for_dpi(&frame, style, FALSE, ex_style, static_cast<UINT>(dpi))) return frame;
  // Without it the frame is the system's: scaled from the system DPI to the one asked for.
  frame = RECT{0, 0, 0, 0};
  AdjustWindowRectEx(&frame, style, FALSE, ex_style);
  const int system = system_dpi();
  return RECT{MulDiv(frame.left, dpi, system), MulDiv(frame.top, dpi, system), MulDiv(frame.right, dpi, system),
              MulDiv(frame.bottom, dpi, system)};
}

}  // namespace

int system_dpi() {
  HDC screen = GetDC(nullptr);
  const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 0;
  if (screen) ReleaseDC(nullptr, screen);
  return usable_dpi(dpi);
}

int dpi_of_window(HWND window) {
  static auto* const for_window = user_function<GetDpiForWindowFunction>("GetDpiForWindow");
  if (window && for_window) {
    if (const UINT dpi = for_window(window)) return usable_dpi(static_cast<int>(dpi));
  }
  return system_dpi();
}

SIZE outer_size_for_client(SIZE client, DWORD style, DWORD ex_style, int dpi) {
  const RECT frame = frame_at(style, ex_style, dpi);
  return SIZE{client.cx + frame.right - frame.left, client.cy + frame.bottom - frame.top};
}

SIZE client_size_for_outer(SIZE outer, DWORD style, DWORD ex_style, int dpi) {
  const RECT frame = frame_at(style, ex_style, dpi);
  return SIZE{outer.cx - (frame.right - frame.left), outer.cy - (frame.bottom - frame.top)};
}

int gui_font_height(int dpi) {
  LOGFONTW font{};
  if (!GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof font, &font)) return scaled_length(11, dpi);
  // The stock font is made for the system DPI.
  const int height = MulDiv(font.lfHeight < 0 ? -font.lfHeight : font.lfHeight, dpi, system_dpi());
  return height > 0 ? height : 1;
}

FontHandle gui_font_for_dpi(int dpi, int pixel_height) {
  LOGFONTW font{};
  if (!GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof font, &font)) return FontHandle();
  font.lfHeight = -(pixel_height > 0 ? pixel_height : gui_font_height(dpi));
  font.lfWidth = 0;
  return FontHandle(CreateFontIndirectW(&font));
}

}  // namespace korvane
