// The one crossing of texts into Win32: program texts (GB18030) to UTF-16 and back, and paths
// for the file calls.
#include "win/wide_text.h"

#include <gtest/gtest.h>

#include <string>

namespace korvane {
namespace {

// An emoji and a Korean syllable, as GB18030 spells them.
const char kBeyondCodePage936[] = "\x94\x39\xFC\x36\x83\x36\x84\x33";

TEST(WideText, ProgramTextsCrossBothWays) {
  EXPECT_EQ(wide_of("导入头像"), std::wstring(L"\u5BFC\u5165\u5934\u50CF"));
  EXPECT_EQ(wide_of(kBeyondCodePage936), std::wstring(L"\U0001F600\uD55C"));
  EXPECT_EQ(wide_of(nullptr), std::wstring());
  EXPECT_FALSE(wide_of("a\x81"));
  EXPECT_EQ(shown_wide("a\x81"), std::wstring());

  std::optional<Text> back = text_of(L"C:\\\U0001F600\uD55C.jpg");
  ASSERT_TRUE(back);
  EXPECT_EQ(std::string(back->c_str()), std::string("C:\\") + kBeyondCodePage936 + ".jpg");
  const wchar_t lone[] = {L'a', static_cast<wchar_t>(0xD83D), L'b', 0};
  EXPECT_FALSE(text_of(lone));
}

TEST(WideText, TheFatalReportsFormIsCutShortOnACharacterBoundary) {
  wchar_t out[4];
  shown_wide_into("ab\x94\x39\xFC\x36", out, 4);  // "ab" and an emoji need 5 units with the NUL
  EXPECT_EQ(std::wstring(out), L"ab");
  shown_wide_into("错误", out, 4);
  EXPECT_EQ(std::wstring(out), L"\u9519\u8BEF");
}

TEST(WideText, LongPathsTakeTheirExtendedForm) {
  EXPECT_EQ(file_path_of("C:\\short\\a.jpg"), std::wstring(L"C:\\short\\a.jpg"));
  const std::string folder = "C:\\" + std::string(300, 'f');
  EXPECT_EQ(file_path_of((folder + "\\a.jpg").c_str()), L"\\\\?\\" + *wide_of(folder.c_str()) + L"\\a.jpg");
  // Made whole first: "." and ".." parts and forward slashes have no meaning in that form.
  EXPECT_EQ(file_path_of((folder + "/x/../a.jpg").c_str()), L"\\\\?\\" + *wide_of(folder.c_str()) + L"\\a.jpg");
  const std::string share = "\\\\server\\share\\" + std::string(300, 'f');
  EXPECT_EQ(file_path_of(share.c_str()), L"\\\\?\\UNC\\server\\share\\" + std::wstring(300, L'f'));
  EXPECT_FALSE(file_path_of("C:\\a\x81"));
}

}  // namespace
}  // namespace korvane
