#include "picture/formats/png_writer.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <new>
#include <vector>

namespace korvane {
namespace {

// What the write callback fills. It lives outside the setjmp region, so a longjmp out of libpng
// skips no destructor of it.
struct WriteState {
  std::vector<uint8_t> file;
  bool out_of_room = false;
};

void append(png_structp png, png_bytep data, png_size_t size) {
  WriteState& state = *static_cast<WriteState*>(png_get_io_ptr(png));
  // A byte value counts its length in a signed 32-bit number.
  if (size > size_t{INT32_MAX} - state.file.size()) {
    state.out_of_room = true;
    png_error(png, "too large");
  }
  try {
    state.file.insert(state.file.end(), data, data + size);
  } catch (const std::bad_alloc&) {
    state.out_of_room = true;
    png_error(png, "out of memory");
  }
}
void flush(png_structp) {}
[[noreturn]] void on_error(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void on_warning(png_structp, png_const_charp) {}

// Everything between setjmp and the last libpng call is plain data or lives in `state`.
bool run_libpng(const ImageView& image, PngEffort effort, WriteState& state) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, on_error, on_warning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &state, append, flush);
  const bool alpha = image.bytes_per_pixel == 4;
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
               alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (effort == PngEffort::fast) {
    // Stored, unfiltered: a 1920 x 1080 picture with alpha comes in three times as fast as at
    // deflate's level 1 (bench/native/clipboard_dib_bench.cpp), and it is no bigger than the
    // pixels themselves.
    png_set_compression_level(png, 0);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  }
  png_write_info(png, info);
  png_set_bgr(png);
  for (int32_t y = 0; y < image.height; ++y)
    png_write_row(png, const_cast<png_bytep>(image.rows + static_cast<ptrdiff_t>(y) * image.stride));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

Bytes encode_png(const ImageView& image, PngEffort effort) {
  if (!image.rows || image.width <= 0 || image.height <= 0 ||
      (image.bytes_per_pixel != 3 && image.bytes_per_pixel != 4))
    return Bytes();
  WriteState state;
  if (!run_libpng(image, effort, state) || state.file.empty()) return Bytes();
  Bytes file = Bytes::try_allocate(static_cast<int32_t>(state.file.size()));
  if (!file.missing()) std::memcpy(file.data(), state.file.data(), state.file.size());
  return file;
}

}  // namespace korvane
