// A picture as the picture box shows it before scaling, for the korvane-picture tool and the
// tests: see-through pixels composed over white, turned and mirrored as its orientation says;
// 3 bytes a pixel (blue, green, red), rows top-down, orientation 1.
#pragma once
#include <optional>

#include "picture/formats/picture_format.h"
#include "picture/picture.h"

namespace korvane {

std::optional<StillPicture> shown_still(const StillPicture& picture);

// What the box shows first: the still picture (an animation's first frame).
std::optional<StillPicture> picture_as_shown(ByteSpan bytes, DecodeFailure* why = nullptr);
// Frame `frame` (0 the first) of an animation as the player shows it, counting on past the
// last frame as the player plays on; frame 0 of a still picture is the picture, and a still
// picture has no other frame.
std::optional<StillPicture> frame_as_shown(ByteSpan bytes, uint32_t frame, DecodeFailure* why = nullptr);

}  // namespace korvane
