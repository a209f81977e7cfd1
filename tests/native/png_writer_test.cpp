#include "picture/formats/png_writer.h"

#include <gtest/gtest.h>

#include <vector>

#include "picture/formats/png.h"

namespace korvane {
namespace {

// Written here, read back by our own PNG decoder: the same pixels, alpha kept, whichever way the
// view's rows run and however hard the deflate works.
TEST(PngWriter, RoundTripsThroughOurDecoder) {
  struct Case {
    int32_t bytes_per_pixel;
    bool bottom_up;
    PngEffort effort;
  };
  const Case cases[] = {{3, false, PngEffort::small}, {4, false, PngEffort::fast}, {3, true, PngEffort::fast}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.bytes_per_pixel * 10 + k.bottom_up);
    const int32_t w = 7, h = 5, bpp = k.bytes_per_pixel;
    std::vector<uint8_t> top_down(size_t(w) * h * bpp);
    for (size_t i = 0; i < top_down.size(); ++i) top_down[i] = uint8_t(i * 37 + 11);
    // A bottom-up buffer holds the same rows in the other order, with padding between them.
    const ptrdiff_t padded = w * bpp + 3;
    std::vector<uint8_t> stored(size_t(padded) * h, 0xEE);
    for (int32_t y = 0; y < h; ++y)
      std::copy_n(&top_down[size_t(y) * w * bpp], w * bpp, &stored[size_t(h - 1 - y) * padded]);
    const ImageView view = k.bottom_up ? ImageView{stored.data() + (h - 1) * padded, w, h, -padded, bpp}
                                       : ImageView{top_down.data(), w, h, w * bpp, bpp};
    const Bytes file = encode_png(view, k.effort);
    ASSERT_FALSE(file.missing());
    const std::optional<StillPicture> back = decode_png(file.span());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->width, w);
    EXPECT_EQ(back->height, h);
    EXPECT_EQ(back->channels, bpp);
    EXPECT_EQ(std::vector<uint8_t>(back->pixels.bytes.get(), back->pixels.bytes.get() + back->pixels.size), top_down);
  }
}

TEST(PngWriter, NothingForAViewItCannotWrite) {
  const uint8_t pixel[4] = {};
  EXPECT_TRUE(encode_png(ImageView{pixel, 0, 1, 3, 3}).missing());
  EXPECT_TRUE(encode_png(ImageView{pixel, 1, 1, 2, 2}).missing());
  EXPECT_TRUE(encode_png(ImageView{nullptr, 1, 1, 3, 3}).missing());
}

}  // namespace
}  // namespace korvane
