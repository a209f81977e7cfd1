// Colour values as the platform draws them.
#pragma once
#include <windows.h>

#include <cstdint>

#include "values/colour.h"

namespace korvane {

// A stored background colour as drawn: "no colour" is the system's button face; any other value
// keeps its low three bytes.
inline COLORREF background_colour(uint32_t colour) {
  return colour == kNoColour ? GetSysColor(COLOR_BTNFACE) : static_cast<COLORREF>(colour & 0x00FFFFFF);
}

}  // namespace korvane
