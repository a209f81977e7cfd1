/*
 * Converts texts both ways between the program's GB18030 bytes and Windows' UTF-16. The
 * optional-returning forms give nullopt when a text does not convert; shown_wide and
 * shown_wide_into show such a text empty or cut short instead.
 */
#include "win/wide_text.h"

#include "values/gb18030.h"

namespace korvane {
namespace {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows' wide characters are UTF-16 units");

std::wstring as_wide(const std::u16string& text) { return std::wstring(text.begin(), text.end()); }

bool is_absolute_drive_path(const std::wstring& path) {
  return path.size() >= 3 && path[1] == L':' && (path[2] == L'\\' || path[2] == L'/');
}

}  // namespace

std::optional<std::wstring> wide_of(const char* text) {
  // A null pointer is an empty text, not a failure.
  if (!text) return std::wstring();
  const std::optional<std::u16string> converted = utf16_of_gb18030(text);
  if (!converted) return std::nullopt;
  return as_wide(*converted);
}

std::wstring shown_wide(const char* text) { return wide_of(text).value_or(std::wstring()); }

std::optional<Text> text_of(const wchar_t* text, size_t length) {
  if (!text) return Text();
  const std::u16string_view units(reinterpret_cast<const char16_t*>(text), length);
  const std::optional<std::string> converted = gb18030_of_utf16(units);
  if (!converted) return std::nullopt;
  return Text::copy_of(converted->c_str());
}

std::optional<Text> text_of(const wchar_t* text) { return text_of(text, text ? wcslen(text) : 0); }

std::optional<std::wstring> file_path_of(const char* path) {
  std::optional<std::wstring> wide = wide_of(path);
  if (!wide || wide->size() < MAX_PATH - 12 || wide->rfind(L"\\\\?\\", 0) == 0) return wide;
  // The "\\?\" form takes the path as it stands: make it whole first (no "." or ".." parts,
  // backslashes only).
  const DWORD needed = GetFullPathNameW(wide->c_str(), 0, nullptr, nullptr);
  if (needed == 0) return wide;
  std::wstring full(needed, L'\0');
  const DWORD got = GetFullPathNameW(wide->c_str(), needed, &full[0], nullptr);
  // On success got excludes the NUL, so got >= needed means the buffer fell short.
  if (got == 0 || got >= needed) return wide;
  full.resize(got);
  // For example C:\a becomes \\?\C:\a, and \\server\share becomes \\?\UNC\server\share.
  if (is_absolute_drive_path(full)) return L"\\\\?\\" + full;
  if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
  return full;
}

void shown_wide_into(const char* text, wchar_t* out, size_t capacity) {
  if (capacity == 0) return;
  size_t used = 0;
  const std::string_view bytes = text ? std::string_view(text) : std::string_view();
  for (size_t at = 0; at < bytes.size();) {
    const std::optional<char32_t> scalar = next_gb18030_character(bytes, at);
    // An undecodable byte sequence ends the text there.
    if (!scalar) break;
    // U+1F600, for example, needs two units: 0xD83D then 0xDE00.
    const size_t units = *scalar >= 0x10000 ? 2 : 1;
    // The NUL's slot stays reserved; a character that does not fit whole ends the text, never half
    // a pair.
    if (used + units >= capacity) break;
    if (units == 1) {
      out[used++] = static_cast<wchar_t>(*scalar);
    } else {
      out[used++] = static_cast<wchar_t>(0xD800 + ((*scalar - 0x10000) >> 10));
      out[used++] = static_cast<wchar_t>(0xDC00 + ((*scalar - 0x10000) & 0x3FF));
    }
  }
  out[used] = L'\0';
}

}  // namespace korvane
