// PNG files written with libpng from a view of pixels (imaging/image_view.h): 3-byte pixels
// (blue, green, red) become 8-bit RGB, 4-byte pixels (blue, green, red, straight alpha) 8-bit
// RGBA; rows are written top-down as the view orders them, whatever its stride's sign. The file
// is a new owned byte value; nothing else is kept.
#pragma once
#include "picture/imaging/image_view.h"
#include "values/bytes.h"

namespace korvane {

// How hard the deflate works: `fast` (stored, not deflated) for a file that is only a way in and
// is read back at once, `small` for one that leaves the program.
enum class PngEffort { fast, small };

// The PNG file; empty when the view is empty or not of 3 or 4 bytes a pixel, or when the file
// would not fit a byte value.
Bytes encode_png(const ImageView& image, PngEffort effort = PngEffort::small);

}  // namespace korvane
