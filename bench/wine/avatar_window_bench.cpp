// The window's avatar under Wine, for a box showing a 12-megapixel photo with the badge over it:
//   avatar_drawn_vs_captured  the time of the two screen captures the avatar used to be made of
//                             (the box, then the badge) over the time of the box's drawn avatar
//                             file; above 1 generation is now quicker
//   avatar_drawn_us           the drawn avatar's time, in microseconds (median of the rounds)
// The figure is the median of alternating pairs of rounds, printed with the pairs' spread.
#include <windows.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "assets/badge_picture.h"
#include "bench/common/paired.h"
#include "bench/common/pictures.h"
#include "generated/definition_numbers.h"
#include "picture/widgets/badge_button_win32.h"
#include "tests/instruments/capture_win32.h"
#include "picture/widgets/picture_box_win32.h"

namespace {

using korvane::ByteSpan;

// Packs each value as four little-endian bytes, lowest first, so 0x00FFFFFF becomes FF FF FF 00;
// the box's and the badge's records below are built from these words.
std::vector<uint8_t> words(std::initializer_list<uint32_t> values) {
  std::vector<uint8_t> out;
  for (uint32_t v : values)
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  return out;
}

// Dispatches every waiting message, sleeping 5 ms between sweeps, until the given milliseconds of
// tick count have passed.
void pump(DWORD ms) {
  const ULONGLONG end = GetTickCount64() + ms;
  while (GetTickCount64() < end) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    Sleep(5);
  }
}

}  // namespace

int main() {
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = "KorvaneAvatarBench";
  RegisterClassA(&wc);
  // A visible 163 x 306 popup on the class's button-face background, parent of the box.
  HWND main = CreateWindowExA(0, wc.lpszClassName, "bench", WS_POPUP | WS_VISIBLE, 100, 100, 163, 306, nullptr, nullptr,
                              wc.hInstance, nullptr);
  korvane::ControlPlace place;
  place.left = 2;
  place.top = 1;
  place.width = korvane::kPictureBoxWidth;
  place.height = korvane::kPictureBoxHeight;
  place.child_id = korvane::kPictureBoxChildId;
  // The same eight words as bench_box.h's make_box gives its box.
  const std::vector<uint8_t> box_record = words({2, 0, 0x00FFFFFF, 1, 1, 0, 0, 0});
  auto box = korvane::PictureBox::create(ByteSpan{box_record.data(), box_record.size()}, place, main);
  // Five words, the last being the badge picture's byte count, then that many picture bytes, then
  // three zero words appended below.
  std::vector<uint8_t> badge_record =
      words({1, 0, 0, korvane::kBadgeTransparentColour, static_cast<uint32_t>(korvane::kBadgePictureSize)});
  badge_record.insert(badge_record.end(), korvane::kBadgePicture, korvane::kBadgePicture + korvane::kBadgePictureSize);
  const std::vector<uint8_t> tail = words({0, 0, 0});
  badge_record.insert(badge_record.end(), tail.begin(), tail.end());
  place.left = korvane::kBadgeButtonLeft;
  place.top = korvane::kBadgeButtonTop;
  place.width = korvane::kBadgeButtonWidth;
  place.height = korvane::kBadgeButtonHeight;
  place.child_id = korvane::kBadgeButtonChildId;
  // The badge is made a child of the box's window, and only once the box exists.
  auto badge =
      box ? korvane::PictureButton::create(ByteSpan{badge_record.data(), badge_record.size()}, place, box->hwnd())
          : nullptr;
  if (!box || !badge) return 1;
  ShowWindow(box->hwnd(), SW_SHOWNA);
  ShowWindow(badge->hwnd(), SW_SHOWNA);
  // 4000 x 3000 is the 12-megapixel photo the figures are about.
  const std::vector<uint8_t> photo = korvane::bench::photo_like_jpeg(4000, 3000);
  box->set_picture(ByteSpan{photo.data(), photo.size()});
  UpdateWindow(main);
  // Half a second of pumping lets the messages the new picture caused, such as its paint, be
  // handled before any round is timed.
  pump(500);

  constexpr int kRounds = 20;  // avatars per timed round
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  // COLORREF keeps red in its low byte; this reorders it to 0xRRGGBB, so a face of RGB(240, 240,
  // 240) gives 0xF0F0F0.
  const uint32_t background =
      uint32_t{GetRValue(face)} << 16 | uint32_t{GetGValue(face)} << 8 | uint32_t{GetBValue(face)};
  std::vector<double> drawn_times;
  // Every avatar's and capture's size is added here and checked before exit, so the work's results
  // are used.
  size_t sink = 0;
  const std::vector<double> ratios = korvane::bench::paired_ratios(
      korvane::bench::kPairs,
      [&] {
        // Seconds per drawn avatar: the whole round's time divided by kRounds, kept for the
        // microsecond figure too.
        drawn_times.push_back(korvane::bench::seconds_of([&] {
                                for (int i = 0; i < kRounds; ++i)
                                  sink += static_cast<size_t>(box->make_avatar(background).size());
                              }) /
                              kRounds);
        return drawn_times.back();
      },
      [&] {
        return korvane::bench::seconds_of([&] {
                 // One round of the capture side takes two captures, the box and then the badge.
                 for (int i = 0; i < kRounds; ++i) {
                   sink += static_cast<size_t>(korvane::capture_window(box->hwnd()).size());
                   sink += static_cast<size_t>(korvane::capture_window(badge->hwnd()).size());
                 }
               }) /
               kRounds;
      },
      true);
  korvane::bench::print_figure("avatar_drawn_vs_captured", korvane::bench::figure_of(ratios));
  // The median seconds per drawn avatar, times a million, gives microseconds.
  std::printf("avatar_drawn_us: %.0f\n", korvane::bench::figure_of(drawn_times).median * 1e6);
  if (sink == 0) return 1;
  // The badge, a child of the box's window, goes first, then the box, then the parent.
  badge.reset();
  box.reset();
  DestroyWindow(main);
  return 0;
}
