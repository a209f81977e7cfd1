#include "picture/formats/webp.h"

#include <webp/decode.h>
#include <webp/demux.h>

#include <cstdint>
#include <cstring>
#include <utility>

#include "picture/formats/exif.h"
#include "picture/picture.h"

namespace korvane {
namespace {

constexpr size_t kRiffHeaderSize = 12;  // "RIFF", the size of what follows, "WEBP"
constexpr size_t kChunkHeaderSize = 8;  // four-letter name, payload size
// The RIFF size counts from "WEBP" on, which one chunk header at least must follow.
constexpr uint64_t kSmallestRiffSize = 4 + kChunkHeaderSize;
constexpr uint8_t kExifPrefix[] = {'E', 'x', 'i', 'f', 0, 0};

// A WebP header can ask for 16383 x 16383 pixels (a gigabyte of BGRA) in a file of a few dozen
// bytes: the lossless coder spends no bits at all on a run of one colour. Pictures up to 2^24
// pixels (64 MiB) decode whatever their size on disk; a larger one needs at least one byte of
// file for every 4096 pixels. Real photographs and screenshots of that size keep far more, so
// only pictures that are almost entirely one colour are refused.
constexpr uint64_t kPixelsAnyFileMayClaim = uint64_t{1} << 24;
constexpr uint64_t kMaxPixelsPerInputByte = 4096;

// A frame delay of 0 is shown for 50 ms, as a GIF's is.
constexpr uint32_t kDelayForZero = 50;

uint32_t load_le32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

bool data_can_back(uint64_t pixels, size_t file_size) {
  return pixels <= kPixelsAnyFileMayClaim || pixels / kMaxPixelsPerInputByte <= file_size;
}

DecodeFailure failure_of(VP8StatusCode status) {
  switch (status) {
    case VP8_STATUS_OUT_OF_MEMORY: return DecodeFailure::out_of_memory;
    case VP8_STATUS_UNSUPPORTED_FEATURE: return DecodeFailure::unsupported;
    case VP8_STATUS_NOT_ENOUGH_DATA: return DecodeFailure::truncated;
    case VP8_STATUS_INVALID_PARAM: return DecodeFailure::bad_header;
    default: return DecodeFailure::bad_data;
  }
}

// A header that breaks the format's rules is told from coded data that does.
DecodeFailure header_failure_of(VP8StatusCode status) {
  return status == VP8_STATUS_BITSTREAM_ERROR ? DecodeFailure::bad_header : failure_of(status);
}

// The bytes the RIFF header covers: what follows it is ignored, and a RIFF that claims more
// bytes than the file has is truncated. Empty (with the reason in `failure`) when refused.
ByteSpan riff_of(ByteSpan bytes, DecodeFailure& failure) {
  if (!is_webp(bytes)) {
    failure = DecodeFailure::unrecognised;
    return {};
  }
  const uint64_t riff_size = load_le32(bytes.data + 4);
  if (riff_size < kSmallestRiffSize) {
    failure = DecodeFailure::bad_header;
    return {};
  }
  if (riff_size + 8 > bytes.size) {
    failure = DecodeFailure::truncated;
    return {};
  }
  return ByteSpan{bytes.data, static_cast<size_t>(riff_size + 8)};
}

struct DemuxDelete {
  void operator()(WebPDemuxer* demux) const { WebPDemuxDelete(demux); }
};
using DemuxOwner = std::unique_ptr<WebPDemuxer, DemuxDelete>;

DemuxOwner demux_of(ByteSpan riff) {
  const WebPData data{riff.data, riff.size};
  return DemuxOwner(WebPDemux(&data));
}

// The EXIF chunk holds a TIFF header straight away; some writers put JPEG's "Exif\0\0" in
// front of it as well, and the block is then read as a JPEG's APP1 would be.
int orientation_of(const WebPDemuxer* demux) {
  WebPChunkIterator chunk;
  if (!WebPDemuxGetChunk(demux, "EXIF", 1, &chunk)) return 1;
  const ByteSpan block{chunk.chunk.bytes, chunk.chunk.size};
  const bool prefixed =
      block.size >= sizeof kExifPrefix && std::memcmp(block.data, kExifPrefix, sizeof kExifPrefix) == 0;
  const int orientation = prefixed ? exif_orientation_of_block(block) : exif_orientation_of_tiff(block);
  WebPDemuxReleaseChunkIterator(&chunk);
  return orientation;
}

// Decodes one bitstream (a whole still file, or an animation frame's ALPH and VP8/VP8L chunks)
// straight into `pixels`, rows of width * bytes-per-pixel bytes.
VP8StatusCode decode_into(ByteSpan bitstream, WEBP_CSP_MODE mode, int32_t width, int32_t height, uint8_t* pixels,
                          size_t size) {
  WebPDecoderConfig config;
  if (!WebPInitDecoderConfig(&config)) return VP8_STATUS_INVALID_PARAM;
  config.output.colorspace = mode;
  config.output.is_external_memory = 1;
  config.output.u.RGBA.rgba = pixels;
  config.output.u.RGBA.stride = width * (mode == MODE_BGR ? 3 : 4);
  config.output.u.RGBA.size = size;
  VP8StatusCode status = WebPDecode(bitstream.data, bitstream.size, &config);
  // The bitstream must be exactly the size its container said.
  if (status == VP8_STATUS_OK && (config.output.width != width || config.output.height != height))
    status = VP8_STATUS_BITSTREAM_ERROR;
  WebPFreeDecBuffer(&config.output);
  return status;
}

// A lossy frame with no alpha chunk: every pixel it decodes to is opaque. (A lossless one may
// hold alpha whatever its header's hint says.)
bool lossy_without_alpha(const WebPIterator& frame) {
  return !frame.has_alpha && frame.fragment.size >= 4 && std::memcmp(frame.fragment.bytes, "VP8 ", 4) == 0;
}

// Frames composed one step at a time on a canvas of the demuxer's size. Frame numbers are the
// demuxer's, from 1.
class WebpAnimation final : public Animation {
 public:
  WebpAnimation(DemuxOwner demux, AnimationCanvas canvas)
      : demux_(std::move(demux)),
        width_(canvas.width()),
        height_(canvas.height()),
        frame_count_(static_cast<int>(WebPDemuxGetI(demux_.get(), WEBP_FF_FRAME_COUNT))),
        loop_count_(WebPDemuxGetI(demux_.get(), WEBP_FF_LOOP_COUNT)),
        orientation_(orientation_of(demux_.get())),
        canvas_(std::move(canvas)) {}

