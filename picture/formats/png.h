// PNG and animated PNG, decoded by libpng.
//
// Every colour type and bit depth, palettes and transparency chunks, Adam7 interlacing; 16-bit
// samples keep their high byte. Gamma, chromaticities, ICC profiles and background colours are
// not applied: the samples show as stored. The orientation comes from an eXIf chunk. A file whose
// data ends early, breaks a CRC or inflates wrongly is refused, never shown in part.
//
// Animated PNG frames (acTL, fcTL, fdAT) are read here and handed to libpng one by one as
// streams of their own; a file whose animation chunks are broken is only its still image.
#pragma once
#include <memory>
#include <optional>

#include "picture/formats/picture_format.h"

namespace korvane {

// The first up to 16 bytes of a file start PNG's signature.
bool is_png(ByteSpan head);

// The still image: for an animated file, its default image, whether or not it is a frame; but
// for an intact animation of one frame beside a default image of its own, that frame, as a
// player would show it (4 channels), since that is what the file is meant to show.
std::optional<StillPicture> decode_png(ByteSpan bytes, DecodeFailure* why = nullptr);

// The animation, when the file holds an intact one of two or more frames; null otherwise, with
// `why` unrecognised for a PNG that does not animate (one frame is a still) and the reason for a
// broken animation.
std::unique_ptr<Animation> open_png_animation(ByteSpan bytes, DecodeFailure* why = nullptr);

// For decode_png: the frame of an intact one-frame animation whose default image is not that
// frame, composed on its canvas; nothing for any other file.
std::optional<StillPicture> png_lone_frame(ByteSpan bytes);

}  // namespace korvane
