// JPEG through libjpeg: a silent error manager that jumps back here, an in-memory source that
// hands the library 4096 bytes at a time and a fake end-of-image marker once the data runs out
// (so a truncated file shows as far as its data goes), and default decompression parameters.
// Rows go straight into the still picture's layout (blue, green, red, rows top-down). CMYK and YCCK
// files come out of the library as CMYK and are converted row by row into the same place.
// The EXIF orientation is read from the file's own bytes (exif.h) and only recorded.
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>

#include "picture/formats/byte_reader.h"
#include "picture/formats/decoders.h"
#include "picture/formats/exif.h"

namespace korvane {
namespace {

constexpr size_t kRefillChunk = 4096;

// Hostile headers: a complete JPEG cannot describe more than a few hundred pixels per byte of
// data (every 8 x 8 block costs at least one Huffman-coded bit), so a header claiming far more
// than that is refused before the library allocates its buffers. Twice the most a complete file
// can reach leaves files that keep half their data (truncated downloads) decoding, while a
// 64 KB file can no longer ask for gigabytes.
constexpr uint64_t kMaxPixelsPerInputByte = 1024;
// Progressive files of thousands of scans would each sweep the whole coefficient buffer; real
// encoders write about ten.
constexpr int kMaxScans = 500;

struct SilentErrors {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  // Set before our own exits; the library's own errors are named from their message code.
  DecodeFailure reason = DecodeFailure::none;
};

DecodeFailure failure_of_library_error(int code) {
  switch (code) {
    case JERR_OUT_OF_MEMORY: return DecodeFailure::out_of_memory;
    case JERR_NO_IMAGE:
    case JERR_EMPTY_IMAGE: return DecodeFailure::no_pixels;
    case JERR_IMAGE_TOO_BIG:
    case JERR_WIDTH_OVERFLOW: return DecodeFailure::too_large;
    default: return DecodeFailure::bad_data;
  }
}

void error_exit(j_common_ptr cinfo) {
  SilentErrors* errors = reinterpret_cast<SilentErrors*>(cinfo->err);
  if (errors->reason == DecodeFailure::none) errors->reason = failure_of_library_error(errors->manager.msg_code);
  std::longjmp(errors->jump, 1);
}

// Leaves through the library's error path with our own reason.
void exit_with(j_common_ptr cinfo, DecodeFailure reason) {
  reinterpret_cast<SilentErrors*>(cinfo->err)->reason = reason;
  cinfo->err->error_exit(cinfo);
}
void emit_message(j_common_ptr, int) {}
void output_message(j_common_ptr) {}
void format_message(j_common_ptr, char* buffer) { buffer[0] = 0; }

struct MemorySource {
  jpeg_source_mgr manager;
  const uint8_t* data;
  size_t size;
  size_t delivered;
};

const JOCTET kFakeEndOfImage[2] = {0xFF, JPEG_EOI};

void init_source(j_decompress_ptr) {}

boolean fill_input_buffer(j_decompress_ptr cinfo) {
  MemorySource* source = reinterpret_cast<MemorySource*>(cinfo->src);
  if (source->delivered < source->size) {
    size_t n = source->size - source->delivered;
    if (n > kRefillChunk) n = kRefillChunk;
    source->manager.next_input_byte = source->data + source->delivered;
    source->manager.bytes_in_buffer = n;
    source->delivered += n;
    return TRUE;
  }
  if (source->delivered == 0) exit_with(reinterpret_cast<j_common_ptr>(cinfo), DecodeFailure::truncated);
  // Out of data: pretend the image ends here. The library warns (silently) and fills the rest.
  source->manager.next_input_byte = kFakeEndOfImage;
  source->manager.bytes_in_buffer = 2;
  return TRUE;
}

void skip_input_data(j_decompress_ptr cinfo, long count) {
  MemorySource* source = reinterpret_cast<MemorySource*>(cinfo->src);
  while (count > 0) {
    if (source->manager.bytes_in_buffer == 0) {
      fill_input_buffer(cinfo);
      // Past the end there is only the fake marker: leave it for the library to find.
      if (source->manager.next_input_byte == kFakeEndOfImage) return;
    }
    size_t available = source->manager.bytes_in_buffer;
    size_t n = static_cast<size_t>(count) < available ? static_cast<size_t>(count) : available;
    source->manager.next_input_byte += n;
    source->manager.bytes_in_buffer -= n;
    count -= static_cast<long>(n);
  }
}

void term_source(j_decompress_ptr) {}

void limit_scans(j_common_ptr cinfo) {
  if (!cinfo->is_decompressor) return;
  if (reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kMaxScans)
    exit_with(cinfo, DecodeFailure::too_large);
}

// Everything the jump may cross lives here, outside the setjmp frame's registers.
struct JpegJob {
  jpeg_decompress_struct cinfo;
  SilentErrors errors;
  MemorySource source;
  jpeg_progress_mgr progress;
  StillPicture picture;
};

// CMYK samples to blue, green, red as other viewers show them: each of red, green and blue is
// what its ink (cyan, magenta, yellow) and black leave of white. Photoshop writes the samples
// inverted and says so with its Adobe marker (and libjpeg's YCCK output follows the file's
// convention), so with that marker a sample already is the "left of white" value.
void cmyk_row_to_bgr(const JSAMPLE* in, uint8_t* out, JDIMENSION width, bool inverted) {
  for (JDIMENSION x = 0; x < width; ++x, in += 4, out += 3) {
    const unsigned k = inverted ? in[3] : 255u - in[3];
    for (int c = 0; c < 3; ++c) {
      const unsigned ink = inverted ? in[c] : 255u - in[c];
      out[2 - c] = static_cast<uint8_t>((ink * k + 127) / 255);
    }
  }
}

bool run(JpegJob& job, ByteSpan bytes, DecodeObserver* observer) {
  jpeg_decompress_struct& cinfo = job.cinfo;
  if (setjmp(job.errors.jump)) return false;
  jpeg_read_header(&cinfo, TRUE);
  j_common_ptr common = reinterpret_cast<j_common_ptr>(&cinfo);
  // libjpeg-turbo can decode arithmetic-coded files, but this program refuses them, as a
  // library built without that support does.
  if (cinfo.arith_code) exit_with(common, DecodeFailure::unsupported);
  const uint64_t pixels = checked_mul(cinfo.image_width, cinfo.image_height);
  if (pixels == 0) exit_with(common, DecodeFailure::no_pixels);
  if (pixels > kMaxPicturePixels || pixels > checked_mul(bytes.size, kMaxPixelsPerInputByte))
    exit_with(common, DecodeFailure::too_large);
  // Where the library would give red, green, blue or grey, it gives blue, green, red instead:
  // the same conversion with the bytes swapped, and grey repeated three times, so the rows can
  // go straight into their final place.
  const bool direct = cinfo.out_color_space == JCS_RGB || cinfo.out_color_space == JCS_GRAYSCALE;
  if (direct) cinfo.out_color_space = JCS_EXT_BGR;
  const bool cmyk = cinfo.out_color_space == JCS_CMYK;  // CMYK and YCCK files alike
  const bool inverted = cinfo.saw_Adobe_marker;
  jpeg_start_decompress(&cinfo);
  const JDIMENSION width = cinfo.output_width, height = cinfo.output_height;
  const uint64_t row_bytes = uint64_t{width} * 3;
  if (checked_mul(width, height) > kMaxPicturePixels) exit_with(common, DecodeFailure::too_large);
  job.picture.pixels = allocate_pixel_block(row_bytes * height);
  if (!job.picture.pixels.bytes) exit_with(common, DecodeFailure::out_of_memory);
  job.picture.orientation = jpeg_exif_orientation(bytes);
  uint8_t* const out = job.picture.pixels.bytes.get();
  if (direct || cmyk) {
    if (observer) {
      observer->orientation_known(job.picture.orientation);
      observer->pixels_ready(out, static_cast<int32_t>(width), static_cast<int32_t>(height));
    }
    constexpr int kRowsPerCall = 16;
    JSAMPROW rows[kRowsPerCall];
    // CMYK rows pass through a few rows of scratch on their way to their place.
    JSAMPARRAY scratch = nullptr;
    if (cmyk) scratch = (*cinfo.mem->alloc_sarray)(common, JPOOL_IMAGE, width * 4, kRowsPerCall);
    while (cinfo.output_scanline < height) {
      const JDIMENSION first = cinfo.output_scanline;
      const JDIMENSION n = height - first < kRowsPerCall ? height - first : kRowsPerCall;
      for (JDIMENSION i = 0; i < n; ++i) rows[i] = cmyk ? scratch[i] : out + (first + i) * row_bytes;
      const JDIMENSION got = jpeg_read_scanlines(&cinfo, rows, n);
      if (got == 0) return false;  // our source never suspends
      if (cmyk)
        for (JDIMENSION i = 0; i < got; ++i)
          cmyk_row_to_bgr(scratch[i], out + (first + i) * row_bytes, width, inverted);
      if (observer) observer->rows_complete(static_cast<int32_t>(cinfo.output_scanline));
    }
  } else {
    // Files of other component counts are read and not stored; black keeps the block defined.
    JSAMPARRAY row = (*cinfo.mem->alloc_sarray)(common, JPOOL_IMAGE, width * cinfo.output_components, 1);
    std::memset(out, 0, row_bytes * height);
    while (cinfo.output_scanline < height)
      if (jpeg_read_scanlines(&cinfo, row, 1) != 1) return false;
  }
  jpeg_finish_decompress(&cinfo);
  job.picture.width = static_cast<int32_t>(width);
  job.picture.height = static_cast<int32_t>(height);
  job.picture.channels = 3;
  return true;
}

}  // namespace

bool is_jpeg(ByteSpan head) { return head.size >= 6 && head.data[0] == 0xFF && head.data[1] == 0xD8; }

std::optional<StillPicture> decode_jpeg(ByteSpan bytes, DecodeFailure* why) {
  return decode_jpeg_observed(bytes, nullptr, why);
}

std::optional<StillPicture> decode_jpeg_observed(ByteSpan bytes, DecodeObserver* observer, DecodeFailure* why) {
  clear_failure(why);
  if (!bytes.data || bytes.size == 0) return refuse(why, DecodeFailure::truncated);
  auto job = std::make_unique<JpegJob>();
  jpeg_decompress_struct& cinfo = job->cinfo;
  cinfo.err = jpeg_std_error(&job->errors.manager);
  job->errors.manager.error_exit = error_exit;
  job->errors.manager.emit_message = emit_message;
  job->errors.manager.output_message = output_message;
  job->errors.manager.format_message = format_message;
  if (setjmp(job->errors.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return refuse(why, job->errors.reason == DecodeFailure::none ? DecodeFailure::out_of_memory : job->errors.reason);
  }
  jpeg_create_decompress(&cinfo);

  job->source.manager.init_source = init_source;
  job->source.manager.fill_input_buffer = fill_input_buffer;
  job->source.manager.skip_input_data = skip_input_data;
  job->source.manager.resync_to_restart = jpeg_resync_to_restart;
  job->source.manager.term_source = term_source;
  job->source.manager.next_input_byte = nullptr;
  job->source.manager.bytes_in_buffer = 0;
  job->source.data = bytes.data;
  job->source.size = bytes.size;
  job->source.delivered = 0;
  cinfo.src = &job->source.manager;
  job->progress.progress_monitor = limit_scans;
  cinfo.progress = &job->progress;

  const bool ok = run(*job, bytes, observer);
  // The block is still the job's here: whoever reads it beside the decoder stops first.
  if (observer) observer->decoding_ended(ok);
  jpeg_destroy_decompress(&cinfo);
  if (!ok) return refuse(why, job->errors.reason == DecodeFailure::none ? DecodeFailure::bad_data : job->errors.reason);
  return std::move(job->picture);
}

}  // namespace korvane
