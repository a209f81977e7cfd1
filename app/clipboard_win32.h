// The clipboard's picture coming in and the avatar going out, for the main window's handlers.
#pragma once
#include <windows.h>

#include "app/handlers.h"

namespace korvane {

// The first of these that the clipboard holds and that can be read: a file list (its first
// file's path); the registered format "PNG" (its bytes as they are, opened later); CF_DIBV5,
// CF_DIB or CF_BITMAP (as a picture file, picture/formats/dib.h). Neither path nor bytes when
// none of them can.
ClipboardPicture read_clipboard_picture(HWND window);

// The clipboard emptied, then holding `dib` as CF_DIB and `png` as "PNG"; `window` its owner.
bool write_clipboard_picture(HWND window, ByteSpan dib, ByteSpan png);

}  // namespace korvane
