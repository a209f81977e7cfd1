// A picture as the picture box shows it before scaling, for the tests: opened as the window opens
// it, see-through pixels over white, turned as its orientation says (the scene's own drawing at
// the picture's size); 3 bytes a pixel, rows top-down, orientation 1.
#pragma once
#include <cstdint>
#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "picture/formats/format_table.h"
#include "picture/scene/scene_picture.h"

namespace korvane {

// Frame `frame` (0 the first) of an animation as the player shows it, counting on past the last
// frame; frame 0 of a still picture is the picture, and a still picture has no other frame.
inline std::optional<StillPicture> frame_as_shown(ByteSpan bytes, uint32_t frame, DecodeFailure* why = nullptr) {
  ScenePicture picture(open_picture(Bytes::copy_of(bytes), why), kWhite);
  if (picture.empty()) return std::nullopt;
  if (picture.animated()) {
    for (uint32_t i = 0; i <= frame; ++i) picture.step();
  } else if (frame != 0) {
    return refuse(why, DecodeFailure::no_pixels);
  }
  const Scene scene = picture.scene();
  std::optional<std::vector<uint8_t>> pixels = shown_pixels(scene);
  if (!pixels) return refuse(why, DecodeFailure::no_pixels);
  const Extent extent = shown_extent(scene);
  StillPicture shown;
  shown.width = extent.width;
  shown.height = extent.height;
  shown.pixels = allocate_pixel_block(pixels->size());
  if (!shown.pixels.bytes) return refuse(why, DecodeFailure::out_of_memory);
  std::copy(pixels->begin(), pixels->end(), shown.pixels.bytes.get());
  return shown;
}

// What the box shows first: the still picture, or an animation's first frame.
inline std::optional<StillPicture> picture_as_shown(ByteSpan bytes, DecodeFailure* why = nullptr) {
  return frame_as_shown(bytes, 0, why);
}

}  // namespace korvane
