/*
 * Tests the picture box settings reader and compose_over. Record builds little-endian words and
 * length-counted strings. settings_record lays out a version, four settings words and a counted
 * picture, and adds a counted data source and column from version 2 on. The tests check what
 * parse_picture_box_settings reads or refuses. The ComposeOver tests blend four-byte pixels over a
 * background into three-byte, four-byte and in-place outputs, checking the rounding, the alpha
 * result and that only the given rectangle changes.
 */
#include "picture/widgets/picture_box.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "picture/imaging/compose.h"

namespace korvane {
namespace {

struct Record {
  std::vector<uint8_t> bytes;
  // Writes the least significant byte first and returns the record, so calls chain.
  Record& u32(uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return *this;
  }
  // A 4-byte length and then the characters, with no terminator.
  Record& counted(const std::string& s) {
    u32(static_cast<uint32_t>(s.size()));
    bytes.insert(bytes.end(), s.begin(), s.end());
    return *this;
  }
  ByteSpan span() const { return ByteSpan{bytes.data(), bytes.size()}; }
};

Record settings_record(uint32_t version, const std::string& picture) {
  Record r;
  // The parse test below reads these in order: version, border style 0, background 0x00FFFFFF,
  // display mode 1, play animation 1.
  r.u32(version).u32(0).u32(0x00FFFFFF).u32(1).u32(1).counted(picture);
  if (version >= 2) r.counted("source").counted("column");
  return r;
}

// A missing field becomes the empty string, so absent and present fields compare the same way.
std::string text_of(const Bytes& b) {
  return b.missing() ? std::string() : std::string(reinterpret_cast<const char*>(b.data()), b.size());
}

TEST(PictureBoxSettings, ReadsTheRecordOfTheFrame) {
  auto s = parse_picture_box_settings(settings_record(2, "").span());
  ASSERT_TRUE(s);
  EXPECT_EQ(s->version, 2u);
  EXPECT_EQ(s->border_style, 0);
  EXPECT_EQ(s->background_colour, 0x00FFFFFFu);
  EXPECT_EQ(s->display_mode, 1);
  EXPECT_EQ(s->play_animation, 1);
  // The empty picture string, with a count of zero, reads back as missing.
  EXPECT_TRUE(s->picture.missing());
  EXPECT_EQ(text_of(s->data_source), "source");
  EXPECT_EQ(text_of(s->data_column), "column");
}

TEST(PictureBoxSettings, VersionOneHasNoDataSourceOrColumn) {
  auto s = parse_picture_box_settings(settings_record(1, "GIF89a").span());
  ASSERT_TRUE(s);
  EXPECT_EQ(text_of(s->picture), "GIF89a");
  EXPECT_TRUE(s->data_source.missing());
  EXPECT_TRUE(s->data_column.missing());
}

TEST(PictureBoxSettings, RefusesNewerVersionsAndShortRecords) {
  // Full record with "xy": 20 + 6 + 10 + 10 = 46 bytes. Cutting at 25 splits the picture, and
  // dropping the last 10 bytes removes the whole column field.
  const Record full = settings_record(2, "xy");
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"version 3", settings_record(3, "").bytes},
      {"empty", {}},
      {"version only", std::vector<uint8_t>(full.bytes.begin(), full.bytes.begin() + 4)},
      {"picture cut short", std::vector<uint8_t>(full.bytes.begin(), full.bytes.begin() + 25)},
      {"no data column", std::vector<uint8_t>(full.bytes.begin(), full.bytes.end() - 10)},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(parse_picture_box_settings(ByteSpan{c.bytes.data(), c.bytes.size()})) << c.name;
  }
  Record huge_count;
  // A picture count of 0xFFFFFFF0 with no bytes after it must be refused.
  huge_count.u32(2).u32(0).u32(0).u32(1).u32(1).u32(0xFFFFFFF0u);
  EXPECT_FALSE(parse_picture_box_settings(huge_count.span()));
}

// ---- composing over the background ---------------------------------------------------------

