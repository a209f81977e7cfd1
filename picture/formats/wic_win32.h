// Whatever else Windows can open: the Windows Imaging Component decodes the bytes with the codecs
// the system has (TIFF, JPEG XR and the icon formats on every Windows; HEIC, AVIF, JPEG XL and
// camera raw files where their extensions are installed). Frame 0 only, converted to blue,
// green, red, alpha (channels 4, straight alpha); the orientation from the codec's metadata
// where it gives one. Each call makes its own imaging factory: nothing is made at start-up, and the
// library behind it loads only when a picture first needs it. The calling thread's COM apartment
// is used, or one is entered for the call when the thread has none.
#pragma once
#include <optional>

#include "picture/formats/picture_format.h"
#include "picture/picture.h"
#include "values/bytes.h"

namespace korvane {

std::optional<StillPicture> decode_with_platform(ByteSpan bytes, DecodeFailure* why = nullptr);

}  // namespace korvane
