// A picture file drawn for a display of another DPI than the 96 it was made for.
#pragma once

#include "values/bytes.h"
#include "values/display_scale.h"

namespace korvane {

// A BMP file image of the capture layout (picture/imaging/bmp_file.h) enlarged or reduced to `dpi`, each
// pixel taking the colour of the design pixel under its centre: no colour is made up, so an exact
// see-through colour stays exact and the picture's shape scales with it. Empty when the bytes
// are not of that layout.
Bytes picture_file_for_dpi(ByteSpan bmp, int dpi);

}  // namespace korvane
