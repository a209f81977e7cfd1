// The picture formats on Windows: WebP through the static libwebp of the Windows build (its
// SIMD paths are this build's own), and the platform road, where a TIFF (no decoder of ours
// reads it) decodes through the Windows Imaging Component with its orientation tag. The files
// are made here by ImageMagick and libwebp's tools.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "picture/formats/webp.h"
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

// Runs ImageMagick's convert, then reads the file it wrote.
Bytes made_by_convert(const std::string& path, std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "convert");
  arguments.push_back(test::unix_path(path));
  EXPECT_EQ(test::run_unix(arguments), 0) << path;
  return read_file(path.c_str());
}

TEST(WebpOnWindows, LosslessStillsAndAnimationFramesKeepTheirExactColours) {
  const std::string folder = test::scratch_folder();
  // 9 x 5: blue-grey with an orange block (4 x 3) in the top-left corner, lossless.
  const Bytes still = made_by_convert(folder + "still.webp", {"-size", "9x5", "xc:#204080", "-fill", "#F0A010", "-draw",
                                                              "rectangle 0,0 3,2", "-define", "webp:lossless=true"});
  ASSERT_FALSE(still.missing());
  DecodeFailure why = DecodeFailure::unrecognised;
  const std::optional<StillPicture> picture = decode_webp(still.span(), &why);
  ASSERT_TRUE(picture) << decode_failure_name(why);
  ASSERT_EQ(picture->channels, 3);
  const uint8_t* p = picture->pixels.bytes.get();
  EXPECT_EQ(p[0] << 16 | p[1] << 8 | p[2], 0x10A0F0);  // blue, green, red of (0, 0)
  p += (size_t(4) * 9 + 8) * 3;
  EXPECT_EQ(p[0] << 16 | p[1] << 8 | p[2], 0x804020);  // (8, 4)

  // Two frames of 4 x 4: opaque red, then half-transparent green blended over it.
  const std::string red = folder + "red.webp", green = folder + "green.webp", both = folder + "both.webp";
  made_by_convert(red, {"-size", "4x4", "xc:#FF0000", "-define", "webp:lossless=true"});
  made_by_convert(green, {"-size", "4x4", "xc:#00FF0080", "-define", "webp:lossless=true"});
  ASSERT_EQ(test::run_unix({"webpmux", "-frame", test::unix_path(red), "+100", "-frame", test::unix_path(green),
                            "+100+0+0+0+b", "-o", test::unix_path(both)}),
            0);
  const Bytes animated = read_file(both.c_str());
  ASSERT_FALSE(animated.missing());
  std::unique_ptr<Animation> animation = open_webp_animation(animated.span(), &why);
  ASSERT_TRUE(animation) << decode_failure_name(why);
  ASSERT_TRUE(animation->step());
  const uint8_t* canvas = animation->canvas().rows;
  EXPECT_EQ(uint32_t(canvas[3]) << 24 | canvas[2] << 16 | canvas[1] << 8 | canvas[0], 0xFFFF0000u);
  ASSERT_TRUE(animation->step());
  // Over opaque red the result stays opaque; red and green share the weight of green's alpha.
  EXPECT_EQ(canvas[3], 255);
  EXPECT_NEAR(canvas[2], 127, 1);
  EXPECT_NEAR(canvas[1], 128, 1);
  EXPECT_EQ(canvas[0], 0);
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
    const std::optional<StillPicture> picture = decode_with_platform(file.span(), &why);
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
