/*
 * Produces a plain 24-bit picture for the tools and writes it as a BMP file. Pixels are held
 * bottom-up at three bytes each, so at() maps a row counted from the top to its place in storage.
 * to_true_colour fills such an image from the box's own view of a decoded picture, the first GIF
 * frame over white, or an icon over white, and encode_bmp24 pads its rows.
 */
#include "picture/true_colour.h"

#include <cstring>

#include "picture/bmp_file.h"
#include "picture/gif.h"
#include "picture/icon_pixels.h"
#include "picture/orientation.h"
#include "picture/picture_box.h"

namespace korvane {
namespace {

TrueColourImage blank(int32_t width, int32_t height, uint8_t fill) {
  TrueColourImage image;
  image.width = width;
  image.height = height;
  image.pixels.assign(size_t(width) * size_t(height) * 3, fill);
  return image;
}

// Pixel (x, y) counted from the top.
uint8_t* at(TrueColourImage& image, int64_t x, int64_t y) {
  // Row y from the top is stored at height - 1 - y: in a 10-row image, row 0 is last in memory.
  return image.pixels.data() + ((image.height - 1 - y) * int64_t(image.width) + x) * 3;
}

std::optional<TrueColourImage> first_gif_frame(ByteSpan bytes) {
  GifStream state;
  if (!parse_gif_header(bytes, state)) return std::nullopt;
  // The screen is the header's word alone; the canvas is held to the same limit as pictures.
  if (uint64_t(state.screen_width) * state.screen_height > kMaxPicturePixels) return std::nullopt;
  TrueColourImage canvas = blank(state.screen_width, state.screen_height, 0xFF);
  GifFrame frame;
  // A GIF with no frame still gives its white screen.
  if (!next_gif_frame(state, frame)) return canvas;
  for (int32_t y = 0; y < frame.height; ++y) {
    const int64_t cy = int64_t(state.frame_top) + y;
    // The frame is clipped to the screen on the right and bottom.
    if (cy >= canvas.height) break;
    for (int32_t x = 0; x < frame.width; ++x) {
      const int64_t cx = int64_t(state.frame_left) + x;
      if (cx >= canvas.width) break;
      const uint8_t* c = frame.palette[frame.indices[size_t(y) * frame.stride + x]];
      // A colour matching the key colour is skipped, leaving the white underneath.
      if (state.transparency && c[0] == state.key_blue && c[1] == state.key_green && c[2] == state.key_red) continue;
      std::memcpy(at(canvas, cx, cy), c, 3);
    }
  }
  return canvas;
}

}  // namespace

std::optional<TrueColourImage> to_true_colour(const DecodedPicture& picture, ByteSpan bytes) {
  switch (picture.kind) {
    case PictureKind::bmp:
    case PictureKind::jpeg:
    case PictureKind::pcx8:
    case PictureKind::pcx1: {
      // The picture box's own view of the pixels, so the tool shows exactly what the box scales.
      // Turned and mirrored as its EXIF orientation says, as the box shows it.
      const TrueColourPicture view = true_colour_of(picture);
      if (!view.view.rows || view.view.bytes_per_pixel != 3) return std::nullopt;
      int32_t width = view.view.width, height = view.view.height;
      stored_size_for(picture.orientation, width, height);
      TrueColourImage image = blank(width, height, 0);
      const ptrdiff_t row = static_cast<ptrdiff_t>(width) * 3;
      // The target starts at the top row, which is stored last, and steps back by a row, so
      // orient_image writes top-down into the bottom-up storage.
      orient_image(view.view, MutableImageView{at(image, 0, 0), width, height, -row, 3}, picture.orientation);
      return image;
    }
    case PictureKind::gif: return first_gif_frame(bytes);
    case PictureKind::icon:
    case PictureKind::cursor: return icon_over_white(bytes, picture.icon_image);
    default: return std::nullopt;
  }
}

std::vector<uint8_t> encode_bmp24(const TrueColourImage& image) {
  // Rows are padded to four bytes: 5 pixels make 15 bytes, padded to 16. The zero fill leaves the
  // padding zero.
  const size_t row = size_t(image.width) * 3, padded = (row + 3) & ~size_t{3};
  const size_t data = padded * size_t(image.height);
  std::vector<uint8_t> file(54 + data, 0);
  write_bmp_headers(file.data(), image.width, image.height, static_cast<int32_t>(data));
  for (int32_t y = 0; y < image.height; ++y)
    std::memcpy(file.data() + 54 + size_t(y) * padded, image.pixels.data() + size_t(y) * row, row);
  return file;
}

}  // namespace korvane
