// A JPEG decoded at the size the frame needs rather than whole: libjpeg scales in the inverse
// DCT, so a picture decoded at M/8 (M = 1 ... 8) costs little more than reading its data, and
// holds ceil(width * M / 8) x ceil(height * M / 8) pixels. Each of its pixels stands for an
// 8/M x 8/M square of the stored picture (the last row and column for what is left of one).
//
// The decoders give the picture in decode_jpeg()'s layout (blue, green, red; rows top-down; the
// EXIF orientation recorded, the pixels as stored), refuse what decode_jpeg() refuses for the same
// reasons, and show a truncated file as far as its data goes, as it does. At 8/8 they give
// decode_jpeg()'s bytes. (They live in jpeg.cpp, beside the whole decode whose steps they share.)
//
// The choice of scale and the mapping of a part of the stored picture into a reduced decode are
// plain arithmetic on sizes and source rectangles (scaler.h's 1/256 pixel units).
#pragma once
#include <cstdint>
#include <optional>

#include "picture/formats/picture_format.h"
#include "picture/imaging/scaler.h"
#include "picture/picture.h"
#include "values/bytes.h"

namespace korvane {

constexpr int kJpegFullScale = 8;  // M of M/8 for the whole decode

// A JPEG's stored size and EXIF orientation from its headers alone (no pixel is decoded); none
// when decode_jpeg() would refuse the file on its headers.
struct JpegPictureInfo {
  int32_t width = 0;
  int32_t height = 0;
  int orientation = 1;
};
std::optional<JpegPictureInfo> jpeg_picture_info(ByteSpan bytes);

// The whole picture at scale_eighths / 8 (1 to 8; anything else refuses as unsupported).
std::optional<StillPicture> decode_jpeg_scaled(ByteSpan bytes, int scale_eighths, DecodeFailure* why = nullptr);

// The pixels of the picture decoded at scale_eighths / 8 that lie under `part` of the stored
// picture (jpeg_pixels_under), only those decoded: libjpeg starts the columns at a boundary of its
// coded blocks, so `placed` (where the pixels lie in the whole reduced picture) may reach further
// left than asked, and `shown` is `part` in `picture`'s own coordinates, ready for
// scale_area_average_from(). The data below the part is still read (hardly decoded), so that a file
// refused whole is refused here too. Refuses as bad_header a part that is empty or reaches outside
// the picture.
struct JpegPart {
  StillPicture picture;
  PixelRect placed;
  SourceRect shown;
};
std::optional<JpegPart> decode_jpeg_part(ByteSpan bytes, int scale_eighths, const SourceRect& part,
                                         DecodeFailure* why = nullptr);

// ceil(length * scale_eighths / 8): the length libjpeg gives a side at that scale.
int32_t jpeg_scaled_length(int32_t length, int scale_eighths);

// The smallest scale M/8 whose pixels still cover `part` of a width x height stored picture at
// least twice over in each direction when it is shown in target_width x target_height (sizes in
// stored orientation): part width * M / 8 >= 2 * target_width, and the same for the heights. The
// last column or row of a reduced decode only counts for the part of the picture it stands for.
// 8 when no smaller scale does, or when the part is empty or reaches outside the picture.
int jpeg_scale_for(int32_t width, int32_t height, const SourceRect& part, int32_t target_width, int32_t target_height);

// `part` of the stored picture in the coordinates of its decode at scale_eighths / 8: every edge
// times M / 8, to the nearest 1/256 pixel (never empty, always inside the reduced picture).
SourceRect jpeg_scaled_source(const SourceRect& part, int32_t width, int32_t height, int scale_eighths);

// The pixels of a width x height (reduced) picture that `part` (in its coordinates) touches.
PixelRect jpeg_pixels_under(const SourceRect& part, int32_t width, int32_t height);

}  // namespace korvane
