// JPEG through libjpeg: a silent error manager that jumps back here, an in-memory source that
// hands the library 4096 bytes at a time and a fake end-of-image marker once the data runs out
// (so a truncated file shows as far as its data goes), and default decompression parameters.
// Rows go straight into the still picture's layout (blue, green, red, rows top-down). CMYK and YCCK
// files come out of the library as CMYK and are converted row by row into the same place.
// The EXIF orientation is read from the file's own bytes (exif.h) and only recorded.
// The reduced decodes (jpeg_scale.h) run the same steps with the library's DCT scaling set, and
// for a part, its cropped and skipped rows; the whole decode leaves the scale untouched.
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>

#include "picture/formats/byte_reader.h"
#include "picture/formats/decoders.h"
#include "picture/formats/exif.h"
#include "picture/formats/jpeg_scale.h"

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

// What to decode: the whole picture or the pixels under a part of it, at scale_eighths / 8.
struct Request {
  int scale_eighths = kJpegFullScale;
  bool whole = true;
  SourceRect part;  // of the stored picture, when not whole
};

// Everything the jump may cross lives here, outside the setjmp frame's registers.
struct JpegJob {
  jpeg_decompress_struct cinfo;
  SilentErrors errors;
  MemorySource source;
  jpeg_progress_mgr progress;
  Request request;
  StillPicture picture;
  PixelRect placed;  // in the whole picture at the requested scale
  SourceRect shown;  // the part in the picture's coordinates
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

// Why the headers alone (read by the caller) make the file one this program refuses, or none.
DecodeFailure header_refusal(const jpeg_decompress_struct& cinfo, ByteSpan bytes) {
  // libjpeg-turbo can decode arithmetic-coded files, but this program refuses them, as a
  // library built without that support does.
  if (cinfo.arith_code) return DecodeFailure::unsupported;
  const uint64_t pixels = checked_mul(cinfo.image_width, cinfo.image_height);
  if (pixels == 0) return DecodeFailure::no_pixels;
  if (pixels > kMaxPicturePixels || pixels > checked_mul(bytes.size, kMaxPixelsPerInputByte))
    return DecodeFailure::too_large;
  return DecodeFailure::none;
}

bool run(JpegJob& job, ByteSpan bytes, DecodeObserver* observer) {
  jpeg_decompress_struct& cinfo = job.cinfo;
  if (setjmp(job.errors.jump)) return false;
  jpeg_read_header(&cinfo, TRUE);
  j_common_ptr common = reinterpret_cast<j_common_ptr>(&cinfo);
  const DecodeFailure refusal = header_refusal(cinfo, bytes);
  if (refusal != DecodeFailure::none) exit_with(common, refusal);
  // The whole decode leaves the scale at the library's default, so that its bytes cannot move.
  if (job.request.scale_eighths != kJpegFullScale) {
    cinfo.scale_num = static_cast<unsigned>(job.request.scale_eighths);
    cinfo.scale_denom = kJpegFullScale;
  }
  // Where the library would give red, green, blue or grey, it gives blue, green, red instead:
  // the same conversion with the bytes swapped, and grey repeated three times, so the rows can
  // go straight into their final place.
  const bool direct = cinfo.out_color_space == JCS_RGB || cinfo.out_color_space == JCS_GRAYSCALE;
  if (direct) cinfo.out_color_space = JCS_EXT_BGR;
  const bool cmyk = cinfo.out_color_space == JCS_CMYK;  // CMYK and YCCK files alike
  const bool inverted = cinfo.saw_Adobe_marker;
  jpeg_start_decompress(&cinfo);
  PixelRect& placed = job.placed;
  placed = PixelRect{0, 0, static_cast<int32_t>(cinfo.output_width), static_cast<int32_t>(cinfo.output_height)};
  job.shown = whole_source(placed.right, placed.bottom);
  if (!job.request.whole) {
    const SourceRect& part = job.request.part;
    const int32_t image_width = static_cast<int32_t>(cinfo.image_width);
    const int32_t image_height = static_cast<int32_t>(cinfo.image_height);
    const SourceRect whole = whole_source(image_width, image_height);
    if (part.left < 0 || part.top < 0 || part.right <= part.left || part.bottom <= part.top ||
        part.right > whole.right || part.bottom > whole.bottom)
      exit_with(common, DecodeFailure::bad_header);
    const SourceRect scaled = jpeg_scaled_source(part, image_width, image_height, job.request.scale_eighths);
    placed = jpeg_pixels_under(scaled, placed.right, placed.bottom);
    if (placed.empty()) exit_with(common, DecodeFailure::bad_header);
    JDIMENSION left = static_cast<JDIMENSION>(placed.left),
               columns = static_cast<JDIMENSION>(placed.right - placed.left);
    jpeg_crop_scanline(&cinfo, &left, &columns);  // moves the left edge to a block boundary
    placed.left = static_cast<int32_t>(left);
    placed.right = static_cast<int32_t>(left + columns);
    job.shown =
        SourceRect{scaled.left - int64_t{placed.left} * kSubpixels, scaled.top - int64_t{placed.top} * kSubpixels,
                   scaled.right - int64_t{placed.left} * kSubpixels, scaled.bottom - int64_t{placed.top} * kSubpixels};
  }
  const JDIMENSION width = cinfo.output_width;
  const JDIMENSION top = static_cast<JDIMENSION>(placed.top), bottom = static_cast<JDIMENSION>(placed.bottom);
  const JDIMENSION height = bottom - top;
  const uint64_t row_bytes = uint64_t{width} * 3;
  if (checked_mul(width, height) > kMaxPicturePixels) exit_with(common, DecodeFailure::too_large);
  job.picture.pixels = allocate_pixel_block(row_bytes * height);
  if (!job.picture.pixels.bytes) exit_with(common, DecodeFailure::out_of_memory);
  job.picture.orientation = jpeg_exif_orientation(bytes);
  uint8_t* const out = job.picture.pixels.bytes.get();
  if (top > 0) jpeg_skip_scanlines(&cinfo, top);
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
    while (cinfo.output_scanline < bottom) {
      const JDIMENSION first = cinfo.output_scanline - top;
      const JDIMENSION n = height - first < kRowsPerCall ? height - first : kRowsPerCall;
      for (JDIMENSION i = 0; i < n; ++i) rows[i] = cmyk ? scratch[i] : out + (first + i) * row_bytes;
      const JDIMENSION got = jpeg_read_scanlines(&cinfo, rows, n);
      if (got == 0) return false;  // our source never suspends
      if (cmyk)
        for (JDIMENSION i = 0; i < got; ++i)
          cmyk_row_to_bgr(scratch[i], out + (first + i) * row_bytes, width, inverted);
      if (observer) observer->rows_complete(static_cast<int32_t>(cinfo.output_scanline - top));
    }
  } else {
    // Files of other component counts are read and not stored; black keeps the block defined.
    JSAMPARRAY row = (*cinfo.mem->alloc_sarray)(common, JPOOL_IMAGE, width * cinfo.output_components, 1);
    std::memset(out, 0, row_bytes * height);
    while (cinfo.output_scanline < bottom)
      if (jpeg_read_scanlines(&cinfo, row, 1) != 1) return false;
  }
  // The data below a part is still read, so that damage there refuses the file as the whole
  // decode would. Asked to skip to the end, the library stops reading instead; so all rows but
  // the last are skipped (their data read, not transformed) and the last one is decoded.
  if (cinfo.output_scanline < cinfo.output_height) {
    const JDIMENSION rest = cinfo.output_height - cinfo.output_scanline;
    if (rest > 1) jpeg_skip_scanlines(&cinfo, rest - 1);
    JSAMPARRAY last = (*cinfo.mem->alloc_sarray)(common, JPOOL_IMAGE, width * cinfo.output_components, 1);
    if (jpeg_read_scanlines(&cinfo, last, 1) != 1) return false;
  }
  jpeg_finish_decompress(&cinfo);
  job.picture.width = static_cast<int32_t>(width);
  job.picture.height = static_cast<int32_t>(height);
  job.picture.channels = 3;
  return true;
}

