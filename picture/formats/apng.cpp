// Animated PNG. Opening walks the chunks once and keeps, for each frame, where it goes, how it
// is disposed of and blended, and where its data chunks start; every chunk it relies on is
// checked there (sequence numbers, CRCs, sizes, counts), so any break leaves the file a still
// picture. Each step hands one frame to libpng as a stream of its own: the file's header with the
// frame's size, its palette and transparency chunks, and the frame's data chunks retitled IDAT.
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "picture/formats/byte_reader.h"
#include "picture/formats/decoders.h"
#include "picture/formats/png.h"
#include "picture/formats/png_stream.h"

namespace korvane {
namespace {

enum PngDispose : uint8_t { kDisposeNone = 0, kDisposeBackground = 1, kDisposePrevious = 2 };
enum PngBlend : uint8_t { kBlendSource = 0, kBlendOver = 1 };

constexpr size_t kControlSize = 26;  // fcTL
constexpr size_t kHeaderChunkSize = 25;
// A frame with no delay shows as long as a GIF frame with none does.
constexpr uint32_t kZeroDelayMs = 50;

struct Frame {
  PixelRect area;
  uint32_t delay_ms = 0;
  uint8_t dispose = kDisposeNone;
  uint8_t blend = kBlendSource;
  size_t first_data = 0;  // file offset of its first data chunk
  size_t data_chunks = 0;
  uint64_t data_bytes = 0;
  bool from_idat = false;       // the default image is this frame
  bool decoded_before = false;  // its data's checksum matched once: later plays skip the sum
};

uint32_t delay_of(uint16_t numerator, uint16_t denominator) {
  const uint32_t den = denominator == 0 ? 100 : denominator;  // 0 stands for hundredths
  const uint32_t ms = (uint32_t{numerator} * 1000 + den / 2) / den;
  return ms == 0 ? kZeroDelayMs : ms;
}

// Decoded frames land in the canvas's frame rows.
class FrameTarget : public PngRowsTarget {
 public:
  explicit FrameTarget(AnimationCanvas& canvas) : canvas_(canvas) {}
  uint8_t* rows(uint32_t width, uint32_t height, int channels, ptrdiff_t& stride, DecodeFailure& why) override {
    if (channels != 4 || width != expected_width || height != expected_height) {
      why = DecodeFailure::bad_data;
      return nullptr;
    }
    uint8_t* rows = canvas_.frame_rows(int32_t(width), int32_t(height));
    if (!rows) why = DecodeFailure::out_of_memory;
    stride = ptrdiff_t(width) * 4;
    return rows;
  }
  uint32_t expected_width = 0;
  uint32_t expected_height = 0;

 private:
  AnimationCanvas& canvas_;
};

class PngAnimation : public Animation {
 public:
  PngAnimation(ByteSpan file, ByteSpan ihdr_data, AnimationCanvas canvas)
      : file_(file), canvas_(std::move(canvas)), frame_(canvas_) {
    store_be32(ihdr_chunk_, 13);
    std::memcpy(ihdr_chunk_ + 4, "IHDR", 4);
    std::memcpy(ihdr_chunk_ + 8, ihdr_data.data, 13);
  }

  ImageView canvas() const override { return canvas_.view(); }
  bool step() override;
  const CanvasChange& last_change() const override { return canvas_.change(); }
  uint32_t delay_ms() const override { return delay_ms_; }
  uint32_t loop_count() const override { return plays_; }
  int orientation() const override { return orientation_; }
  bool opaque() const override { return canvas_.opaque(); }
  AnimationCanvas& animation_canvas() { return canvas_; }

  ByteSpan palette_chunk, transparency_chunk;  // whole chunks, or empty
  std::vector<Frame> frames;
  uint32_t plays_ = 0;
  int orientation_ = 1;
  bool opaque_pixels_ = false;  // no sample of any frame can be see-through

 private:
  bool decode(Frame& frame);

