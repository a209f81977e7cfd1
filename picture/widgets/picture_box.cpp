/*
 * Reads a picture box settings record field by field, copying its byte fields out so the result
 * outlives the record.
 */
#include "picture/widgets/picture_box.h"

#include "values/record_reader.h"

namespace korvane {

std::optional<PictureBoxSettings> parse_picture_box_settings(ByteSpan record) {
  RecordReader in(record);
  PictureBoxSettings s;
  ByteSpan picture, source, column;
  in.u32(s.version);
  if (!in.ok() || s.version > 2) return std::nullopt;
  in.i32(s.border_style);
  in.u32(s.background_colour);
  in.i32(s.display_mode);
  in.i32(s.play_animation);
  in.counted(picture);
  // Versions 0 and 1 end after the picture, leaving the source and the column empty.
  if (s.version == 2) {
    in.counted(source);
    in.counted(column);
  }
  if (!in.ok()) return std::nullopt;
  s.picture = Bytes::copy_of(picture);
  s.data_source = Bytes::copy_of(source);
  s.data_column = Bytes::copy_of(column);
  return s;
}

}  // namespace korvane
