#include "fuzz/fuzz_checks.h"
#include "picture/formats/decoders.h"
#include "picture/formats/exif.h"
#include "picture/formats/jpeg_scale.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  korvane::DecodeFailure why = korvane::DecodeFailure::none;
  const korvane::ByteSpan bytes{data, size};
  auto picture = korvane::decode_jpeg(bytes, &why);
  if (picture) korvane::check_decoded(*picture);
  if (bool(picture) != (why == korvane::DecodeFailure::none)) std::abort();
  // The marker walk on its own, past whatever made the library give up.
  const int orientation = korvane::jpeg_exif_orientation(bytes);
  if (orientation < 1 || orientation > 8) std::abort();
  if (size == 0) return 0;
  // A reduced decode, and one of a part, at a scale the first byte picks: refused exactly when
  // the whole decode refuses, and of the size the scale gives.
  const int scale = 1 + data[0] % 8;
  korvane::DecodeFailure reduced_why = korvane::DecodeFailure::none;
  auto reduced = korvane::decode_jpeg_scaled(bytes, scale, &reduced_why);
  if (bool(reduced) != bool(picture) || reduced_why != why) std::abort();
  if (!picture) return 0;
  korvane::check_decoded(*reduced);
  if (reduced->width != korvane::jpeg_scaled_length(picture->width, scale) ||
      reduced->height != korvane::jpeg_scaled_length(picture->height, scale))
    std::abort();
  const korvane::SourceRect part{picture->width * korvane::kSubpixels / 3, picture->height * korvane::kSubpixels / 2,
                                 picture->width * korvane::kSubpixels, picture->height * korvane::kSubpixels};
  auto piece = korvane::decode_jpeg_part(bytes, scale, part, &reduced_why);
  if (!piece) std::abort();
  korvane::check_decoded(piece->picture);
  if (piece->placed.right != reduced->width || piece->placed.bottom != reduced->height) std::abort();
  return 0;
}
