/*
 * Converts between the tests' GB18030 strings and wide strings with the program's GB18030 codec;
 * input that fails to convert in either direction gives an empty string.
 */
#include "support/wide_text.h"

#include "values/gb18030.h"

namespace korvane::test {

std::wstring to_wide(const std::string& text) {
  const std::optional<std::u16string> units = utf16_of_gb18030(text);
  // Each char16_t unit is widened as it is, so surrogate pairs stay pairs where wchar_t is 16
  // bits.
  return units ? std::wstring(units->begin(), units->end()) : std::wstring();
}

std::string from_wide(const wchar_t* text, size_t length) {
  const std::optional<std::string> bytes =
      gb18030_of_utf16(std::u16string_view(reinterpret_cast<const char16_t*>(text), length));
  return bytes.value_or(std::string());
}

std::string from_wide(const std::wstring& text) { return from_wide(text.data(), text.size()); }

}  // namespace korvane::test
