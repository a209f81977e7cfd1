// One step of the picture box's view on a 24-megapixel photo against decoding that photo, both
// made here (a photo-like JPEG written with libjpeg). A step is what the box does for one wheel
// notch or one drag move: the new view, its part of the picture, and that part averaged into the
// 150 x 150 frame through the halved copies (made once, before the timing, as the first step
// after an import makes them; that first step is measured on its own). The window's figures,
// with the paint, are bench/wine/zoom_window_bench.cpp's. Prints:
//   first_cover_scale_vs_decode: the first wheel step, copies made / one decode
//   zoom_scale_vs_decode: one wheel step / one decode
//   pan_scale_vs_decode: one 10-pixel drag step / one decode
//   reduced_copies_vs_picture: the bytes of the halved copies those steps made / the picture's
// Each figure is the median of alternating pairs, with the pairs' spread. Below 1 the step is
// cheaper.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <vector>

#include <jpeglib.h>

#include "bench/common/paired.h"
#include "tests/native/jpeg_writer.h"

#include "picture/formats/decoders.h"
#include "picture/imaging/picture_view.h"
#include "picture/imaging/reduced_copies.h"
#include "picture/imaging/scaler.h"

namespace {

// Smooth waves with mild noise, as a photo's pixels go.
std::vector<uint8_t> make_photo(int width, int height) {
  uint32_t noise = 11;
  return korvane::test::write_jpeg(width, height, 90, false, [&](int y, JSAMPLE* row) {
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < 3; ++c) {
        noise = noise * 1664525u + 1013904223u;
        const double wave = std::sin(x / (180.0 + 40 * c)) * std::cos(y / (230.0 - 30 * c));
        row[size_t(x) * 3 + c] = JSAMPLE(std::lround(120 + 100 * wave) + (noise >> 29));
      }
  });
}

// A step costs around a hundredth of a decode: three decimals.
void step_figure(const char* name, const std::function<void()>& step, const std::function<void()>& decode) {
  using namespace korvane::bench;
  print_figure(name,
               figure_of(paired_ratios(
                   kPairs, [&] { return seconds_of(step); }, [&] { return seconds_of(decode); }, false)),
               "pairs", 3);
}

}  // namespace

int main() {
  using namespace korvane;
  const std::vector<uint8_t> jpeg = make_photo(6000, 4000);
  const auto decode = [&] {
    if (!decode_jpeg(ByteSpan{jpeg.data(), jpeg.size()})) std::abort();
  };
  const std::optional<StillPicture> picture = decode_jpeg(ByteSpan{jpeg.data(), jpeg.size()});
  if (!picture) std::abort();
  const Extent size{picture->width, picture->height}, box{150, 150};
  std::vector<uint8_t> frame(size_t(box.width) * box.height * 4);
  const MutableImageView target{frame.data(), box.width, box.height, box.width * 4, 4};
  PictureView view = wheel_step(PictureView{}, 1, 75, 75, size, box);
  step_figure(
      "first_cover_scale_vs_decode",
      [&] {
        ReducedCopies fresh(picture->view());
        if (!scale_view(fresh, source_rect(view, size, box), target)) std::abort();
      },
      decode);
  ReducedCopies copies(picture->view());
  const auto repaint = [&] {
    if (!scale_view(copies, source_rect(view, size, box), target)) std::abort();
  };
  repaint();
  for (int steps = 0; steps < kMaxZoomSteps; ++steps) view = wheel_step(view, 1, 40, 60, size, box), repaint();

  // Zooming in and out in turn, around a point off the centre, over the whole range.
  int direction = -1;
  step_figure(
      "zoom_scale_vs_decode",
      [&] {
        if (view.zoom_steps == kMaxZoomSteps) direction = -1;
        if (view.zoom_steps == 0) direction = 1;
        view = wheel_step(view, direction, 40, 60, size, box);
        repaint();
      },
      decode);
  view.zoom_steps = kZoomStepsPerDoubling;
  int pan_direction = 10;
  step_figure(
      "pan_scale_vs_decode",
      [&] {
        const PictureView moved = pan(view, pan_direction, pan_direction, size, box);
        if (moved.centre_x == view.centre_x) pan_direction = -pan_direction;
        view = moved;
        repaint();
      },
      decode);
  // Every copy a zoom of the whole range asked for, against the picture's own bytes: the copies
  // are made on the first step out of the stretch, so the import's peak does not see them.
  const double picture_bytes = double(picture->width) * picture->height * picture->channels;
  bench::print_figure("reduced_copies_vs_picture", bench::figure_of({copies.bytes() / picture_bytes}), "runs", 3);
  return 0;
}
