// JPEG files for tests and benchmarks, made with libjpeg's compressor at run time.
// fill_row(y, rgb) writes image row y (top row first) as width red, green, blue samples.
#pragma once
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <jpeglib.h>

namespace korvane::test {

namespace jpeg_writer_detail {

// libjpeg's compressor into memory: `set_up(cinfo)` adjusts the parameters after the defaults,
// `fill_row(y, row)` gives row y's samples (`components` a pixel).
template <class SetUp, class FillRow>
std::vector<uint8_t> compress(int width, int height, int components, J_COLOR_SPACE space, SetUp set_up,
                              FillRow fill_row) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr errors;
  cinfo.err = jpeg_std_error(&errors);
  jpeg_create_compress(&cinfo);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &out, &size);
  cinfo.image_width = static_cast<JDIMENSION>(width);
  cinfo.image_height = static_cast<JDIMENSION>(height);
  cinfo.input_components = components;
  cinfo.in_color_space = space;
  jpeg_set_defaults(&cinfo);
  set_up(cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<JSAMPLE> row(static_cast<size_t>(width) * components);
  while (cinfo.next_scanline < cinfo.image_height) {
    fill_row(static_cast<int>(cinfo.next_scanline), row.data());
    JSAMPROW p = row.data();
    jpeg_write_scanlines(&cinfo, &p, 1);
  }
  jpeg_finish_compress(&cinfo);
  std::vector<uint8_t> bytes(out, out + size);
  jpeg_destroy_compress(&cinfo);
  std::free(out);
  return bytes;
}

}  // namespace jpeg_writer_detail

template <class FillRow>
std::vector<uint8_t> write_jpeg(int width, int height, int quality, bool arithmetic, FillRow fill_row) {
  return jpeg_writer_detail::compress(
      width, height, 3, JCS_RGB,
      [&](jpeg_compress_struct& cinfo) {
        jpeg_set_quality(&cinfo, quality, TRUE);
        cinfo.arith_code = arithmetic;
      },
      fill_row);
}

// A CMYK JPEG from width * height * 4 samples (top row first), stored as CMYK or converted to
// YCCK; libjpeg writes the samples as given, and the Adobe marker only when asked to.
inline std::vector<uint8_t> write_cmyk_jpeg(int width, int height, const std::vector<uint8_t>& samples, bool ycck,
                                            bool adobe_marker) {
  return jpeg_writer_detail::compress(
      width, height, 4, JCS_CMYK,
      [&](jpeg_compress_struct& cinfo) {
        jpeg_set_colorspace(&cinfo, ycck ? JCS_YCCK : JCS_CMYK);
        cinfo.write_Adobe_marker = adobe_marker;
        jpeg_set_quality(&cinfo, 95, TRUE);
      },
      [&](int y, JSAMPLE* row) {
        std::memcpy(row, samples.data() + static_cast<size_t>(y) * width * 4, static_cast<size_t>(width) * 4);
      });
}

}  // namespace korvane::test
