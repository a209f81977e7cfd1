// The one thing read from an EXIF block: the orientation tag (0x0112 of IFD0), which says
// how the camera meant the stored pixels to be turned or mirrored. Everything else is skipped.
// Blocks that are truncated, point outside themselves, link back into IFD0 or hold a value
// outside 1 to 8 give 1 (as stored); nothing is read outside the bytes given.
#pragma once
#include "values/bytes.h"

namespace korvane {

// The orientation from an APP1 marker's contents (after its length field): "Exif\0\0", then a
// TIFF header in either byte order and IFD0. 1 unless the block is sound and names 2 to 8.
int exif_orientation_of_block(ByteSpan app1);

// The same for the TIFF structure alone (what a PNG's eXIf chunk holds).
int exif_orientation_of_tiff(ByteSpan tiff);

// The orientation of a JPEG file: the first APP1 "Exif" block among the markers before the
// first scan. 1 when there is none or it is not sound.
int jpeg_exif_orientation(ByteSpan jpeg);

}  // namespace korvane
