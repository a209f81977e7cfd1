// PNG stills: libpng's own test pictures against Pillow's decode of them, the refusals with
// their reasons, and the orientation an eXIf chunk gives.
#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "picture/formats/png.h"
#include "picture_test_support.h"
#include "png_writer.h"

namespace korvane::test {
namespace {

// The libpng tree under the build directory; the decode test reads pictures from its
// contrib/pngsuite, contrib/pngsuite/interlaced and contrib/testpngs folders.
const std::string kLibpngSource = std::string(KORVANE_SOURCE_DIR) + "/build/src/libpng";

// Collects every entry whose name is longer than ".png" and ends in it, then sorts the full paths
// so files are checked in the same order on every run; a directory that cannot be opened gives an
// empty list.
std::vector<std::string> png_files_in(const std::string& dir) {
  std::vector<std::string> files;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* entry = readdir(d)) {
      const std::string name = entry->d_name;
      if (name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0) files.push_back(dir + "/" + name);
    }
    closedir(d);
  }
  std::sort(files.begin(), files.end());
  return files;
}

// With no slash, rfind gives npos and npos + 1 wraps to 0, so the whole path comes back.
std::string base_name(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// Pillow's decode as pillow_reference.py writes it: the header line, then the rows.
struct Reference {
  int width = 0, height = 0, channels = 0;
  ByteVector pixels;
};
// Reads the first line as width, height and channels and keeps every byte after the newline as
// pixels; with no newline, or fewer than three numbers, the Reference comes back with no pixels,
// and the size checks in the test then fail.
Reference read_reference(const std::string& path) {
  Reference ref;
  const ByteVector bytes = read_bytes(path);
  const auto end_of_line = std::find(bytes.begin(), bytes.end(), uint8_t('\n'));
  if (end_of_line == bytes.end()) return ref;
  const std::string line(bytes.begin(), end_of_line);
  if (std::sscanf(line.c_str(), "%d %d %d", &ref.width, &ref.height, &ref.channels) != 3) return ref;
  ref.pixels.assign(end_of_line + 1, bytes.end());
  return ref;
}

// libpng's PngSuite and its test pictures (every colour type and depth, palettes and grey or
// colour transparency, Adam7), each decoded and compared with Pillow's decode within a level.
TEST(PngDecode, LibpngTestPicturesMatchPillowsDecode) {
  std::vector<std::string> files = png_files_in(kLibpngSource + "/contrib/pngsuite");
  for (const char* more : {"/contrib/pngsuite/interlaced", "/contrib/testpngs"})
    for (const std::string& f : png_files_in(kLibpngSource + more)) files.push_back(f);
  ASSERT_FALSE(files.empty()) << "no test pictures in " << kLibpngSource << " (tools/setup.sh fetches them)";
  // One Python run handles the whole list; for each picture it writes "<base name>.ref" into the
  // scratch directory, where read_reference finds it below. Each path is single-quoted for the
  // shell.
  std::string command = "/usr/bin/python3 " KORVANE_SOURCE_DIR "/tests/native/pillow_reference.py " + scratch_dir();
  for (const std::string& f : files) command += " '" + f + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << "Pillow (python3-pil) could not decode the test pictures";

  for (const std::string& file : files) {
    SCOPED_TRACE(base_name(file));
    const ByteVector bytes = read_bytes(file);
    const Reference ref = read_reference(scratch_path(base_name(file) + ".ref"));
    DecodeFailure why = DecodeFailure::none;
    const std::optional<StillPicture> picture = decode_png(span_of(bytes), &why);
    ASSERT_TRUE(picture) << decode_failure_name(why);
    ASSERT_EQ(picture->width, ref.width);
    ASSERT_EQ(picture->height, ref.height);
    ASSERT_EQ(picture->channels, ref.channels);
    ASSERT_EQ(picture->pixels.size, ref.pixels.size());
    // Only the largest per-byte difference and its offset are kept, so a failing file reports one
    // byte rather than every byte that differs.
    size_t worst = 0;
    int worst_difference = 0;
    for (size_t i = 0; i < ref.pixels.size(); ++i) {
      const int difference = std::abs(int(picture->pixels.bytes[i]) - int(ref.pixels[i]));
      if (difference > worst_difference) worst_difference = difference, worst = i;
    }
    EXPECT_LE(worst_difference, 1) << "at byte " << worst;
  }
}

TEST(PngDecode, OpaqueFilesGiveThreeChannelsAndTransparentOnesFour) {
  const uint8_t opaque[4] = {10, 20, 30, 255};
  PngBytes rgb = png_signature();  // colour type 2 with a tRNS colour: four channels
  put_chunk(rgb, "IHDR", ihdr_data(2, 1, 8, 2));
  put_chunk(rgb, "tRNS", {0, 10, 0, 20, 0, 30});
  // Two pixels after filter byte 0, RGB 10,20,30 and 40,50,60: the first equals the tRNS colour
  // and so gets alpha 0, the second 255, and both come out as B, G, R, A.
  put_chunk(rgb, "IDAT", deflated({0, 10, 20, 30, 40, 50, 60}));
  put_chunk(rgb, "IEND", {});
  const std::optional<StillPicture> keyed = decode_png(span_of(rgb));
  ASSERT_TRUE(keyed);
  EXPECT_EQ(keyed->channels, 4);
  const ByteVector keyed_pixels(keyed->pixels.bytes.get(), keyed->pixels.bytes.get() + keyed->pixels.size);
  EXPECT_EQ(keyed_pixels, (ByteVector{30, 20, 10, 0, 60, 50, 40, 255}));

  const PngBytes rgba = solid_png(3, 2, opaque);  // an alpha channel, even if all opaque, stays
  const std::optional<StillPicture> with_alpha = decode_png(span_of(rgba));
  ASSERT_TRUE(with_alpha);
  EXPECT_EQ(with_alpha->channels, 4);
  EXPECT_EQ(with_alpha->pixels.bytes[0], 30);
  EXPECT_EQ(with_alpha->pixels.bytes[3], 255);
}

// The pieces of a sound 8x8 RGBA file, and ways to break it.
PngBytes small_png(const std::function<void(PngBytes& ihdr, PngBytes& idat)>& change = nullptr,
                   bool corrupt_idat_crc = false) {
  const uint8_t colour[4] = {200, 100, 50, 255};
  PngBytes ihdr = ihdr_data(8, 8, 8, 6);
  PngBytes idat = deflated(rgba_rows(8, 8, colour));
  // The edits run before the chunks are written, so they change the chunk contents; the CRC
  // corruption below works the other way and changes the bytes after framing.
  if (change) change(ihdr, idat);
  PngBytes out = png_signature();
  put_chunk(out, "IHDR", ihdr);
  put_chunk(out, "IDAT", idat);
  // IEND is not yet added, so the last byte is the low byte of IDAT's CRC, and flipping its low
  // bit breaks only that chunk's check.
  if (corrupt_idat_crc) out.back() ^= 1;
  put_chunk(out, "IEND", {});
  return out;
}

// Zero rows of a 1-bit grey picture deflated: a few kilobytes that inflate to tens of megabytes.
PngBytes grey_bomb(uint32_t width, uint32_t height) {
  PngBytes out = png_signature();
  put_chunk(out, "IHDR", ihdr_data(width, height, 1, 0));
  // Each row is one filter byte plus (width + 7) / 8 bytes of bits; for 16400 x 16400 that is
  // 16400 x 2051 = 33,636,400 zero bytes before deflating.
  put_chunk(out, "IDAT", deflated(PngBytes(size_t(height) * (1 + (width + 7) / 8), 0)));
  put_chunk(out, "IEND", {});
  return out;
}

TEST(PngDecode, BrokenFilesAreRefusedWithTheirReason) {
  const PngBytes sound = small_png();
  ASSERT_TRUE(decode_png(span_of(sound)));
  // 8 signature bytes, then IHDR's 25 (length 4, type 4, data 13, CRC 4), then IDAT's length and
  // type and 10 of its data bytes: the file ends inside the deflated stream.
  PngBytes cut_in_idat(sound.begin(), sound.begin() + 8 + 25 + 8 + 10);
  PngBytes bad_ihdr_crc = sound;
  // Offset 8 + 8 + 13 is the first byte of IHDR's CRC, just past its 13 data bytes.
  bad_ihdr_crc[8 + 8 + 13] ^= 0x40;
  PngBytes not_png = sound;
  not_png[1] = 'J';
  PngBytes only_header(sound.begin(), sound.begin() + 8 + 25);
  PngBytes no_data = png_signature();
  put_chunk(no_data, "IHDR", ihdr_data(8, 8, 8, 6));
  put_chunk(no_data, "IEND", {});
  struct Case {
    const char* name;
    PngBytes file;
    DecodeFailure why;
  };
  // The IHDR data offsets are width 0-3 and height 4-7 (big-endian), bit depth 8, colour type 9
  // and interlace 12. Setting bytes 0 and 4 to 0x01 makes each side 0x01000008 = 2^24 + 8. Setting
  // bytes 2 and 6 to 0x3F makes each side 0x3F08 = 16136. In both cases the data still holds only
  // 8 x 8 pixels.
  const Case cases[] = {
      {"cut inside the image data", cut_in_idat, DecodeFailure::truncated},
      {"image data ends early", small_png([](PngBytes&, PngBytes& idat) { idat.resize(idat.size() / 2); }),
       DecodeFailure::truncated},
      {"nothing after the header", only_header, DecodeFailure::truncated},
      {"no image data", no_data, DecodeFailure::no_pixels},
      {"header CRC broken", bad_ihdr_crc, DecodeFailure::bad_data},
      {"image data CRC broken", small_png(nullptr, true), DecodeFailure::bad_data},
      {"deflate stream broken", small_png([](PngBytes&, PngBytes& idat) { idat[2] ^= 0xFF; }), DecodeFailure::bad_data},
      {"colour type 5", small_png([](PngBytes& ihdr, PngBytes&) { ihdr[9] = 5; }), DecodeFailure::bad_header},
      {"palette of 16 bits", small_png([](PngBytes& ihdr, PngBytes&) { ihdr[8] = 16, ihdr[9] = 3; }),
       DecodeFailure::bad_header},
      {"interlace method 2", small_png([](PngBytes& ihdr, PngBytes&) { ihdr[12] = 2; }), DecodeFailure::bad_header},
      {"zero width", small_png([](PngBytes& ihdr, PngBytes&) { ihdr[0] = ihdr[1] = ihdr[2] = ihdr[3] = 0; }),
       DecodeFailure::no_pixels},
      {"gigapixels claimed by 8x8 pixels' data", small_png([](PngBytes& ihdr, PngBytes&) { ihdr[0] = ihdr[4] = 0x01; }),
       DecodeFailure::too_large},
      {"under the pixel limit but more than the data backs",
       small_png([](PngBytes& ihdr, PngBytes&) { ihdr[2] = ihdr[6] = 0x3F; }), DecodeFailure::too_large},
      {"a bomb past the pixel limit", grey_bomb(16400, 16400), DecodeFailure::too_large},
      {"not a PNG", not_png, DecodeFailure::unrecognised},
  };
  // Reasons are compared by name, so a mismatch prints both readable names.
  for (const Case& c : cases) {
    DecodeFailure why = DecodeFailure::none;
    EXPECT_FALSE(decode_png(span_of(c.file), &why)) << c.name;
    EXPECT_STREQ(decode_failure_name(why), decode_failure_name(c.why)) << c.name;
  }
}

// An eXIf chunk holding a TIFF (bare, or after APP1's "Exif\0\0") whose IFD0 names orientation 6
// as a SHORT or as a LONG.
PngBytes with_exif(bool app1_prefix, uint16_t type) {
  // A big-endian header with IFD0 at offset 8 and one entry, tag 0x0112. A SHORT sits in the first
  // two bytes of the four-byte value field, hence 6 << 16; a LONG fills all four bytes.
  PngBytes tiff = {'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1, 0x01, 0x12};
  put_be16(tiff, type);
  put_be32(tiff, 1);
  if (type == 3)
    put_be32(tiff, 6u << 16);
  else
    put_be32(tiff, 6);
  // A zero next-IFD link ends the chain after IFD0.
  put_be32(tiff, 0);
  // The prefix goes in front of the header, so IFD0's offset 8 still counts from the "MM".
  if (app1_prefix) tiff.insert(tiff.begin(), {'E', 'x', 'i', 'f', 0, 0});
  const uint8_t colour[4] = {1, 2, 3, 255};
  PngBytes out = png_signature();
  put_chunk(out, "IHDR", ihdr_data(3, 2, 8, 6));
  put_chunk(out, "eXIf", tiff);
  put_chunk(out, "IDAT", deflated(rgba_rows(3, 2, colour)));
  put_chunk(out, "IEND", {});
  return out;
}

TEST(PngDecode, AnExifChunkGivesTheOrientation) {
  for (bool prefix : {false, true})
    for (uint16_t type : {3, 4}) {
      const PngBytes file = with_exif(prefix, type);
      const std::optional<StillPicture> picture = decode_png(span_of(file));
      ASSERT_TRUE(picture);
      EXPECT_EQ(picture->orientation, 6) << "prefix " << prefix << " type " << type;
      EXPECT_EQ(picture->width, 3);  // stored as it is: turning is the viewer's job
    }
  const PngBytes plain = small_png();
  // A file without an eXIf chunk reads as orientation 1.
  EXPECT_EQ(decode_png(span_of(plain))->orientation, 1);
}

// Eight bytes are enough and seven are not, and a GIF header of the same eight-byte length is
// refused.
TEST(PngRecognise, TheSignatureAndNothingShorter) {
  const PngBytes file = small_png();
  EXPECT_TRUE(is_png(ByteSpan{file.data(), 16}));
  EXPECT_TRUE(is_png(ByteSpan{file.data(), 8}));
  EXPECT_FALSE(is_png(ByteSpan{file.data(), 7}));
  const uint8_t gif[] = {'G', 'I', 'F', '8', '9', 'a', 0, 0};
  EXPECT_FALSE(is_png(ByteSpan{gif, sizeof gif}));
}

}  // namespace
}  // namespace korvane::test
