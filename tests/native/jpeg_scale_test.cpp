// Reduced JPEG decodes: the scale chosen for a frame, the reduced and partial decodes against the
// whole one (the frame they give, and the files they refuse), and the header read.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "picture/formats/decoders.h"
#include "picture/formats/jpeg_scale.h"
#include "picture/imaging/scaler.h"
#include "picture_test_support.h"
#include "tests/native/jpeg_writer.h"

namespace korvane::test {
namespace {

const std::string kTestImages = std::string(KORVANE_SOURCE_DIR) + "/build/src/libjpeg-turbo/testimages";

SourceRect pixels(double left, double top, double right, double bottom) {
  auto at = [](double v) { return int64_t(std::llround(v * kSubpixels)); };
  return SourceRect{at(left), at(top), at(right), at(bottom)};
}

// An APP1 block naming `orientation`, placed right after the start of image.
ByteVector with_orientation(const ByteVector& jpeg, int orientation) {
  const ByteVector exif = {'E', 'x', 'i',  'f',  0, 0, 'I', 'I', 42, 0, 8,
                           0,   0,   0,  // header, IFD0 at 8
                           1,   0,   0x12, 0x01, 3, 0, 1,   0,   0,  0, uint8_t(orientation),
                           0,   0,   0,    0,    0, 0, 0};
  ByteVector out(jpeg.begin(), jpeg.begin() + 2);
  append(out, {0xFF, 0xE1, 0, int(exif.size() + 2)});
  out.insert(out.end(), exif.begin(), exif.end());
  out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
  return out;
}

// A file ImageMagick writes from `source` with `options`, read back.
ByteVector made_by_imagemagick(const std::string& source, const std::string& options, const std::string& name) {
  const std::string path = scratch_path(name);
  EXPECT_TRUE(convert("'" + source + "' " + options + " '" + path + "'")) << name;
  return read_bytes(path);
}

// Photo-like: a fractal landscape, softened as a lens does, with sensor noise; with hard edges
// (a dark disc, a white card) it has what a reduced decode renders least like the whole one.
std::string photo_like(int width, int height, int seed, bool hard_edges = false) {
  const std::string path = scratch_path("photo" + std::to_string(seed) + (hard_edges ? "-edges" : "") + ".png");
  auto at = [](int x, int y) { return std::to_string(x) + "," + std::to_string(y); };
  std::string edges;
  if (hard_edges)
    edges = " -fill '#1c2228' -draw 'circle " + at(width / 2, height / 2) + " " + at(width / 2, height / 5) +
            "' -fill white -draw 'rectangle " + at(width / 10, height / 9) + " " + at(width / 3, height / 3) + "'";
  EXPECT_TRUE(convert("-seed " + std::to_string(seed) + " -size " + std::to_string(width) + "x" +
                      std::to_string(height) + " plasma:fractal -blur 0x1.2 -attenuate 0.3 +noise gaussian" + edges +
                      " '" + path + "'"));
  return path;
}

TEST(JpegScaleChoice, SmallestScaleCoveringTheShownPartTwiceOver) {
  struct Case {
    const char* name;
    int32_t width, height;
    SourceRect part;  // empty: the whole picture
    int32_t target_width, target_height;
    int expected;
  };
  const SourceRect whole{};
  const Case cases[] = {
      // 150, 188, 225 and 300: the avatar's frame and the box at 100, 125, 150 and 200 %.
      {"12 MP in 150", 4000, 3000, whole, 150, 150, 1},
      {"12 MP in 188: 375 rows at 1/8 fall one short", 4000, 3000, whole, 188, 188, 2},
      {"12 MP in 225", 4000, 3000, whole, 225, 225, 2},
      {"12 MP in 300", 4000, 3000, whole, 300, 300, 2},
      {"200 MP in 300", 16320, 12240, whole, 300, 300, 1},
      {"1200 x 900 in 150", 1200, 900, whole, 150, 150, 3},
      {"640 x 480 in 150: exactly twice at 5/8", 640, 480, whole, 150, 150, 5},
      {"600 x 300 in 150: nothing smaller covers the rows", 600, 300, whole, 150, 150, 8},
      {"enlarged", 100, 100, whole, 150, 150, 8},
      // 299.875 columns at 1/8: libjpeg gives 300, the last one an eighth of the others' share.
      {"2399 wide: the partial last column counts for what it holds", 2399, 2399, whole, 150, 150, 2},
      {"stretched to 300 x 200", 4000, 3000, whole, 300, 200, 2},
      {"stretched to 300 x 200, stored turned", 3000, 4000, whole, 200, 300, 2},
      {"cover: the middle square", 4000, 3000, pixels(500, 0, 3500, 3000), 150, 150, 1},
      {"zoomed to a 1000 x 750 part", 4000, 3000, pixels(1500, 1000, 2500, 1750), 150, 150, 4},
      {"zoomed to 600.5 pixels", 4000, 3000, pixels(100.25, 7, 700.75, 607.5), 150, 150, 4},
      {"zoomed to 599.5 pixels", 4000, 3000, pixels(100.25, 7, 699.75, 606.5), 150, 150, 5},
      {"zoomed past the stored pixels", 4000, 3000, pixels(0, 0, 400, 300), 150, 150, 8},
      {"part reaching outside", 4000, 3000, pixels(3900, 0, 4100, 200), 10, 10, 8},
      {"empty part", 4000, 3000, pixels(10, 10, 10, 20), 1, 1, 8},
      {"no target", 4000, 3000, whole, 0, 150, 8},
  };
  for (const Case& c : cases) {
    const SourceRect part = c.part.right == 0 ? whole_source(c.width, c.height) : c.part;
    EXPECT_EQ(jpeg_scale_for(c.width, c.height, part, c.target_width, c.target_height), c.expected) << c.name;
  }
}

TEST(JpegScaleChoice, PartsMapIntoTheReducedPictureByTheScale) {
  // 227 columns at 1/8: 29 pixels, the last holding three of the stored columns.
  EXPECT_EQ(jpeg_scaled_length(227, 1), 29);
  EXPECT_EQ(jpeg_scaled_length(227, 3), 86);
  EXPECT_EQ(jpeg_scaled_length(227, 8), 227);
  const SourceRect whole = jpeg_scaled_source(whole_source(227, 149), 227, 149, 1);
  EXPECT_EQ(whole.right, 227 * kSubpixels / 8);
  EXPECT_EQ(whole.bottom, 149 * kSubpixels / 8);
  const SourceRect part = jpeg_scaled_source(pixels(8.5, 16, 100, 149), 227, 149, 4);
  EXPECT_EQ(part.left, 4 * kSubpixels + kSubpixels / 4);
  EXPECT_EQ(part.bottom, 149 * kSubpixels / 2);
  // A sliver of the last stored column keeps a unit, inside the picture.
  const SourceRect sliver = jpeg_scaled_source(SourceRect{227 * kSubpixels - 1, 0, 227 * kSubpixels, 256}, 227, 149, 1);
  EXPECT_EQ(sliver.right - sliver.left, 1);
  EXPECT_LE(sliver.right, 29 * kSubpixels);
  const PixelRect under = jpeg_pixels_under(part, jpeg_scaled_length(227, 4), jpeg_scaled_length(149, 4));
  EXPECT_EQ(under.left, 4);
  EXPECT_EQ(under.bottom, 75);
}

// The kinds of JPEG a reduced decode must read alike.
struct Kind {
  std::string name;
  ByteVector file;
};

std::vector<Kind> kinds_of(const std::string& source, const std::string& stem) {
  return {
      {stem + " 4:2:0", made_by_imagemagick(source, "-quality 85 -sampling-factor 2x2", stem + "-420.jpg")},
      {stem + " 4:4:4", made_by_imagemagick(source, "-quality 92 -sampling-factor 1x1", stem + "-444.jpg")},
      {stem + " 4:2:2 progressive",
       made_by_imagemagick(source, "-quality 80 -sampling-factor 2x1 -interlace plane", stem + "-progressive.jpg")},
      {stem + " grey", made_by_imagemagick(source, "-colorspace gray -quality 90", stem + "-grey.jpg")},
      {stem + " CMYK", made_by_imagemagick(source, "-colorspace CMYK -quality 90", stem + "-cmyk.jpg")},
  };
}

TEST(JpegScaledDecode, FullScaleGivesTheWholeDecodesBytesAndReducedSizesRoundUp) {
  const std::string source = photo_like(61, 37, 1);  // neither side a whole number of blocks
  std::vector<Kind> kinds = kinds_of(source, "small");
  kinds.push_back({"YCCK", write_cmyk_jpeg(61, 37, std::vector<uint8_t>(61 * 37 * 4, 90), true, true)});
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.name);
    const std::optional<StillPicture> whole = decode_jpeg(span_of(k.file));
    const std::optional<StillPicture> eighths = decode_jpeg_scaled(span_of(k.file), 8);
    ASSERT_TRUE(whole && eighths);
    EXPECT_EQ(ByteVector(whole->pixels.bytes.get(), whole->pixels.bytes.get() + whole->pixels.size),
              ByteVector(eighths->pixels.bytes.get(), eighths->pixels.bytes.get() + eighths->pixels.size));
    for (int m = 1; m < 8; ++m) {
      const std::optional<StillPicture> reduced = decode_jpeg_scaled(span_of(k.file), m);
      ASSERT_TRUE(reduced) << m;
      EXPECT_EQ(reduced->width, (61 * m + 7) / 8) << m;
      EXPECT_EQ(reduced->height, (37 * m + 7) / 8) << m;
      EXPECT_EQ(reduced->channels, 3);
    }
  }
  const ByteVector turned = with_orientation(kinds[0].file, 6);
  const std::optional<JpegPictureInfo> info = jpeg_picture_info(span_of(turned));
  ASSERT_TRUE(info);
  EXPECT_EQ(info->width, 61);
  EXPECT_EQ(info->height, 37);
  EXPECT_EQ(info->orientation, 6);
  EXPECT_EQ(decode_jpeg_scaled(span_of(turned), 2)->orientation, 6);
}