// A job over `bytes` with our error manager, source and scan limit in place; the library's own
// structures are made by the caller, inside its setjmp frame.
std::unique_ptr<JpegJob> new_job(ByteSpan bytes) {
  auto job = std::make_unique<JpegJob>();
  job->cinfo.err = jpeg_std_error(&job->errors.manager);
  job->errors.manager.error_exit = error_exit;
  job->errors.manager.emit_message = emit_message;
  job->errors.manager.output_message = output_message;
  job->errors.manager.format_message = format_message;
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
  job->progress.progress_monitor = limit_scans;
  return job;
}

void attach(JpegJob& job) {
  job.cinfo.src = &job.source.manager;
  job.cinfo.progress = &job.progress;
}

// The decode every entry point runs: the picture, and where it lies in the whole reduced picture.
std::optional<StillPicture> decode(ByteSpan bytes, const Request& request, DecodeObserver* observer, DecodeFailure* why,
                                   JpegPart* part = nullptr) {
  clear_failure(why);
  if (!bytes.data || bytes.size == 0) return refuse(why, DecodeFailure::truncated);
  if (request.scale_eighths < 1 || request.scale_eighths > kJpegFullScale)
    return refuse(why, DecodeFailure::unsupported);
  std::unique_ptr<JpegJob> job = new_job(bytes);
  job->request = request;
  jpeg_decompress_struct& cinfo = job->cinfo;
  if (setjmp(job->errors.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return refuse(why, job->errors.reason == DecodeFailure::none ? DecodeFailure::out_of_memory : job->errors.reason);
  }
  jpeg_create_decompress(&cinfo);
  attach(*job);

  const bool ok = run(*job, bytes, observer);
  // The block is still the job's here: whoever reads it beside the decoder stops first.
  if (observer) observer->decoding_ended(ok);
  jpeg_destroy_decompress(&cinfo);
  if (!ok) return refuse(why, job->errors.reason == DecodeFailure::none ? DecodeFailure::bad_data : job->errors.reason);
  if (part) {
    part->placed = job->placed;
    part->shown = job->shown;
  }
  return std::move(job->picture);
}

}  // namespace

