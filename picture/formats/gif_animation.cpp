#include "picture/formats/gif_animation.h"

#include <cstring>

#include "picture/formats/decoders.h"

namespace korvane {
namespace {

constexpr uint32_t kOpaqueWhite = 0xFFFFFFFF;
constexpr uint32_t kOpaque = 0xFF000000;

// Codes 8 and 12 both put back what the frame covered: code 8 paints no background colour.
// Every other code, the reserved ones included, leaves the frame in place.
Disposal disposal_of(uint32_t code) { return code == 8 || code == 12 ? Disposal::restore : Disposal::keep; }

}  // namespace

bool GifAnimation::step() {
  if (!canvas_tried_) {
    canvas_tried_ = true;
    canvas_ = AnimationCanvas::make(stream_.screen_width, stream_.screen_height, kOpaqueWhite, OverArithmetic::exact);
  }
  if (canvas_) {
    canvas_->begin_step();
    canvas_->dispose_last_frame();
  }
  // Only the disposal is reset per frame; transparency and delay carry over from the last
  // graphic control extension when a frame has none of its own.
  stream_.disposal_code = 0;
  if (!next_gif_frame(stream_, frame_, &last_failure_)) return false;
  if (!canvas_) return true;
  // The key is a colour, not an index: every table entry of that colour is see-through.
  const uint32_t key = uint32_t{stream_.key_red} << 16 | uint32_t{stream_.key_green} << 8 | stream_.key_blue;
  for (int i = 0; i < 256; ++i) {
    const uint8_t* e = frame_.palette[i];
    const uint32_t colour = uint32_t{e[2]} << 16 | uint32_t{e[1]} << 8 | e[0];
    colours_[i] = stream_.transparency && colour == key ? colour : colour | kOpaque;
  }
  const int32_t left = stream_.frame_left, top = stream_.frame_top;
  const FrameRules rules{PixelRect{left, top, left + frame_.width, top + frame_.height},
                         disposal_of(stream_.disposal_code), Blend::over};
  canvas_->draw_frame(rules, IndexedFrame{frame_.indices.get(), frame_.stride, colours_});
  return true;
}

uint32_t GifAnimation::delay_ms() const { return stream_.delay == 0 ? 50u : uint32_t{stream_.delay} * 10u; }

PixelBlock GifAnimation::take_canvas_pixels() {
  if (!canvas_) return PixelBlock{};
  PixelBlock pixels = canvas_->take_pixels();
  canvas_.reset();
  return pixels;
}

bool is_gif(ByteSpan head) {
  return head.size >= 6 && (std::memcmp(head.data, "GIF87a", 6) == 0 || std::memcmp(head.data, "GIF89a", 6) == 0);
}

std::optional<StillPicture> decode_gif(ByteSpan bytes, DecodeFailure* why) {
  clear_failure(why);
  GifStream stream;
  if (!parse_gif_header(bytes, stream)) return refuse(why, DecodeFailure::truncated);
  const int32_t width = stream.screen_width, height = stream.screen_height;
  // The first frame, composed by the step the player takes.
  GifAnimation animation(std::move(stream));
  const bool framed = animation.step();
  if (!animation.has_canvas()) {
    const bool empty = width == 0 || height == 0;
    return refuse(why, empty ? DecodeFailure::no_pixels : DecodeFailure::too_large);
  }
  if (!framed) return refuse(why, animation.last_failure());
  StillPicture picture;
  picture.width = width;
  picture.height = height;
  picture.channels = 4;
  picture.pixels = animation.take_canvas_pixels();
  return picture;
}

std::unique_ptr<Animation> open_gif_animation(ByteSpan bytes, DecodeFailure* why) {
  clear_failure(why);
  GifStream stream;
  if (!parse_gif_header(bytes, stream)) return refuse(why, DecodeFailure::truncated), nullptr;
  if (gif_holds_one_image(stream)) return nullptr;
  return std::make_unique<GifAnimation>(std::move(stream));
}

}  // namespace korvane
