// The one place where the program's texts cross into Win32 and back. The program holds texts
// as GB18030 byte strings (code page 936 is their two-byte part); Windows' own texts are
// UTF-16 and reach every locale and every file name only through the wide calls. Every wide
// call of the program takes its texts from here and hands what it gets back through here.
#pragma once
#include <windows.h>

#include <cstddef>
#include <optional>
#include <string>

#include "values/text.h"

namespace korvane {

// The longest path Windows allows, in UTF-16 units with its NUL.
constexpr size_t kLongestPath = 32768;

// A program text as UTF-16 for a wide call; nullopt when the bytes are not GB18030.
std::optional<std::wstring> wide_of(const char* text);
// A text to show: one that does not convert shows as empty rather than as something else.
std::wstring shown_wide(const char* text);
// A text the platform gave back (a path, a name); nullopt when it holds an unpaired surrogate,
// which no GB18030 text can spell.
std::optional<Text> text_of(const wchar_t* text, size_t length);
std::optional<Text> text_of(const wchar_t* text);

// A path for the file calls: converted, and for an absolute path too long for the classic
// limit, its "\\?\" form (the manifest's long-path setting needs a machine-wide switch that
// users rarely have). nullopt when the text does not convert.
std::optional<std::wstring> file_path_of(const char* path);

// The stack-only form for the fatal report, which must work when the heap is what ran out:
// converts `text` into `out` (capacity wide characters, NUL included), cut short if it must.
void shown_wide_into(const char* text, wchar_t* out, size_t capacity);

}  // namespace korvane
