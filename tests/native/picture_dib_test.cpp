// The clipboard's packed DIBs: each case one small block built here, field by field, and the
// picture (or the refusal) it must give.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "picture/formats/dib.h"
#include "picture/formats/format_table.h"

namespace korvane {
namespace {

using Block = std::vector<uint8_t>;

// Little-endian: the low byte first.
void put16(Block& b, size_t at, uint32_t v) {
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}
void put32(Block& b, size_t at, uint32_t v) {
  put16(b, at, v);
  put16(b, at + 2, v >> 16);
}
// Grows the block by four bytes and writes the word there.
void append32(Block& b, uint32_t v) {
  b.resize(b.size() + 4);
  put32(b, b.size() - 4, v);
}

// A packed DIB starts at the info header with no 14-byte file header. So width sits at 4, bit
// count at 14, compression at 16 and colours used at 32.
struct Dib {
  uint32_t header_size = 40;
  int32_t width = 2;
  int32_t height = 2;
  uint16_t bits = 24;
  uint32_t compression = 0;
  uint32_t colours_used = 0;
  std::vector<uint32_t> masks;  // red, green, blue[, alpha]: after a 40-byte header, else inside it
  Block table;                  // blue, green, red, unused a colour
  Block rows;                   // as stored, padding included
  Block block() const {
    Block b(header_size, 0);
    put32(b, 0, header_size);
    put32(b, 4, uint32_t(width));
    put32(b, 8, uint32_t(height));
    put16(b, 12, 1);
    put16(b, 14, bits);
    put32(b, 16, compression);
    put32(b, 32, colours_used);
    if (header_size == 40) {
      for (uint32_t m : masks) append32(b, m);
    } else {
      // With a 56-byte header, masks go at 40, 44, 48 and 52, so all four fit. A mask that would
      // pass the header's end is left out.
      for (size_t i = 0; i < masks.size() && 40 + 4 * i + 4 <= header_size; ++i) put32(b, 40 + 4 * i, masks[i]);
    }
    b.insert(b.end(), table.begin(), table.end());
    b.insert(b.end(), rows.begin(), rows.end());
    return b;
  }
};

// Takes the DIB by value, so the shared k24 is never changed.
Dib with(Dib d, void (*change)(Dib&)) {
  change(d);
  return d;
}

// 2 x 2, 24 bits, bottom-up: the stored first row is the picture's bottom row.
const Dib k24 = [] {
  Dib d;
  // Each row is 6 pixel bytes plus two padding zeros, a stride of 8.
  d.rows = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0};
  return d;
}();
// 2 x 1, 32 bits; pixels stored as little-endian words.
Dib thirty_two(uint32_t compression, uint32_t header_size, std::vector<uint32_t> masks, uint32_t first,
               uint32_t second) {
  Dib d;
  d.header_size = header_size;
  d.height = 1;
  d.bits = 32;
  d.compression = compression;
  d.masks = std::move(masks);
  // Appended as words, so 0x80332211 is stored as the bytes 11 22 33 80.
  append32(d.rows, first);
  append32(d.rows, second);
  return d;
}
constexpr uint32_t kBitfields = 3;
const std::vector<uint32_t> kArgb = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};

struct Case {
  const char* name;
  Block block;
  DecodeFailure failure;
  int32_t width, height, channels;
  Block pixels;  // top-down, as decoded
};

