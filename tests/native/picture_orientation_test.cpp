// EXIF orientation: the block parser, turning and mirroring pixels, and the JPEG decoder's view
// of a photo stored turned with its tag (what the tool and the box show).
#include <random>
#include <string>

#include "picture/formats/decoders.h"
#include "picture/formats/exif.h"
#include "picture/formats/format_table.h"
#include "picture/imaging/orientation.h"
#include "picture/imaging/scaler.h"
#include "picture_test_support.h"

namespace korvane::test {
namespace {

// An APP1 "Exif" block built field by field: IFD0 with three entries, the orientation second.
struct ExifBlock {
  std::string order = "II";
  uint32_t orientation = 6;
  uint16_t type = 3;  // SHORT
  uint32_t count = 1;
  uint16_t entry_count = 3;  // as written in IFD0, whatever follows
  uint32_t ifd0 = 8;
  uint32_t next_ifd = 0;
  size_t keep = SIZE_MAX;  // bytes of the TIFF kept (a truncated block)

  ByteVector tiff() const {
    const bool big = order == "MM";
    ByteVector t;
    auto u16 = [&](uint32_t v) {
      if (big)
        append(t, {int(v >> 8 & 0xFF), int(v & 0xFF)});
      else
        append(t, {int(v & 0xFF), int(v >> 8 & 0xFF)});
    };
    auto u32 = [&](uint32_t v) {
      if (big) {
        u16(v >> 16);
        u16(v & 0xFFFF);
      } else {
        u16(v & 0xFFFF);
        u16(v >> 16);
      }
    };
    t.insert(t.end(), order.begin(), order.end());
    u16(42);
    u32(ifd0);
    t.resize(ifd0 < 64 ? ifd0 : 8, 0);
    u16(entry_count);
    u16(0x010F);
    u16(2);
    u32(4);
    append(t, {'K', 'o', 'r', 0});  // make, ASCII, inline
    u16(0x0112);
    u16(type);
    u32(count);
    if (type == 1 || type == 6) {  // BYTE, SBYTE: the value's byte first
      append(t, {int(orientation & 0xFF), 0, 0, 0});
    } else if (type == 4 || type == 9) {  // LONG, SLONG
      u32(orientation);
    } else {
      u16(orientation);
      u16(0);
    }
    u16(0x0131);
    u16(2);
    u32(4);
    append(t, {'K', 'v', 'n', 0});  // software
    u32(next_ifd);
    if (keep < t.size()) t.resize(keep);
    return t;
  }
  ByteVector app1() const {
    ByteVector a = {'E', 'x', 'i', 'f', 0, 0};
    const ByteVector t = tiff();
    a.insert(a.end(), t.begin(), t.end());
    return a;
  }
};

// The JPEG with the block as an APP1 marker right after its SOI.
ByteVector with_app1(const ByteVector& jpeg, const ByteVector& contents) {
  ByteVector out(jpeg.begin(), jpeg.begin() + 2);
  const size_t length = contents.size() + 2;
  append(out, {0xFF, 0xE1, int(length >> 8), int(length & 0xFF)});
  out.insert(out.end(), contents.begin(), contents.end());
  out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
  return out;
}

// True when every byte is within `levels` of the other's.
bool within(const ByteVector& a, const ByteVector& b, int levels) {
  if (a.size() != b.size() || a.empty()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::abs(int(a[i]) - int(b[i])) > levels) return false;
  return true;
}

TEST(ExifBlock, SoundBlocksInEitherByteOrderNameTheirOrientation) {
  for (const char* order : {"II", "MM"})
    for (uint16_t value = 1; value <= 8; ++value) {
      ExifBlock block;
      block.order = order;
      block.orientation = value;
      const ByteVector app1 = block.app1();
      EXPECT_EQ(exif_orientation_of_block(span_of(app1)), value) << order;
    }
  ExifBlock placed_further;  // IFD0 need not follow the header at once
  placed_further.ifd0 = 20;
  const ByteVector app1 = placed_further.app1();
  EXPECT_EQ(exif_orientation_of_block(span_of(app1)), 6);
}

TEST(ExifBlock, MalformedBlocksReadAsStored) {
  auto with = [](auto change) {
    ExifBlock b;
    change(b);
    return b.app1();
  };
  ByteVector wrong_name = ExifBlock{}.app1();
  wrong_name[0] = 'e';
  struct Case {
    const char* name;
    ByteVector app1;
  };
  const Case cases[] = {
      {"cut inside the orientation entry", with([](ExifBlock& b) { b.keep = 8 + 2 + 12 + 6; })},
      {"cut before the next-IFD link", with([](ExifBlock& b) { b.keep = 8 + 2 + 36 + 2; })},
      {"cut inside the header", with([](ExifBlock& b) { b.keep = 6; })},
      {"entry count past the block", with([](ExifBlock& b) { b.entry_count = 0xFFFF; })},
      {"IFD0 far past the block", with([](ExifBlock& b) { b.ifd0 = 0xFFFFFFF0u; })},
      {"IFD0 inside the header", with([](ExifBlock& b) { b.ifd0 = 4; })},
      {"next IFD is IFD0 again", with([](ExifBlock& b) { b.next_ifd = 8; })},
      {"next IFD inside IFD0", with([](ExifBlock& b) { b.next_ifd = 20; })},
      {"byte order IM", with([](ExifBlock& b) { b.order = "IM"; })},
      {"byte order mm", with([](ExifBlock& b) { b.order = "mm"; })},
      {"value 0", with([](ExifBlock& b) { b.orientation = 0; })},
      {"value 9", with([](ExifBlock& b) { b.orientation = 9; })},
      {"value 0x0600 (the other byte order's 6)", with([](ExifBlock& b) { b.orientation = 0x0600; })},
      {"count 2", with([](ExifBlock& b) { b.count = 2; })},
      {"count 2^32 - 1", with([](ExifBlock& b) { b.count = 0xFFFFFFFFu; })},
      {"not Exif", wrong_name},
      {"empty", ByteVector{}},
  };
  for (const Case& c : cases) EXPECT_EQ(exif_orientation_of_block(span_of(c.app1)), 1) << c.name;
}

// The tag is meant to be a SHORT; a value of 1 to 8 in any other integer type counts too, as
// other viewers read it. Negative values and non-integer types do not.
TEST(ExifBlock, AnyIntegerTypeOfCountOneNamesTheOrientation) {
  struct Case {
    const char* name;
    uint16_t type;
    uint32_t value;
    int expected;
  };
  const Case cases[] = {
      {"BYTE", 1, 6, 6},
      {"SHORT", 3, 8, 8},
      {"LONG", 4, 6, 6},
      {"SBYTE", 6, 3, 3},
      {"SSHORT", 8, 6, 6},
      {"SLONG", 9, 5, 5},
      {"SBYTE -6", 6, 0xFA, 1},
      {"SSHORT -6", 8, 0xFFFA, 1},
      {"SLONG -6", 9, 0xFFFFFFFAu, 1},
      {"LONG 2^16 + 6", 4, 0x10006, 1},
      {"ASCII", 2, 6, 1},
      {"RATIONAL", 5, 6, 1},
      {"UNDEFINED", 7, 6, 1},
      {"FLOAT", 11, 6, 1},
  };
  for (const char* order : {"II", "MM"})
    for (const Case& c : cases) {
      ExifBlock block;
      block.order = order;
      block.type = c.type;
      block.orientation = c.value;
      const ByteVector app1 = block.app1();
      EXPECT_EQ(exif_orientation_of_block(span_of(app1)), c.expected) << c.name << " " << order;
    }
  ExifBlock two_longs;
  two_longs.type = 4;
  two_longs.count = 2;
  const ByteVector app1 = two_longs.app1();
  EXPECT_EQ(exif_orientation_of_block(span_of(app1)), 1);
}

// A small picture with distinct pixels, and where each orientation puts them: the EXIF rules
// written out (row 0 and column 0 of the stored picture are, for each value: 1 top/left,
// 2 top/right, 3 bottom/right, 4 bottom/left, 5 left/top, 6 right/top, 7 right/bottom,
// 8 left/bottom).
TEST(OrientImage, EachValuePlacesTheStoredRowsAndColumnsAsExifSays) {
  // Stored 3 x 2, one byte per channel naming the pixel: a b c / d e f.
  const char stored[2][3] = {{'a', 'b', 'c'}, {'d', 'e', 'f'}};
  const char* expected[9] = {nullptr,    "abc|def",  "cba|fed",  "fed|cba", "def|abc",
                             "ad|be|cf", "da|eb|fc", "fc|eb|da", "cf|be|ad"};
  ByteVector source;
  for (const auto& row : stored)
    for (char p : row) append(source, {p, p, p});
  for (int o = 1; o <= 8; ++o) {
    int32_t w = 3, h = 2;
    stored_size_for(o, w, h);
    ByteVector out(size_t(w) * h * 3, 0);
    orient_image(ImageView{source.data(), 3, 2, 9, 3}, MutableImageView{out.data(), w, h, w * 3, 3}, o);
    std::string got;
    for (int32_t y = 0; y < h; ++y) {
      if (y) got += '|';
      for (int32_t x = 0; x < w; ++x) got += char(out[(size_t(y) * w + x) * 3]);
    }
    EXPECT_EQ(got, expected[o]) << "orientation " << o;
    ByteVector in_place(source);
    ASSERT_TRUE(orient_pixels(in_place, 3, 2, 3, o));
    EXPECT_EQ(in_place, out) << "in place, orientation " << o;
  }
}

// Area averaging commutes exactly with flips and quarter turns: scaling the stored picture to
// the swapped size and orienting the result gives the same bytes as orienting first.
TEST(OrientImage, ScalingThenOrientingEqualsOrientingThenScaling) {
  std::mt19937 random(12);
  struct Size {
    int32_t sw, sh, tw, th;
  };
  const Size sizes[] = {{37, 23, 10, 7}, {13, 29, 40, 31}, {64, 48, 64, 48}, {101, 7, 9, 5}, {5, 90, 3, 17}};
  for (const Size& s : sizes) {
    ByteVector stored(size_t(s.sw) * s.sh * 3);
    for (uint8_t& b : stored) b = uint8_t(random());
    const ImageView source{stored.data(), s.sw, s.sh, s.sw * 3, 3};
    for (int o = 1; o <= 8; ++o) {
      // The box's way: scale to the swapped size (32-bit target), then orient the small result.
      int32_t sw = s.tw, sh = s.th;
      stored_size_for(o, sw, sh);
      std::vector<uint8_t> scaled(size_t(sw) * sh * 4);
      scale_area_average(source, MutableImageView{scaled.data(), sw, sh, sw * 4, 4});
      ASSERT_TRUE(orient_pixels(scaled, sw, sh, 4, o));
      // The slow way: orient the whole picture, then scale.
      int32_t ow = s.sw, oh = s.sh;
      stored_size_for(o, ow, oh);
      ByteVector oriented(stored.size());
      orient_image(source, MutableImageView{oriented.data(), ow, oh, ow * 3, 3}, o);
      std::vector<uint8_t> expected(size_t(s.tw) * s.th * 4);
      scale_area_average(ImageView{oriented.data(), ow, oh, ow * 3, 3},
                         MutableImageView{expected.data(), s.tw, s.th, s.tw * 4, 4});
      EXPECT_EQ(scaled, expected) << s.sw << "x" << s.sh << " to " << s.tw << "x" << s.th << ", orientation " << o;
    }
  }
}

TEST(OrientImage, MismatchedTargetsAreLeftAlone) {
  ByteVector source(6 * 4 * 3, 7), out(6 * 4 * 3, 0);
  orient_image(ImageView{source.data(), 6, 4, 18, 3}, MutableImageView{out.data(), 6, 4, 18, 3}, 6);  // needs 4 x 6
  EXPECT_EQ(out, ByteVector(out.size(), 0));
  orient_image(ImageView{source.data(), 6, 4, 18, 3}, MutableImageView{out.data(), 4, 6, 16, 4}, 6);  // 4-byte target
  EXPECT_EQ(out, ByteVector(out.size(), 0));
}

// The same upright picture stored as each orientation would store it (ImageMagick turns it),
// tagged with our own block: every one decodes to the upright frame.
class JpegOrientation : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // 32 x 48: whole 16 x 16 blocks, so a turned file codes the same blocks turned.
    ASSERT_TRUE(convert("-seed 4 -size 32x48 plasma:fractal -quality 100 -sampling-factor 1x1 '" +
                        scratch_path("upright.jpg") + "'"));
  }
  // What to do to the upright picture so that the camera's tag turns it back.
  static const char* storing(int o) {
    static const char* ops[9] = {
        "", "", "-flop", "-rotate 180", "-flip", "-transpose", "-rotate -90", "-transverse", "-rotate 90"};
    return ops[o];
  }
  static ByteVector stored_file(int o) {
    const std::string path = scratch_path("stored" + std::to_string(o) + ".jpg");
    EXPECT_TRUE(convert("'" + scratch_path("upright.jpg") + "' " + storing(o) + " -quality 100 -sampling-factor 1x1 '" +
                        path + "'"));
    return read_bytes(path);
  }
};

