// Owned blocks of pixels and the limits on their size: what decoders and the animation canvas
// allocate, without throwing, before they trust a header's sizes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

namespace korvane {

// Nothing larger decodes at all: 2^28 pixels (268 megapixels), far above any camera, keeps
// width * height * 4 below 2^31 and every size computation inside 64 bits.
constexpr uint64_t kMaxPicturePixels = uint64_t{1} << 28;
// Animation canvases are held to an eighth of that, 2^25 pixels (a 128 MiB canvas, 5,792 x 5,792
// when square): a GIF header names its screen size with nothing to back it, and every frame of
// an animation is decoded again each time it is due, so no frame larger than a canvas is decoded
// either. A GIF's first frame, shown as a still, is composed under the same limit.
constexpr uint64_t kMaxCanvasPixels = kMaxPicturePixels >> 3;

struct PixelBlock {
  std::unique_ptr<uint8_t[]> bytes;
  size_t size = 0;
};

// An uninitialised pixel block (big blocks are not zero-filled); empty on failure.
inline PixelBlock allocate_pixel_block(uint64_t size) {
  PixelBlock block;
  if (size == 0 || size > SIZE_MAX) return block;
  block.bytes.reset(new (std::nothrow) uint8_t[static_cast<size_t>(size)]);
  if (block.bytes) block.size = static_cast<size_t>(size);
  return block;
}

}  // namespace korvane
