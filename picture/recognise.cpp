/*
 * Sorts a byte buffer into a picture kind by its first six bytes and hands it to that kind's
 * decoder. decode_picture calls recognise_picture and routes each kind to its decoder, with icons
 * and cursors sharing one and both PCX kinds sharing another. decode_failure_name turns a failure
 * into a short readable name.
 */
#include <cstring>

#include "picture/byte_reader.h"
#include "picture/decoders.h"
#include "picture/picture.h"

namespace korvane {

PictureKind recognise_picture(ByteSpan bytes) {
  // Six bytes is the most any rule reads: the GIF signatures compare six, and the third word comes
  // from bytes 4 and 5. A null or shorter buffer is unrecognised.
  if (!bytes.data || bytes.size < 6) return PictureKind::unrecognised;
  const uint8_t* b = bytes.data;
  // Strong magic numbers first; the order decides between overlapping rules.
  if (b[0] == 0x42 && b[1] == 0x4D) return PictureKind::bmp;
  if (b[0] == 0xFF && b[1] == 0xD8) return PictureKind::jpeg;
  const uint16_t w0 = load_u16(b), w1 = load_u16(b + 2), w2 = load_u16(b + 4);
  // Icons and cursors share a layout: a zero first word, a second word of 1 or 2, and a nonzero
  // third word.
  if (w0 == 0 && w1 == 1 && w2 > 0) return PictureKind::icon;
  if (w0 == 0 && w1 == 2 && w2 > 0) return PictureKind::cursor;
  if (std::memcmp(b, "GIF87a", 6) == 0 || std::memcmp(b, "GIF89a", 6) == 0) return PictureKind::gif;
  if (b[0] == 0x0A && b[1] <= 5 && b[2] == 1 && b[3] == 8) return PictureKind::pcx8;
  if (b[0] == 0x0A && b[1] == 3 && b[2] == 1 && b[3] == 1) return PictureKind::pcx1;
  return PictureKind::unrecognised;
}

std::optional<DecodedPicture> decode_picture(ByteSpan bytes, DecodeObserver* observer, DecodeFailure* why) {
  switch (recognise_picture(bytes)) {
    case PictureKind::bmp: return decode_bmp(bytes, why);
    case PictureKind::jpeg: return decode_jpeg(bytes, observer, why);
    case PictureKind::icon:
    case PictureKind::cursor: return decode_icon(bytes, why);
    case PictureKind::gif: return check_gif(bytes, why);
    case PictureKind::pcx8:
    case PictureKind::pcx1: return decode_pcx(bytes, why);
    case PictureKind::unrecognised: break;
  }
  return refuse(why, DecodeFailure::unrecognised);
}

const char* decode_failure_name(DecodeFailure failure) {
  switch (failure) {
    case DecodeFailure::none: return "none";
    case DecodeFailure::unrecognised: return "unrecognised";
    case DecodeFailure::truncated: return "truncated";
    case DecodeFailure::bad_header: return "bad header";
    case DecodeFailure::no_pixels: return "no pixels";
    case DecodeFailure::too_large: return "too large";
    case DecodeFailure::unsupported: return "unsupported";
    case DecodeFailure::bad_data: return "bad data";
    case DecodeFailure::bad_lzw_code: return "bad LZW code";
    case DecodeFailure::out_of_memory: return "out of memory";
  }
  // Reached only for a value outside the named enumerators.
  return "unknown";
}

}  // namespace korvane
