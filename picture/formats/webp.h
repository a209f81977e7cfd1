// WebP: lossy (VP8), lossless (VP8L), with an alpha channel (VP8 + ALPH, VP8X) and animated,
// decoded by libwebp and its demuxer. A still picture comes back as 3 channels when the file
// holds no alpha and 4 (straight alpha) when it does; an animation's first frame, composed, is
// its still picture. The orientation is read from an EXIF chunk when the file carries one.
#pragma once
#include <memory>
#include <optional>

#include "picture/formats/picture_format.h"
#include "picture/picture.h"
#include "values/bytes.h"

namespace korvane {

// "RIFF", a 4-byte size, "WEBP": `head` holds the file's first bytes (12 are enough).
bool is_webp(ByteSpan head);

std::optional<StillPicture> decode_webp(ByteSpan bytes, DecodeFailure* why = nullptr);

// Null when the file is not an animation of two frames or more (`why` then says none for a
// sound file of one frame, or why the file was refused). Frames are decoded one step at a time.
std::unique_ptr<Animation> open_webp_animation(ByteSpan bytes, DecodeFailure* why = nullptr);

}  // namespace korvane
