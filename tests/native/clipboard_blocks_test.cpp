/*
 * Checks first_dropped_name against DROPFILES blocks built by file_list. The names' offset is a
 * 32-bit little-endian value that must lie past the 20-byte header and inside the block. The first
 * name needs at least one character and a terminating nul of its width.
 */
#include "app/clipboard_blocks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvane {
namespace {

using Block = std::vector<uint8_t>;

// DROPFILES: the names' offset, a point, two flags (the last: UTF-16 names), then the names.
Block file_list(uint32_t names_at, bool wide, const std::string& names) {
  Block b(20, 0);
  for (int i = 0; i < 4; ++i) b[i] = uint8_t(names_at >> (8 * i));
  b[4] = 'Q';  // the point's first byte: no name starts inside the header
  b[16] = wide;
  // An offset below 20 still puts the names after the header, so an offset of 4 points into it.
  b.resize(names_at > b.size() ? names_at : b.size(), 0);
  b.insert(b.end(), names.begin(), names.end());
  return b;
}

TEST(ClipboardBlocks, TheFileListsFirstNameOrNothing) {
  using namespace std::string_literals;
  struct Case {
    const char* name;
    Block block;
    std::string first;  // empty: nothing
  };
  const Case cases[] = {
      {"WideNames", file_list(20, true, "C\0:\0\\\0a\0\0\0b\0\0\0\0\0"s), "C\0:\0\\\0a\0"s},
      {"AnsiNames", file_list(20, false, "C:\\a.png\0C:\\b.png\0\0"s), "C:\\a.png"},
      {"NamesFurtherOn", file_list(28, false, "x\0\0"s), "x"},
      {"NoEndingNul", file_list(20, true, "C\0:\0"s), ""},
      {"AnOddByteAtTheEnd", file_list(20, true, "C\0:"s), ""},
      {"EmptyFirstName", file_list(20, false, "\0\0"s), ""},
      {"OffsetInsideTheHeader", file_list(4, false, "x\0\0"s), ""},
      {"OffsetPastTheBlock",
       [] {
         Block b = file_list(20, false, "x\0"s);
         // Raises the offset to 20 + 0x1000, far past the block's end.
         b[1] = 0x10;
         return b;
       }(),
       ""},
      {"ShortHeader", Block(12, 0), ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const std::optional<DroppedName> name = first_dropped_name(ByteSpan{k.block.data(), k.block.size()});
    ASSERT_EQ(name.has_value(), !k.first.empty());
    // The name comes back as raw bytes without its nul, so wide names compare as UTF-16LE byte
    // strings.
    if (name) EXPECT_EQ(std::string(reinterpret_cast<const char*>(name->bytes.data), name->bytes.size), k.first);
  }
}

}  // namespace
}  // namespace korvane
