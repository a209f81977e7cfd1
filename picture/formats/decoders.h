// The built-in formats' decoders, one group per format, each of the shape the table of formats
// (picture/formats/format_table.h) holds: a test of the first bytes (`head`, up to 16 of them),
// a decoder of the whole input to a still picture, and for formats that can animate, an opener
// of an animation (null for a file holding one image). None prints, throws or keeps state; with
// `why`, each says why it refused (see DecodeFailure), or none when a picture came back.
#pragma once
#include <memory>
#include <optional>

#include "picture/formats/picture_format.h"
#include "picture/picture.h"

namespace korvane {

// BMP: uncompressed 1, 4, 8, 24 and 32 bits per pixel; opaque.
bool is_bmp(ByteSpan head);
std::optional<StillPicture> decode_bmp(ByteSpan bytes, DecodeFailure* why = nullptr);

// JPEG through libjpeg; opaque, its EXIF orientation recorded. The observed form reports rows to
// `observer` as they are done (see DecodeObserver).
bool is_jpeg(ByteSpan head);
std::optional<StillPicture> decode_jpeg(ByteSpan bytes, DecodeFailure* why = nullptr);
std::optional<StillPicture> decode_jpeg_observed(ByteSpan bytes, DecodeObserver* observer,
                                                 DecodeFailure* why = nullptr);

// Icon and cursor files: the chosen image with its transparency as alpha.
bool is_icon(ByteSpan head);
std::optional<StillPicture> decode_icon(ByteSpan bytes, DecodeFailure* why = nullptr);

// GIF: the first frame composed on the white screen as the player composes it (gif_animation.h);
// an animation when the file holds more than one image.
bool is_gif(ByteSpan head);
std::optional<StillPicture> decode_gif(ByteSpan bytes, DecodeFailure* why = nullptr);
std::unique_ptr<Animation> open_gif_animation(ByteSpan bytes, DecodeFailure* why = nullptr);

// PCX: 8 bits in one plane with its colour table, and 1 bit in one plane; opaque.
bool is_pcx(ByteSpan head);
std::optional<StillPicture> decode_pcx(ByteSpan bytes, DecodeFailure* why = nullptr);

}  // namespace korvane
