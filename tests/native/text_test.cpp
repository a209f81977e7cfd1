/*
 * Tests the text and byte values and the helpers that work on them. Text and Bytes hold an empty
 * value as missing, and a missing value reads as empty. The text helpers (compare, concatenate,
 * right part, reverse find, lower case) walk double-byte and four-byte characters, so a trail byte
 * is never matched or changed on its own. truncate_to_integer converts doubles, and
 * allocation_failure_message formats the out-of-memory text.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "values/allocation.h"
#include "values/bytes.h"
#include "values/text.h"

namespace korvane {
namespace {

// Missing prints as <missing> so the expectations can tell it apart from an empty text.
std::string str(const Text& t) { return t.missing() ? std::string("<missing>") : std::string(t.get()); }

TEST(CompareTexts, MissingAndEmptyAreEqualAndBytesAreUnsigned) {
  struct Case {
    const char* a;
    const char* b;
    int expected;
  };
  // Null and empty compare equal. Otherwise bytes compare as unsigned, so 0xB0 sorts after 'a' and
  // a longer text after its prefix. The results expected here are only -1, 0 and 1.
  const Case cases[] = {
      {nullptr, "", 0}, {"", nullptr, 0}, {nullptr, nullptr, 0}, {nullptr, "a", -1}, {"a", nullptr, 1},
      {"ab", "a", 1},   {"a", "ab", -1},  {"\xB0", "a", 1},      {"jpg", "jpg", 0},  {"jpg", "bmp", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(compare_texts(c.a, c.b), c.expected) << (c.a ? c.a : "null");
}

TEST(ConcatenateTexts, AlwaysAllocatesAndJoinsWithNothingBetween) {
  // Even two empty inputs give a present, empty text, unlike Text::copy_of(""), which gives
  // missing.
  Text empty = concatenate_texts({"", nullptr});
  ASSERT_FALSE(empty.missing());
  EXPECT_EQ(empty.length(), 0);
  Text joined = concatenate_texts({"生成成功!文件已保存到\r\n", "C:\\x.bmp"});
  EXPECT_EQ(str(joined), std::string("生成成功!文件已保存到\r\n") + "C:\\x.bmp");
  // Code page 936 literals: 生 is C9 FA.
  EXPECT_EQ(static_cast<unsigned char>(joined.get()[0]), 0xC9);
}

TEST(TruncateToInteger, RoundsTowardZeroAndClampsOutOfRange) {
  EXPECT_EQ(truncate_to_integer(5.0 - (-1.0)), 6);
  EXPECT_EQ(truncate_to_integer(3.9), 3);
  EXPECT_EQ(truncate_to_integer(-3.9), -3);
  EXPECT_EQ(truncate_to_integer(2.7), 2);
  EXPECT_EQ(truncate_to_integer(-2.7), -2);
  // Every value out of range, large positive ones included, and NaN all give INT64_MIN.
  EXPECT_EQ(truncate_to_integer(1e300), INT64_MIN);
  EXPECT_EQ(truncate_to_integer(-1e300), INT64_MIN);
  EXPECT_EQ(truncate_to_integer(0.0 / 0.0), INT64_MIN);
}

TEST(RightPart, CountsBytesAndReturnsMissingWhenEmpty) {
  struct Case {
    const char* t;
    int32_t n;
    const char* expected;
  };
  // n counts bytes from the end, not characters: two bytes of "\xB0\xA1x" give "\xA1x", splitting
  // the double-byte character. An n of 0 or less, or an empty text, gives missing, and an n past
  // the length gives the whole text.
  const Case cases[] = {
      {"abc", 2, "bc"},  {"abc", 0, "<missing>"}, {"abc", -1, "<missing>"},
      {"abc", 5, "abc"}, {"", 3, "<missing>"},    {"\xB0\xA1x", 2, "\xA1x"},
  };
  for (const Case& c : cases) EXPECT_EQ(str(right_part(c.t, c.n)), c.expected) << c.t << " " << c.n;
}

TEST(ReverseFind, FindsLastMatchOnCharacterBoundaries) {
  struct Case {
    const char* t;
    const char* needle;
    std::optional<int32_t> start;
    bool ci;
    int32_t expected;
  };
  // Positions are one-based, and -1 means not found. With "a.b.c", a start of 4 skips the dot at 4
  // and finds the one at 2. In "\x81\x41\x41" the first \x41 is a trail byte, so only position 3
  // matches. An empty needle matches at 1 in "abc" but not at all in "".
  const Case cases[] = {
      {"a.b.c", ".", std::nullopt, false, 4},
      {"abc", ".", std::nullopt, false, -1},
      {"abc.", ".", std::nullopt, false, 4},
      {"", ".", std::nullopt, false, -1},
      {"abc", "", std::nullopt, false, 1},
      {"", "", std::nullopt, false, -1},
      {"a.b.c", ".", 4, false, 2},
      {"a.b.c", ".", 1, false, -1},
      {"a.b.c", ".", 0, false, -1},
      {"A.JPG", ".jpg", std::nullopt, false, -1},
      {"A.JPG", ".jpg", std::nullopt, true, 2},
      {"\x81\x41\x41", "\x41", std::nullopt, false, 3},
      {"photo.Gif", ".", std::nullopt, false, 6},
      {"x\x81", "x", std::nullopt, false, 1},  // lone lead byte at the end stops the walk
      // GB18030 four-byte characters (an emoji, a Korean syllable) before the dot: their digit
      // trail bytes are never matched on their own.
      {"\x94\x39\xFC\x36\x83\x36\x84\x33.JPG", ".", std::nullopt, false, 9},
      {"\x94\x39\xFC\x36.jpg", "9", std::nullopt, false, -1},
      {"\x94\x39\xFC\x36\x83\x36\x84\x33.JPG", ".jpg", std::nullopt, true, 9},
  };
  for (const Case& c : cases)
    EXPECT_EQ(reverse_find(c.t, c.needle, c.start, c.ci), c.expected) << c.t << " / " << c.needle;
}

TEST(ToLowerCase, ChangesOnlyAsciiCapitalsOutsideDoubleByteCharacters) {
  struct Case {
    const char* t;
    const char* expected;
  };
  // In "\x81\x41\x42" the \x41 is a trail byte and stays, while \x42 is lowered. A lone lead byte
  // at the end is left as it is.
  const Case cases[] = {
      {"PHOTO.JPG", "photo.jpg"}, {"\x81\x41\x42", "\x81\x41\x62"},
      {"", "<missing>"},          {"AB\x81", "ab\x81"},
      {"图片.GIF", "图片.gif"},   {"\x94\x39\xFC\x36\x83\x36\x84\x33.JPG", "\x94\x39\xFC\x36\x83\x36\x84\x33.jpg"},
  };
  for (const Case& c : cases) EXPECT_EQ(str(to_lower_case(c.t)), c.expected) << c.t;
}

TEST(Values, MissingValuesReadAsEmptyAndReleaseIgnoresNull) {
  Text t;
  EXPECT_STREQ(t.c_str(), "");
  EXPECT_EQ(t.length(), 0);
  // Copying an empty text or zero bytes gives a missing value, not an empty one.
  EXPECT_TRUE(Text::copy_of("").missing());
  Bytes b;
  EXPECT_EQ(b.size(), 0);
  EXPECT_TRUE(Bytes::copy_of(nullptr, 0).missing());
  Bytes c = Bytes::copy_of("abc", 3);
  EXPECT_EQ(c.size(), 3);
  EXPECT_EQ(std::memcmp(c.data(), "abc", 3), 0);
  release(nullptr);
}

// A whole-file read fills one block and shortens it when fewer bytes arrive: the bytes stay where
// they are, and nothing left is a missing value, never an empty block.
TEST(Values, ShortenedBytesKeepTheirBlockAndNothingLeftIsMissing) {
  Bytes b = Bytes::try_allocate(8);
  ASSERT_EQ(b.size(), 8);
  std::memcpy(b.data(), "abcdefgh", 8);
  const uint8_t* block = b.data();
  // shorten only reduces: asking for 9 on 8 bytes leaves 8.
  b.shorten(9);
  EXPECT_EQ(b.size(), 8);
  b.shorten(3);
  EXPECT_EQ(b.size(), 3);
  EXPECT_EQ(b.data(), block);
  EXPECT_EQ(std::memcmp(b.data(), "abc", 3), 0);
  b.shorten(0);
  EXPECT_TRUE(b.missing());
  EXPECT_EQ(b.size(), 0);
  // Asking for zero or a negative size allocates nothing and gives missing.
  EXPECT_TRUE(Bytes::try_allocate(0).missing());
  EXPECT_TRUE(Bytes::try_allocate(-1).missing());
}

TEST(AllocationService, FailureMessageNamesTheSize) {
  char message[64];
  allocation_failure_message(4096, message, sizeof message);
  EXPECT_STREQ(message, "分配 4096 字节内存失败!");
  // operator new may ask for more than a 32-bit count: the whole size is named.
  allocation_failure_message(uint64_t{5} << 32, message, sizeof message);
  EXPECT_STREQ(message, "分配 21474836480 字节内存失败!");
}

}  // namespace
}  // namespace korvane