TEST_F(JpegOrientation, EveryOrientationDecodesUpright) {
  int32_t w = 0, h = 0;
  const ByteVector upright = our_bgr(read_bytes(scratch_path("upright.jpg")), &w, &h);
  ASSERT_EQ(upright.size(), 32u * 48 * 3);
  for (const char* order : {"II", "MM"})
    for (int o = 1; o <= 8; ++o) {
      ExifBlock block;
      block.order = order;
      block.orientation = uint16_t(o);
      const ByteVector file = with_app1(stored_file(o), block.app1());
      std::optional<StillPicture> picture = decode_picture(span_of(file));
      ASSERT_TRUE(picture) << o;
      EXPECT_EQ(picture->orientation, o);
      EXPECT_EQ(picture->width, o >= 5 ? 48 : 32) << "stored as it came";
      int32_t ow = 0, oh = 0;
      const ByteVector shown = our_bgr(file, &ow, &oh);
      EXPECT_EQ(ow, 32) << order << " " << o;
      EXPECT_EQ(oh, 48) << order << " " << o;
      EXPECT_TRUE(within(shown, upright, 3)) << order << " orientation " << o;
      const std::string path = scratch_path("tagged.jpg");
      write_bytes(path, file);
      // ImageMagick's own reading of the tag agrees (its turns keep a page offset: +repage drops it).
      EXPECT_TRUE(within(shown, imagemagick_bgr(path, "-auto-orient +repage"), 1)) << order << " orientation " << o;
    }
}

