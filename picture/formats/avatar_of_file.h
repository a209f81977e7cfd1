// A picture file's avatar as the window makes it for the same picture (imaging/avatar_renderer.h): the
// picture decoded as the picture box decodes it and shown as the box shows it at first (an
// animation: its first frame composed on its canvas). For the command-line avatar maker.
#pragma once
#include <cstdint>
#include <optional>

#include "picture/formats/picture_format.h"
#include "picture/picture.h"
#include "values/bytes.h"

namespace korvane {

// Decodes bytes none of the table's formats recognises, as the picture box hands them to the
// system's own codecs on Windows (formats/wic_win32.h).
using PlatformDecoder = std::optional<StillPicture> (*)(ByteSpan bytes, DecodeFailure* why);

// Which part of the picture the avatar holds: the whole picture stretched, as the window shows it
// untouched; the largest centred square, as the window's first wheel step shows it; or a square
// of the picture's own pixels as shown (turned as its orientation says).
struct AvatarChoice {
  enum class Kind { stretch, cover, square };
  Kind kind = Kind::stretch;
  int64_t left = 0, top = 0, size = 0;  // the square
};

// The avatar file's bytes, or empty with `why` set: unrecognised or undecodable bytes (the
// decoder's reason), out_of_memory when the avatar could not be drawn; `outside` (when given) is
// set when the chosen square does not lie inside the picture. Bytes no format of the table
// recognises go to `platform` where there is one.
Bytes avatar_of_picture_file(ByteSpan bytes, uint32_t window_background, DecodeFailure* why,
                             PlatformDecoder platform = nullptr, const AvatarChoice& choice = {},
                             bool* outside = nullptr);

}  // namespace korvane
