// The clipboard's blocks as the program reads and writes them, checked against the block's real
// size (the platform's GlobalSize) and nothing else:
// - a file list (CF_HDROP: DROPFILES, a 20-byte header whose first field is the offset of the
//   names, its last whether they are UTF-16; then NUL-ended names, an empty one last);
// - the avatar going out: the avatar file's first image (the box's frame with the badge over it)
//   as a packed DIB (the BMP image without its 14-byte file header) and as a PNG file. The
//   avatar file is two BMP images back to back (imaging/bmp_file.h); the first one's own length
//   field says where it ends.
// Packed DIBs coming in are read by picture/formats/dib.h.
#pragma once
#include <optional>

#include "values/bytes.h"

namespace korvane {

// The first name of a file list, without its NUL: its bytes, and whether they are UTF-16 (else
// the system's ANSI code page). Nothing when the header, the offset or the name's end lies
// outside the block, or the first name is empty.
struct DroppedName {
  ByteSpan bytes;
  bool wide = false;
};
std::optional<DroppedName> first_dropped_name(ByteSpan block);

struct AvatarForClipboard {
  Bytes dib;
  Bytes png;
};
// Nothing when the file does not start with a BMP image of the avatar's layout.
std::optional<AvatarForClipboard> clipboard_forms_of_avatar(ByteSpan avatar_file);

}  // namespace korvane
