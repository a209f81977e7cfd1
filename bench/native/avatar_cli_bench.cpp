// korvane-avatar on a batch of 40 photo-like 12-megapixel JPEGs (4000 x 3000), run as a user runs
// it, against ImageMagick making a 150 x 150 BMP of each picture, two pictures at a time (each
// convert on one thread, so that the two share the two cores as our two workers do). Prints:
//   avatar_cli_vs_imagemagick: ImageMagick's time / ours (--out-dir on every core)
//   avatar_cli_two_cores: our time on one core (--jobs 1) / on two (--jobs 2)
//   cores_available: the processor time two busy threads got per second of wall time, measured
//                    before the rounds; the two-core figure cannot exceed it on a shared machine
// Each figure is the median of alternating pairs, printed with the pairs' spread.
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <thread>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/common/paired.h"
#include "bench/common/pictures.h"

namespace {

using korvane::bench::timed_pairs;

constexpr int kPictures = 40;
constexpr int kPairs = 5;  // each side of a pair takes seconds

std::string folder_of_this_program() {
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return ".";
  std::string s(path, static_cast<size_t>(n));
  return s.substr(0, s.rfind('/'));
}

void run(const std::string& command) {
  if (std::system(command.c_str()) != 0) std::fprintf(stderr, "avatar_cli_bench: failed: %s\n", command.c_str());
}

double process_seconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Two threads spinning for half a second: how many cores this process can have right now.
double cores_available() {
  std::atomic<bool> stop{false};
  const double cpu0 = process_seconds();
  const auto wall0 = std::chrono::steady_clock::now();
  std::thread spinners[2];
  for (std::thread& t : spinners)
    t = std::thread([&stop] {
      volatile uint64_t x = 0;
      while (!stop.load(std::memory_order_relaxed)) x = x + 1;
    });
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  stop = true;
  for (std::thread& t : spinners) t.join();
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
  return (process_seconds() - cpu0) / wall;
}

}  // namespace

int main() {
  std::printf("cores_available: %.2f\n", cores_available());
  // The release build puts the benchmarks in bench/ and the tool beside that folder.
  const std::string tool = folder_of_this_program() + "/../korvane-avatar";
  char pattern[] = "/tmp/korvane-avatar-bench-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const std::string work = pattern;
  const std::vector<uint8_t> photo = korvane::bench::photo_like_jpeg(4000, 3000);
  std::string files;
  for (int i = 0; i < kPictures; ++i) {
    const std::string path = work + "/photo" + std::to_string(i) + ".jpg";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 1;
    std::fwrite(photo.data(), 1, photo.size(), f);
    std::fclose(f);
    files += " '" + path + "'";
  }
  mkdir((work + "/ours").c_str(), 0755);
  mkdir((work + "/theirs").c_str(), 0755);
  auto ours = [&](const char* jobs) {
    return [&, jobs] { run("'" + tool + "' " + jobs + " --out-dir '" + work + "/ours'" + files + " 2>/dev/null"); };
  };
  const auto imagemagick = [&] {
    run("cd '" + work +
        "' && ls photo*.jpg | MAGICK_THREAD_LIMIT=1 xargs -P 2 -I{} convert {} -resize '150x150!' "
        "theirs/{}.bmp");
  };
  timed_pairs("avatar_cli_vs_imagemagick", kPairs, ours(""), imagemagick, true);
  timed_pairs("avatar_cli_two_cores", kPairs, ours("--jobs 2"), ours("--jobs 1"), true);
  run("rm -rf '" + work + "'");
  return 0;
}
