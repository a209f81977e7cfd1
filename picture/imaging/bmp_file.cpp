/*
 * Writes and reads BMP file images in one fixed layout: 24-bit, uncompressed and bottom-up.
 * bmp_layout computes the row stride and the sizes in 64 bits, and it rejects any file that would
 * pass INT32_MAX bytes. Both encoders write the 54 header bytes and then the rows in reverse order
 * from a top-down view. view_bmp accepts a file only when its fixed header fields, its declared
 * length and its actual length all match what bmp_layout gives for its width and height.
 */
#include "picture/imaging/bmp_file.h"

#include <cstring>

namespace korvane {
namespace {

void put16(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
  put16(p, v);
  put16(p + 2, v >> 16);
}
uint32_t get16(const uint8_t* p) { return uint32_t{p[0]} | uint32_t{p[1]} << 8; }
uint32_t get32(const uint8_t* p) { return get16(p) | get16(p + 2) << 16; }

}  // namespace

std::optional<BmpLayout> bmp_layout(int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) return std::nullopt;
  // Rounds 24 bits a pixel up to whole 32-bit words. For example, width 5 needs 15 bytes and gets
  // a stride of 16.
  const int64_t stride = (int64_t{width} * 24 + 31) / 32 * 4;
  const int64_t image = stride * int64_t{height};
  // Keeps the file size, header included, within a signed 32-bit length.
  if (image > int64_t{INT32_MAX} - kBmpHeaderSize) return std::nullopt;
  BmpLayout layout;
  layout.row_stride = static_cast<int32_t>(stride);
  layout.image_size = static_cast<int32_t>(image);
  layout.file_size = static_cast<int32_t>(image + kBmpHeaderSize);
  return layout;
}

void write_bmp_headers(uint8_t* out, int32_t width, int32_t height, int32_t image_size) {
  // Fields left at zero include the reserved bytes, compression (uncompressed), resolution and
  // colour counts. A positive height at offset 22 marks the rows as bottom-up.
  std::memset(out, 0, kBmpHeaderSize);
  out[0] = 'B';
  out[1] = 'M';
  put32(out + 2, static_cast<uint32_t>(image_size) + kBmpHeaderSize);
  put32(out + 10, kBmpHeaderSize);
  put32(out + 14, 40);
  put32(out + 18, static_cast<uint32_t>(width));
  put32(out + 22, static_cast<uint32_t>(height));
  put16(out + 26, 1);
  put16(out + 28, 24);
  put32(out + 34, static_cast<uint32_t>(image_size));
}

Bytes encode_bmp(int32_t width, int32_t height, const uint8_t* bottom_up_rows) {
  const std::optional<BmpLayout> layout = bmp_layout(width, height);
  if (!layout || !bottom_up_rows) return Bytes();
  const ptrdiff_t stride = layout->row_stride;
  // Points at the last stored row, the picture's top, with a negative stride so the view reads
  // top-down. With height 3 and stride 16 it starts at offset 32 and steps by -16. encode_bmp then
  // reverses it again into file order.
  return encode_bmp(ImageView{bottom_up_rows + (height - 1) * stride, width, height, -stride, 3});
}

Bytes encode_bmp(const ImageView& image) {
  const std::optional<BmpLayout> layout = bmp_layout(image.width, image.height);
  if (!layout || !image.rows || (image.bytes_per_pixel != 3 && image.bytes_per_pixel != 4)) return Bytes();
  Bytes file = Bytes::allocate(layout->file_size);
  write_bmp_headers(file.data(), image.width, image.height, layout->image_size);
  for (int32_t y = 0; y < image.height; ++y) {
    // File rows run bottom first; padding bytes are zeros.
    const uint8_t* in = image.rows + static_cast<ptrdiff_t>(image.height - 1 - y) * image.stride;
    uint8_t* out = file.data() + kBmpHeaderSize + static_cast<ptrdiff_t>(y) * layout->row_stride;
    if (image.bytes_per_pixel == 3) {
      std::memcpy(out, in, static_cast<size_t>(image.width) * 3);
    } else {
      for (int32_t x = 0; x < image.width; ++x) std::memcpy(out + x * 3, in + x * 4, 3);
    }
    // The padding is written explicitly rather than relying on the allocation's contents.
    std::memset(out + image.width * 3, 0, static_cast<size_t>(layout->row_stride - image.width * 3));
  }
  return file;
}

std::optional<BmpView> view_bmp(ByteSpan file) {
  if (!file.data || file.size < static_cast<size_t>(kBmpHeaderSize)) return std::nullopt;
  const uint8_t* p = file.data;
  // The fixed fields checked are the pixel offset 54, the information header size 40, one plane,
  // 24 bits, no compression at offset 30, and no colour count at offset 46. A negative height
  // fails in bmp_layout.
  if (p[0] != 'B' || p[1] != 'M' || get32(p + 10) != 54 || get32(p + 14) != 40 || get16(p + 26) != 1 ||
      get16(p + 28) != 24 || get32(p + 30) != 0 || get32(p + 46) != 0) {
    return std::nullopt;
  }
  const int32_t width = static_cast<int32_t>(get32(p + 18));
  const int32_t height = static_cast<int32_t>(get32(p + 22));
  const std::optional<BmpLayout> layout = bmp_layout(width, height);
  // Both the header's declared size and the real length must equal the computed size, so every
  // pixel() address stays inside the file.
  if (!layout || get32(p + 2) != static_cast<uint32_t>(layout->file_size) ||
      file.size != static_cast<size_t>(layout->file_size)) {
    return std::nullopt;
  }
  BmpView view;
  view.width = width;
  view.height = height;
  view.row_stride = layout->row_stride;
  view.bottom_row = p + kBmpHeaderSize;
  return view;
}

}  // namespace korvane
