// WebP pictures made here by libwebp's own tools (cwebp, webpmux) from ImageMagick sources, and
// checked against Pillow's decode of the same files.
#include "picture/formats/webp.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/native/picture_test_support.h"

namespace korvane {
namespace {

using test::ByteVector;
using test::scratch_path;
using test::span_of;

bool run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// Pillow from Debian's own Python, whichever python3 comes first on the PATH.
constexpr const char* kPillowFrame =
    "/usr/bin/python3 -c 'import sys; from PIL import Image; im = Image.open(sys.argv[1]); "
    "im.seek(int(sys.argv[2])); open(sys.argv[3], \"wb\").write(im.convert(\"RGBA\").tobytes())'";

// Pillow's picture of frame `frame` (composed, for an animation) as RGBA rows.
ByteVector pillow_rgba(const std::string& path, int frame = 0) {
  const std::string out = path + "." + std::to_string(frame) + ".rgba";
  if (!run(std::string(kPillowFrame) + " '" + path + "' " + std::to_string(frame) + " '" + out + "'")) return {};
  return test::read_bytes(out);
}

// A colourful source picture: a gradient, see-through towards the bottom when `alpha`.
std::string source_png(const std::string& name, int width, int height, bool alpha) {
  const std::string path = scratch_path(name + ".png");
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  std::string arguments = "-size " + size + " gradient:orange-navy \\( -size " + size +
                          " plasma:fractal -seed 7 \\) -compose overlay -composite";
  if (alpha)
    arguments += " \\( -size " + size + " gradient:white-black \\) -alpha off -compose copy_opacity -composite";
  EXPECT_TRUE(test::convert(arguments + " PNG32:'" + path + "'"));
  return path;
}

std::string cwebp(const std::string& source, const std::string& options, const std::string& name) {
  const std::string out = scratch_path(name + ".webp");
  EXPECT_TRUE(run("cwebp " + options + " '" + source + "' -o '" + out + "'")) << name;
  return out;
}

// Every pixel of `pixels` (channels 3 or 4, blue first) within `tolerance` of the reference's
// RGBA; a 3-channel picture must be opaque in the reference.
void expect_close(const uint8_t* pixels, int32_t channels, const ByteVector& rgba, size_t count, int tolerance,
                  const std::string& what) {
  ASSERT_EQ(rgba.size(), count * 4) << what;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* ours = pixels + i * channels;
    const uint8_t* theirs = rgba.data() + i * 4;
    const int alpha = channels == 4 ? ours[3] : 255;
    const bool close = std::abs(ours[0] - theirs[2]) <= tolerance && std::abs(ours[1] - theirs[1]) <= tolerance &&
                       std::abs(ours[2] - theirs[0]) <= tolerance && std::abs(alpha - theirs[3]) <= tolerance;
    // Where both are fully transparent the colour does not matter.
    if (!close && !(alpha == 0 && theirs[3] == 0)) {
      ADD_FAILURE() << what << ": pixel " << i << " is " << int(ours[2]) << "," << int(ours[1]) << "," << int(ours[0])
                    << "," << alpha << ", Pillow gives " << int(theirs[0]) << "," << int(theirs[1]) << ","
                    << int(theirs[2]) << "," << int(theirs[3]);
      return;
    }
  }
}

TEST(Webp, RecognisesTheRiffWebpHeaderOnly) {
  const ByteVector webp = {'R', 'I', 'F', 'F', 9, 9, 9, 9, 'W', 'E', 'B', 'P'};
  const ByteVector wave = {'R', 'I', 'F', 'F', 9, 9, 9, 9, 'W', 'A', 'V', 'E'};
  EXPECT_TRUE(is_webp(span_of(webp)));
  EXPECT_FALSE(is_webp(span_of(wave)));
  EXPECT_FALSE(is_webp(ByteSpan{webp.data(), 11}));
}

struct StillCase {
  const char* name;
  bool alpha_source;
  const char* options;
  int32_t channels;
};

// Decodes the file and compares it with Pillow's decode; the picture is returned for more checks.
std::optional<StillPicture> decoded_like_pillow(const std::string& path, const std::string& what) {
  const ByteVector file = test::read_bytes(path);
  DecodeFailure why = DecodeFailure::unrecognised;
  std::optional<StillPicture> picture = decode_webp(span_of(file), &why);
  EXPECT_TRUE(picture) << what << ": " << decode_failure_name(why);
  if (!picture) return picture;
  EXPECT_EQ(why, DecodeFailure::none);
  EXPECT_EQ(picture->pixels.size, size_t(picture->width) * picture->height * picture->channels);
  EXPECT_EQ(picture->orientation, 1);
  expect_close(picture->pixels.bytes.get(), picture->channels, pillow_rgba(path),
               size_t(picture->width) * picture->height, 2, what);
  return picture;
}

TEST(Webp, StillPicturesMatchPillow) {
  const StillCase cases[] = {
      {"lossy", false, "-q 80", 3},
      {"lossless", false, "-lossless", 3},
      {"lossy_alpha", true, "-q 80", 4},         // VP8X, ALPH, VP8
      {"lossless_alpha", true, "-lossless", 4},  // VP8L with its alpha bit
      {"lossy_alpha_odd", true, "-q 60 -sharp_yuv", 4},
  };
  for (const StillCase& c : cases) {
    const std::string source = source_png(std::string(c.name) + "_source", 45, 31, c.alpha_source);
    const std::optional<StillPicture> picture = decoded_like_pillow(cwebp(source, c.options, c.name), c.name);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, 45);
    EXPECT_EQ(picture->height, 31);
    EXPECT_EQ(picture->channels, c.channels) << c.name;
  }
  // The sample picture libwebp's source package ships (tools/setup.sh unpacks it).
  const std::optional<StillPicture> sample =
      decoded_like_pillow(KORVANE_SOURCE_DIR "/build/src/libwebp/examples/test.webp", "libwebp's test.webp");
  ASSERT_TRUE(sample);
  EXPECT_EQ(sample->channels, 3);
}

