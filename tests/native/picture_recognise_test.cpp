/*
 * Checks how the format table picks a row from a file's first bytes, and that decoding follows
 * those bytes rather than the file's name. format_of returns the name of the row that
 * recognise_format matches, or "none" when no row matches. One test fixes exactly which leading
 * bytes each row accepts, including inputs cut short. ImageMagick then converts one small BMP into
 * each other format, and each file goes through its own row's decode to check the size and the
 * channel count.
 */
#include <string>

#include "picture/formats/format_table.h"
#include "picture_test_support.h"

namespace korvane::test {
namespace {

// The name of the row that recognises the bytes, or "none".
std::string format_of(const ByteVector& bytes) {
  const PictureFormat* format = recognise_format(span_of(bytes));
  return format ? format->name : "none";
}

TEST(RecognisePicture, FirstBytesInTheTablesOrder) {
  struct Case {
    const char* name;
    ByteVector bytes;
    std::string format;
  };
  // The cases fix exact lengths and versions. "B M" needs six bytes, and an icon needs a nonzero
  // image count. GIF takes only 87a and 89a. PCX takes versions 3 and 5 with 8 bits but only
  // version 3 with 1 bit. PNG needs all eight signature bytes.
  const Case cases[] = {
      {"five bytes B M", {'B', 'M', 0, 0, 0}, "none"},
      {"six bytes B M", {'B', 'M', 0, 0, 0, 0}, "bmp"},
      {"jpeg", {0xFF, 0xD8, 0xFF, 0xE0, 0, 0}, "jpeg"},
      {"icon", {0, 0, 1, 0, 1, 0}, "icon"},
      {"icon of no images", {0, 0, 1, 0, 0, 0}, "none"},
      {"cursor", {0, 0, 2, 0, 3, 0}, "icon"},
      {"gif87a", {'G', 'I', 'F', '8', '7', 'a'}, "gif"},
      {"gif89a", {'G', 'I', 'F', '8', '9', 'a'}, "gif"},
      {"gif88a", {'G', 'I', 'F', '8', '8', 'a'}, "none"},
      {"pcx 8-bit version 5", {0x0A, 5, 1, 8, 0, 0}, "pcx"},
      {"pcx 8-bit version 6", {0x0A, 6, 1, 8, 0, 0}, "none"},
      {"pcx 1-bit", {0x0A, 3, 1, 1, 0, 0}, "pcx"},
      {"pcx 1-bit version 5", {0x0A, 5, 1, 1, 0, 0}, "none"},
      {"pcx 8-bit version 3 tested first", {0x0A, 3, 1, 8, 0, 0}, "pcx"},
      {"png", {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}, "png"},
      {"png signature cut short", {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A}, "none"},
      {"empty", {}, "none"},
  };
  for (const Case& c : cases) EXPECT_EQ(format_of(c.bytes), c.format) << c.name;
}

// The bytes decide, not the name: a PNG named .jpg is a PNG.
TEST(DecodePicture, PngNamedJpgDecodesAndGarbageGivesNoPicture) {
  const std::string png = scratch_path("picture.jpg");
  // The "png:" prefix makes ImageMagick write PNG whatever the extension.
  ASSERT_TRUE(convert("-size 4x4 xc:red 'png:" + png + "'"));
  const ByteVector png_bytes = read_bytes(png);
  std::optional<StillPicture> picture = decode_picture(span_of(png_bytes));
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->width, 4);
  const ByteVector text = {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'};
  for (const ByteVector& bytes : {text, ByteVector{}}) {
    DecodeFailure why = DecodeFailure::none;
    EXPECT_FALSE(decode_picture(span_of(bytes), &why)) << bytes.size();
    EXPECT_EQ(why, DecodeFailure::unrecognised) << bytes.size();
  }
  // A default ByteSpan, passed without a reason pointer, also gives no picture.
  EXPECT_FALSE(decode_picture(ByteSpan{}));
}

// Every row delivers the one still layout, whatever its file looks like.
TEST(FormatTable, EveryRowDecodesToTopDownPixelsOfThreeOrFourBytes) {
  const std::string source = scratch_path("table.bmp");
  ASSERT_TRUE(convert("-size 5x3 gradient:red-blue -type TrueColor 'bmp3:" + source + "'"));
  struct Case {
    const char* format;
    std::string file;
    int channels;
  };
  // The channel counts are those each decoder gives for this picture: four from icon and gif,
  // three from the others.
  const Case cases[] = {{"bmp", "table.bmp", 3},  {"jpeg", "table.jpg", 3}, {"png", "table.png", 3},
                        {"icon", "table.ico", 4}, {"gif", "table.gif", 4},  {"pcx", "table.pcx", 3}};
  for (const Case& c : cases) {
    const std::string path = scratch_path(c.file);
    // The BMP is the source itself; every other file is a palette conversion of it, with the
    // extension choosing the format.
    if (path != source) ASSERT_TRUE(convert("'" + source + "' -type Palette '" + path + "'")) << c.file;
    const ByteVector file = read_bytes(path);
    const PictureFormat* format = recognise_format(span_of(file));
    ASSERT_TRUE(format) << c.file;
    EXPECT_STREQ(format->name, c.format);
    DecodeFailure why = DecodeFailure::none;
    std::optional<StillPicture> picture = format->decode(span_of(file), &why);
    ASSERT_TRUE(picture) << c.file << ": " << decode_failure_name(why);
    EXPECT_EQ(picture->width, 5) << c.file;
    EXPECT_EQ(picture->height, 3) << c.file;
    EXPECT_EQ(picture->channels, c.channels) << c.file;
    // Pixels are packed without row padding: 5 x 3 x channels bytes, 45 for three channels and 60
    // for four.
    EXPECT_EQ(picture->pixels.size, size_t(5 * 3 * c.channels)) << c.file;
  }
}

}  // namespace
}  // namespace korvane::test
