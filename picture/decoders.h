// The per-format decoders behind decode_picture. Each takes the whole input and returns a decoded
// picture or nothing; none prints, throws or keeps state.
#pragma once
#include <cstdint>
#include <new>
#include <optional>

#include "picture/picture.h"

namespace korvane {

// With `why`, each says why it refused (see DecodeFailure), or none when a picture came back.
std::optional<DecodedPicture> decode_bmp(ByteSpan bytes, DecodeFailure* why = nullptr);
std::optional<DecodedPicture> decode_jpeg(ByteSpan bytes, DecodeObserver* observer = nullptr,
                                          DecodeFailure* why = nullptr);
std::optional<DecodedPicture> decode_pcx(ByteSpan bytes, DecodeFailure* why = nullptr);
// Icon and cursor: locates the chosen image; kind icon or cursor from the file's type word.
std::optional<DecodedPicture> decode_icon(ByteSpan bytes, DecodeFailure* why = nullptr);
// The GIF header alone, without copying the stream: kind gif, width and height of the screen.
std::optional<DecodedPicture> check_gif(ByteSpan bytes, DecodeFailure* why = nullptr);

// Records a refusal's reason where the caller asked for one; `return refuse(why, ...)`.
inline std::nullopt_t refuse(DecodeFailure* why, DecodeFailure reason) {
  if (why) *why = reason;
  return std::nullopt;
}
inline void clear_failure(DecodeFailure* why) {
  if (why) *why = DecodeFailure::none;
}

// An uninitialised pixel block (big blocks are not zero-filled); empty on failure.
inline PixelBlock allocate_pixel_block(uint64_t size) {
  PixelBlock block;
  if (size == 0 || size > SIZE_MAX) return block;
  block.bytes.reset(new (std::nothrow) uint8_t[static_cast<size_t>(size)]);
  if (block.bytes) block.size = static_cast<size_t>(size);
  return block;
}

}  // namespace korvane
