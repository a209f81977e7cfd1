// The picture box's view steps under Wine, repaint included, on a 24-megapixel photo against
// decoding that photo (bench/native/zoom_bench.cpp counts the scaling alone):
//   zoom_step_vs_decode   one wheel notch over the box (the message as the system sends it, then
//                         the paint it asks for) / one decode of the photo
//   pan_step_vs_decode    one 10-pixel move of a drag / one decode
//   turn_step_vs_decode   one quarter turn of the stretched photo (Ctrl+R's call, then the paint)
//                         / one decode
// The first notch after the import (which makes the halved copies) comes before the timing.
// Each figure is the median of alternating pairs, with the pairs' spread.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "bench/common/paired.h"
#include "bench/common/pictures.h"
#include "bench/wine/bench_box.h"
#include "picture/formats/format_table.h"
#include "picture/widgets/picture_box_win32.h"

namespace {

using korvane::Bytes;
using korvane::ByteSpan;
using korvane::PictureBox;

// One step's seconds, the mean of four in a row, over one decode's: three decimals.
void step_figure(const char* name, const std::function<void()>& step, const std::function<void()>& decode) {
  korvane::bench::print_figure(name,
                               korvane::bench::figure_of(korvane::bench::paired_ratios(
                                   korvane::bench::kPairs,
                                   [&] {
                                     return korvane::bench::seconds_of([&] {
                                              for (int i = 0; i < 4; ++i) step();
                                            }) /
                                            4;
                                   },
                                   [&] { return korvane::bench::seconds_of(decode); }, false)),
                               "pairs", 3);
}

void pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

// A point of the box in screen coordinates, as the wheel message carries it.
LPARAM screen_point(HWND box, int x, int y) {
  POINT p{x, y};
  ClientToScreen(box, &p);
  return MAKELPARAM(p.x, p.y);
}

void wheel(HWND box, int notches, int x, int y) {
  SendMessageW(box, WM_MOUSEWHEEL, MAKEWPARAM(0, notches * WHEEL_DELTA), screen_point(box, x, y));
  UpdateWindow(box);
  GdiFlush();
}

}  // namespace

int main() {
  using namespace korvane;
  HWND parent = bench::make_parent(170, 170);
  std::unique_ptr<PictureBox> box = bench::make_box(parent, 10, 10);
  if (!parent || !box) {
    std::fprintf(stderr, "zoom_window_bench: no window\n");
    return 1;
  }
  const std::vector<uint8_t> jpeg = bench::photo_like_jpeg(6000, 4000);
  const ByteSpan bytes{jpeg.data(), jpeg.size()};
  const PictureFormat* format = recognise_format(bytes);
  if (!format) return 1;
  const auto decode = [&] {
    if (!format->decode(bytes, nullptr)) std::abort();
  };
  box->set_picture(bytes);
  UpdateWindow(box->hwnd());
  pump();
  const HWND h = box->hwnd();
  const Bytes stretched = box->make_avatar(0);

  const auto turn = [&] {
    box->turn(TurnCommand::clockwise);
    UpdateWindow(h);
    GdiFlush();
  };
  turn();
  const Bytes turned = box->make_avatar(0);
  if (turned.size() != stretched.size() ||
      std::memcmp(turned.data(), stretched.data(), static_cast<size_t>(turned.size())) == 0) {
    std::printf("turn_step_vs_decode: failed (the turn did not change the frame)\n");
    return 1;
  }
  step_figure("turn_step_vs_decode", turn, decode);
  box->restore();
  UpdateWindow(h);
  wheel(h, 1, 75, 75);  // out of the stretch: the copies are made here
  const Bytes covered = box->make_avatar(0);
  if (stretched.size() == 0 || covered.size() != stretched.size() ||
      std::memcmp(covered.data(), stretched.data(), static_cast<size_t>(covered.size())) == 0) {
    std::printf("zoom_step_vs_decode: failed (the wheel did not change the view)\n");
    return 1;
  }
  for (int i = 0; i < 6; ++i) wheel(h, 1, 40, 60);

  // Zooming in and out in turn around a point off the centre, over the middle of the range.
  int notch = 0;
  step_figure(
      "zoom_step_vs_decode", [&] { wheel(h, notch++ % 8 < 4 ? 1 : -1, 40, 60); }, decode);

  // A drag: the button goes down in the middle, then the pointer moves by 10 pixels each way in
  // turn.
  SendMessageW(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(75, 75));
  int x = 75;
  step_figure(
      "pan_step_vs_decode",
      [&] {
        x = x == 75 ? 85 : 75;
        SendMessageW(h, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, x));
        UpdateWindow(h);
        GdiFlush();
      },
      decode);
  SendMessageW(h, WM_LBUTTONUP, 0, MAKELPARAM(x, x));
  box.reset();
  DestroyWindow(parent);
  return 0;
}
