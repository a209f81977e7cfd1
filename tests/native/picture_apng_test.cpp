// Animated PNG: what each dispose and blend operation leaves on the canvas and says it changed,
// delays and plays, a default image outside the animation, and broken animations that leave
// the file a still picture.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "picture/formats/png.h"
#include "picture_test_support.h"
#include "png_writer.h"

namespace korvane::test {
namespace {

struct Bgra {
  int b, g, r, a;
};
Bgra pixel_at(const Animation& animation, int x, int y) {
  const ImageView canvas = animation.canvas();
  const uint8_t* p = canvas.rows + y * canvas.stride + x * 4;
  return {p[0], p[1], p[2], p[3]};
}
bool near(const Bgra& got, const Bgra& want) {
  return std::abs(got.b - want.b) <= 1 && std::abs(got.g - want.g) <= 1 && std::abs(got.r - want.r) <= 1 &&
         std::abs(got.a - want.a) <= 1;
}
std::string text(const Bgra& p) {
  return std::to_string(p.b) + "," + std::to_string(p.g) + "," + std::to_string(p.r) + "," + std::to_string(p.a);
}
bool same(const PixelRect& a, const PixelRect& b) {
  return a.empty() && b.empty() ? true
                                : a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Three frames on a 4 x 4 canvas: opaque red over it all; a half-transparent blue 2 x 2 square
// at (1, 1) with the dispose and blend under test; then one green pixel at (0, 0).
ApngSpec three_frames(uint8_t dispose, uint8_t blend) {
  ApngSpec spec;
  ApngFrameSpec red{0, 0, 4, 4, {255, 0, 0, 255}};
  ApngFrameSpec blue{1, 1, 2, 2, {0, 0, 255, 128}};
  blue.dispose = dispose;
  blue.blend = blend;
  ApngFrameSpec green{0, 0, 1, 1, {0, 255, 0, 255}};
  spec.frames = {red, blue, green};
  return spec;
}

TEST(PngAnimation, EachDisposeAndBlendLeavesWhatItShould) {
  const Bgra red{0, 0, 255, 255}, clear{0, 0, 0, 0};
  const Bgra blue_alone{255, 0, 0, 128}, blue_over_red{128, 0, 127, 255};
  struct Case {
    const char* name;
    uint8_t dispose, blend;
    Bgra after_blue, after_green;
  };
  const Case cases[] = {
      {"none, source", 0, 0, blue_alone, blue_alone},  {"none, over", 0, 1, blue_over_red, blue_over_red},
      {"background, source", 1, 0, blue_alone, clear}, {"background, over", 1, 1, blue_over_red, clear},
      {"previous, source", 2, 0, blue_alone, red},     {"previous, over", 2, 1, blue_over_red, red},
  };
  const PixelRect square{1, 1, 3, 3}, corner{0, 0, 1, 1}, whole{0, 0, 4, 4};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PngBytes file = assemble(apng_chunks(three_frames(c.dispose, c.blend)));
    DecodeFailure why = DecodeFailure::none;
    const std::unique_ptr<Animation> animation = open_png_animation(span_of(file), &why);
    ASSERT_TRUE(animation) << decode_failure_name(why);
    ASSERT_EQ(animation->canvas().width, 4);
    ASSERT_TRUE(animation->step());
    EXPECT_TRUE(near(pixel_at(*animation, 1, 1), red));
    EXPECT_TRUE(same(animation->last_change().drawn, whole));
    ASSERT_TRUE(animation->step());
    EXPECT_TRUE(near(pixel_at(*animation, 1, 1), c.after_blue)) << text(pixel_at(*animation, 1, 1));
    EXPECT_TRUE(near(pixel_at(*animation, 0, 0), red));
    EXPECT_TRUE(same(animation->last_change().drawn, square));
    EXPECT_TRUE(animation->last_change().restored.empty());
    ASSERT_TRUE(animation->step());
    EXPECT_TRUE(near(pixel_at(*animation, 1, 1), c.after_green)) << text(pixel_at(*animation, 1, 1));
    EXPECT_TRUE(near(pixel_at(*animation, 2, 2), c.after_green));
    EXPECT_TRUE(near(pixel_at(*animation, 0, 0), Bgra{0, 255, 0, 255}));
    EXPECT_TRUE(near(pixel_at(*animation, 3, 3), red));
    EXPECT_TRUE(same(animation->last_change().drawn, corner));
    EXPECT_TRUE(same(animation->last_change().restored, c.dispose == 0 ? PixelRect{} : square));
    // The next play starts again from a clear canvas.
    ASSERT_TRUE(animation->step());
    EXPECT_TRUE(near(pixel_at(*animation, 1, 1), red));
    EXPECT_TRUE(near(pixel_at(*animation, 0, 0), red));
    EXPECT_TRUE(same(animation->last_change().restored, whole));
  }
}

// Whether a player may show the canvas as it is: only once the first frame has covered it, and
// only when nothing can leave a pixel see-through (alpha, a transparency chunk, a frame cleared
// away); whenever it says so, every alpha byte is 255.
TEST(PngAnimation, OpaqueOnlyWhenEveryPixelIsOnceTheFirstFrameIsDrawn) {
  struct Case {
    const char* name;
    bool rgb;
    uint8_t first_dispose, second_dispose;
    bool transparency_chunk, opaque;
  };
  const Case cases[] = {
      {"RGB, kept and put back", true, 0, 2, false, true}, {"RGBA", false, 0, 0, false, false},
      {"RGB, cleared", true, 0, 1, false, false},          {"RGB, first put back", true, 2, 0, false, false},
      {"RGB with tRNS", true, 0, 0, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ApngSpec spec;
    spec.rgb = c.rgb;
    spec.frames = {ApngFrameSpec{0, 0, 4, 4, {255, 0, 0, 255}}, ApngFrameSpec{1, 1, 2, 2, {0, 0, 255, 255}},
                   ApngFrameSpec{0, 0, 1, 1, {0, 255, 0, 255}}};
    spec.frames[0].dispose = c.first_dispose;
    spec.frames[1].dispose = c.second_dispose;
    std::vector<ChunkSpec> chunks = apng_chunks(spec);
    if (c.transparency_chunk) chunks.insert(chunks.begin() + 1, ChunkSpec{"tRNS", {0, 1, 0, 2, 0, 3}});
    const PngBytes file = assemble(chunks);
    const std::unique_ptr<Animation> animation = open_png_animation(span_of(file), nullptr);
    ASSERT_TRUE(animation);
    EXPECT_FALSE(animation->opaque()) << "before the first frame";
    for (int step = 0; step < 6; ++step) {
      ASSERT_TRUE(animation->step());
      EXPECT_EQ(animation->opaque(), c.opaque) << "step " << step;
      if (!animation->opaque()) continue;
      for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(pixel_at(*animation, x, y).a, 255) << x << "," << y << " step " << step;
    }
  }
}

// Animations Pillow writes (frames covering part of the canvas, every dispose and blend, a
// palette with a transparent entry), each step's canvas against Pillow's own composition of the
// frame: within a level, and colour not compared where both say fully transparent.
TEST(PngAnimation, FramesComposeAsPillowComposesThem) {
  const std::string dir = scratch_path("apng");
  const std::string command = "mkdir -p '" + dir +
                              "' && /usr/bin/python3 " KORVANE_SOURCE_DIR "/tests/native/pillow_apng.py '" + dir +
                              "' > '" + dir + "/cases'";
  ASSERT_EQ(std::system(command.c_str()), 0) << "Pillow (python3-pil) could not write the animations";
  const ByteVector case_list = read_bytes(dir + "/cases");
  std::istringstream names(std::string(case_list.begin(), case_list.end()));
  std::string name;
  int cases = 0;
  while (names >> name) {
    SCOPED_TRACE(name);
    ++cases;
    const ByteVector file = read_bytes(dir + "/" + name + ".png");
    const ByteVector ref = read_bytes(dir + "/" + name + ".ref");
    const auto end_of_line = std::find(ref.begin(), ref.end(), uint8_t('\n'));
    ASSERT_NE(end_of_line, ref.end());
    int width = 0, height = 0, frames = 0;
    ASSERT_EQ(std::sscanf(std::string(ref.begin(), end_of_line).c_str(), "%d %d %d", &width, &height, &frames), 3);
    const size_t frame_size = size_t(width) * height * 4;
    ASSERT_EQ(size_t(ref.end() - end_of_line - 1), frame_size * frames);
    DecodeFailure why = DecodeFailure::none;
    const std::unique_ptr<Animation> animation = open_png_animation(span_of(file), &why);
    ASSERT_TRUE(animation) << decode_failure_name(why);
    ASSERT_EQ(animation->canvas().width, width);
    ASSERT_EQ(animation->canvas().height, height);
    for (int f = 0; f < frames; ++f) {
      ASSERT_TRUE(animation->step()) << "frame " << f;
      const uint8_t* want = &*(end_of_line + 1) + frame_size * f;
      const uint8_t* got = animation->canvas().rows;
      int worst = 0;
      for (size_t i = 0; i < frame_size; i += 4) {
        const bool both_clear = want[i + 3] == 0 && got[i + 3] == 0;
        for (size_t c = both_clear ? 3 : 0; c < 4; ++c)
          worst = std::max(worst, std::abs(int(want[i + c]) - int(got[i + c])));
      }
      EXPECT_LE(worst, 1) << "frame " << f;
    }
  }
  EXPECT_GT(cases, 0);
}

TEST(PngAnimation, DelaysPlaysAndOrientationComeFromTheirChunks) {
  ApngSpec spec;
  spec.plays = 3;
  struct Delay {
    uint16_t numerator, denominator;
    uint32_t ms;
  };
  const Delay delays[] = {{1, 10, 100}, {5, 0, 50}, {0, 10, 50}, {1, 3, 333}, {7, 1000, 7}};
  for (const Delay& d : delays) {
    ApngFrameSpec frame{0, 0, 4, 4, {1, 2, 3, 255}};
    frame.delay_numerator = d.numerator;
    frame.delay_denominator = d.denominator;
    spec.frames.push_back(frame);
  }
  std::vector<ChunkSpec> chunks = apng_chunks(spec);
  // An eXIf chunk naming orientation 6 (a big-endian TIFF with one SHORT entry).
  const PngBytes exif = {'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1, 0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, 6, 0, 0, 0, 0, 0, 0};
  chunks.insert(chunks.begin() + 1, ChunkSpec{"eXIf", exif});
  const PngBytes file = assemble(chunks);
  const std::unique_ptr<Animation> animation = open_png_animation(span_of(file));
  ASSERT_TRUE(animation);
  EXPECT_EQ(animation->loop_count(), 3u);
  EXPECT_EQ(animation->orientation(), 6);
  for (const Delay& d : delays) {
    ASSERT_TRUE(animation->step());
    EXPECT_EQ(animation->delay_ms(), d.ms) << d.numerator << "/" << d.denominator;
  }
}

TEST(PngAnimation, ADefaultImageOutsideTheAnimationIsNotAFrame) {
  ApngSpec spec;
  spec.default_is_frame = false;  // blue default image
  spec.frames = {{0, 0, 4, 4, {255, 0, 0, 255}}, {1, 1, 1, 1, {0, 255, 0, 255}}};
  const PngBytes file = assemble(apng_chunks(spec));
  const std::unique_ptr<Animation> animation = open_png_animation(span_of(file));
  ASSERT_TRUE(animation);
  ASSERT_TRUE(animation->step());
  EXPECT_TRUE(near(pixel_at(*animation, 2, 2), Bgra{0, 0, 255, 255}));  // red: frame 0
  ASSERT_TRUE(animation->step());
  EXPECT_TRUE(near(pixel_at(*animation, 1, 1), Bgra{0, 255, 0, 255}));
  ASSERT_TRUE(animation->step());  // and back to frame 0, not to the default image
  EXPECT_TRUE(near(pixel_at(*animation, 1, 1), Bgra{0, 0, 255, 255}));
  const std::optional<StillPicture> still = decode_png(span_of(file));
  ASSERT_TRUE(still);
  EXPECT_EQ(still->pixels.bytes[0], 255);  // the still is the blue default image
  EXPECT_EQ(still->pixels.bytes[2], 0);
}

// Valid animations that every browser plays: the data of a frame split over several fdAT chunks
// (one of them with no data at all), and an animation of one frame beside a default image of its
// own, its data whole or split. Each shows its frames' pixels, never the default image's.
TEST(PngAnimation, SplitFrameDataAndALoneFramePlayAsTheAnimation) {
  // Splits the n-th fdAT chunk's data at the given sizes, numbering every later chunk on.
  const auto split_fdat = [](std::vector<ChunkSpec>& chunks, int n, std::vector<size_t> sizes) {
    size_t at = 0;
    for (size_t i = 0; i < chunks.size(); ++i)
      if (chunks[i].type == "fdAT" && n-- == 0) at = i;
    const PngBytes data(chunks[at].data.begin() + 4, chunks[at].data.end());
    std::vector<ChunkSpec> pieces;
    size_t from = 0;
    for (size_t size : sizes) {
      pieces.push_back({"fdAT", {0, 0, 0, 0}});
      pieces.back().data.insert(pieces.back().data.end(), data.begin() + long(from), data.begin() + long(from + size));
      from += size;
    }
    pieces.push_back({"fdAT", {0, 0, 0, 0}});
    pieces.back().data.insert(pieces.back().data.end(), data.begin() + long(from), data.end());
    chunks.erase(chunks.begin() + long(at));
    chunks.insert(chunks.begin() + long(at), pieces.begin(), pieces.end());
    uint32_t sequence = 0;
    for (ChunkSpec& c : chunks)
      if (c.type == "fcTL" || c.type == "fdAT") {
        c.data[0] = uint8_t(sequence >> 24);
        c.data[1] = uint8_t(sequence >> 16);
        c.data[2] = uint8_t(sequence >> 8);
        c.data[3] = uint8_t(sequence);
        ++sequence;
      }
  };
  const Bgra red{0, 0, 255, 255}, green{0, 255, 0, 255}, blue{255, 0, 0, 255};
  ApngSpec two;  // red over the canvas, then green at (1, 1)
  two.frames = {{0, 0, 4, 4, {255, 0, 0, 255}}, {1, 1, 2, 2, {0, 255, 0, 255}}};
  ApngSpec hidden = two;  // the same after a blue default image of its own
  hidden.default_is_frame = false;
  ApngSpec lone;  // red alone, after the blue default image
  lone.default_is_frame = false;
  lone.frames = {two.frames[0]};
  struct Case {
    const char* name;
    ApngSpec spec;
    int split_fdat;  // which fdAT is split, or -1
    std::vector<size_t> sizes;
  };
  const Case cases[] = {
      {"a frame's data in three chunks", two, 0, {3, 5}},
      {"a frame's data after an empty chunk", two, 0, {0}},
      {"an empty chunk among a frame's", two, 0, {4, 0, 2}},
      {"the first frame's data in two, a default image beside it", hidden, 0, {6}},
      {"the first frame's data after an empty chunk, a default image beside it", hidden, 0, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<ChunkSpec> chunks = apng_chunks(c.spec);
    split_fdat(chunks, c.split_fdat, c.sizes);
    const PngBytes file = assemble(chunks);
    DecodeFailure why = DecodeFailure::none;
    const std::unique_ptr<Animation> animation = open_png_animation(span_of(file), &why);
    ASSERT_TRUE(animation) << decode_failure_name(why);
    for (int play = 0; play < 2; ++play) {
      ASSERT_TRUE(animation->step());
      EXPECT_TRUE(near(pixel_at(*animation, 1, 1), red)) << text(pixel_at(*animation, 1, 1));
      ASSERT_TRUE(animation->step());
      EXPECT_TRUE(near(pixel_at(*animation, 1, 1), green)) << text(pixel_at(*animation, 1, 1));
      EXPECT_TRUE(near(pixel_at(*animation, 0, 0), red)) << text(pixel_at(*animation, 0, 0));
    }
  }
  // One frame and a default image beside it: no animation to play, and the still is the frame
  // (whole, or with its data split), never the default image.
  for (const std::vector<size_t>& sizes : {std::vector<size_t>{}, {0}, {5, 0}}) {
    SCOPED_TRACE(sizes.size());
    std::vector<ChunkSpec> chunks = apng_chunks(lone);
    if (!sizes.empty()) split_fdat(chunks, 0, sizes);
    const PngBytes file = assemble(chunks);
    EXPECT_FALSE(open_png_animation(span_of(file)));
    const std::optional<StillPicture> still = decode_png(span_of(file));
    ASSERT_TRUE(still);
    ASSERT_EQ(still->channels, 4);
    const Bgra corner{still->pixels.bytes[0], still->pixels.bytes[1], still->pixels.bytes[2], still->pixels.bytes[3]};
    EXPECT_TRUE(near(corner, red)) << text(corner) << (near(corner, blue) ? ": the default image" : "");
  }
}

// Index of the n-th chunk of a type.
size_t nth(const std::vector<ChunkSpec>& chunks, const std::string& type, int n = 0) {
  for (size_t i = 0; i < chunks.size(); ++i)
    if (chunks[i].type == type && n-- == 0) return i;
  return chunks.size();
}

TEST(PngAnimation, BrokenAnimationsLeaveTheStillPicture) {
  using Edit = std::function<void(std::vector<ChunkSpec>&)>;
  struct Case {
    const char* name;
    Edit edit;
    DecodeFailure why;
  };
  const DecodeFailure broken = DecodeFailure::bad_data;
  const Case cases[] = {
      {"a sequence number skipped", [](auto& c) { c[nth(c, "fdAT")].data[3] += 1; }, broken},
      {"a control chunk's number repeated", [](auto& c) { c[nth(c, "fcTL", 1)].data[3] = 0; }, broken},
      {"a frame without its data", [](auto& c) { c.erase(c.begin() + long(nth(c, "fdAT", 0))); }, broken},
      {"a frame past the canvas's right edge", [](auto& c) { c[nth(c, "fcTL", 1)].data[15] = 3; }, broken},
      {"more frames declared than there are", [](auto& c) { c[nth(c, "acTL")].data[3] = 4; }, broken},
      {"fewer frames declared than there are", [](auto& c) { c[nth(c, "acTL")].data[3] = 2; }, broken},
      {"a frame data CRC broken", [](auto& c) { c[nth(c, "fdAT", 1)].bad_crc = true; }, broken},
      {"a control chunk CRC broken", [](auto& c) { c[nth(c, "fcTL", 2)].bad_crc = true; }, broken},
      {"dispose operation 3", [](auto& c) { c[nth(c, "fcTL", 1)].data[24] = 3; }, broken},
      {"blend operation 2", [](auto& c) { c[nth(c, "fcTL", 1)].data[25] = 2; }, broken},
      {"the animation chunk after the image data", [](auto& c) { std::swap(c[1], c[3]); }, broken},
      {"the first frame smaller than the default image it is", [](auto& c) { c[nth(c, "fcTL")].data[7] = 2; }, broken},
      {"a canvas over the animation limit",
       [](auto& c) {
         c[0].data[2] = c[0].data[6] = 0x17;  // 5,892 x 5,892 still, its frames as they were
       },
       DecodeFailure::too_large},
      {"no animation chunk", [](auto& c) { c.erase(c.begin() + 1); }, DecodeFailure::unrecognised},
      {"one frame",
       [](auto& c) {
         c[nth(c, "acTL")].data[3] = 1;
         c.erase(c.begin() + long(nth(c, "fcTL", 1)), c.end() - 1);
       },
       DecodeFailure::unrecognised},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<ChunkSpec> chunks = apng_chunks(three_frames(2, 1));
    ASSERT_TRUE(open_png_animation(span_of(assemble(chunks))));
    c.edit(chunks);
    const PngBytes file = assemble(chunks);
    DecodeFailure why = DecodeFailure::none;
    EXPECT_FALSE(open_png_animation(span_of(file), &why));
    EXPECT_STREQ(decode_failure_name(why), decode_failure_name(c.why));
    if (c.why != DecodeFailure::too_large) {
      EXPECT_TRUE(decode_png(span_of(file)));  // the still shows
    }
  }
  // A file cut inside its last frame: no animation, but the default image before it shows.
  const PngBytes whole = assemble(apng_chunks(three_frames(0, 0)));
  const PngBytes cut(whole.begin(), whole.end() - 20);
  DecodeFailure why = DecodeFailure::none;
  EXPECT_FALSE(open_png_animation(span_of(cut), &why));
  EXPECT_EQ(why, DecodeFailure::truncated);
  EXPECT_TRUE(decode_png(span_of(cut)));
}

}  // namespace
}  // namespace korvane::test
