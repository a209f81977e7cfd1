/*
 * Decodes the still image of a PNG into a tightly packed StillPicture. read_png_header checks the
 * signature and IHDR, and the pixel count is held to kMaxPicturePixels. One chunk walk then adds
 * up the IDAT sizes, notes any acTL and takes the orientation from the first eXIf. An animated
 * file may hand back png_lone_frame's result instead. Otherwise libpng decodes the whole file into
 * a block that StillTarget allocates once the channel count is known, and only after the
 * compressed size is shown able to back the inflated size.
 */
#include "picture/formats/png.h"

#include <cstring>

#include "picture/formats/byte_reader.h"
#include "picture/formats/decoders.h"
#include "picture/formats/png_stream.h"

namespace korvane {
namespace {

// The picture's own block, allocated once libpng has said how many channels it needs.
class StillTarget : public PngRowsTarget {
 public:
  // The stride is width * channels with no padding, as StillPicture requires, and the size is
  // multiplied in 64 bits so that large sides cannot wrap.
  uint8_t* rows(uint32_t width, uint32_t height, int channels, ptrdiff_t& stride, DecodeFailure& why) override {
    block = allocate_pixel_block(uint64_t{width} * height * channels);
    if (!block.bytes) {
      why = DecodeFailure::out_of_memory;
      return nullptr;
    }
    this->channels = channels;
    stride = ptrdiff_t(width) * channels;
    return block.bytes.get();
  }
  PixelBlock block;
  int channels = 0;
};

}  // namespace

bool is_png(ByteSpan head) {
  return head.data && head.size >= kPngSignatureSize && std::memcmp(head.data, kPngSignature, kPngSignatureSize) == 0;
}

std::optional<StillPicture> decode_png(ByteSpan bytes, DecodeFailure* why) {
  clear_failure(why);
  PngHeader header;
  PngChunk chunk;
  DecodeFailure reason = DecodeFailure::none;
  if (!read_png_header(bytes, header, chunk, reason)) return refuse(why, reason);
  // For example, 100000 x 100000 is 10^10 in 64 bits, which is refused here before any walk or
  // allocation.
  if (uint64_t{header.width} * header.height > kMaxPicturePixels) return refuse(why, DecodeFailure::too_large);

  // One walk over the chunk headers: the compressed data there is, and the orientation.
  uint64_t compressed = 0;
  int orientation = 1;
  bool exif_seen = false, animated = false;
  PngChunkWalker walker(bytes);
  while (walker.next(chunk)) {
    if (chunk.type == png_chunk_type("acTL")) {
      animated = true;
    } else if (chunk.type == png_chunk_type("IDAT")) {
      compressed += chunk.data.size;
    } else if (chunk.type == png_chunk_type("eXIf") && !exif_seen) {
      exif_seen = true;
      orientation = png_exif_orientation(chunk.data);
    }
  }
  // When png_lone_frame gives nothing, an animated file falls through to its default image.
  if (animated)
    if (std::optional<StillPicture> frame = png_lone_frame(bytes)) return frame;
  // With no IDAT bytes, a walk that stopped inside a chunk or before IEND means truncated;
  // otherwise the file has no_pixels.
  if (compressed == 0) return refuse(why, walker.cut_short() ? DecodeFailure::truncated : DecodeFailure::no_pixels);
  // For example, 8-bit RGB at 1000 x 1000, not interlaced, inflates to 1000 * (1 + 3000) =
  // 3,001,000 bytes, so at least 2,908 compressed bytes are needed (2,908 * 1032 ≥ 3,001,000).
  if (!png_data_can_back(compressed, png_inflated_size(header, header.width, header.height)))
    return refuse(why, walker.cut_short() ? DecodeFailure::truncated : DecodeFailure::too_large);

  StillTarget target;
  // The whole file is one piece; its CRCs are not marked as checked, so libpng checks them.
  const PngStream stream{&bytes, 1, false};
  if (!read_png_rows(stream, PngPixelLayout::as_stored, target, reason)) return refuse(why, reason);
  StillPicture picture;
  picture.width = int32_t(header.width);
  picture.height = int32_t(header.height);
  picture.channels = target.channels;
  picture.pixels = std::move(target.block);
  picture.orientation = orientation;
  return picture;
}

}  // namespace korvane
