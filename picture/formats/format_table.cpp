/*
 * Holds the fixed table of format rows and the functions that walk it. Recognition tries each
 * row's recognise in table order on at most the first 16 bytes. Decoding and opening use the
 * matching row, or fall back to the last, platform row. The file-dialog patterns and the extension
 * test read every row's extensions. The only mutable state is the installed platform decoder,
 * which the platform row's decoder reads on each call.
 */
#include "picture/formats/format_table.h"

#include <cstring>
#include <utility>

#include "picture/formats/decoders.h"
#include "picture/formats/png.h"
#include "picture/formats/webp.h"

namespace korvane {
namespace {

// Set by install_platform_decoder; while it is null the platform row refuses everything.
PlatformDecoder installed_platform_decoder = nullptr;

std::optional<StillPicture> decode_with_installed_platform(ByteSpan bytes, DecodeFailure* why) {
  // Empty bytes are refused before any platform decoder sees them.
  if (!installed_platform_decoder || bytes.empty()) return refuse(why, DecodeFailure::unrecognised);
  return installed_platform_decoder(bytes, why);
}

// PNG (0x89 "PNG") and WebP ("RIFF" .... "WEBP") overlap none of the others.
const PictureFormat kFormats[] = {
    {"bmp", is_bmp, decode_bmp, nullptr, nullptr, {"bmp", "dib"}},
    {"jpeg", is_jpeg, decode_jpeg, nullptr, decode_jpeg_observed, {"jpg", "jpeg", "jpe", "jfif"}},
    {"png", is_png, decode_png, open_png_animation, nullptr, {"png", "apng"}},
    {"webp", is_webp, decode_webp, open_webp_animation, nullptr, {"webp"}},
    {"icon", is_icon, decode_icon, nullptr, nullptr, {"ico", "cur"}},
    {"gif", is_gif, decode_gif, open_gif_animation, nullptr, {"gif"}},
    {"pcx", is_pcx, decode_pcx, nullptr, nullptr, {"pcx"}},
    // Listed wherever files are chosen by name, though only a platform that has their codecs
    // opens them.
    {"platform", nullptr, decode_with_installed_platform, nullptr, nullptr, {"heic", "avif", "tif", "tiff", "jxl"}},
};

// Shorter inputs pass whole, so each recognise checks its own minimum length, as is_bmp does with
// 6.
ByteSpan head_of(ByteSpan bytes) {
  return ByteSpan{bytes.data, bytes.size < kRecognitionBytes ? bytes.size : kRecognitionBytes};
}

}  // namespace

namespace {
// The table's extensions row by row; stops when `visit` says true.
template <typename Visit>
bool any_extension(Visit visit) {
  // A row's list ends at its first null or after kMaxFormatExtensions entries, whichever comes
  // first.
  for (const PictureFormat& format : picture_formats())
    for (const char* const* e = format.extensions; e != format.extensions + kMaxFormatExtensions && *e; ++e)
      if (visit(*e)) return true;
  return false;
}

// Picks the final entry by position, so the platform row must stay last.
const PictureFormat& platform_row() { return kFormats[sizeof kFormats / sizeof kFormats[0] - 1]; }
}  // namespace

FormatTable picture_formats() { return FormatTable{kFormats, sizeof kFormats / sizeof kFormats[0]}; }

const PictureFormat* recognise_format(ByteSpan bytes) {
  if (!bytes.data) return nullptr;
  const ByteSpan head = head_of(bytes);
  // Rows with no recognise, such as the platform row, are skipped, so a null result means no
  // built-in format matched.
  for (const PictureFormat& format : picture_formats())
    if (format.recognise && format.recognise(head)) return &format;
  return nullptr;
}

void install_platform_decoder(PlatformDecoder decoder) { installed_platform_decoder = decoder; }

std::optional<StillPicture> decode_picture(ByteSpan bytes, DecodeFailure* why) {
  const PictureFormat* format = recognise_format(bytes);
  return (format ? *format : platform_row()).decode(bytes, why);
}

OpenedPicture open_picture(Bytes bytes, DecodeFailure* why, DecodeObserver* observer) {
  OpenedPicture opened;
  opened.bytes = std::move(bytes);
  // The view is taken from opened.bytes, the copy the result keeps, so an animation reads the
  // bytes that travel with it.
  const ByteSpan kept = opened.bytes.span();
  if (kept.empty()) {
    refuse(why, DecodeFailure::unrecognised);
    return opened;
  }
  const PictureFormat* format = recognise_format(kept);
  if (!format) format = &platform_row();
  opened.format = format;
  // A format that can animate is asked for an animation first; a null answer, for a single image
  // or a failure, falls through to a still decode.
  if (format->open_animation) {
    opened.animation = format->open_animation(kept, why);
    if (opened.animation) {
      clear_failure(why);
      return opened;
    }
  }
  // The observed decoder is used only when an observer is given and the row has one.
  if (observer && format->decode_observed) {
    opened.still = format->decode_observed(kept, observer, why);
  } else {
    opened.still = format->decode(kept, why);
  }
  return opened;
}

// Platform extensions are included because any_extension walks every row; the result is like
// "*.bmp;*.dib;*.jpg", with no trailing separator.
std::string picture_patterns() {
  std::string patterns;
  any_extension([&](const char* extension) {
    if (!patterns.empty()) patterns += ';';
    patterns += "*.";
    patterns += extension;
    return false;
  });
  return patterns;
}

bool is_picture_extension(const char* lower_case_extension) {
  if (!lower_case_extension) return false;
  // The compare is exact and case-sensitive, so callers must lower-case first.
  return any_extension([&](const char* e) { return std::strcmp(e, lower_case_extension) == 0; });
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
  // Reached only for a value outside the enumeration's named ones.
  return "unknown";
}

}  // namespace korvane
