// GB18030, the program's text encoding, and UTF-16, the platform's. GB18030 keeps every code
// page 936 text byte for byte (its one- and two-byte parts are code page 936 and its two-byte
// extensions) and spells every other Unicode scalar value in four bytes: two lead/trail pairs
// whose trail bytes are ASCII digits, so the byte-wise text operations work unchanged.
//
// Both directions refuse rather than guess: malformed GB18030 bytes, and UTF-16 with an unpaired
// surrogate (which Windows file names may hold), give nothing, never a different text.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

// The character at `text[at]`, moving `at` past it; nothing (and `at` unchanged) when the bytes
// there are not a GB18030 character.
std::optional<char32_t> next_gb18030_character(std::string_view text, size_t& at);

// Appends the GB18030 spelling of a scalar value (not a surrogate, at most U+10FFFF).
void append_gb18030(char32_t scalar, std::string& out);

std::optional<std::u16string> utf16_of_gb18030(std::string_view text);
std::optional<std::string> gb18030_of_utf16(std::u16string_view text);

}  // namespace korvane
