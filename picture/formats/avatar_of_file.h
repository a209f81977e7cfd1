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

// The avatar file's bytes, or empty with `why` set: unrecognised or undecodable bytes (the
// decoder's reason), out_of_memory when the avatar could not be drawn. Bytes no format of the
// table recognises go to `platform` where there is one.
Bytes avatar_of_picture_file(ByteSpan bytes, uint32_t window_background, DecodeFailure* why,
                             PlatformDecoder platform = nullptr);

}  // namespace korvane
