/*
 * Converts between GB18030 bytes and Unicode, and on to UTF-16. One- and two-byte characters go
 * through the two tables; a four-byte character becomes a linear index, which from
 * kSupplementaryIndex on counts up from U+10000 and below it falls in sorted runs pairing index
 * ranges with BMP code points. Decoding refuses any sequence with no character and leaves the
 * position where it was.
 */
#include "values/gb18030.h"

namespace korvane {
namespace gb18030_tables {
struct FourByteRun {
  uint32_t first_index;
  uint16_t first_code_point;
  uint16_t count;
};
extern const uint16_t kTwoByteToUnicode[126 * 191];  // (lead - 0x81) * 191 + (trail - 0x40); 0: none
extern const uint16_t kUnicodeToTwoByte[0x10000];    // lead << 8 | trail; 0: not a two-byte character
extern const FourByteRun kFourByteRuns[];            // the BMP's four-byte characters, ascending
extern const int kFourByteRunCount;
}  // namespace gb18030_tables

namespace {

using gb18030_tables::kFourByteRunCount;
using gb18030_tables::kFourByteRuns;

// Four-byte spellings from this linear index on are U+10000 onward.
constexpr uint32_t kSupplementaryIndex = 189000;
// 189000 + 0xFFFFF = 1237575, the index of U+10FFFF.
constexpr uint32_t kLastIndex = kSupplementaryIndex + 0x10FFFF - 0x10000;

bool in(uint8_t b, uint8_t low, uint8_t high) { return b >= low && b <= high; }

std::optional<char32_t> scalar_of_index(uint32_t index) {
  if (index >= kSupplementaryIndex) {
    if (index > kLastIndex) return std::nullopt;
    return static_cast<char32_t>(0x10000 + (index - kSupplementaryIndex));
  }
  // The last run starting at or before the index.
  int low = 0, high = kFourByteRunCount - 1;
  // An index before the first run has no character; past this check, the search lands on a run
  // starting at or below it.
  if (index < kFourByteRuns[0].first_index) return std::nullopt;
  while (low < high) {
    // Rounding the middle up lets low = middle always move on, so the loop ends with low == high.
    const int middle = (low + high + 1) / 2;
    if (kFourByteRuns[middle].first_index <= index)
      low = middle;
    else
      high = middle - 1;
  }
  const auto& run = kFourByteRuns[low];
  // An index past this run's count lies between two runs and has no character.
  if (index - run.first_index >= run.count) return std::nullopt;
  return static_cast<char32_t>(run.first_code_point + (index - run.first_index));
}

// Finds the last run whose first code point is at or below the scalar and offsets the index from
// there.
uint32_t index_of_bmp_scalar(char32_t scalar) {
  int low = 0, high = kFourByteRunCount - 1;
  while (low < high) {
    const int middle = (low + high + 1) / 2;
    if (kFourByteRuns[middle].first_code_point <= scalar)
      low = middle;
    else
      high = middle - 1;
  }
  return kFourByteRuns[low].first_index + (scalar - kFourByteRuns[low].first_code_point);
}

}  // namespace

std::optional<char32_t> next_gb18030_character(std::string_view text, size_t& at) {
  if (at >= text.size()) return std::nullopt;
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
  const uint8_t lead = byte(at);
  if (lead < 0x80) {
    ++at;
    return lead;
  }
  if (!in(lead, 0x81, 0xFE) || at + 1 >= text.size()) return std::nullopt;
  const uint8_t second = byte(at + 1);
  if (in(second, 0x30, 0x39)) {
    if (at + 3 >= text.size()) return std::nullopt;
    const uint8_t third = byte(at + 2), fourth = byte(at + 3);
    if (!in(third, 0x81, 0xFE) || !in(fourth, 0x30, 0x39)) return std::nullopt;
    // The digits weigh 10, 126 and 10 from the last: 90 30 81 30 gives ((15*10+0)*126+0)*10+0 =
    // 189000, which is U+10000.
    const uint32_t index = (((lead - 0x81u) * 10 + (second - 0x30u)) * 126 + (third - 0x81u)) * 10 + (fourth - 0x30u);
    const std::optional<char32_t> scalar = scalar_of_index(index);
    if (scalar) at += 4;
    return scalar;
  }
  // A two-byte trail lies in 0x40 to 0xFE without 0x7F; a table entry of 0 marks an unused pair.
  if (second == 0x7F || !in(second, 0x40, 0xFE)) return std::nullopt;
  const uint16_t unit = gb18030_tables::kTwoByteToUnicode[(lead - 0x81) * 191 + (second - 0x40)];
  if (unit == 0) return std::nullopt;
  at += 2;
  return unit;
}

void append_gb18030(char32_t scalar, std::string& out) {
  if (scalar < 0x80) {
    out += static_cast<char>(scalar);
    return;
  }
  if (scalar < 0x10000) {
    // The two-byte spelling is used whenever the table has one; every other scalar falls to four
    // bytes.
    if (const uint16_t pair = gb18030_tables::kUnicodeToTwoByte[scalar]) {
      out += static_cast<char>(pair >> 8);
      out += static_cast<char>(pair & 0xFF);
      return;
    }
  }
  uint32_t index = scalar >= 0x10000 ? kSupplementaryIndex + (scalar - 0x10000) : index_of_bmp_scalar(scalar);
  char spelled[4];
  // The index's digits are peeled off in reverse of the decoding: 189000 gives 0, 0, 0 and 15,
  // spelled 90 30 81 30.
  spelled[3] = static_cast<char>(0x30 + index % 10);
  index /= 10;
  spelled[2] = static_cast<char>(0x81 + index % 126);
  index /= 126;
  spelled[1] = static_cast<char>(0x30 + index % 10);
  spelled[0] = static_cast<char>(0x81 + index / 10);
  out.append(spelled, 4);
}

std::optional<std::u16string> utf16_of_gb18030(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    const std::optional<char32_t> scalar = next_gb18030_character(text, at);
    if (!scalar) return std::nullopt;
    if (*scalar < 0x10000) {
      out += static_cast<char16_t>(*scalar);
    } else {
      // A supplementary scalar becomes a surrogate pair: U+1F600 gives v = 0xF600, so D83D then
      // DE00.
      const char32_t v = *scalar - 0x10000;
      out += static_cast<char16_t>(0xD800 + (v >> 10));
      out += static_cast<char16_t>(0xDC00 + (v & 0x3FF));
    }
  }
  return out;
}

std::optional<std::string> gb18030_of_utf16(std::u16string_view text) {
  std::string out;
  out.reserve(text.size() * 2);
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t scalar = text[i];
    if (scalar >= 0xDC00 && scalar <= 0xDFFF) return std::nullopt;  // a trail without its lead
    if (scalar >= 0xD800 && scalar <= 0xDBFF) {
      // A lead surrogate must be followed by a trail, else the whole text is refused.
      if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return std::nullopt;
      scalar = 0x10000 + ((scalar - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    append_gb18030(scalar, out);
  }
  return out;
}

}  // namespace korvane
