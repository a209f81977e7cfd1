// A 12-megapixel photo-like JPEG (4000 x 3000, the avatar benchmark's picture) made into the
// avatar's 150 x 150 frame by decoding it at the scale the frame needs and area-averaging that,
// against the library's own floor and against the whole decode. Prints:
//   frame_from_reduced_vs_libjpeg_eighth: libjpeg decoding the file at 1/8 into a buffer, nothing
//     more (what djpeg -scale 1/8 does before writing) / our reduced decode and average
//   frame_from_reduced_vs_whole: the whole decode and its average / the reduced decode and average
//   zoom_part_vs_reduced_whole: the reduced whole / a quarter of the picture decoded alone at 8/8
// Each figure is the median of alternating pairs, printed with the pairs' spread; above 1 ours is
// faster.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include <jpeglib.h>

#include "bench/common/libjpeg_peer.h"
#include "bench/common/paired.h"
#include "bench/common/pictures.h"
#include "picture/formats/decoders.h"
#include "picture/formats/jpeg_scale.h"
#include "picture/imaging/scaler.h"

namespace {

using korvane::bench::kPairs;
using korvane::bench::timed_pairs;
using Bytes = std::vector<uint8_t>;

constexpr int32_t kFrame = 150;

void frame_of(const korvane::StillPicture& picture, const korvane::SourceRect& part, std::vector<uint8_t>& frame) {
  if (!korvane::scale_area_average_from(picture.view(), part,
                                        korvane::MutableImageView{frame.data(), kFrame, kFrame, kFrame * 3, 3}))
    std::abort();
}

}  // namespace

int main() {
  const Bytes file = korvane::bench::photo_like_jpeg(4000, 3000);
  const korvane::ByteSpan bytes{file.data(), file.size()};
  std::vector<uint8_t> frame(size_t(kFrame) * kFrame * 3);
  const auto reduced = [&] {
    const std::optional<korvane::JpegPictureInfo> info = korvane::jpeg_picture_info(bytes);
    if (!info) std::abort();
    const korvane::SourceRect whole = korvane::whole_source(info->width, info->height);
    const int scale = korvane::jpeg_scale_for(info->width, info->height, whole, kFrame, kFrame);
    const std::optional<korvane::StillPicture> picture = korvane::decode_jpeg_scaled(bytes, scale);
    if (!picture) std::abort();
    frame_of(*picture, korvane::jpeg_scaled_source(whole, info->width, info->height, scale), frame);
  };
  timed_pairs(
      "frame_from_reduced_vs_libjpeg_eighth", kPairs, reduced,
      [&] { korvane::bench::libjpeg_decode(file.data(), file.size(), 1); }, true);
  timed_pairs(
      "frame_from_reduced_vs_whole", kPairs, reduced,
      [&] {
        const std::optional<korvane::StillPicture> picture = korvane::decode_jpeg(bytes);
        if (!picture) std::abort();
        frame_of(*picture, korvane::whole_source(picture->width, picture->height), frame);
      },
      true);
  const korvane::SourceRect quarter{1000 * korvane::kSubpixels, 750 * korvane::kSubpixels, 3000 * korvane::kSubpixels,
                                    2250 * korvane::kSubpixels};
  timed_pairs(
      "zoom_part_vs_reduced_whole", kPairs,
      [&] {
        if (!korvane::decode_jpeg_part(bytes, 8, quarter)) std::abort();
      },
      [&] {
        if (!korvane::decode_jpeg_scaled(bytes, 8)) std::abort();
      },
      true);
  return 0;
}
