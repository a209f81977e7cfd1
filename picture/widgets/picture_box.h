// The picture box's settings record, as the window definition stores it for a picture box.
#pragma once
#include <cstdint>
#include <optional>

#include "values/bytes.h"
#include "values/colour.h"

namespace korvane {

struct PictureBoxSettings {
  uint32_t version = 2;
  int32_t border_style = 0;
  uint32_t background_colour = 0x00FFFFFF;  // 0x00BBGGRR, or kNoColour
  int32_t display_mode = 1;                 // 1: stretched over the client area
  int32_t play_animation = 1;
  Bytes picture;      // initial picture; missing when the record has none
  Bytes data_source;  // version 2 only
  Bytes data_column;  // version 2 only
};

// Version 1 records end after the picture bytes; a version above 2 is refused, as is a record
// shorter than its fields. Bytes after the last field are ignored.
std::optional<PictureBoxSettings> parse_picture_box_settings(ByteSpan record);

}  // namespace korvane
