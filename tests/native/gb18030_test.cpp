#include "values/gb18030.h"

#include <gtest/gtest.h>

#include <string>

namespace korvane {
namespace {

std::u16string utf16_of_scalar(char32_t c) {
  if (c < 0x10000) return std::u16string(1, static_cast<char16_t>(c));
  return {static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)),
          static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF))};
}

TEST(Gb18030, EveryScalarValueMakesTheRoundTrip) {
  std::u16string all;
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    all += utf16_of_scalar(c);
  }
  const std::optional<std::string> spelled = gb18030_of_utf16(all);
  ASSERT_TRUE(spelled);
  const std::optional<std::u16string> back = utf16_of_gb18030(*spelled);
  ASSERT_TRUE(back);
  EXPECT_TRUE(*back == all);
}

// Spellings as Python's gb18030 codec gives them.
TEST(Gb18030, KnownSpellings) {
  struct Case {
    char32_t scalar;
    const char* spelled;
  };
  const Case cases[] = {
      {U'A', "A"},
      {U'年', "\xC4\xEA"},
      {U'é', "\xA8\xA6"},
      {U'€', "\xA2\xE3"},
      {0xE5E5, "\xA3\xA0"},
      {0x80, "\x81\x30\x81\x30"},
      {U'ß', "\x81\x30\x89\x38"},
      {U'ñ', "\x81\x30\x8A\x39"},
      {U'〜', "\x81\x39\xA4\x31"},
      {U'・', "\x81\x39\xA7\x39"},
      {U'한', "\x83\x36\x84\x33"},
      {0xFFFF, "\x84\x31\xA4\x39"},
      {U'😀', "\x94\x39\xFC\x36"},
      {0x10FFFF, "\xE3\x32\x9A\x35"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<uint32_t>(c.scalar));
    EXPECT_EQ(gb18030_of_utf16(utf16_of_scalar(c.scalar)), std::string(c.spelled));
    EXPECT_EQ(utf16_of_gb18030(c.spelled), utf16_of_scalar(c.scalar));
  }
}

// The program's own texts are compiled to code page 936; they read as the characters they are
// and come back byte for byte.
TEST(Gb18030, ProgramLiteralsKeepTheirBytes) {
  struct Case {
    const char* literal;
    const char16_t* characters;
  };
  const Case cases[] = {
      {"导入头像", u"导入头像"},
      {"生成头像", u"生成头像"},
      {"图片为空!", u"图片为空!"},
      {"错误", u"错误"},
      {"信息：", u"信息："},
      {"2024年5月6日7时8分9秒", u"2024年5月6日7时8分9秒"},
      {"JPG文件(*.jpg)|*.jpg|GIF文件(*.GIF)|*.gif|BMP文件(*.BMP)|*.bmp",
       u"JPG文件(*.jpg)|*.jpg|GIF文件(*.GIF)|*.gif|BMP文件(*.BMP)|*.bmp"},
      {"仅支持格式:GIF/JPG/BMP\r\n不支持PNG!", u"仅支持格式:GIF/JPG/BMP\r\n不支持PNG!"},
  };
  for (const Case& c : cases) {
    const std::optional<std::u16string> read = utf16_of_gb18030(c.literal);
    ASSERT_TRUE(read) << c.literal;
    EXPECT_TRUE(*read == c.characters) << c.literal;
    EXPECT_EQ(gb18030_of_utf16(*read), std::string(c.literal));
  }
}

TEST(Gb18030, UnpairedSurrogatesAreRefused) {
  const std::u16string cases[] = {
      {u'a', static_cast<char16_t>(0xD800)},
      {static_cast<char16_t>(0xDC00), u'a'},
      {static_cast<char16_t>(0xD83D), u'a', static_cast<char16_t>(0xDE00)},
      {static_cast<char16_t>(0xDE00), static_cast<char16_t>(0xD83D)},
  };
  for (const std::u16string& c : cases) EXPECT_FALSE(gb18030_of_utf16(c));
}

TEST(Gb18030, MalformedBytesAreRefused) {
  const char* const cases[] = {
      "\x80",              // no lead byte
      "\xFF\x41",          // no lead byte
      "a\x81",             // lead byte at the end
      "\x81\x7F",          // 0x7F is no trail byte
      "\x81\x30\x81",      // four-byte spelling cut short
      "\x81\x30\x7F\x30",  // bad third byte
      "\x81\x30\x81\x41",  // bad fourth byte
      "\x84\x31\xA5\x30",  // past the BMP's four-byte spellings, before U+10000's
      "\xFE\x39\xFE\x39",  // past U+10FFFF
  };
  for (const char* c : cases) {
    EXPECT_FALSE(utf16_of_gb18030(c)) << testing::PrintToString(std::string(c));
    size_t at = 0;
    EXPECT_FALSE(next_gb18030_character(c, at).has_value() && at == std::string(c).size());
  }
}

}  // namespace
}  // namespace korvane