TEST_F(JpegOrientation, MalformedBlocksShowThePictureAsStored) {
  const ByteVector stored = stored_file(6);
  const ByteVector as_stored = our_bgr(stored);
  ASSERT_EQ(as_stored.size(), 48u * 32 * 3);
  auto with = [](auto change) {
    ExifBlock b;
    change(b);
    return b.app1();
  };
  struct Case {
    const char* name;
    ByteVector app1;
  };
  const Case cases[] = {
      {"truncated", with([](ExifBlock& b) { b.keep = 8 + 2 + 12 + 6; })},
      {"huge entry count", with([](ExifBlock& b) { b.entry_count = 0xFFFF; })},
      {"offset loop", with([](ExifBlock& b) { b.next_ifd = 8; })},
      {"IFD0 outside the block", with([](ExifBlock& b) { b.ifd0 = 0x7FFFFFFF; })},
      {"bad byte-order mark", with([](ExifBlock& b) { b.order = "XX"; })},
      {"value 0", with([](ExifBlock& b) { b.orientation = 0; })},
      {"value 9", with([](ExifBlock& b) { b.orientation = 9; })},
  };
  for (const Case& c : cases) {
    const ByteVector file = with_app1(stored, c.app1);
    std::optional<StillPicture> picture = decode_picture(span_of(file));
    ASSERT_TRUE(picture) << c.name;
    EXPECT_EQ(picture->orientation, 1) << c.name;
    EXPECT_EQ(our_bgr(file), as_stored) << c.name;
  }
  // A marker whose length runs past the file ends the search; a block just before the scan counts.
  ByteVector cut = with_app1(stored, ExifBlock{}.app1());
  cut.resize(30);
  EXPECT_EQ(jpeg_exif_orientation(span_of(cut)), 1);
  ByteVector before_scan = stored;
  for (size_t i = 2; i + 1 < before_scan.size(); ++i)
    if (before_scan[i] == 0xFF && before_scan[i + 1] == 0xDA) {
      ByteVector block = {0xFF, 0xE1, 0, 0};
      const ByteVector app1 = ExifBlock{}.app1();
      block[2] = uint8_t((app1.size() + 2) >> 8);
      block[3] = uint8_t(app1.size() + 2);
      block.insert(block.end(), app1.begin(), app1.end());
      before_scan.insert(before_scan.begin() + std::ptrdiff_t(i), block.begin(), block.end());
      break;
    }
  EXPECT_EQ(jpeg_exif_orientation(span_of(before_scan)), 6);
  EXPECT_EQ(jpeg_exif_orientation(span_of(with_app1(stored, ExifBlock{}.app1()))), 6);
}

}  // namespace
}  // namespace korvane::test