TEST(ComposeOver, SeeThroughPixelsTakeTheBackgroundInProportion) {
  struct Case {
    uint8_t colour, alpha, expected;
  } cases[] = {{200, 255, 200}, {200, 0, 40}, {200, 128, 120}, {0, 1, 40}, {255, 254, 254}};
  const Bgr background{40, 40, 40};
  for (const Case& c : cases) {
    uint8_t pixel[4] = {c.colour, c.colour, c.colour, c.alpha};
    uint8_t out[3] = {};
    // Views are width, height, bytes per row and bytes per pixel, as the sizes passed here show.
    // The rect covers the one pixel.
    compose_over(ImageView{pixel, 1, 1, 4, 4}, MutableImageView{out, 1, 1, 3, 3}, PixelRect{0, 0, 1, 1}, background);
    EXPECT_EQ(out[0], c.expected) << int(c.colour) << " at alpha " << int(c.alpha);
    // In place, the pixel becomes opaque.
    compose_over(ImageView{pixel, 1, 1, 4, 4}, MutableImageView{pixel, 1, 1, 4, 4}, PixelRect{0, 0, 1, 1}, background);
    EXPECT_EQ(pixel[0], c.expected);
    EXPECT_EQ(pixel[3], 255);
  }
}

// Runs of opaque pixels of every length up to nine, between clear and half-clear ones, each
// channel its own value, composed onto three and four bytes a pixel and in place; the opaque
// pixels right of the area stay as they were.
TEST(ComposeOver, RowsOfMixedAlphaGiveThePerPixelSum) {
  std::vector<uint8_t> alphas;
  for (int run = 1; run <= 9; ++run) {
    alphas.insert(alphas.end(), size_t(run), 255);
    alphas.push_back(run % 2 ? 0 : 100);
  }
  alphas.insert(alphas.end(), 6, 255);  // beyond the area
  // 45 opaque pixels plus 9 separators make 54, and 6 more make 60. An area width of 57 leaves the
  // last three outside.
  const int32_t width = int32_t(alphas.size()), area_width = width - 3;
  std::vector<uint8_t> canvas(size_t(width) * 4);
  for (int32_t x = 0; x < width; ++x) {
    uint8_t* p = &canvas[size_t(x) * 4];
    p[0] = uint8_t(x * 7), p[1] = uint8_t(x * 11 + 3), p[2] = uint8_t(200 - x), p[3] = alphas[size_t(x)];
  }
  const Bgr background{10, 120, 250};
  const unsigned under[3] = {10, 120, 250};
  const PixelRect area{0, 0, area_width, 1};
  // Outputs are filled with 9, so any byte left unwritten shows.
  std::vector<uint8_t> three(size_t(width) * 3, 9), four(size_t(width) * 4, 9), in_place = canvas;
  compose_over(ImageView{canvas.data(), width, 1, width * 4, 4}, MutableImageView{three.data(), width, 1, width * 3, 3},
               area, background);
  compose_over(ImageView{canvas.data(), width, 1, width * 4, 4}, MutableImageView{four.data(), width, 1, width * 4, 4},
               area, background);
  compose_over(ImageView{in_place.data(), width, 1, width * 4, 4},
               MutableImageView{in_place.data(), width, 1, width * 4, 4}, area, background);
  for (int32_t x = 0; x < width; ++x) {
    const uint8_t* p = &canvas[size_t(x) * 4];
    for (int c = 0; c < 4; ++c) {
      // Rounded blend: an opaque pixel gives (p*255 + 127) / 255 = p exactly, and alpha 0 gives
      // the background.
      const unsigned expected = c == 3 ? 255 : (p[c] * p[3] + under[c] * (255 - p[3]) + 127) / 255;
      // Outside the area the four-byte output keeps its 9s and the in-place buffer keeps the
      // source. The three-byte output is not checked there.
      if (x >= area_width) {
        EXPECT_EQ(four[size_t(x) * 4 + c], 9) << x;
        EXPECT_EQ(in_place[size_t(x) * 4 + c], p[c]) << x;
        continue;
      }
      if (c < 3) {
        EXPECT_EQ(three[size_t(x) * 3 + c], expected) << x << " channel " << c;
      }
      EXPECT_EQ(four[size_t(x) * 4 + c], expected) << x << " channel " << c;
      EXPECT_EQ(in_place[size_t(x) * 4 + c], expected) << x << " channel " << c;
    }
  }
}

TEST(ComposeOver, OnlyTheAreaChanges) {
  std::vector<uint8_t> canvas(4 * 3 * 4, 0);  // 4 x 3, see-through black
  std::vector<uint8_t> shown(4 * 3 * 4, 7);
  compose_over(ImageView{canvas.data(), 4, 3, 16, 4}, MutableImageView{shown.data(), 4, 3, 16, 4},
               PixelRect{1, 1, 3, 2}, kWhite);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) {
      const bool inside = x >= 1 && x < 3 && y == 1;
      // Transparent black over kWhite gives 255 in the first channel; outside the area the 7s
      // stay.
      EXPECT_EQ(shown[(y * 4 + x) * 4], inside ? 255 : 7) << x << "," << y;
    }
}

}  // namespace
}  // namespace korvane
