#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <algorithm>

#include <jpeglib.h>

#include <string>

#include "picture/formats/decoders.h"
#include "picture/formats/format_table.h"
#include "picture/picture.h"
#include "picture_test_support.h"
#include "tests/native/jpeg_writer.h"

namespace korvane::test {
namespace {

// A small photo-like JPEG straight from libjpeg, arithmetic-coded or not.
ByteVector compress_with_libjpeg(int width, int height, bool arithmetic) {
  const std::vector<uint8_t> bytes = write_jpeg(width, height, 75, arithmetic, [&](int y, JSAMPLE* row) {
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < 3; ++c) row[size_t(x) * 3 + c] = JSAMPLE((x * (c + 1) * 7 + y * 5) % 256);
  });
  return ByteVector(bytes.begin(), bytes.end());
}

TEST(JpegDecoder, BaselineProgressiveAndGreyscaleMatchImageMagick) {
  struct Made {
    const char* name;
    const char* options;
  };
  const Made made[] = {
      {"baseline.jpg", "-quality 85"},
      {"progressive.jpg", "-quality 75 -interlace plane"},
      {"subsampled.jpg", "-quality 60 -sampling-factor 2x2"},
      {"grey.jpg", "-colorspace gray -quality 90"},
  };
  for (const Made& m : made) {
    const std::string path = scratch_path(m.name);
    // Noisy enough that the file spans several of the source's 4096-byte refills.
    ASSERT_TRUE(convert("-seed 5 -size 150x100 plasma:fractal -attenuate 2 +noise gaussian " + std::string(m.options) +
                        " '" + path + "'"));
    const ByteVector file = read_bytes(path);
    EXPECT_GT(file.size(), 4096u) << m.name;
    const ByteVector ours = our_bgr(file);
    ASSERT_EQ(ours.size(), 150u * 100 * 3) << m.name;
    EXPECT_EQ(ours, imagemagick_bgr(path)) << m.name;
  }
  const ByteVector grey = our_bgr(read_bytes(scratch_path("grey.jpg")));
  for (size_t i = 0; i + 2 < grey.size(); i += 3) {
    ASSERT_EQ(grey[i], grey[i + 1]);
    ASSERT_EQ(grey[i], grey[i + 2]);
  }
}

// Within `levels` of each other, byte for byte.
bool within(const ByteVector& a, const ByteVector& b, int levels) {
  if (a.size() != b.size() || a.empty()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::abs(int(a[i]) - int(b[i])) > levels) return false;
  return true;
}

// CMYK and YCCK files in colour, as ImageMagick renders them in RGB: one ImageMagick wrote from
// an RGB picture (inverted samples, Adobe marker), and libjpeg's own YCCK and marker-less CMYK
// of the same samples. Without the marker the samples are read as plain ink amounts;
// ImageMagick reads every CMYK JPEG as inverted, so that file is held to ImageMagick's
// rendering of the first one, whose picture it carries.
TEST(JpegDecoder, CmykAndYcckShowInColourAsImageMagickRendersThem) {
  const std::string rgb = scratch_path("cmyk-source.png"), im_cmyk = scratch_path("im-cmyk.jpg");
  ASSERT_TRUE(convert("-seed 6 -size 64x48 plasma:fractal '" + rgb + "'"));
  ASSERT_TRUE(convert("'" + rgb + "' -colorspace CMYK -quality 95 '" + im_cmyk + "'"));
  const ByteVector im_file = read_bytes(im_cmyk);
  ASSERT_NE(std::search(im_file.begin(), im_file.end(), std::begin("Adobe"), std::end("Adobe") - 1), im_file.end());
  // ImageMagick's CMYK samples (not inverted) for libjpeg to write.
  ASSERT_TRUE(convert("'" + im_cmyk + "' -depth 8 'cmyk:" + im_cmyk + ".cmyk'"));
  ByteVector samples = read_bytes(im_cmyk + ".cmyk"), inverted = samples;
  ASSERT_EQ(samples.size(), 64u * 48 * 4);
  for (uint8_t& v : inverted) v = uint8_t(255 - v);
  struct Case {
    const char* name;
    ByteVector file;
    const char* rendered_from;
    int levels;
  };
  const Case cases[] = {
      {"cmyk-imagemagick.jpg", im_file, "cmyk-imagemagick.jpg", 2},
      {"ycck-adobe.jpg", write_cmyk_jpeg(64, 48, inverted, true, true), "ycck-adobe.jpg", 2},
      {"cmyk-no-marker.jpg", write_cmyk_jpeg(64, 48, samples, false, false), "cmyk-imagemagick.jpg", 5},  // coded twice
  };
  for (const Case& c : cases) {
    write_bytes(scratch_path(c.name), c.file);
    const std::string path = scratch_path(c.rendered_from);
    DecodeFailure why = DecodeFailure::bad_data;
    std::optional<StillPicture> picture = decode_picture(span_of(c.file), &why);
    ASSERT_TRUE(picture) << c.name << ": " << decode_failure_name(why);
    const ByteVector ours = our_bgr(c.file);
    EXPECT_TRUE(within(ours, imagemagick_bgr(path, "-colorspace sRGB"), c.levels)) << c.name;
    EXPECT_GT(*std::max_element(ours.begin(), ours.end()), 100) << c.name << " is not black";
  }
}

TEST(JpegDecoder, TruncatedFileShowsItsUpperPart) {
  const ByteVector whole = compress_with_libjpeg(64, 64, false);
  ByteVector cut(whole.begin(), whole.begin() + whole.size() / 2);
  int32_t width = 0, height = 0;
  const ByteVector full = our_bgr(whole), partial = our_bgr(cut, &width, &height);
  ASSERT_EQ(width, 64);
  ASSERT_EQ(height, 64);
  // The top rows survive (rows near the cut depend on smoothing with what follows).
  const size_t top_rows = 64 * 3 * 8;
  ASSERT_EQ(partial.size(), full.size());
  EXPECT_TRUE(std::equal(full.begin(), full.begin() + top_rows, partial.begin()));
  EXPECT_FALSE(std::equal(full.begin(), full.end(), partial.begin()));
}

TEST(JpegDecoder, RefusesArithmeticCodingAndHostileHeaders) {
  const ByteVector arithmetic = compress_with_libjpeg(16, 16, true);
  ASSERT_GT(arithmetic.size(), 100u);
  ByteVector claims_huge = compress_with_libjpeg(16, 16, false);
  // SOF0 height and width (big-endian at marker + 5 and + 7): 60000 x 60000 in a few hundred bytes.
  for (size_t i = 0; i + 9 < claims_huge.size(); ++i)
    if (claims_huge[i] == 0xFF && claims_huge[i + 1] == 0xC0) {
      claims_huge[i + 5] = claims_huge[i + 7] = 0xEA;
      claims_huge[i + 6] = claims_huge[i + 8] = 0x60;
      break;
    }
  struct Case {
    const char* name;
    ByteVector bytes;
    DecodeFailure why;
  };
  const Case cases[] = {
      {"arithmetic", arithmetic, DecodeFailure::unsupported},
      {"60000 x 60000", claims_huge, DecodeFailure::too_large},
      {"header only", ByteVector{0xFF, 0xD8, 0xFF, 0xD9, 0, 0}, DecodeFailure::no_pixels},
      {"garbage after SOI", ByteVector{0xFF, 0xD8, 1, 2, 3, 4, 5, 6, 7, 8},
       DecodeFailure::no_pixels},  // no frame found
  };
  for (const Case& c : cases) {
    DecodeFailure why = DecodeFailure::none;
    EXPECT_FALSE(decode_picture(span_of(c.bytes), &why)) << c.name;
    EXPECT_EQ(why, c.why) << c.name << ": " << decode_failure_name(why);
  }
  DecodeFailure why = DecodeFailure::none;
  EXPECT_FALSE(decode_jpeg(ByteSpan{}, &why));
  EXPECT_EQ(why, DecodeFailure::truncated);
  EXPECT_TRUE(decode_picture(span_of(compress_with_libjpeg(16, 16, false)), &why));
  EXPECT_EQ(why, DecodeFailure::none);
}

// What an observer of the decode is told: the block's place once, the rows in order up to the
// height, then the end; a refused file ends with false (before its block is released).
struct RecordingObserver : DecodeObserver {
  const uint8_t* block = nullptr;
  int32_t width = 0, height = 0, last_rows = 0;
  bool in_order = true;
  int ends = 0;
  bool succeeded = false;
  int orientation = 0;
  void orientation_known(int o) override { orientation = o; }
  void pixels_ready(const uint8_t* pixels, int32_t w, int32_t h) override {
    block = pixels;
    width = w;
    height = h;
  }
  void rows_complete(int32_t rows) override {
    if (rows <= last_rows) in_order = false;
    last_rows = rows;
  }
  void decoding_ended(bool ok) override {
    ++ends;
    succeeded = ok;
  }
};

TEST(JpegDecoder, ObserverSeesTheBlockThenEveryRowInOrder) {
  const ByteVector jpeg = compress_with_libjpeg(40, 70, false);
  RecordingObserver seen;
  std::optional<StillPicture> picture = decode_jpeg_observed(ByteSpan{jpeg.data(), jpeg.size()}, &seen, nullptr);
  ASSERT_TRUE(picture);
  EXPECT_EQ(seen.block, picture->pixels.bytes.get());
  EXPECT_EQ(seen.width, 40);
  EXPECT_EQ(seen.height, 70);
  EXPECT_EQ(seen.last_rows, 70);
  EXPECT_TRUE(seen.in_order);
  EXPECT_EQ(seen.ends, 1);
  EXPECT_TRUE(seen.succeeded);

  // CMYK rows are converted on the way to their place and reported alike.
  std::vector<uint8_t> samples(24u * 40 * 4);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = uint8_t(i * 7);
  const std::vector<uint8_t> cmyk = write_cmyk_jpeg(24, 40, samples, true, true);
  RecordingObserver cmyk_seen;
  picture = decode_jpeg_observed(ByteSpan{cmyk.data(), cmyk.size()}, &cmyk_seen, nullptr);
  ASSERT_TRUE(picture);
  EXPECT_EQ(cmyk_seen.block, picture->pixels.bytes.get());
  EXPECT_EQ(cmyk_seen.last_rows, 40);
  EXPECT_TRUE(cmyk_seen.in_order);
  EXPECT_EQ(cmyk_seen.orientation, 1);

  const ByteVector arithmetic = compress_with_libjpeg(16, 16, true);
  RecordingObserver refused;
  EXPECT_FALSE(decode_jpeg_observed(ByteSpan{arithmetic.data(), arithmetic.size()}, &refused, nullptr));
  EXPECT_EQ(refused.ends, 1);
  EXPECT_FALSE(refused.succeeded);
}

}  // namespace
}  // namespace korvane::test