std::vector<Case> cases() {
  std::vector<Case> c;
  // Records a case that must decode with failure none.
  const auto ok = [&](const char* name, const Dib& d, int32_t w, int32_t h, int32_t ch, Block pixels) {
    c.push_back({name, d.block(), DecodeFailure::none, w, h, ch, std::move(pixels)});
  };
  const auto refused = [&](const char* name, Block block, DecodeFailure why) {
    c.push_back({name, std::move(block), why, 0, 0, 0, {}});
  };
  ok("BottomUp24", k24, 2, 2, 3, {7, 8, 9, 10, 11, 12, 1, 2, 3, 4, 5, 6});
  ok("TopDown24", with(k24, [](Dib& d) { d.height = -2; }), 2, 2, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
  // Dropping to 14 bytes removes only the two padding bytes of the last stored row.
  ok("LastRowsPaddingMayBeMissing", with(k24, [](Dib& d) { d.rows.resize(14); }), 2, 2, 3,
     {7, 8, 9, 10, 11, 12, 1, 2, 3, 4, 5, 6});
  // Without masks the low three bytes give blue, green and red in order, and 0x80 is dropped.
  ok("Rgb32IgnoresTheTopByte", thirty_two(0, 40, {}, 0x80332211, 0x00665544), 2, 1, 3,
     {0x11, 0x22, 0x33, 0x44, 0x55, 0x66});
  // With red at 0xFF, red is 0x11 and blue is 0x33, so the output is 33 22 11.
  ok("BitfieldsAfterTheHeader", thirty_two(kBitfields, 40, {0xFF, 0xFF00, 0xFF0000}, 0x00332211, 0x00665544), 2, 1, 3,
     {0x33, 0x22, 0x11, 0x66, 0x55, 0x44});
  // Colours used 2 at 32 bits puts an 8-byte table before the rows; the pixels must come out
  // unchanged.
  ok("TheOptimisationTableOfADeepPictureIsSkipped",
     with(thirty_two(0, 40, {}, 0x00332211, 0x00665544), [](Dib& d) { d.colours_used = 2, d.table = Block(8, 0xEE); }),
     2, 1, 3, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66});
  ok("V5WithAnAlphaMaskKeepsAlpha", thirty_two(kBitfields, 124, kArgb, 0x80332211, 0xFF665544), 2, 1, 4,
     {0x11, 0x22, 0x33, 0x80, 0x44, 0x55, 0x66, 0xFF});
  // Alpha 0 stays 0 here because the other pixel's alpha is 0x40; the all-zero case below becomes
  // 255.
  ok("Header56WithAnAlphaMaskKeepsAlpha", thirty_two(kBitfields, 56, kArgb, 0x00332211, 0x40665544), 2, 1, 4,
     {0x11, 0x22, 0x33, 0x00, 0x44, 0x55, 0x66, 0x40});
  // A zero alpha mask gives three channels.
  ok("V5WithoutAnAlphaMaskIsOpaque", thirty_two(kBitfields, 124, {0xFF0000, 0xFF00, 0xFF, 0}, 0x80332211, 0x00665544),
     2, 1, 3, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66});
  ok("V5RgbIgnoresItsMasks", thirty_two(0, 124, kArgb, 0x80332211, 0x00665544), 2, 1, 3,
     {0x11, 0x22, 0x33, 0x44, 0x55, 0x66});
  ok("AlphaZeroEverywhereIsOpaque", thirty_two(kBitfields, 124, kArgb, 0x00332211, 0x00665544), 2, 1, 4,
     {0x11, 0x22, 0x33, 0xFF, 0x44, 0x55, 0x66, 0xFF});
  ok("Bitfields565Widened",
     with(k24,
          [](Dib& d) {
            d.bits = 16, d.height = 1, d.compression = kBitfields, d.masks = {0xF800, 0x07E0, 0x001F};
            // 0xF800 is full red, giving 255. 0x8400: red (0x8400 & 0xF800) >> 11 = 16 of 31 gives
            // 132, and green 0x0400 >> 5 = 32 of 63 gives 130.
            d.rows = {0x00, 0xF8, 0x00, 0x84, 0, 0};  // red only; then red 10000, green 100000
          }),
     2, 1, 3, {0, 0, 255, 0, 130, 132});
  // Without masks, 16 bits read as 5-5-5: 0x001F is full blue and 0x7C00 full red, each giving
  // 255.
  ok("Rgb16Is555", with(k24, [](Dib& d) { d.bits = 16, d.height = 1, d.rows = {0x1F, 0x00, 0x00, 0x7C, 0, 0}; }), 2, 1,
     3, {255, 0, 0, 0, 0, 255});
  ok("Indexed8",
     with(k24,
          [](Dib& d) {
            // Indices 1 then 0, with the row padded to four bytes.
            d.bits = 8, d.height = 1, d.colours_used = 2, d.table = {1, 2, 3, 0, 4, 5, 6, 0}, d.rows = {1, 0, 0, 0};
          }),
     2, 1, 3, {4, 5, 6, 1, 2, 3});
  ok("Indexed1WithItsFullTable",
     with(k24,
          [](Dib& d) {
            // Colours used 0 means the full two-entry table. In 0x40 the top bit (0) is the first
            // pixel and the next bit (1) the second.
            d.bits = 1, d.height = 1, d.table = {0, 0, 0, 0, 9, 9, 9, 0}, d.rows = {0x40, 0, 0, 0};
          }),
     2, 1, 3, {0, 0, 0, 9, 9, 9});

  // Builds the block and then overwrites one 32-bit field.
  const auto changed = [](Dib d, size_t at, uint32_t v) {
    Block b = d.block();
    put32(b, at, v);
    return b;
  };
  refused("Empty", {}, DecodeFailure::truncated);
  // The block is only 40 + 16 = 56 bytes, shorter than a claimed 124-byte header.
  refused("HeaderClaimsMoreThanTheBlock", changed(k24, 0, 124), DecodeFailure::truncated);
  refused("HeaderOfAnUnknownSize", changed(k24, 0, 64), DecodeFailure::bad_header);
  refused("CoreHeader", changed(k24, 0, 12), DecodeFailure::unsupported);
  // The second stored row keeps only 2 of its 8 bytes.
  refused("RowsPastTheEnd", with(k24, [](Dib& d) { d.rows.resize(10); }).block(), DecodeFailure::truncated);
  refused("ColourTablePastTheEnd",
          with(k24, [](Dib& d) { d.bits = 8, d.colours_used = 0xFFFFFFFF, d.rows = Block(8, 0); }).block(),
          DecodeFailure::truncated);
  {
    Block cut = thirty_two(kBitfields, 40, {0xFF, 0xFF00, 0xFF0000}, 0, 0).block();
    // Keeps the 40-byte header and 6 of the 12 mask bytes.
    cut.resize(46);
    refused("MasksPastTheEnd", cut, DecodeFailure::truncated);
  }
  refused("NegativeWidth", with(k24, [](Dib& d) { d.width = -2; }).block(), DecodeFailure::bad_header);
  refused("NoRows", with(k24, [](Dib& d) { d.height = 0; }).block(), DecodeFailure::no_pixels);
  refused("MorePixelsThanAllowed", with(k24, [](Dib& d) { d.width = 65536, d.height = 65536; }).block(),
          DecodeFailure::too_large);
  // The magnitude of INT32_MIN does not fit in int32_t; the case must be too_large.
  refused("LowestHeight", with(k24, [](Dib& d) { d.width = 1, d.height = INT32_MIN; }).block(),
          DecodeFailure::too_large);
  // 0xF0F0 is not one run of bits.
  refused("MaskWithAGap", thirty_two(kBitfields, 40, {0xF0F0, 0xF0000, 0xF}, 0, 0).block(), DecodeFailure::bad_header);
  // Green 0xFFFF overlaps blue 0xFF.
  refused("OverlappingMasks", thirty_two(kBitfields, 124, {0xFF0000, 0xFFFF, 0xFF, 0}, 0, 0).block(),
          DecodeFailure::bad_header);
  refused("MaskPastTheDepth",
          with(k24,
               [](Dib& d) {
                 // Red 0x10000 lies past the 16 bits of each pixel.
                 d.bits = 16, d.compression = kBitfields, d.masks = {0x10000, 0x7E0, 0x1F};
               })
              .block(),
          DecodeFailure::bad_header);
  // Compression field at 16: 1 is run-length, refused, and bitfields on 24 bits is refused too.
  refused("RunLengths", changed(k24, 16, 1), DecodeFailure::unsupported);
  refused("BitfieldsOn24Bits", changed(k24, 16, kBitfields), DecodeFailure::unsupported);
  refused("TwoBits", with(k24, [](Dib& d) { d.bits = 2; }).block(), DecodeFailure::unsupported);
  return c;
}

