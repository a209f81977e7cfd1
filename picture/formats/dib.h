// Packed device-independent bitmaps, as the clipboard holds them (CF_DIB, CF_DIBV5): no file
// header, so the block's own size is all there is to check against. The block is an information
// header (40 bytes; 52 or 56 with bit masks; 108, version 4; 124, version 5), then, for
// BI_BITFIELDS under a 40-byte header, three colour masks, then the colour table (`clrUsed`
// entries, or 2^bits for 8 bits and fewer), then the rows, bottom-up unless the height is
// negative, each padded to 4 bytes; the last row's padding may be missing.
//
// Read: 1, 4 and 8 bits with their colour table; 24 bits; 16 and 32 bits as BI_RGB (5-5-5 and
// 8-8-8 with the top bits unused) or BI_BITFIELDS (any contiguous masks that fit the depth and do
// not overlap). Run lengths, embedded JPEG or PNG and 12-byte core headers are left out.
//
// Alpha is kept where the header says there is some: BI_BITFIELDS under a header of 56 bytes or
// more naming a nonzero alpha mask. A picture whose every alpha is zero is taken as opaque: its
// producer left the alpha byte unwritten, as screen copies do, rather than meaning nothing shown.
#pragma once
#include <optional>

#include "picture/formats/picture_format.h"
#include "picture/picture.h"

namespace korvane {

// The picture of a packed DIB: 3 channels, or 4 with the alpha described above.
std::optional<StillPicture> decode_packed_dib(ByteSpan block, DecodeFailure* why = nullptr);

// The same picture as a file the table of formats opens (format_table.h), so that it comes in by
// the one opening every file takes: BMP when opaque, PNG (written fast) when it has alpha. Empty,
// with `why`, when the block is refused or the file cannot be made.
Bytes picture_file_of_dib(ByteSpan block, DecodeFailure* why = nullptr);

}  // namespace korvane
