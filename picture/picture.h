// What every decoder shares: why it refused (the pixel limits and the owned pixel block are
// imaging/pixel_block.h), and the observer that lets work run beside a decoder. The pictures
// themselves are described in picture/formats/picture_format.h (StillPicture, Animation); the
// table of formats in picture/formats/format_table.h says which decoder reads which bytes.
// Decoders never print and never throw.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>

#include "picture/imaging/pixel_block.h"
#include "values/bytes.h"

namespace korvane {

// Why a decoder gave no picture. Callers that only need "a picture or not" ignore it; tests and
// diagnostics use it to tell a hostile header from a short file or a format variant left out.
enum class DecodeFailure {
  none,          // a picture came back
  unrecognised,  // no known signature, or fewer bytes than one
  truncated,     // the data ends before something its headers place inside it
  bad_header,    // a header field outside its range or contradicting another
  no_pixels,     // no image in the data, or one of zero width or height
  too_large,     // more pixels than allowed, or than the data could possibly back
  unsupported,   // a valid variant this program leaves out (a compression, a bit depth)
  bad_data,      // coded data that breaks its format's rules
  bad_lzw_code,  // a GIF code past the table's next free entry
  out_of_memory,
};
const char* decode_failure_name(DecodeFailure failure);

// Records a refusal's reason where the caller asked for one; `return refuse(why, ...)`.
inline std::nullopt_t refuse(DecodeFailure* why, DecodeFailure reason) {
  if (why) *why = reason;
  return std::nullopt;
}
inline void clear_failure(DecodeFailure* why) {
  if (why) *why = DecodeFailure::none;
}

// Told about a picture's rows while they are decoded, so that work on them (the picture box's
// scaling) can run beside the decoder. Only the JPEG decoder reports; the others say nothing.
// Calls come on the decoding thread, in this order: pixels_ready once, rows_complete as rows
// are done, decoding_ended once (also after a failure, before the block is released).
class DecodeObserver {
 public:
  virtual ~DecodeObserver() = default;
  // The block (3 bytes a pixel: blue, green, red; rows top-down, width * 3 bytes a row) has its
  // final place.
  virtual void pixels_ready(const uint8_t* pixels, int32_t width, int32_t height) = 0;
  // Before pixels_ready, once the headers are read: the orientation the picture will carry
  // (StillPicture::orientation), so that work beside the decoder can size its result for it.
  virtual void orientation_known(int /*orientation*/) {}
  // The top `rows` image rows hold their final bytes.
  virtual void rows_complete(int32_t rows) = 0;
  // After this returns the block may be released (failure) or handed to the caller (success).
  virtual void decoding_ended(bool succeeded) = 0;
};

}  // namespace korvane