  ImageView canvas() const override { return canvas_.view(); }
  bool step() override;
  const CanvasChange& last_change() const override { return canvas_.change(); }
  uint32_t delay_ms() const override { return delay_ms_; }
  uint32_t loop_count() const override { return loop_count_; }
  int orientation() const override { return orientation_; }
  bool opaque() const override { return canvas_.opaque(); }
  AnimationCanvas& animation_canvas() { return canvas_; }

  int frame_count() const { return frame_count_; }
  DecodeFailure failure() const { return failure_; }
  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  PixelBlock take_canvas() { return canvas_.take_pixels(); }

 private:
  // Decodes the frame into the canvas's frame rows; its area on the canvas in `area`.
  bool decode_frame(const WebPIterator& frame, PixelRect& area);

  DemuxOwner demux_;
  int32_t width_;
  int32_t height_;
  int frame_count_;
  uint32_t loop_count_;
  int orientation_;
  AnimationCanvas canvas_;
  int next_frame_ = 1;
  uint32_t delay_ms_ = 0;
  DecodeFailure failure_ = DecodeFailure::none;
};

bool WebpAnimation::decode_frame(const WebPIterator& frame, PixelRect& area) {
  const int64_t right = int64_t{frame.x_offset} + frame.width;
  const int64_t bottom = int64_t{frame.y_offset} + frame.height;
  if (frame.width <= 0 || frame.height <= 0 || frame.x_offset < 0 || frame.y_offset < 0 || right > width_ ||
      bottom > height_) {
    failure_ = DecodeFailure::bad_header;
    return false;
  }
  uint8_t* rows = canvas_.frame_rows(frame.width, frame.height);
  if (!rows) {
    failure_ = DecodeFailure::out_of_memory;
    return false;
  }
  const VP8StatusCode status = decode_into(ByteSpan{frame.fragment.bytes, frame.fragment.size}, MODE_BGRA, frame.width,
                                           frame.height, rows, uint64_t(frame.width) * uint64_t(frame.height) * 4);
  if (status != VP8_STATUS_OK) {
    failure_ = failure_of(status);
    return false;
  }
  area = PixelRect{frame.x_offset, frame.y_offset, static_cast<int32_t>(right), static_cast<int32_t>(bottom)};
  return true;
}

// The frame is decoded before anything on the canvas changes, so that a broken frame leaves the
// canvas as it was; the step after it starts the animation again from its first frame.
bool WebpAnimation::step() {
  canvas_.begin_step();
  WebPIterator frame;
  if (!WebPDemuxGetFrame(demux_.get(), next_frame_, &frame)) {
    failure_ = DecodeFailure::no_pixels;
    next_frame_ = 1;
    return false;
  }
  PixelRect area;
  const bool decoded = decode_frame(frame, area);
  if (decoded) {
    if (next_frame_ == 1)
      canvas_.begin_play();  // every round starts on a clear canvas
    else
      canvas_.dispose_last_frame();
    // Only a frame with alpha is blended: one without replaces whatever its chunk's flag says.
    const bool blend = frame.blend_method == WEBP_MUX_BLEND && frame.has_alpha;
    canvas_.draw_frame(
        FrameRules{area, frame.dispose_method == WEBP_MUX_DISPOSE_BACKGROUND ? Disposal::clear : Disposal::keep,
                   blend ? Blend::over : Blend::replace, lossy_without_alpha(frame)});
    delay_ms_ = frame.duration > 0 ? static_cast<uint32_t>(frame.duration) : kDelayForZero;
    failure_ = DecodeFailure::none;
  }
  next_frame_ = decoded && next_frame_ < frame_count_ ? next_frame_ + 1 : 1;
  WebPDemuxReleaseIterator(&frame);
  return decoded;
}

// Whether every frame is lossy with no alpha chunk and none clears its area.
bool opaque_frames(const WebPDemuxer* demux) {
  const int count = static_cast<int>(WebPDemuxGetI(demux, WEBP_FF_FRAME_COUNT));
  bool opaque = true;
  for (int i = 1; i <= count && opaque; ++i) {
    WebPIterator frame;
    if (!WebPDemuxGetFrame(demux, i, &frame)) return false;
    opaque = lossy_without_alpha(frame) && frame.dispose_method != WEBP_MUX_DISPOSE_BACKGROUND;
    WebPDemuxReleaseIterator(&frame);
  }
  return opaque;
}

// The animation of an animated file, whatever its frame count; null with the reason when refused.
std::unique_ptr<WebpAnimation> open_animation(ByteSpan riff, DecodeFailure& failure) {
  DemuxOwner demux = demux_of(riff);
  if (!demux) {
    failure = DecodeFailure::bad_data;
    return nullptr;
  }
  const uint32_t width = WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_WIDTH);
  const uint32_t height = WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_HEIGHT);
  const uint64_t pixels = uint64_t{width} * height;
  if (pixels == 0 || WebPDemuxGetI(demux.get(), WEBP_FF_FRAME_COUNT) == 0) {
    failure = DecodeFailure::no_pixels;
    return nullptr;
  }
  if (pixels > kMaxCanvasPixels || !data_can_back(pixels, riff.size)) {
    failure = DecodeFailure::too_large;
    return nullptr;
  }
  // The libwebp arithmetic, so that frames compose as libwebp's own tools show them.
  std::optional<AnimationCanvas> canvas =
      AnimationCanvas::make(int32_t(width), int32_t(height), 0, OverArithmetic::libwebp);
  if (!canvas) {
    failure = DecodeFailure::out_of_memory;
    return nullptr;
  }
  if (opaque_frames(demux.get())) canvas->promise_opaque_frames();
  return std::make_unique<WebpAnimation>(std::move(demux), std::move(*canvas));
}

