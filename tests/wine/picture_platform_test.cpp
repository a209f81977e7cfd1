// The platform road: a TIFF (no decoder of ours reads it) made here by ImageMagick decodes
// through the Windows Imaging Component, with its orientation tag.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "picture/formats/wic_win32.h"
#include "services/file_io.h"
#include "support/test_paths.h"
#include "support/unix_programs.h"

namespace korvane {
namespace {

// The blue, green, red, alpha bytes of pixel (x, y) as 0xAARRGGBB.
uint32_t pixel_at(const StillPicture& picture, int32_t x, int32_t y) {
  const uint8_t* p = picture.pixels.bytes.get() + (size_t(y) * picture.width + x) * 4;
  return uint32_t{p[3]} << 24 | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
}

TEST(PlatformPictures, TiffDecodesThroughTheImagingComponentWithItsOrientation) {
  const struct {
    const char* name;
    const char* orient;
    int orientation;
  } cases[] = {{"as_stored.tif", "TopLeft", 1}, {"turned.tif", "RightTop", 6}, {"mirrored.tif", "TopRight", 2}};
  const std::string folder = test::scratch_folder();
  for (const auto& c : cases) {
    const std::string path = folder + c.name;
    // 9 x 5 pixels of blue-grey with an orange block in the top-left corner (4 x 3).
    ASSERT_EQ(test::run_unix({"convert", "-size", "9x5", "xc:#204080", "-fill", "#F0A010", "-draw", "rectangle 0,0 3,2",
                              "-type", "TrueColor", "-alpha", "off", "-orient", c.orient, "-compress", "lzw",
                              test::unix_path(path)}),
              0);
    const Bytes file = read_file(path.c_str());
    ASSERT_FALSE(file.missing()) << c.name;
    DecodeFailure why = DecodeFailure::unrecognised;
    const std::optional<StillPicture> picture = decode_with_platform(ByteSpan{file.data(), file.size()}, &why);
    ASSERT_TRUE(picture) << c.name << ": " << decode_failure_name(why);
    EXPECT_EQ(why, DecodeFailure::none);
    ASSERT_EQ(picture->width, 9);
    ASSERT_EQ(picture->height, 5);
    ASSERT_EQ(picture->channels, 4);
    ASSERT_EQ(picture->pixels.size, size_t(9) * 5 * 4);
    EXPECT_EQ(pixel_at(*picture, 0, 0), 0xFFF0A010u) << c.name;
    EXPECT_EQ(pixel_at(*picture, 3, 2), 0xFFF0A010u) << c.name;
    EXPECT_EQ(pixel_at(*picture, 4, 2), 0xFF204080u) << c.name;
    EXPECT_EQ(pixel_at(*picture, 8, 4), 0xFF204080u) << c.name;
    EXPECT_EQ(picture->orientation, c.orientation) << c.name;
  }
}

TEST(PlatformPictures, BytesNoCodecKnowsAreRefusedAsUnrecognised) {
  const char text[] = "plain text, not a picture of any kind";
  DecodeFailure why = DecodeFailure::none;
  EXPECT_FALSE(decode_with_platform(ByteSpan{reinterpret_cast<const uint8_t*>(text), sizeof text}, &why));
  EXPECT_EQ(why, DecodeFailure::unrecognised);
  EXPECT_FALSE(decode_with_platform(ByteSpan{}, &why));
  EXPECT_EQ(why, DecodeFailure::unrecognised);
}

}  // namespace
}  // namespace korvane
