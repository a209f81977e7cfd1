#include "picture/formats/png_stream.h"

#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "picture/formats/byte_reader.h"
#include "picture/formats/exif.h"

namespace korvane {

const uint8_t kPngSignature[kPngSignatureSize] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

namespace {

constexpr size_t kChunkFraming = 12;  // length, type, CRC
constexpr uint32_t kMaxChunkLength = 0x7FFFFFFF;
constexpr uint64_t kMaxDeflateRatio = 1032;

}  // namespace

bool PngChunk::crc_matches() const {
  const uint8_t* type_and_data = whole.data + 4;
  const size_t size = whole.size - 8;
  uLong crc = crc32(0, nullptr, 0);
  // zlib counts in uInt: a chunk is below 2^31 bytes, so one call takes it.
  crc = crc32(crc, type_and_data, static_cast<uInt>(size));
  return crc == load_be32(type_and_data + size);
}

bool PngChunkWalker::next(PngChunk& chunk) {
  if (ended_) return false;
  const size_t size = file_.data ? file_.size : 0;
  if (at_ > size || size - at_ < kChunkFraming) {
    ended_ = cut_short_ = true;
    return false;
  }
  const uint32_t length = load_be32(file_.data + at_);
  if (length > kMaxChunkLength || length > size - at_ - kChunkFraming) {
    ended_ = cut_short_ = true;
    return false;
  }
  chunk.type = load_be32(file_.data + at_ + 4);
  chunk.data = ByteSpan{file_.data + at_ + 8, length};
  chunk.whole = ByteSpan{file_.data + at_, length + kChunkFraming};
  at_ += length + kChunkFraming;
  if (chunk.type == png_chunk_type("IEND")) ended_ = true;
  return true;
}

int PngHeader::channels() const {
  switch (colour_type) {
    case 2: return 3;
    case 4: return 2;
    case 6: return 4;
    default: return 1;  // grey, palette
  }
}

bool read_png_header(ByteSpan file, PngHeader& header, PngChunk& ihdr, DecodeFailure& why) {
  if (!file.data || file.size < kPngSignatureSize || std::memcmp(file.data, kPngSignature, kPngSignatureSize) != 0) {
    why = DecodeFailure::unrecognised;
    return false;
  }
  PngChunkWalker walker(file);
  if (!walker.next(ihdr)) {
    why = DecodeFailure::truncated;
    return false;
  }
  if (ihdr.type != png_chunk_type("IHDR") || ihdr.data.size != 13) {
    why = DecodeFailure::bad_header;
    return false;
  }
  const uint8_t* d = ihdr.data.data;
  header.width = load_be32(d);
  header.height = load_be32(d + 4);
  header.bit_depth = d[8];
  header.colour_type = d[9];
  header.interlace = d[12];
  bool depth_fits = false;
  const uint8_t depth = header.bit_depth;
  switch (header.colour_type) {
    case 0: depth_fits = depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16; break;
    case 3: depth_fits = depth == 1 || depth == 2 || depth == 4 || depth == 8; break;
    case 2:
    case 4:
    case 6: depth_fits = depth == 8 || depth == 16; break;
    default: break;
  }
  if (!depth_fits || d[10] != 0 || d[11] != 0 || header.interlace > 1 || header.width > kMaxChunkLength ||
      header.height > kMaxChunkLength) {
    why = DecodeFailure::bad_header;
    return false;
  }
  if (header.width == 0 || header.height == 0) {
    why = DecodeFailure::no_pixels;
    return false;
  }
  return true;
}

uint64_t png_inflated_size(const PngHeader& header, uint32_t width, uint32_t height) {
  const uint64_t bits = uint64_t(header.channels()) * header.bit_depth;
  auto rows_size = [bits](uint64_t w, uint64_t h) {
    if (w == 0 || h == 0) return uint64_t{0};
    return checked_mul(h, 1 + (checked_mul(w, bits) + 7) / 8);
  };
  if (header.interlace == 0) return rows_size(width, height);
  // Adam7: each pass's first column and row and its steps.
  static const uint8_t x0[7] = {0, 4, 0, 2, 0, 1, 0}, dx[7] = {8, 8, 4, 4, 2, 2, 1};
  static const uint8_t y0[7] = {0, 0, 4, 0, 2, 0, 1}, dy[7] = {8, 8, 8, 4, 4, 2, 2};
  uint64_t total = 0;
  for (int p = 0; p < 7; ++p) {
    const uint64_t w = width > x0[p] ? (uint64_t{width} - x0[p] + dx[p] - 1) / dx[p] : 0;
    const uint64_t h = height > y0[p] ? (uint64_t{height} - y0[p] + dy[p] - 1) / dy[p] : 0;
    total = checked_add(total, rows_size(w, h));
  }
  return total;
}

bool png_data_can_back(uint64_t compressed_bytes, uint64_t inflated_bytes) {
  return checked_mul(compressed_bytes, kMaxDeflateRatio) >= inflated_bytes;
}

namespace {

struct ReadState {
  PngStream stream;
  size_t piece = 0;
  size_t offset = 0;
  DecodeFailure failure = DecodeFailure::bad_data;
  PixelBlock row;  // one row as libpng gives it, before it is put in blue, green, red order
};

void read_pieces(png_structp png, png_bytep out, size_t count) {
  ReadState& state = *static_cast<ReadState*>(png_get_io_ptr(png));
  while (count > 0) {
    if (state.piece >= state.stream.piece_count) {
      state.failure = DecodeFailure::truncated;
      png_error(png, "truncated");
    }
    const ByteSpan& piece = state.stream.pieces[state.piece];
    const size_t left = piece.size - state.offset;
    const size_t n = count < left ? count : left;
    if (n > 0) std::memcpy(out, piece.data + state.offset, n);
    out += n;
    count -= n;
    state.offset += n;
    if (state.offset == piece.size) {
      ++state.piece;
      state.offset = 0;
    }
  }
}

// libpng names the one failure that is a stream ending early: image data that stops before the
// last row while the file goes on.
[[noreturn]] void on_error(png_structp png, png_const_charp message) {
  ReadState& state = *static_cast<ReadState*>(png_get_error_ptr(png));
  if (std::strcmp(message, "Not enough image data") == 0) state.failure = DecodeFailure::truncated;
  png_longjmp(png, 1);
}
void on_warning(png_structp, png_const_charp) {}

// Chunks that would change nothing we show (colour management, background, text, time, EXIF,
// which is read from the file directly), skipped unread so that a broken one costs nothing.
const png_byte kIgnoredChunks[] =
    "bKGD\0cHRM\0eXIf\0gAMA\0hIST\0iCCP\0iTXt\0oFFs\0pCAL\0pHYs\0"
    "sBIT\0sCAL\0sPLT\0sRGB\0tEXt\0tIME\0zTXt";

// libpng's rows (red first) into ours (blue first), in one pass: its own byte swap and filler
// would take two more. kIn and kOut are bytes a pixel; a fourth byte out is alpha, 255 when none
// comes in.
template <int kIn, int kOut>
void turn_rows_bytewise(const uint8_t* in, uint8_t* out, size_t pixels) {
  for (size_t i = 0; i < pixels; ++i, in += kIn, out += kOut) {
    const uint8_t red = in[0];
    out[0] = in[2];
    out[1] = in[1];
    out[2] = red;
    if (kOut == 4) out[3] = kIn == 4 ? in[3] : 0xFF;
  }
}

#if defined(__x86_64__) || defined(__i386__)
// Four pixels a step with SSSE3's byte shuffle (every x86-64 processor since 2006 has it): one
// 16-byte load and one 16-byte store, both kept inside the row (a 3-byte store writes 4 bytes of
// the next pixels, which the next step or the bytewise tail writes again).
template <int kIn, int kOut>
__attribute__((target("ssse3"))) void turn_rows_ssse3(const uint8_t* in, uint8_t* out, size_t pixels) {
  const __m128i order = kIn == 4    ? _mm_setr_epi8(2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15)
                        : kOut == 4 ? _mm_setr_epi8(2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1)
                                    : _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, -1, -1, -1, -1);
  const __m128i alpha = _mm_set1_epi32(kIn == 3 && kOut == 4 ? int(0xFF000000u) : 0);
  size_t i = 0;
  for (; i + 6 <= pixels; i += 4, in += 4 * kIn, out += 4 * kOut) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_or_si128(_mm_shuffle_epi8(v, order), alpha));
  }
  turn_rows_bytewise<kIn, kOut>(in, out, pixels - i);
}
#endif