// An animated file's still picture: its first frame, composed as the player composes it.
std::optional<StillPicture> first_frame_of(ByteSpan riff, DecodeFailure* why) {
  DecodeFailure failure = DecodeFailure::none;
  std::unique_ptr<WebpAnimation> animation = open_animation(riff, failure);
  if (!animation) return refuse(why, failure);
  if (!animation->step()) return refuse(why, animation->failure());
  StillPicture picture;
  picture.width = animation->width();
  picture.height = animation->height();
  picture.channels = 4;
  picture.orientation = animation->orientation();
  picture.pixels = animation->take_canvas();
  return picture;
}

}  // namespace

bool is_webp(ByteSpan head) {
  return head.data && head.size >= kRiffHeaderSize && std::memcmp(head.data, "RIFF", 4) == 0 &&
         std::memcmp(head.data + 8, "WEBP", 4) == 0;
}

std::optional<StillPicture> decode_webp(ByteSpan bytes, DecodeFailure* why) {
  clear_failure(why);
  DecodeFailure failure = DecodeFailure::none;
  const ByteSpan riff = riff_of(bytes, failure);
  if (!riff.data) return refuse(why, failure);
  WebPBitstreamFeatures features;
  const VP8StatusCode status = WebPGetFeatures(riff.data, riff.size, &features);
  if (status != VP8_STATUS_OK) return refuse(why, header_failure_of(status));
  if (features.has_animation) return first_frame_of(riff, why);
  if (features.width <= 0 || features.height <= 0) return refuse(why, DecodeFailure::no_pixels);
  const uint64_t pixels = uint64_t(features.width) * uint64_t(features.height);
  if (pixels > kMaxPicturePixels || !data_can_back(pixels, riff.size)) return refuse(why, DecodeFailure::too_large);

  StillPicture picture;
  picture.width = features.width;
  picture.height = features.height;
  picture.channels = features.has_alpha ? 4 : 3;
  picture.pixels = allocate_pixel_block(pixels * picture.channels);
  if (!picture.pixels.bytes) return refuse(why, DecodeFailure::out_of_memory);
  const VP8StatusCode decoded = decode_into(riff, features.has_alpha ? MODE_BGRA : MODE_BGR, picture.width,
                                            picture.height, picture.pixels.bytes.get(), picture.pixels.size);
  if (decoded != VP8_STATUS_OK) return refuse(why, failure_of(decoded));
  // Only the extended layout (a "VP8X" chunk first) carries metadata chunks.
  if (std::memcmp(riff.data + kRiffHeaderSize, "VP8X", 4) == 0)
    if (const DemuxOwner demux = demux_of(riff)) picture.orientation = orientation_of(demux.get());
  return picture;
}

std::unique_ptr<Animation> open_webp_animation(ByteSpan bytes, DecodeFailure* why) {
  clear_failure(why);
  DecodeFailure failure = DecodeFailure::none;
  std::unique_ptr<WebpAnimation> animation;
  const ByteSpan riff = riff_of(bytes, failure);
  WebPBitstreamFeatures features;
  if (riff.data) {
    const VP8StatusCode status = WebPGetFeatures(riff.data, riff.size, &features);
    if (status != VP8_STATUS_OK)
      failure = header_failure_of(status);
    else if (features.has_animation)
      animation = open_animation(riff, failure);
  }
  if (why) *why = failure;
  if (!animation || animation->frame_count() < 2) return nullptr;
  return animation;
}

}  // namespace korvane