// A TIFF block in little-endian order whose IFD0 holds only the orientation, as a SHORT.
ByteVector tiff_with_orientation(int orientation) {
  return {'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0, 0x12, 0x01, 3, 0, 1, 0, 0, 0, uint8_t(orientation), 0, 0, 0, 0, 0, 0, 0};
}

TEST(Webp, OrientationComesFromTheExifChunkWithOrWithoutJpegsPrefix) {
  const std::string source = source_png("exif_source", 16, 12, false);
  const std::string still = cwebp(source, "-q 80", "exif_base");
  ByteVector prefixed = {'E', 'x', 'i', 'f', 0, 0};
  const ByteVector tiff8 = tiff_with_orientation(8);
  prefixed.insert(prefixed.end(), tiff8.begin(), tiff8.end());
  const struct {
    const char* name;
    ByteVector block;
    int orientation;
  } cases[] = {{"tiff_only", tiff_with_orientation(6), 6},
               {"prefixed", prefixed, 8},
               {"out_of_range", tiff_with_orientation(9), 1}};
  for (const auto& c : cases) {
    const std::string exif = scratch_path(std::string(c.name) + ".exif");
    const std::string out = scratch_path(std::string(c.name) + ".webp");
    test::write_bytes(exif, c.block);
    ASSERT_TRUE(run("webpmux -set exif '" + exif + "' '" + still + "' -o '" + out + "'"));
    const ByteVector file = test::read_bytes(out);
    const std::optional<StillPicture> picture = decode_webp(span_of(file));
    ASSERT_TRUE(picture) << c.name;
    EXPECT_EQ(picture->orientation, c.orientation) << c.name;
    EXPECT_EQ(picture->width, 16) << "the pixels stay as stored";
  }
}

// Three frames on a 40 x 30 canvas: A covers it, half see-through; B (the rules under test) sits
// in the middle with see-through pixels; C, lossy with alpha, in a corner that overlaps B.
struct AnimatedFile {
  std::string path;
  PixelRect areas[3];
};

AnimatedFile animated_webp(const std::string& name, const std::string& b_rules) {
  const std::string a = cwebp(source_png(name + "_a", 40, 30, true), "-lossless", name + "_a");
  const std::string b = cwebp(source_png(name + "_b", 20, 16, true), "-lossless", name + "_b");
  const std::string c = cwebp(source_png(name + "_c", 12, 10, true), "-q 70", name + "_c");
  AnimatedFile file{scratch_path(name + ".webp"), {{0, 0, 40, 30}, {10, 8, 30, 24}, {4, 4, 16, 14}}};
  EXPECT_TRUE(run("webpmux -frame '" + a + "' +70+0+0+0-b -frame '" + b + "' +0+10+8" + b_rules + " -frame '" + c +
                  "' +120+4+4+0+b -loop 3 -o '" + file.path + "'"));
  return file;
}

bool same_rect(const PixelRect& a, const PixelRect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST(Webp, AnimationsComposeEveryBlendAndDisposeAsPillowDoes) {
  const struct {
    const char* name;
    const char* b_rules;  // webpmux: dispose (0 none, 1 to background), then +b blend or -b copy
    bool b_disposed;
  } cases[] = {{"keep_blend", "+0+b", false},
               {"keep_copy", "+0-b", false},
               {"clear_blend", "+1+b", true},
               {"clear_copy", "+1-b", true}};
  const uint32_t delays[] = {70, 50, 120};  // B's 0 is shown as a GIF's 0 is
  for (const auto& c : cases) {
    const AnimatedFile made = animated_webp(c.name, c.b_rules);
    const ByteVector file = test::read_bytes(made.path);
    DecodeFailure why = DecodeFailure::unrecognised;
    std::unique_ptr<Animation> animation = open_webp_animation(span_of(file), &why);
    ASSERT_TRUE(animation) << c.name << ": " << decode_failure_name(why);
    EXPECT_EQ(animation->loop_count(), 3u);
    ASSERT_EQ(animation->canvas().width, 40);
    ASSERT_EQ(animation->canvas().height, 30);
    EXPECT_TRUE(animation->last_change().empty());
    // Two rounds: the second starts again on a clear canvas.
    for (int step = 0; step < 6; ++step) {
      const int frame = step % 3;
      const std::string what = std::string(c.name) + " step " + std::to_string(step);
      ASSERT_TRUE(animation->step()) << what;
      EXPECT_EQ(animation->delay_ms(), delays[frame]) << what;
      const CanvasChange& change = animation->last_change();
      EXPECT_TRUE(same_rect(change.drawn, made.areas[frame])) << what;
      PixelRect restored;
      if (step == 3) restored = PixelRect{0, 0, 40, 30};
      if (frame == 2 && c.b_disposed) restored = made.areas[1];
      EXPECT_TRUE(same_rect(change.restored, restored)) << what;
      expect_close(animation->canvas().rows, 4, pillow_rgba(made.path, frame), 40 * 30, 2, what);
    }
  }
}

// Whether a player may show the canvas as it is: only once the first frame has covered it, and
// only when every frame is lossy with no alpha and none is cleared away; whenever it says so,
// every alpha byte is 255.
TEST(Webp, OpaqueOnlyWhenEveryPixelIsOnceTheFirstFrameIsDrawn) {
  const std::string lossy = cwebp(source_png("opaque_a", 40, 30, false), "-q 70", "opaque_a");
  const std::string small = cwebp(source_png("opaque_b", 20, 16, false), "-q 70", "opaque_b");
  const std::string lossless = cwebp(source_png("opaque_c", 40, 30, false), "-lossless", "opaque_c");
  const std::string see_through = cwebp(source_png("opaque_d", 40, 30, true), "-q 70", "opaque_d");
  const struct {
    const char* name;
    std::string frames;  // webpmux's -frame arguments
    bool opaque;
  } cases[] = {
      {"lossy, kept", "-frame '" + lossy + "' +80 -frame '" + small + "' +80+10+8", true},
      {"lossy, cleared", "-frame '" + lossy + "' +80 -frame '" + small + "' +80+10+8+1", false},
      {"lossless", "-frame '" + lossless + "' +80 -frame '" + small + "' +80+10+8", false},
      {"lossy with alpha", "-frame '" + see_through + "' +80 -frame '" + small + "' +80+10+8", false},
      {"first frame in part", "-frame '" + small + "' +80+10+8 -frame '" + lossy + "' +80", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = scratch_path(std::string("opaque_") + std::to_string(&c - cases) + ".webp");
    ASSERT_TRUE(run("webpmux " + c.frames + " -o '" + path + "'"));
    const ByteVector file = test::read_bytes(path);
    std::unique_ptr<Animation> animation = open_webp_animation(span_of(file), nullptr);
    ASSERT_TRUE(animation);
    ASSERT_EQ(animation->canvas().width, 40);
    EXPECT_FALSE(animation->opaque()) << "before the first frame";
    for (int step = 0; step < 4; ++step) {
      ASSERT_TRUE(animation->step());
      EXPECT_EQ(animation->opaque(), c.opaque) << "step " << step;
      if (!animation->opaque()) continue;
      const ImageView canvas = animation->canvas();
      for (int32_t y = 0; y < canvas.height; ++y)
        for (int32_t x = 0; x < canvas.width; ++x) ASSERT_EQ(canvas.rows[y * canvas.stride + x * 4 + 3], 255);
    }
  }
}

TEST(Webp, AnAnimationsStillPictureIsItsFirstFrameComposed) {
  const AnimatedFile made = animated_webp("first_frame", "+0+b");
  const ByteVector file = test::read_bytes(made.path);
  const std::optional<StillPicture> picture = decode_webp(span_of(file));
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->channels, 4);
  expect_close(picture->pixels.bytes.get(), 4, pillow_rgba(made.path, 0), 40 * 30, 2, "first frame");
  // A still file is no animation, and that is no failure.
  const ByteVector still = test::read_bytes(cwebp(source_png("not_animated", 8, 8, false), "-q 80", "not_animated"));
  DecodeFailure why = DecodeFailure::unrecognised;
  EXPECT_FALSE(open_webp_animation(span_of(still), &why));
  EXPECT_EQ(why, DecodeFailure::none);
}

// Writes a little-endian 24-bit field.
void put24(ByteVector& v, size_t at, uint32_t x) {
  v[at] = uint8_t(x);
  v[at + 1] = uint8_t(x >> 8);
  v[at + 2] = uint8_t(x >> 16);
}

TEST(Webp, HostileAndBrokenFilesAreRefusedWithTheirReason) {
  const ByteVector lossy =
      test::read_bytes(cwebp(source_png("refusal_source", 64, 48, false), "-q 80", "refusal_lossy"));
  const ByteVector lossless =
      test::read_bytes(cwebp(source_png("refusal_source_ll", 64, 48, false), "-lossless", "refusal_lossless"));
  const ByteVector animated = test::read_bytes(animated_webp("refusal_animated", "+0+b").path);
  ASSERT_FALSE(lossy.empty());
  ASSERT_FALSE(lossless.empty());
  ASSERT_FALSE(animated.empty());

  ByteVector cut = lossy;
  cut.resize(cut.size() / 2);
  ByteVector garbled = lossless;
  for (size_t i = 30; i < garbled.size(); ++i) garbled[i] = uint8_t(0xA5 ^ i);
  ByteVector small_riff = lossy;
  test::put32(small_riff, 4, 4);
  // A lossless header of 16383 x 16383 pixels (a gigabyte of BGRA) in front of a few bytes: its
  // width and height fields are the 14-bit values after the signature byte.
  ByteVector bomb = lossless;
  const uint32_t size_bits = 16382u | 16382u << 14;
  test::put32(bomb, 21, (uint32_t{bomb[24]} & 0xF0u) << 24 | size_bits);
  // The animation's canvas made 10000 x 10000: its frames still fit, but the canvas may not.
  ByteVector huge_canvas = animated;
  put24(huge_canvas, 24, 9999);
  put24(huge_canvas, 27, 9999);
  ByteVector wave = lossy;
  std::copy_n("WAVE", 4, wave.begin() + 8);

  const struct {
    const char* name;
    const ByteVector& bytes;
    DecodeFailure reason;
  } cases[] = {
      {"cut in half", cut, DecodeFailure::truncated},
      {"coded data garbled", garbled, DecodeFailure::bad_data},
      {"RIFF smaller than one chunk", small_riff, DecodeFailure::bad_header},
      {"gigapixel lossless in a small file", bomb, DecodeFailure::too_large},
      {"canvas past the limit", huge_canvas, DecodeFailure::too_large},
      {"another RIFF", wave, DecodeFailure::unrecognised},
  };
  for (const auto& c : cases) {
    DecodeFailure why = DecodeFailure::none;
    EXPECT_FALSE(decode_webp(span_of(c.bytes), &why)) << c.name;
    EXPECT_EQ(why, c.reason) << c.name << ": " << decode_failure_name(why);
  }
  DecodeFailure why = DecodeFailure::none;
  EXPECT_FALSE(open_webp_animation(span_of(huge_canvas), &why));
  EXPECT_EQ(why, DecodeFailure::too_large);
}

}  // namespace
}  // namespace korvane