TEST(PackedDib, EachCaseGivesItsPictureOrItsRefusal) {
  for (const Case& k : cases()) {
    SCOPED_TRACE(k.name);
    DecodeFailure why = DecodeFailure::none;
    const std::optional<StillPicture> p = decode_packed_dib(ByteSpan{k.block.data(), k.block.size()}, &why);
    // Compares names, so a mismatch prints readable reasons; a success must leave why at none.
    EXPECT_EQ(decode_failure_name(why), decode_failure_name(k.failure));
    if (k.failure != DecodeFailure::none) {
      EXPECT_FALSE(p);
      continue;
    }
    ASSERT_TRUE(p);
    EXPECT_EQ(p->width, k.width);
    EXPECT_EQ(p->height, k.height);
    EXPECT_EQ(p->channels, k.channels);
    EXPECT_EQ(Block(p->pixels.bytes.get(), p->pixels.bytes.get() + p->pixels.size), k.pixels);
  }
}

// What comes in by the clipboard is opened by the one opening of files: the DIB becomes a file
// the table reads, and reads back as the same picture.
TEST(PackedDib, BecomesAFileTheTableOpensToTheSamePicture) {
  const Block opaque = k24.block();
  const Block see_through = thirty_two(kBitfields, 124, kArgb, 0x80332211, 0xFF665544).block();
  for (const Block* b : {&opaque, &see_through}) {
    const ByteSpan span{b->data(), b->size()};
    const std::optional<StillPicture> direct = decode_packed_dib(span);
    ASSERT_TRUE(direct);
    // The DIB wrapped as a file and opened through decode_picture must match the direct decode in
    // channels and pixels.
    const Bytes file = picture_file_of_dib(span);
    const std::optional<StillPicture> opened = decode_picture(file.span());
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->channels, direct->channels);
    EXPECT_EQ(Block(opened->pixels.bytes.get(), opened->pixels.bytes.get() + opened->pixels.size),
              Block(direct->pixels.bytes.get(), direct->pixels.bytes.get() + direct->pixels.size));
  }
  DecodeFailure why = DecodeFailure::none;
  // A block cut to 30 bytes gives a missing file and reports truncated.
  EXPECT_TRUE(picture_file_of_dib(ByteSpan{opaque.data(), 30}, &why).missing());
  EXPECT_EQ(why, DecodeFailure::truncated);
}

}  // namespace
}  // namespace korvane