// A part decoded alone is the same pixels as that part of the reduced whole (4:4:4: no chroma is
// smoothed across the part's edges), starting at a block boundary at or left of the part.
TEST(JpegScaledDecode, PartHoldsTheReducedWholesPixelsUnderIt) {
  const ByteVector file =
      made_by_imagemagick(photo_like(203, 157, 2), "-quality 90 -sampling-factor 1x1", "part-444.jpg");
  const SourceRect part = pixels(50.5, 33.25, 170, 120.75);
  for (int m : {1, 3, 4, 8}) {
    SCOPED_TRACE(m);
    const std::optional<StillPicture> reduced = decode_jpeg_scaled(span_of(file), m);
    std::optional<JpegPart> got = decode_jpeg_part(span_of(file), m, part);
    ASSERT_TRUE(reduced && got);
    const SourceRect scaled = jpeg_scaled_source(part, 203, 157, m);
    const PixelRect under = jpeg_pixels_under(scaled, reduced->width, reduced->height);
    EXPECT_LE(got->placed.left, under.left);
    EXPECT_EQ(got->placed.left % m, 0) << "a block boundary";
    EXPECT_EQ(got->placed.top, under.top);
    EXPECT_EQ(got->placed.right, under.right);
    EXPECT_EQ(got->placed.bottom, under.bottom);
    ASSERT_EQ(got->picture.width, got->placed.right - got->placed.left);
    ASSERT_EQ(got->picture.height, got->placed.bottom - got->placed.top);
    EXPECT_EQ(got->shown.left, scaled.left - got->placed.left * kSubpixels);
    EXPECT_EQ(got->shown.bottom, scaled.bottom - got->placed.top * kSubpixels);
    for (int32_t y = 0; y < got->picture.height; ++y) {
      const uint8_t* ours = got->picture.pixels.bytes.get() + size_t(y) * got->picture.width * 3;
      const uint8_t* whole =
          reduced->pixels.bytes.get() + (size_t(y + got->placed.top) * reduced->width + got->placed.left) * 3;
      ASSERT_TRUE(std::equal(ours, ours + got->picture.width * 3, whole)) << "row " << y;
    }
  }
}

