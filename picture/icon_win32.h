// The system icon made from an icon or cursor file's chosen image (see decode_icon).
#pragma once
#include <windows.h>

#include "picture/picture.h"
#include "win/handles.h"

namespace korvane {

// An empty handle when the system refuses the image. `file` is the whole input that `image`
// was located in; the image must lie inside it (decode_icon checks that).
IconHandle make_system_icon(ByteSpan file, const IconImage& image);

}  // namespace korvane
