// A picture file's avatar as the window makes it for the same picture (imaging/avatar_renderer.h): the
// picture decoded as the picture box decodes it and shown as the box shows it at first (an
// animation: its first frame composed on its canvas). For the command-line avatar maker.
#pragma once
#include <cstdint>

#include "picture/picture.h"
#include "values/bytes.h"

namespace korvane {

// The avatar file's bytes, or empty with `why` set: unrecognised or undecodable bytes (the
// decoder's reason), out_of_memory when the avatar could not be drawn.
Bytes avatar_of_picture_file(ByteSpan bytes, uint32_t window_background, DecodeFailure* why);

}  // namespace korvane