struct Fidelity {
  int max = 0;
  double mean = 0;
};

Fidelity compare(const ByteVector& a, const ByteVector& b) {
  Fidelity f;
  uint64_t sum = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    const int d = std::abs(int(a[i]) - int(b[i]));
    f.max = std::max(f.max, d);
    sum += uint64_t(d);
  }
  f.mean = a.empty() ? 0 : double(sum) / double(a.size());
  return f;
}

ByteVector frame_of(const StillPicture& picture, const SourceRect& part, int32_t width, int32_t height) {
  ByteVector frame(size_t(width) * height * 3);
  EXPECT_TRUE(
      scale_area_average_from(picture.view(), part, MutableImageView{frame.data(), width, height, width * 3, 3}));
  return frame;
}

// The frame made from the decode at the chosen scale against the exact area average of the whole
// decode, the part taken both from the reduced whole and from a partial decode of it. Photo-like
// pictures keep every byte within 3 levels and the mean difference within half a level. Hard
// edges do not: a reduced pixel is the picture's low frequencies, not the mean of its square, and
// the whole decode clips ringing at white that the reduced one averages away; nor does CMYK
// quite (its colours are ink times black: the product of means is not the mean of products), nor
// do pictures barely larger than their frames (worst: a fine grey texture of 128 x 95 in 21 x 16).
// Those are only held to what tells a wrong scale. Prints the measured figures.
TEST(JpegScaledDecode, FrameFromTheChosenScaleStaysWithinThreeLevelsOfTheWholeDecodes) {
  struct Case {
    std::string name;
    ByteVector file;
    SourceRect part;  // of the stored picture; empty: the whole
    int32_t target_width, target_height;
    int scale;  // expected: every case reduces
    bool photo_like = true;
  };
  std::vector<Case> cases;
  const SourceRect whole{};
  for (Kind& k : kinds_of(photo_like(1200, 900, 3), "photo")) {
    const bool cmyk = k.name.find("CMYK") != std::string::npos;
    cases.push_back({k.name + " in 150", std::move(k.file), whole, 150, 150, 3, !cmyk});
  }
  const ByteVector odd = made_by_imagemagick(photo_like(1003, 757, 4), "-quality 88", "odd.jpg");
  cases.push_back({"1003 x 757 in 150", odd, whole, 150, 150, 4});
  cases.push_back({"1003 x 757 stretched to 300 x 200", odd, whole, 300, 200, 5});
  cases.push_back({"1003 x 757 turned, stretched to 300 x 200", with_orientation(odd, 6), whole, 200, 300, 7});
  cases.push_back({"1003 x 757 cover", odd, pixels(123, 0, 880, 757), 150, 150, 4});
  cases.push_back({"1003 x 757 zoomed", odd, pixels(300.5, 200.25, 700.75, 500.5), 100, 75, 4});
  cases.push_back({"1003 x 757 zoomed at the corner", odd, pixels(700.5, 450.25, 1003, 757), 60, 60, 4});
  const ByteVector edges = made_by_imagemagick(photo_like(1003, 757, 4, true), "-quality 88", "edges.jpg");
  cases.push_back({"hard edges in 150", edges, whole, 150, 150, 4, false});
  cases.push_back({"hard edges cover", edges, pixels(123, 0, 880, 757), 150, 150, 4, false});
  // Real photos: libjpeg-turbo's test pictures, in frames of their own proportion.
  const ByteVector testorig = read_bytes(kTestImages + "/testorig.jpg");
  ASSERT_FALSE(testorig.empty()) << "no test pictures in " << kTestImages << " (tools/setup.sh fetches them)";
  cases.push_back({"testorig.jpg", testorig, whole, 40, 26, 3, false});
  cases.push_back({"testimgint.jpg", read_bytes(kTestImages + "/testimgint.jpg"), whole, 40, 26, 3, false});
  for (Kind& k : kinds_of(kTestImages + "/testorig.ppm", "testorig"))
    cases.push_back({k.name, std::move(k.file), whole, 40, 26, 3, false});
  cases.push_back({"nightshot", made_by_imagemagick(kTestImages + "/nightshot_iso_100.bmp", "-quality 90", "night.jpg"),
                   whole, 32, 24, 3, false});
  cases.push_back({"vgl_6548_0026a", made_by_imagemagick(kTestImages + "/vgl_6548_0026a.bmp", "-quality 90", "vgl.jpg"),
                   whole, 21, 16, 3, false});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<JpegPictureInfo> info = jpeg_picture_info(span_of(c.file));
    ASSERT_TRUE(info);
    const SourceRect part = c.part.right == 0 ? whole_source(info->width, info->height) : c.part;
    const int m = jpeg_scale_for(info->width, info->height, part, c.target_width, c.target_height);
    EXPECT_EQ(m, c.scale);
    const std::optional<StillPicture> full = decode_jpeg(span_of(c.file));
    const std::optional<StillPicture> reduced = decode_jpeg_scaled(span_of(c.file), m);
    ASSERT_TRUE(full && reduced);
    EXPECT_EQ(reduced->orientation, info->orientation);
    const ByteVector exact = frame_of(*full, part, c.target_width, c.target_height);
    const Fidelity from_whole = compare(
        frame_of(*reduced, jpeg_scaled_source(part, info->width, info->height, m), c.target_width, c.target_height),
        exact);
    std::optional<JpegPart> decoded_part = decode_jpeg_part(span_of(c.file), m, part);
    ASSERT_TRUE(decoded_part);
    const Fidelity from_part =
        compare(frame_of(decoded_part->picture, decoded_part->shown, c.target_width, c.target_height), exact);
    std::printf("fidelity %s: scale %d/8, max %d, mean %.3f; from its part: max %d, mean %.3f\n", c.name.c_str(), m,
                from_whole.max, from_whole.mean, from_part.max, from_part.mean);
    RecordProperty(c.name + ": max", from_whole.max);
    RecordProperty(c.name + ": mean x 1000", int(from_whole.mean * 1000));
    const int max = c.photo_like ? 3 : 48;
    const double mean = c.photo_like ? 0.5 : 4;
    EXPECT_LE(from_whole.max, max);
    EXPECT_LE(from_whole.mean, mean);
    EXPECT_LE(from_part.max, max);
    EXPECT_LE(from_part.mean, mean);
  }
}

