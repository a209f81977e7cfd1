// Picture box speed under Wine:
//   repaint_large_vs_small  repaint time (InvalidateRect + UpdateWindow) of a box showing a
//                           100-megapixel picture, over that of a box showing a 150 x 150 one;
//                           rounds on the two boxes alternate
//   gif_player_cpu          CPU time of the process (the player and any thread it starts) per
//                           second of playing a 100-frame 1000 x 1000 GIF at 10 frames a second,
//                           as a fraction of one core; the median of several spans of playing
//   gif_player_cpu_large    the same for an 8000 x 4000 screen with 64 x 64 frames at random
//                           places, 50 frames a second (delay 2)
//   anim_player_cpu_apng    gif_player_cpu's animation as an animated PNG
//   anim_player_cpu_webp    the same as an animated WebP of lossy frames
// With arguments, only the figures they name run (for profiling one of them).
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/common/paired.h"
#include "bench/common/pictures.h"
#include "bench/common/player_animations.h"
#include "bench/wine/bench_box.h"
#include "picture/imaging/bmp_file.h"
#include "picture/widgets/picture_box_win32.h"
#include "tests/native/gif_writer.h"

namespace {

using korvane::ByteSpan;
using korvane::PictureBox;

// Dispatches messages for `ms` milliseconds, sleeping between them as a message loop does: no
// wake-ups of its own to add to the process's time.
void pump(DWORD ms) {
  const ULONGLONG end = GetTickCount64() + ms;
  for (;;) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    const ULONGLONG now = GetTickCount64();
    if (now >= end) break;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(end - now), QS_ALLINPUT);
  }
}

// A 24-bit BMP whose pixels vary along both axes.
std::vector<uint8_t> bmp_of(int32_t width, int32_t height) {
  const korvane::BmpLayout layout = *korvane::bmp_layout(width, height);
  const size_t row = static_cast<size_t>(layout.row_stride);
  std::vector<uint8_t> out(static_cast<size_t>(layout.file_size));
  korvane::write_bmp_headers(out.data(), width, height, layout.image_size);
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* p = &out[korvane::kBmpHeaderSize + static_cast<size_t>(y) * row];
    for (int32_t x = 0; x < width; ++x) {
      p[x * 3] = static_cast<uint8_t>(x);
      p[x * 3 + 1] = static_cast<uint8_t>(y);
      p[x * 3 + 2] = static_cast<uint8_t>(x ^ y);
    }
  }
  return out;
}

// Seconds per repaint over one round of `repeats` repaints.
double repaint_seconds(HWND box, int repeats) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  // Each paint hands an image to the X server; let it catch up before a round, so that no round
  // pays for the one before it.
  GdiFlush();
  Sleep(100);
  LARGE_INTEGER t0, t1;
  QueryPerformanceCounter(&t0);
  for (int i = 0; i < repeats; ++i) {
    InvalidateRect(box, nullptr, FALSE);
    UpdateWindow(box);
  }
  GdiFlush();
  QueryPerformanceCounter(&t1);
  return static_cast<double>(t1.QuadPart - t0.QuadPart) / frequency.QuadPart / repeats;
}

void repaint_large_vs_small(PictureBox& small_box, PictureBox& large_box) {
  constexpr int kRepeats = 400;
  {
    const std::vector<uint8_t> small = bmp_of(150, 150);
    small_box.set_picture(ByteSpan{small.data(), small.size()});
  }
  {
    const std::vector<uint8_t> large = bmp_of(12500, 8000);  // 100 megapixels
    large_box.set_picture(ByteSpan{large.data(), large.size()});
  }
  pump(50);  // the first paints scale; the repaints measured below reuse their result
  std::vector<double> small_times, large_times;
  const std::vector<double> ratios = korvane::bench::paired_ratios(
      korvane::bench::kPairs,
      [&] {
        large_times.push_back(repaint_seconds(large_box.hwnd(), kRepeats));
        return large_times.back();
      },
      [&] {
        small_times.push_back(repaint_seconds(small_box.hwnd(), kRepeats));
        return small_times.back();
      },
      false);
  korvane::bench::print_figure("repaint_large_vs_small", korvane::bench::figure_of(ratios));
  std::printf("repaint_small_us: %.0f\nrepaint_large_us: %.0f\n", korvane::bench::figure_of(small_times).median * 1e6,
              korvane::bench::figure_of(large_times).median * 1e6);
  large_box.set_picture(ByteSpan{});
  small_box.set_picture(ByteSpan{});
  pump(20);
}

