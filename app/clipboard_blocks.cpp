/*
 * Parses two clipboard blocks with ByteReader, whose bounds checks against the given span decide
 * every refusal.
 */
#include "app/clipboard_blocks.h"

#include "picture/formats/byte_reader.h"
#include "picture/formats/png_writer.h"
#include "picture/imaging/bmp_file.h"

namespace korvane {

std::optional<DroppedName> first_dropped_name(ByteSpan block) {
  constexpr uint32_t kHeaderSize = 20;
  ByteReader in(block);
  uint32_t names_at = 0, wide = 0;
  if (!in.u32(0, names_at) || !in.u32(16, wide) || names_at < kHeaderSize) return std::nullopt;
  const size_t unit = wide ? 2 : 1;
  // A name that runs to the block's end without its NUL gives nothing. Example: wide, names_at 20,
  // bytes 61 00 00 00: at 20 is not an end, at 22 is, giving a 2-byte name.
  for (uint64_t at = names_at; in.has(at, unit); at += unit) {
    const bool end = unit == 1 ? block.data[at] == 0 : (block.data[at] | block.data[at + 1]) == 0;
    if (!end) continue;
    if (at == names_at) return std::nullopt;
    return DroppedName{ByteSpan{block.data + names_at, static_cast<size_t>(at - names_at)}, wide != 0};
  }
  return std::nullopt;
}

std::optional<AvatarForClipboard> clipboard_forms_of_avatar(ByteSpan avatar_file) {
  constexpr size_t kFileHeader = 14;
  ByteReader in(avatar_file);
  uint32_t first_size = 0;
  if (!in.u32(2, first_size) || first_size < kBmpHeaderSize || !in.has(0, first_size)) return std::nullopt;
  const std::optional<BmpView> first = view_bmp(ByteSpan{avatar_file.data, first_size});
  if (!first) return std::nullopt;
  AvatarForClipboard forms;
  forms.dib = Bytes::copy_of(avatar_file.data + kFileHeader, first_size - kFileHeader);
  const ptrdiff_t stride = first->row_stride;
  // BMP rows are stored bottom-up, so the view starts at the top row and steps back by the stride:
  // height 3 puts it at bottom_row plus 2 strides.
  const uint8_t* top_row = first->bottom_row + (first->height - 1) * stride;
  forms.png = encode_png(ImageView{top_row, first->width, first->height, -stride, 3});
  if (forms.dib.missing() || forms.png.missing()) return std::nullopt;
  return forms;
}

}  // namespace korvane
