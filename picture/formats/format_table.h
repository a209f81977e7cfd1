// The table of picture formats: one row per format, read by everything that needs to know the
// formats (recognition and decoding, the picture box, the open dialog's filter, the drop's
// extension test, the korvane-picture tool, the fuzz targets). Adding a format is one row here
// and the format's own files.
//
// Rows are tested in table order and the first whose `recognise` accepts the first bytes
// decides, so strong magic numbers come first. Extensions are lower-case, without the dot.
#pragma once
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "picture/formats/picture_format.h"
#include "picture/picture.h"

namespace korvane {

// Recognition looks at no more than this many first bytes (RIFF/WEBP needs 12).
constexpr size_t kRecognitionBytes = 16;
constexpr size_t kMaxFormatExtensions = 6;

struct PictureFormat {
  const char* name;
  bool (*recognise)(ByteSpan head);
  std::optional<StillPicture> (*decode)(ByteSpan bytes, DecodeFailure* why);
  // Null for formats that cannot animate; otherwise null for a file holding a single image.
  std::unique_ptr<Animation> (*open_animation)(ByteSpan bytes, DecodeFailure* why);
  // The same decode telling `observer` about its rows as they are done; null when the format's
  // decoder has no rows to report before it ends.
  std::optional<StillPicture> (*decode_observed)(ByteSpan bytes, DecodeObserver* observer, DecodeFailure* why);
  const char* extensions[kMaxFormatExtensions];  // the first null ends the list
  bool can_animate() const { return open_animation != nullptr; }
};

struct FormatTable {
  const PictureFormat* rows;
  size_t count;
  const PictureFormat* begin() const { return rows; }
  const PictureFormat* end() const { return rows + count; }
};
FormatTable picture_formats();

// Extensions of pictures only the platform's own codecs open (on Windows, through the imaging
// component): listed with the table's wherever files are chosen by name. Null-terminated.
extern const char* const kPlatformCodecExtensions[];

// The row whose test accepts the first bytes of `bytes`, or null.
const PictureFormat* recognise_format(ByteSpan bytes);

// Recognises, then decodes with the row's decoder (unrecognised: nothing, why = unrecognised).
std::optional<StillPicture> decode_picture(ByteSpan bytes, DecodeFailure* why = nullptr);

// Every extension of the table, then the platform codecs', each as "*.ext", joined by ";".
std::string picture_patterns();
// Whether `lower_case_extension` is one of those extensions (compared exactly).
bool is_picture_extension(const char* lower_case_extension);

}  // namespace korvane
