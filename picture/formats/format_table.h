// The table of picture formats: one row per format, read by everything that needs to know the
// formats (recognition and decoding, the picture box, the open dialog's filter, the drop's
// extension test, the korvane-picture tool, the fuzz targets). Adding a format is one row here
// and the format's own files.
//
// Rows are tested in table order and the first whose `recognise` accepts the first bytes
// decides, so strong magic numbers come first. The last row recognises nothing itself: it stands
// for the platform's own codecs, which get whatever bytes every other row refused, when the
// platform has handed them in (install_platform_decoder). Extensions are lower-case, without the
// dot.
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
  bool (*recognise)(ByteSpan head);  // null for the platform's row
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

// The platform's codecs (on Windows, the imaging component): the decoder of the table's last row,
// handed in once at start-up, before any picture is opened. Without one that row refuses
// everything as unrecognised.
using PlatformDecoder = std::optional<StillPicture> (*)(ByteSpan bytes, DecodeFailure* why);
void install_platform_decoder(PlatformDecoder decoder);

// The row of the built-in formats whose test accepts the first bytes of `bytes`, or null.
const PictureFormat* recognise_format(ByteSpan bytes);

// Recognises, then decodes with the row's decoder; bytes no row recognises go to the platform's
// row (unrecognised: nothing, why = unrecognised).
std::optional<StillPicture> decode_picture(ByteSpan bytes, DecodeFailure* why = nullptr);

// An opened picture: a still, or an animation of more than one frame. An animation reads the
// bytes it was opened on as it plays, so the opened picture keeps them.
struct OpenedPicture {
  Bytes bytes;
  std::optional<StillPicture> still;
  std::unique_ptr<Animation> animation;
  const PictureFormat* format = nullptr;  // the row that opened it
  bool opened() const { return still.has_value() || animation != nullptr; }
};

// The one opening of picture bytes, for the window, the avatar and the tools alike: the table's
// rows in order, the platform's last. A format that can animate gives an animation when the file
// holds more than one frame; otherwise the still. `observer`, when given, is told about a still's
// rows as its decoder finishes them (only formats with a decode_observed report any). Nothing
// opened (why set) for bytes that are empty, unrecognised or refused.
OpenedPicture open_picture(Bytes bytes, DecodeFailure* why = nullptr, DecodeObserver* observer = nullptr);

// Every extension of the table, then the platform codecs', each as "*.ext", joined by ";".
std::string picture_patterns();
// Whether `lower_case_extension` is one of those extensions (compared exactly).
bool is_picture_extension(const char* lower_case_extension);

}  // namespace korvane