using RowTurn = void (*)(const uint8_t*, uint8_t*, size_t);

template <int kIn, int kOut>
RowTurn row_turn() {
#if defined(__x86_64__) || defined(__i386__)
  if (__builtin_cpu_supports("ssse3")) return turn_rows_ssse3<kIn, kOut>;
#endif
  return turn_rows_bytewise<kIn, kOut>;
}

// Everything between setjmp and the last libpng call lives in `state` or is plain data, so a
// longjmp out of libpng skips no destructor.
bool run_libpng(ReadState& state, PngPixelLayout layout, PngRowsTarget& target, DecodeFailure& why) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, on_error, on_warning);
  if (!png) {
    why = DecodeFailure::out_of_memory;
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    why = DecodeFailure::out_of_memory;
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    why = state.failure;
    return false;
  }
  png_set_read_fn(png, &state, read_pieces);
  // The callers have held the size to their own limits and to what the data can back.
  png_set_user_limits(png, 0x7FFFFFFF, 0x7FFFFFFF);
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kIgnoredChunks, int(sizeof kIgnoredChunks / 5));
  if (state.stream.crcs_checked) png_set_crc_action(png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
  if (state.stream.checksum_matched_before) png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
  png_read_info(png, info);

  const png_byte colour_type = png_get_color_type(png, info);
  const bool has_alpha = (colour_type & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  const int channels = has_alpha || layout == PngPixelLayout::bgra ? 4 : 3;
  // Interlaced rows are put together over the passes in the target itself: libpng orders and
  // fills them. Other rows pass through one row of libpng's order, turned as they are copied.
  const bool interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
  const int libpng_channels = interlaced ? channels : has_alpha ? 4 : 3;
  if (interlaced) {
    png_set_bgr(png);
    if (!has_alpha && channels == 4) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  }
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  if (png_get_rowbytes(png, info) != size_t{width} * libpng_channels) png_error(png, "unexpected row size");

  ptrdiff_t stride = 0;
  DecodeFailure refused = DecodeFailure::none;
  uint8_t* rows = target.rows(width, height, channels, stride, refused);
  if (!rows) {
    state.failure = refused;
    png_error(png, "refused");
  }
  if (interlaced) {
    for (int pass = 0; pass < passes; ++pass)
      for (png_uint_32 y = 0; y < height; ++y) png_read_row(png, rows + ptrdiff_t(y) * stride, nullptr);
  } else {
    state.row = allocate_pixel_block(uint64_t{width} * libpng_channels);
    if (!state.row.bytes) {
      state.failure = DecodeFailure::out_of_memory;
      png_error(png, "no memory for a row");
    }
    const RowTurn turn = has_alpha ? row_turn<4, 4>() : channels == 4 ? row_turn<3, 4>() : row_turn<3, 3>();
    for (png_uint_32 y = 0; y < height; ++y) {
      png_read_row(png, state.row.bytes.get(), nullptr);
      turn(state.row.bytes.get(), rows + ptrdiff_t(y) * stride, width);
    }
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

}  // namespace

bool read_png_rows(const PngStream& stream, PngPixelLayout layout, PngRowsTarget& target, DecodeFailure& why) {
  ReadState state;
  state.stream = stream;
  return run_libpng(state, layout, target, why);
}

int png_exif_orientation(ByteSpan exif) {
  // The chunk holds the TIFF structure itself; some writers put APP1's "Exif\0\0" in front.
  if (exif.data && exif.size >= 6 && std::memcmp(exif.data, "Exif\0\0", 6) == 0) return exif_orientation_of_block(exif);
  return exif_orientation_of_tiff(exif);
}

}  // namespace korvane
