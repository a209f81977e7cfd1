// The tests' side of the program's text crossing: texts in the tests are GB18030 byte strings,
// as the program's are, and reach the platform only as UTF-16, so that they read the same under
// any locale and name any file.
#pragma once
#include <string>

namespace korvane::test {

std::wstring to_wide(const std::string& text);
std::string from_wide(const std::wstring& text);
std::string from_wide(const wchar_t* text, size_t length);

}  // namespace korvane::test