bool is_jpeg(ByteSpan head) { return head.size >= 6 && head.data[0] == 0xFF && head.data[1] == 0xD8; }

std::optional<StillPicture> decode_jpeg(ByteSpan bytes, DecodeFailure* why) {
  return decode_jpeg_observed(bytes, nullptr, why);
}

std::optional<StillPicture> decode_jpeg_observed(ByteSpan bytes, DecodeObserver* observer, DecodeFailure* why) {
  return decode(bytes, Request{}, observer, why);
}

std::optional<StillPicture> decode_jpeg_scaled(ByteSpan bytes, int scale_eighths, DecodeFailure* why) {
  Request request;
  request.scale_eighths = scale_eighths;
  return decode(bytes, request, nullptr, why);
}

std::optional<JpegPart> decode_jpeg_part(ByteSpan bytes, int scale_eighths, const SourceRect& part,
                                         DecodeFailure* why) {
  Request request;
  request.scale_eighths = scale_eighths;
  request.whole = false;
  request.part = part;
  JpegPart result;
  std::optional<StillPicture> picture = decode(bytes, request, nullptr, why, &result);
  if (!picture) return std::nullopt;
  result.picture = std::move(*picture);
  return result;
}

std::optional<JpegPictureInfo> jpeg_picture_info(ByteSpan bytes) {
  if (!bytes.data || bytes.size == 0) return std::nullopt;
  std::unique_ptr<JpegJob> job = new_job(bytes);
  jpeg_decompress_struct& cinfo = job->cinfo;
  if (setjmp(job->errors.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return std::nullopt;
  }
  jpeg_create_decompress(&cinfo);
  attach(*job);
  jpeg_read_header(&cinfo, TRUE);
  std::optional<JpegPictureInfo> info;
  if (header_refusal(cinfo, bytes) == DecodeFailure::none)
    info = JpegPictureInfo{static_cast<int32_t>(cinfo.image_width), static_cast<int32_t>(cinfo.image_height),
                           jpeg_exif_orientation(bytes)};
  jpeg_destroy_decompress(&cinfo);
  return info;
}

}  // namespace korvane
