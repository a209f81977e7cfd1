/*
 * Builds the avatar's two images from a drawn frame and encodes them as two BMP file images placed
 * back to back. The badge comes once from the embedded BMP picture. build_picture_shape turns it
 * into a per-pixel "shown" mask by keying out one colour, and the result is cached in a
 * function-local static. render_avatar copies the frame into packed blue, green, red rows and
 * stamps the badge's shown pixels over it, clipped to the frame. It then reads the badge's
 * rectangle back out of that composed frame, using the window background where the rectangle
 * leaves the frame. encode_avatar and make_avatar_file turn the images into file bytes, and an
 * empty result means failure.
 */
#include "picture/imaging/avatar_renderer.h"

#include <cstring>
#include <new>

#include "assets/badge_picture.h"
#include "picture/imaging/bmp_file.h"
#include "picture/imaging/picture_shape.h"

namespace korvane {
namespace {

constexpr int32_t kFrameWidth = kPictureBoxWidth;
constexpr int32_t kFrameHeight = kPictureBoxHeight;

// The badge picture's pixels and its shape: which of them the badge shows (the rest lets what
// lies beneath show through), by the rule the button's window shape is made with.
struct Badge {
  std::vector<uint8_t> pixels;  // top-down blue, green, red
  std::vector<bool> shown;
};

std::optional<Badge> load_badge() {
  const std::optional<BmpView> bmp = view_bmp(ByteSpan{kBadgePicture, kBadgePictureSize});
  // A badge picture of any other size makes every render_avatar call return nothing.
  if (!bmp || bmp->width != kBadgeButtonWidth || bmp->height != kBadgeButtonHeight) return std::nullopt;
  const int32_t w = bmp->width, h = bmp->height;
  Badge badge;
  badge.pixels.resize(static_cast<size_t>(w) * h * 3);
  badge.shown.assign(static_cast<size_t>(w) * h, false);
  std::vector<uint32_t> words(static_cast<size_t>(w) * h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const uint8_t* p = bmp->pixel(x, y);
      const size_t i = static_cast<size_t>(y) * w + x;
      std::memcpy(&badge.pixels[i * 3], p, 3);
      // The shape builder compares 0x00RRGGBB words. A pixel with blue 0x33, green 0x22 and red
      // 0x11 becomes 0x00112233.
      words[i] = uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
    }
  // The key is stored as 0x00BBGGRR; the shape reads 0x00RRGGBB words.
  const uint32_t key = (kBadgeTransparentColour & 0xFF) << 16 | (kBadgeTransparentColour & 0xFF00) |
                       (kBadgeTransparentColour >> 16 & 0xFF);
  // For each rectangle it receives, the callback marks the columns from left to right on that
  // rectangle's top row as shown.
  build_picture_shape(words.data(), w, h, key, [&](const PixelRect* rects, size_t count) {
    for (size_t r = 0; r < count; ++r)
      for (int32_t x = rects[r].left; x < rects[r].right; ++x)
        badge.shown[static_cast<size_t>(rects[r].top) * w + x] = true;
  });
  return badge;
}

const std::optional<Badge>& the_badge() {
  // The static is initialised once, thread-safe since C++11, and a failed load is cached too. If
  // the load throws, the next call tries again.
  static const std::optional<Badge> badge = load_badge();
  return badge;
}

}  // namespace

std::optional<AvatarImages> render_avatar(const ImageView& frame, uint32_t window_background) {
  if (!frame.rows || frame.width != kFrameWidth || frame.height != kFrameHeight ||
      (frame.bytes_per_pixel != 3 && frame.bytes_per_pixel != 4))
    return std::nullopt;
  // The vectors below throw std::bad_alloc when memory runs out. This includes the badge's first
  // load, which is reached through the_badge().
  try {
    const std::optional<Badge>& badge = the_badge();
    if (!badge) return std::nullopt;
    AvatarImages images;
    images.frame.resize(static_cast<size_t>(kFrameWidth) * kFrameHeight * 3);
    uint8_t* out = images.frame.data();
    for (int32_t y = 0; y < kFrameHeight; ++y) {
      const uint8_t* in = frame.rows + static_cast<ptrdiff_t>(y) * frame.stride;
      // Only the first three bytes of each pixel are copied, so a fourth byte is dropped. out
      // advances without gaps because the output rows are unpadded.
      for (int32_t x = 0; x < kFrameWidth; ++x, in += frame.bytes_per_pixel, out += 3) std::memcpy(out, in, 3);
    }
    // The badge is the box's child: clipped to the box, over the box's drawing.
    for (int32_t y = 0; y < kBadgeButtonHeight; ++y) {
      const int32_t box_y = kBadgeButtonTop + y;
      for (int32_t x = 0; x < kBadgeButtonWidth; ++x) {
        const int32_t box_x = kBadgeButtonLeft + x;
        const size_t i = static_cast<size_t>(y) * kBadgeButtonWidth + x;
        // Badge pixels that fall off the frame, or that the shape keys out, leave the frame's
        // pixel as it was.
        if (box_x < 0 || box_y < 0 || box_x >= kFrameWidth || box_y >= kFrameHeight || !badge->shown[i]) continue;
        std::memcpy(&images.frame[(static_cast<size_t>(box_y) * kFrameWidth + box_x) * 3], &badge->pixels[i * 3], 3);
      }
    }
    // The badge's rectangle as it shows: the box beneath, the window's background beside the box.
    const uint8_t background[3] = {static_cast<uint8_t>(window_background),
                                   static_cast<uint8_t>(window_background >> 8),
                                   static_cast<uint8_t>(window_background >> 16)};
    images.badge.resize(static_cast<size_t>(kBadgeButtonWidth) * kBadgeButtonHeight * 3);
    for (int32_t y = 0; y < kBadgeButtonHeight; ++y) {
      const int32_t box_y = kBadgeButtonTop + y;
      for (int32_t x = 0; x < kBadgeButtonWidth; ++x) {
        const int32_t box_x = kBadgeButtonLeft + x;
        const bool on_box = box_x >= 0 && box_y >= 0 && box_x < kFrameWidth && box_y < kFrameHeight;
        // Reading from the composed frame picks up both the badge's shown pixels and the box
        // beneath its keyed-out ones. The 0x00RRGGBB background has already been split into blue,
        // green, red bytes.
        const uint8_t* from =
            on_box ? &images.frame[(static_cast<size_t>(box_y) * kFrameWidth + box_x) * 3] : background;
        std::memcpy(&images.badge[(static_cast<size_t>(y) * kBadgeButtonWidth + x) * 3], from, 3);
      }
    }
    return images;
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

namespace {

// One BMP file image of top-down, unpadded rows.
Bytes encode_rows(const std::vector<uint8_t>& pixels, int32_t width, int32_t height) {
  const size_t row = static_cast<size_t>(width) * 3;
  // A buffer of the wrong length gives an empty result rather than reading past it.
  if (pixels.size() != row * static_cast<size_t>(height)) return Bytes();
  return encode_bmp(ImageView{pixels.data(), width, height, static_cast<ptrdiff_t>(row), 3});
}

}  // namespace

Bytes encode_avatar(const AvatarImages& images) {
  try {
    const Bytes frame = encode_rows(images.frame, kFrameWidth, kFrameHeight);
    const Bytes badge = encode_rows(images.badge, kBadgeButtonWidth, kBadgeButtonHeight);
    // Either image failing makes the whole file empty, so a caller never gets only a frame without
    // its badge.
    if (frame.size() == 0 || badge.size() == 0) return Bytes();
    Bytes file = Bytes::allocate(frame.size() + badge.size());
    if (file.size() == 0) return Bytes();
    std::memcpy(file.data(), frame.data(), static_cast<size_t>(frame.size()));
    std::memcpy(file.data() + frame.size(), badge.data(), static_cast<size_t>(badge.size()));
    return file;
  } catch (const std::bad_alloc&) {
    return Bytes();
  }
}

Bytes make_avatar_file(const ImageView& frame, uint32_t window_background) {
  const std::optional<AvatarImages> images = render_avatar(frame, window_background);
  return images ? encode_avatar(*images) : Bytes();
}

}  // namespace korvane
