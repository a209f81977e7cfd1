#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "values/gb18030.h"

// The locale a test runs under (KORVANE_LANG, see tools/wine-env.sh) reaches Wine: its code pages,
// and Chinese in the default GUI font drawn with real glyphs in both of them.
namespace {

bool chinese_locale() {
  const char* lang = std::getenv("KORVANE_LANG");
  return !lang || std::string(lang).rfind("zh_CN", 0) == 0;
}

TEST(Locale, CodePagesFollowTheTestLocale) {
  if (chinese_locale()) {
    EXPECT_EQ(GetACP(), 936u);
    EXPECT_EQ(GetOEMCP(), 936u);
  } else {
    EXPECT_EQ(GetACP(), 1252u);
    EXPECT_EQ(GetOEMCP(), 437u);
  }
}

// The pixels of one character drawn black on white in the default GUI font.
std::vector<uint32_t> drawn(const wchar_t* character) {
  const int size = 32;
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = size;
  info.bmiHeader.biHeight = -size;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old_bitmap = SelectObject(dc, bitmap);
  HGDIOBJ old_font = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  RECT all = {0, 0, size, size};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  DrawTextW(dc, character, -1, &all, DT_NOPREFIX);
  GdiFlush();
  std::vector<uint32_t> pixels(static_cast<uint32_t*>(bits), static_cast<uint32_t*>(bits) + size * size);
  SelectObject(dc, old_font);
  SelectObject(dc, old_bitmap);
  DeleteObject(bitmap);
  DeleteDC(dc);
  return pixels;
}

// Missing glyphs all draw as the same box: two different characters drawn alike are boxes.
TEST(Locale, ChineseIsDrawnInTheDefaultGuiFont) {
  EXPECT_TRUE(drawn(L"\u5bfc") != drawn(L"\u5165")) << "导 and 入 are drawn alike: boxes";
  EXPECT_TRUE(drawn(L"\u5bfc") != drawn(L" ")) << "导 is not drawn";
}

// The program's texts read the same through the conversion as through Wine's own code page 936,
// whatever the locale.
TEST(Locale, ProgramTextsReadAsCodePage936) {
  const char* texts[] = {"导入头像", "生成头像", "图片为空!", "信息：", "%d年%d月%d日", "错误"};
  for (const char* text : texts) {
    wchar_t wide[64] = {};
    ASSERT_GT(MultiByteToWideChar(936, MB_ERR_INVALID_CHARS, text, -1, wide, 64), 0);
    std::optional<std::u16string> read = korvane::utf16_of_gb18030(text);
    ASSERT_TRUE(read);
    EXPECT_TRUE(*read == std::u16string(reinterpret_cast<const char16_t*>(wide))) << text;
  }
}

}  // namespace
