// The DPI a window is shown at, and what depends on it: the outer size that gives a client area,
// and the default GUI font at that DPI. GetDpiForWindow and AdjustWindowRectExForDpi come with
// Windows 10 (1607); they are looked up when first needed, and without them the display's DPI
// (the system's, the same for every monitor) stands in.
#pragma once
#include <windows.h>

#include "win/handles.h"

namespace korvane {

using FontHandle = UniqueHandle<handle_traits::GdiObject<HFONT, HandleFamily::gdi>>;

// The DPI of the display the window is on; the system's for a null window.
int dpi_of_window(HWND window);
int system_dpi();

// The outer size of a window of this style whose client area is `client`, at `dpi`.
SIZE outer_size_for_client(SIZE client, DWORD style, DWORD ex_style, int dpi);
// The client size a window of this style and outer size has at `dpi`.
SIZE client_size_for_outer(SIZE outer, DWORD style, DWORD ex_style, int dpi);

// The default GUI font made for `dpi`; with `pixel_height` (positive, the character height
// without internal leading) that height instead of the default one. Null when it cannot be made.
FontHandle gui_font_for_dpi(int dpi, int pixel_height = 0);
// The character height (positive) of the default GUI font at `dpi`.
int gui_font_height(int dpi);

}  // namespace korvane
