// The clipboard's packed DIBs (CF_DIB, CF_DIBV5), and the picture file made of one, opened again.
#include "fuzz/fuzz_checks.h"
#include "picture/formats/dib.h"
#include "picture/formats/format_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const korvane::ByteSpan block{data, size};
  if (auto picture = korvane::decode_packed_dib(block, nullptr)) {
    korvane::check_decoded(*picture);
    // A picture the reader gave becomes a file that opens: anything else is a broken road.
    const korvane::Bytes file = korvane::picture_file_of_dib(block);
    if (file.missing()) return 0;  // only when memory ran out
    auto opened = korvane::decode_picture(file.span());
    if (!opened || opened->width != picture->width || opened->height != picture->height) std::abort();
  }
  return 0;
}
