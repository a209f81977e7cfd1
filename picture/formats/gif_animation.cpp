#include "picture/formats/gif_animation.h"

#include <cstring>

#include "picture/formats/decoders.h"

namespace korvane {

bool GifAnimation::step() {
  if (!canvas_tried_) {
    canvas_tried_ = true;
    canvas_ = GifCanvas::make(stream_.screen_width, stream_.screen_height);
  }
  last_change_ = CanvasChange{};
  // Codes 8 and 12 both put back what the frame covered; code 8 paints no background colour.
  if (canvas_) {
    last_change_.restored = canvas_->saved_area();
    canvas_->restore_saved_area();
  }
  // Only the disposal is reset per frame; transparency and delay carry over from the last
  // graphic control extension when a frame has none of its own.
  stream_.disposal_code = 0;
  if (!next_gif_frame(stream_, frame_, &last_failure_)) return false;
  if (!canvas_) return true;
  const uint32_t disposal = stream_.disposal_code;
  if (disposal == 8 || disposal == 12) {
    canvas_->save_area(stream_.frame_left, stream_.frame_top, frame_.width, frame_.height);
  }
  std::optional<uint32_t> key;
  if (stream_.transparency) {
    key = uint32_t{stream_.key_red} << 16 | uint32_t{stream_.key_green} << 8 | stream_.key_blue;
  }
  canvas_->draw_frame(frame_, stream_.frame_left, stream_.frame_top, key);
  last_change_.drawn = canvas_->area_on_canvas(stream_.frame_left, stream_.frame_top, frame_.width, frame_.height);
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