double process_cpu_seconds() {
  FILETIME created, exited, kernel, user;
  GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
  auto ticks = [](FILETIME t) { return (static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
  return static_cast<double>(ticks(kernel) + ticks(user)) * 1e-7;
}

// Plays `animation` in the box and gives the CPU fraction of several spans of `span_ms` each. The user
// interface thread only waits for messages meanwhile, so the process's time is the player's.
// Process times move in 10 ms steps under Wine: a 3-second span resolves a fraction to 0.0033.
void player_cpu(const char* name, PictureBox& box, const std::vector<uint8_t>& animation, DWORD settle_ms,
                DWORD span_ms) {
  box.set_picture(ByteSpan{animation.data(), animation.size()});
  pump(100);  // the first paint starts the player
  if (!box.player_thread()) {
    std::printf("%s: failed\n", name);
    return;
  }
  pump(settle_ms);  // past the first frames and the first whole scale
  std::vector<double> fractions;
  for (int i = 0; i < korvane::bench::kPairs; ++i) {
    const double cpu0 = process_cpu_seconds();
    const ULONGLONG t0 = GetTickCount64();
    pump(span_ms);
    const double cpu1 = process_cpu_seconds();
    const double wall = static_cast<double>(GetTickCount64() - t0) / 1000.0;
    fractions.push_back((cpu1 - cpu0) / wall);
  }
  box.set_picture(ByteSpan{});
  pump(20);
  korvane::bench::print_figure(name, korvane::bench::figure_of(fractions), "runs", 3);
}

void gif_player_cpu(PictureBox& box) { player_cpu("gif_player_cpu", box, korvane::bench::player_gif(), 500, 3000); }

void gif_player_cpu_large(PictureBox& box) {
  constexpr int kWidth = 8000, kHeight = 4000, kSide = 64, kFrames = 100;
  std::vector<uint32_t> table(256);
  for (uint32_t i = 0; i < 256; ++i) table[i] = (i * 0x030201u) & 0xFFFFFF;
  std::vector<korvane::test::GifTestImage> frames(kFrames);
  uint32_t seed = 77;
  auto next = [&seed](uint32_t n) {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<int>((seed >> 8) % n);
  };
  for (int f = 0; f < kFrames; ++f) {
    korvane::test::GifTestImage& frame = frames[static_cast<size_t>(f)];
    frame.width = kSide;
    frame.height = kSide;
    frame.left = next(kWidth - kSide);
    frame.top = next(kHeight - kSide);
    frame.delay = 2;
    frame.disposal_code = (f % 2) ? 8 : 4;  // every other frame puts back what it covered
    frame.indices.resize(static_cast<size_t>(kSide) * kSide);
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x)
        frame.indices[static_cast<size_t>(y) * kSide + x] = static_cast<uint8_t>(x * 4 + y + f);
  }
  const std::vector<uint8_t> gif = korvane::test::make_gif(kWidth, kHeight, table, frames);
  frames.clear();
  player_cpu("gif_player_cpu_large", box, gif, 1500, 3000);
}

}  // namespace

int main(int argc, char** argv) {
  auto wanted = [argc, argv](const char* name) {
    if (argc < 2) return true;
    for (int i = 1; i < argc; ++i)
      if (std::strcmp(argv[i], name) == 0) return true;
    return false;
  };
  HWND parent = korvane::bench::make_parent(320, 160);
  std::unique_ptr<PictureBox> box = korvane::bench::make_box(parent, 2, 1);
  std::unique_ptr<PictureBox> other = korvane::bench::make_box(parent, 160, 1);
  if (!parent || !box || !other) {
    std::fprintf(stderr, "picture_box_bench: no window\n");
    return 1;
  }
  pump(100);
  if (wanted("repaint_large_vs_small")) repaint_large_vs_small(*box, *other);
  other.reset();
  if (wanted("gif_player_cpu")) gif_player_cpu(*box);
  if (wanted("gif_player_cpu_large")) gif_player_cpu_large(*box);
  if (wanted("anim_player_cpu_apng"))
    player_cpu("anim_player_cpu_apng", *box, korvane::bench::player_apng(), 500, 3000);
  if (wanted("anim_player_cpu_webp"))
    player_cpu("anim_player_cpu_webp", *box, korvane::bench::player_webp(), 500, 3000);
  box.reset();
  DestroyWindow(parent);
  return 0;
}
