// Sizes for the display a window is on. Every place and size of the window definition is in
// pixels of a 96-DPI display; a window on a display of another DPI scales them by dpi / 96.
// Lengths round to the nearest pixel, halves away from zero, as MulDiv does.
#pragma once
#include <cstdint>

#include "values/control_place.h"

namespace korvane {

constexpr int kDesignDpi = 96;
// The highest DPI a window is laid out for (500 %); a platform answer above it counts as this.
constexpr int kMaxDpi = 480;

// A DPI the platform reported, or 96 when it reported nothing usable; at most kMaxDpi.
inline int usable_dpi(int reported) {
  if (reported <= 0) return kDesignDpi;
  return reported > kMaxDpi ? kMaxDpi : reported;
}

inline int32_t scaled_length(int32_t design_pixels, int dpi) {
  const int64_t product = int64_t{design_pixels} * usable_dpi(dpi);
  const int64_t half = kDesignDpi / 2;
  return static_cast<int32_t>(product >= 0 ? (product + half) / kDesignDpi : (product - half) / kDesignDpi);
}

// The place at `dpi`: its left and right edges, and its top and bottom edges, are each scaled, so
// controls that touch at 96 DPI still touch. Everything else is kept.
inline ControlPlace scaled_place(const ControlPlace& design, int dpi) {
  ControlPlace place = design;
  place.left = scaled_length(design.left, dpi);
  place.top = scaled_length(design.top, dpi);
  place.width = scaled_length(design.left + design.width, dpi) - place.left;
  place.height = scaled_length(design.top + design.height, dpi) - place.top;
  place.dpi = usable_dpi(dpi);
  return place;
}

}  // namespace korvane
