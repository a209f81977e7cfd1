// PNG figures on pictures made here, photo-like (smooth gradients with fine texture):
//   png_import_vs_libpng  our decode of a 24-megapixel RGBA PNG / libpng's own simplest decode of
//                         it into memory (png_image_finish_read to BGRA); below 1 we are faster
//   import_peak_vs_minimum_png  the peak resident memory of a process that reads a 100-megapixel
//                         RGB PNG file and decodes it (this program, restarted with --peak), over
//                         what it cannot do without: the file's bytes, the decoded pixels and the
//                         process before the decode
// Ratios are medians of alternating pairs (or of runs), printed with their spread.
#include <png.h>
#include <unistd.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/common/paired.h"
#include "picture/formats/png.h"
#include "tests/native/png_writer.h"

namespace {

using korvane::bench::kPairs;
using Bytes = std::vector<uint8_t>;

void photo_row(uint32_t width, uint32_t height, int channels, uint32_t y, uint8_t* row, uint32_t& seed) {
  for (uint32_t x = 0; x < width; ++x) {
    seed = seed * 1664525u + 1013904223u;
    const int noise = static_cast<int>(seed >> 28) - 8;
    uint8_t* p = row + size_t(x) * channels;
    p[0] = uint8_t(std::clamp(int(x * 255 / width) + noise, 0, 255));
    p[1] = uint8_t(std::clamp(int(y * 255 / height) + noise, 0, 255));
    p[2] = uint8_t(std::clamp(128 + int((x / 40 + y / 40) % 2) * 60 + noise, 0, 255));
    if (channels == 4) p[3] = uint8_t(200 + (x / 100 % 2) * 55);
  }
}

Bytes photo_png(uint32_t width, uint32_t height, int colour_type) {
  Bytes file;
  uint32_t seed = 12345;
  const int channels = colour_type == 6 ? 4 : 3;
  korvane::test::stream_png(
      width, height, colour_type, [&](uint32_t y, uint8_t* row) { photo_row(width, height, channels, y, row, seed); },
      [&](const Bytes& piece) { file.insert(file.end(), piece.begin(), piece.end()); });
  return file;
}

void libpng_simplest_decode(const Bytes& file) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) std::abort();
  image.format = PNG_FORMAT_BGRA;
  std::unique_ptr<uint8_t[]> pixels(new uint8_t[PNG_IMAGE_SIZE(image)]);
  if (!png_image_finish_read(&image, nullptr, pixels.get(), 0, nullptr)) std::abort();
}

// kB from /proc/self/status ("VmRSS", "VmHWM").
double status_kb(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.compare(0, std::strlen(field), field) == 0) return std::atof(line.c_str() + std::strlen(field) + 1);
  return 0;
}

// In the restarted process: read the file, note the resident memory, decode, note the peak.
int run_peak(const char* path) {
  // Read into a block of the file's size, as the program's file reader does.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  Bytes file(size_t(in.tellg()));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(file.data()), long(file.size()));
  const double before = status_kb("VmRSS:");
  const std::optional<korvane::StillPicture> picture = korvane::decode_png(korvane::ByteSpan{file.data(), file.size()});
  if (!picture) return 1;
  std::printf("%.0f %.0f %zu\n", before * 1024, status_kb("VmHWM:") * 1024, picture->pixels.size);
  return 0;
}

void import_peak_vs_minimum_png(const char* self) {
  const std::string path = "/tmp/korvane-bench-100mp-" + std::to_string(getpid()) + ".png";
  {
    std::ofstream out(path, std::ios::binary);
    uint32_t seed = 777;
    const uint32_t side = 10000;
    korvane::test::stream_png(
        side, side, 2, [&](uint32_t y, uint8_t* row) { photo_row(side, side, 3, y, row, seed); },
        [&](const Bytes& piece) { out.write(reinterpret_cast<const char*>(piece.data()), long(piece.size())); });
  }
  std::vector<double> ratios;
  for (int run = 0; run < 5; ++run) {
    const std::string command = std::string(self) + " --peak " + path;
    FILE* child = popen(command.c_str(), "r");
    double before = 0, peak = 0, pixels = 0;
    if (!child) continue;
    const bool read = std::fscanf(child, "%lf %lf %lf", &before, &peak, &pixels) == 3;
    if (pclose(child) == 0 && read) ratios.push_back(peak / (before + pixels));
  }
  std::remove(path.c_str());
  korvane::bench::print_figure("import_peak_vs_minimum_png", korvane::bench::figure_of(ratios), "runs");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--peak") == 0) return run_peak(argv[2]);
  {
    const Bytes png = photo_png(6000, 4000, 6);
    korvane::bench::timed_pairs(
        "png_import_vs_libpng", kPairs,
        [&] {
          if (!korvane::decode_png(korvane::ByteSpan{png.data(), png.size()})) std::abort();
        },
        [&] { libpng_simplest_decode(png); }, false);
  }
  import_peak_vs_minimum_png(argv[0]);
  return 0;
}