// Every mutant of a file (bytes changed anywhere, headers included, or cut short) is refused by
// the reduced and the partial decodes for the reason the whole decode gives, and shown by them
// whenever it shows it.
TEST(JpegScaledDecode, RefusesExactlyWhatTheWholeDecodeRefuses) {
  const std::string source = photo_like(96, 80, 5);
  const ByteVector sources[] = {
      made_by_imagemagick(source, "-quality 80", "mutant-base.jpg"),
      made_by_imagemagick(source, "-quality 80 -interlace plane", "mutant-progressive.jpg"),
      made_by_imagemagick(source, "-colorspace CMYK -quality 80", "mutant-cmyk.jpg"),
  };
  ByteVector claims_huge = sources[0];
  for (size_t i = 0; i + 9 < claims_huge.size(); ++i)
    if (claims_huge[i] == 0xFF && claims_huge[i + 1] == 0xC0) {
      claims_huge[i + 5] = claims_huge[i + 7] = 0xEA;
      claims_huge[i + 6] = claims_huge[i + 8] = 0x60;
      break;
    }
  std::vector<ByteVector> mutants = {claims_huge, ByteVector{0xFF, 0xD8, 0xFF, 0xD9, 0, 0},
                                     ByteVector{0xFF, 0xD8, 1, 2, 3, 4, 5, 6, 7, 8}};
  std::mt19937 random(28);
  for (const ByteVector& file : sources) {
    for (int i = 0; i < 40; ++i) {
      ByteVector m = file;
      for (int k = 0; k < 3; ++k) m[random() % m.size()] = uint8_t(random());
      mutants.push_back(std::move(m));
    }
    for (size_t cut : {size_t{2}, size_t{20}, size_t{200}, file.size() / 3, file.size() - 2})
      mutants.push_back(ByteVector(file.begin(), file.begin() + cut));
  }
  int refused = 0;
  for (size_t i = 0; i < mutants.size(); ++i) {
    SCOPED_TRACE("mutant " + std::to_string(i));
    const ByteSpan bytes = span_of(mutants[i]);
    DecodeFailure whole_why = DecodeFailure::none;
    const std::optional<StillPicture> whole = decode_jpeg(bytes, &whole_why);
    refused += !whole;
    for (int m : {1, 3, 8}) {
      DecodeFailure why = DecodeFailure::none;
      const std::optional<StillPicture> reduced = decode_jpeg_scaled(bytes, m, &why);
      EXPECT_EQ(bool(reduced), bool(whole)) << m;
      EXPECT_EQ(why, whole_why) << m;
      if (!whole) continue;
      const SourceRect part = pixels(0, 0, 0.5 + whole->width / 3, 1 + whole->height / 4);  // top left, off the blocks
      std::optional<JpegPart> got = decode_jpeg_part(bytes, m, part, &why);
      EXPECT_TRUE(got) << m << ": " << decode_failure_name(why);
    }
    if (whole) continue;
    if (whole_why == DecodeFailure::too_large || whole_why == DecodeFailure::unsupported ||
        whole_why == DecodeFailure::no_pixels) {
      EXPECT_FALSE(jpeg_picture_info(bytes)) << "the header read refuses what the headers refuse";
    }
    DecodeFailure why = DecodeFailure::none;
    EXPECT_FALSE(decode_jpeg_part(bytes, 2, pixels(0, 0, 1, 1), &why));
    EXPECT_EQ(why, whole_why);
  }
  // The mutants reach both ways.
  EXPECT_GT(refused, 10);
  EXPECT_LT(refused, int(mutants.size()) - 10);

  DecodeFailure why = DecodeFailure::none;
  for (int scale : {0, 9, -1}) {
    EXPECT_FALSE(decode_jpeg_scaled(span_of(sources[0]), scale, &why));
    EXPECT_EQ(why, DecodeFailure::unsupported) << scale;
  }
  for (const SourceRect& outside : {pixels(90, 0, 97, 10), pixels(-1, 0, 10, 10), pixels(5, 5, 5, 10)}) {
    EXPECT_FALSE(decode_jpeg_part(span_of(sources[0]), 2, outside, &why));
    EXPECT_EQ(why, DecodeFailure::bad_header);
  }
  EXPECT_FALSE(jpeg_picture_info(ByteSpan{}));
  EXPECT_FALSE(jpeg_picture_info(span_of(ByteVector{0xFF, 0xD8})));
}

}  // namespace
}  // namespace korvane::test