  ByteSpan file_;
  AnimationCanvas canvas_;
  uint8_t ihdr_chunk_[kHeaderChunkSize] = {};  // CRC left zero: the stream's CRCs are not read
  FrameTarget frame_;
  std::vector<ByteSpan> pieces_;
  std::vector<uint8_t> framing_;
  size_t next_ = 0;
  uint32_t delay_ms_ = kZeroDelayMs;
};

bool PngAnimation::decode(Frame& frame) {
  static const uint8_t kNoCrc[4] = {};
  static const uint8_t kEnd[12] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
  const uint32_t width = uint32_t(frame.area.right - frame.area.left);
  const uint32_t height = uint32_t(frame.area.bottom - frame.area.top);
  store_be32(ihdr_chunk_ + 8, width);
  store_be32(ihdr_chunk_ + 12, height);
  pieces_.clear();
  framing_.assign(frame.data_chunks * 8, 0);
  pieces_.push_back(ByteSpan{kPngSignature, kPngSignatureSize});
  pieces_.push_back(ByteSpan{ihdr_chunk_, kHeaderChunkSize});
  if (!palette_chunk.empty()) pieces_.push_back(palette_chunk);
  if (!transparency_chunk.empty()) pieces_.push_back(transparency_chunk);
  // The data chunks were counted, checked and found consecutive when the file was opened.
  PngChunkWalker walker(file_, frame.first_data);
  PngChunk chunk;
  const size_t sequence_bytes = frame.from_idat ? 0 : 4;
  for (size_t i = 0; i < frame.data_chunks && walker.next(chunk); ++i) {
    uint8_t* framing = framing_.data() + i * 8;
    store_be32(framing, uint32_t(chunk.data.size - sequence_bytes));
    std::memcpy(framing + 4, "IDAT", 4);
    pieces_.push_back(ByteSpan{framing, 8});
    pieces_.push_back(ByteSpan{chunk.data.data + sequence_bytes, chunk.data.size - sequence_bytes});
    pieces_.push_back(ByteSpan{kNoCrc, 4});
  }
  pieces_.push_back(ByteSpan{kEnd, sizeof kEnd});
  frame_.expected_width = width;
  frame_.expected_height = height;
  DecodeFailure why = DecodeFailure::none;
  PngStream stream{pieces_.data(), pieces_.size(), true, frame.decoded_before};
  if (!read_png_rows(stream, PngPixelLayout::bgra, frame_, why)) return false;
  frame.decoded_before = true;
  return true;
}

bool PngAnimation::step() {
  canvas_.begin_step();
  if (frames.empty()) return false;
  const size_t index = next_;
  next_ = (next_ + 1) % frames.size();
  Frame& frame = frames[index];
  // A frame that does not decode changes nothing; the disposal before it waits for the next.
  if (!decode(frame)) return false;
  if (index == 0)
    canvas_.begin_play();
  else
    canvas_.dispose_last_frame();
  Disposal disposal = frame.dispose == kDisposeBackground ? Disposal::clear
                      : frame.dispose == kDisposePrevious ? Disposal::restore
                                                          : Disposal::keep;
  if (disposal == Disposal::restore && index == 0) disposal = Disposal::clear;  // nothing before it
  canvas_.draw_frame(
      FrameRules{frame.area, disposal, frame.blend == kBlendOver ? Blend::over : Blend::replace, opaque_pixels_});
  delay_ms_ = frame.delay_ms;
  return true;
}

// The frame a control chunk describes, checked against the canvas; false when it breaks a rule.
bool read_control(ByteSpan data, const PngHeader& header, Frame& frame) {
  if (data.size != kControlSize) return false;
  const uint8_t* d = data.data + 4;  // after the sequence number
  const uint64_t width = load_be32(d), height = load_be32(d + 4), x = load_be32(d + 8), y = load_be32(d + 12);
  if (width == 0 || height == 0 || x + width > header.width || y + height > header.height) return false;
  if (d[20] > kDisposePrevious || d[21] > kBlendOver) return false;
  frame.area = PixelRect{int32_t(x), int32_t(y), int32_t(x + width), int32_t(y + height)};
  frame.delay_ms = delay_of(uint16_t(d[16] << 8 | d[17]), uint16_t(d[18] << 8 | d[19]));
  frame.dispose = d[20];
  frame.blend = d[21];
  return true;
}

std::unique_ptr<PngAnimation> no_animation(DecodeFailure* why, DecodeFailure reason) {
  if (why) *why = reason;
  return nullptr;
}

// The animation of a file with intact animation chunks, whatever its frame count; null with the
// reason otherwise.
std::unique_ptr<PngAnimation> open_frames(ByteSpan bytes, DecodeFailure* why) {
  clear_failure(why);
  PngHeader header;
  PngChunk chunk;
  DecodeFailure reason = DecodeFailure::none;
  if (!read_png_header(bytes, header, chunk, reason)) return no_animation(why, reason);
  const ByteSpan ihdr_data = chunk.data;

  // One walk: every animation chunk in order, each frame's data counted.
  std::vector<Frame> frames;
  ByteSpan palette, transparency;
  uint32_t declared_frames = 0, plays = 0, next_sequence = 0;
  bool animated = false, seen_idat = false, data_open = false;
  int orientation = 1;
  bool exif_seen = false;
  constexpr DecodeFailure broken = DecodeFailure::bad_data;
  PngChunkWalker walker(bytes);
  walker.next(chunk);  // the header again
  while (walker.next(chunk)) {
    const uint32_t type = chunk.type;
    const bool is_idat = type == png_chunk_type("IDAT"), is_fdat = type == png_chunk_type("fdAT");
    const bool is_data = (is_idat && !frames.empty() && frames.back().from_idat) || is_fdat;
    if (!is_data && !is_idat) data_open = false;
    if (type == png_chunk_type("acTL")) {
      if (animated || seen_idat || chunk.data.size != 8 || !chunk.crc_matches()) return no_animation(why, broken);
      declared_frames = load_be32(chunk.data.data);
      plays = load_be32(chunk.data.data + 4);
      animated = true;
      if (uint64_t{header.width} * header.height > kMaxCanvasPixels) return no_animation(why, DecodeFailure::too_large);
    } else if (type == png_chunk_type("PLTE")) {
      palette = chunk.whole;
    } else if (type == png_chunk_type("tRNS")) {
      transparency = chunk.whole;
    } else if (type == png_chunk_type("eXIf") && !exif_seen) {
      exif_seen = true;
      orientation = png_exif_orientation(chunk.data);
    } else if (!animated) {
      if (is_idat) seen_idat = true;
      continue;  // a still PNG, or frame chunks without the animation chunk: not an animation
    } else if (type == png_chunk_type("fcTL")) {
      Frame frame;
      if (!chunk.crc_matches() || chunk.data.size < 4 || load_be32(chunk.data.data) != next_sequence++ ||
          !read_control(chunk.data, header, frame))
        return no_animation(why, broken);
      if (!frames.empty() && frames.back().data_chunks == 0) return no_animation(why, broken);  // no data
      if (!seen_idat) {  // the default image is the first frame: it covers the canvas
        if (!frames.empty() || frame.area.left != 0 || frame.area.top != 0 ||
            uint32_t(frame.area.right) != header.width || uint32_t(frame.area.bottom) != header.height)
          return no_animation(why, broken);
        frame.from_idat = true;
      }
      frames.push_back(frame);
    } else if (is_idat) {
      if (seen_idat && !data_open && !frames.empty() && frames.back().from_idat) return no_animation(why, broken);
      seen_idat = true;
    } else if (is_fdat) {
      if (frames.empty() || frames.back().from_idat || !seen_idat || chunk.data.size < 4 || !chunk.crc_matches() ||
          load_be32(chunk.data.data) != next_sequence++)
        return no_animation(why, broken);
    }
    if (animated && is_data) {
      Frame& frame = frames.back();
      if (frame.data_chunks > 0 && !data_open) return no_animation(why, broken);  // data in two runs
      if (is_idat && !chunk.crc_matches()) return no_animation(why, broken);
      if (frame.data_chunks == 0) frame.first_data = size_t(chunk.whole.data - bytes.data);
      ++frame.data_chunks;
      frame.data_bytes += chunk.data.size - (is_fdat ? 4 : 0);
      data_open = true;
    }
  }
  if (!animated) return no_animation(why, DecodeFailure::unrecognised);
  if (walker.cut_short()) return no_animation(why, DecodeFailure::truncated);
  if (frames.empty() || frames.back().data_chunks == 0 || frames.size() != declared_frames)
    return no_animation(why, broken);
  if ((!palette.empty() && !PngChunk{0, {}, palette}.crc_matches()) ||
      (!transparency.empty() && !PngChunk{0, {}, transparency}.crc_matches()))
    return no_animation(why, broken);
  for (const Frame& frame : frames) {
    const uint64_t inflated = png_inflated_size(header, uint32_t(frame.area.right - frame.area.left),
                                                uint32_t(frame.area.bottom - frame.area.top));
    if (!png_data_can_back(frame.data_bytes, inflated)) return no_animation(why, broken);
  }
  // Transparent black, as each play starts.
  std::optional<AnimationCanvas> canvas =
      AnimationCanvas::make(int32_t(header.width), int32_t(header.height), 0, OverArithmetic::exact);
  if (!canvas) return no_animation(why, DecodeFailure::out_of_memory);
  auto animation = std::make_unique<PngAnimation>(bytes, ihdr_data, std::move(*canvas));
  animation->palette_chunk = palette;
  animation->transparency_chunk = transparency;
  animation->frames = std::move(frames);
  animation->plays_ = plays;
  animation->orientation_ = orientation;
  // Grey or colour samples with no transparency chunk; the canvas stays opaque if, besides, no
  // frame clears its area (the first frame's "previous" clears it as well).
  animation->opaque_pixels_ = (header.colour_type == 0 || header.colour_type == 2) && transparency.empty();
  bool cleared = false;
  for (size_t i = 0; i < animation->frames.size(); ++i) {
    const uint8_t dispose = animation->frames[i].dispose;
    cleared |= dispose == kDisposeBackground || (dispose == kDisposePrevious && i == 0);
  }
  if (animation->opaque_pixels_ && !cleared) animation->animation_canvas().promise_opaque_frames();
  return animation;
}

}  // namespace

std::unique_ptr<Animation> open_png_animation(ByteSpan bytes, DecodeFailure* why) {
  std::unique_ptr<PngAnimation> animation = open_frames(bytes, why);
  if (animation && animation->frames.size() < 2) return no_animation(why, DecodeFailure::unrecognised);  // a still
  return animation;
}

std::optional<StillPicture> png_lone_frame(ByteSpan bytes) {
  std::unique_ptr<PngAnimation> animation = open_frames(bytes, nullptr);
  if (!animation || animation->frames.size() != 1 || animation->frames[0].from_idat || !animation->step())
    return std::nullopt;
  StillPicture picture;
  picture.width = animation->canvas().width;
  picture.height = animation->canvas().height;
  picture.channels = 4;
  picture.orientation = animation->orientation();
  picture.pixels = animation->animation_canvas().take_pixels();
  return picture;
}

}  // namespace korvane
