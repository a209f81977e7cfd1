// PNG import memory under Wine:
//   import_peak_vs_minimum_png  the peak working set of a program that imports a 100-megapixel
//                               8-bit RGB PNG (app_bench.exe --import-peak, which builds the
//                               main window, imports the file as a drop does and shows it), over
//                               what the import cannot do without: the file's bytes, which the
//                               picture box keeps, the decoded pixels and the idle program's
//                               working set; the median of several runs
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/common/paired.h"
#include "tests/native/png_writer.h"

namespace {

std::string temp_path(const char* name) {
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  return std::string(temp) + name;
}

// Peak over minimum of one import in a fresh process, app_bench.exe beside this one; 0 if it
// failed.
double peak_ratio(const std::string& picture_path, double minimum_bytes, double* peak) {
  const std::string result = temp_path("korvane-bench-png-peak.txt");
  DeleteFileA(result.c_str());
  char self[MAX_PATH];
  const std::string own(self, GetModuleFileNameA(nullptr, self, MAX_PATH));
  const std::string app_bench = own.substr(0, own.rfind('\\') + 1) + "app_bench.exe";
  std::string line = "\"" + app_bench + "\" --import-peak \"" + picture_path + "\" \"" + result + "\"";
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return 0;
  if (WaitForSingleObject(pi.hProcess, 180000) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 1);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  double idle = 0;
  *peak = 0;
  if (FILE* in = std::fopen(result.c_str(), "r")) {
    if (std::fscanf(in, "%lf %lf", &idle, peak) != 2) *peak = 0;
    std::fclose(in);
  }
  DeleteFileA(result.c_str());
  return *peak > 0 ? *peak / (minimum_bytes + idle) : 0;
}

// A photo-like 10000 x 10000 RGB PNG (smooth gradients with fine noise), streamed to the file so
// that this program never holds it; its size in bytes, 0 on failure.
double write_large_png(const std::string& path, uint32_t side) {
  HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return 0;
  uint32_t seed = 12345;
  double size = 0;
  bool written_all = true;
  const bool streamed = korvane::test::stream_png(
      side, side, 2,
      [&](uint32_t y, uint8_t* row) {
        for (uint32_t x = 0; x < side; ++x) {
          seed = seed * 1664525u + 1013904223u;
          const int noise = static_cast<int>(seed >> 29) - 4;
          row[3 * x] = static_cast<uint8_t>(std::clamp(static_cast<int>(x * 255 / side) + noise, 0, 255));
          row[3 * x + 1] = static_cast<uint8_t>(std::clamp(static_cast<int>(y * 255 / side) + noise, 0, 255));
          row[3 * x + 2] = static_cast<uint8_t>(128 + ((x / 40 + y / 40) % 2) * 60 + noise);
        }
      },
      [&](const korvane::test::PngBytes& bytes) {
        DWORD written = 0;
        written_all = written_all && WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                      written == bytes.size();
        size += static_cast<double>(bytes.size());
      });
  CloseHandle(f);
  return streamed && written_all ? size : 0;
}

void import_peak_vs_minimum_png() {
  const std::string path = temp_path("korvane-bench-100mp.png");
  constexpr uint32_t kSide = 10000;
  const double file_bytes = write_large_png(path, kSide);
  if (file_bytes <= 0) {
    std::printf("import_peak_vs_minimum_png: failed\n");
    DeleteFileA(path.c_str());
    return;
  }
  const double minimum = file_bytes + 3.0 * kSide * kSide;
  std::vector<double> ratios, peaks;
  for (int i = 0; i < korvane::bench::kPairs; ++i) {
    double peak = 0;
    const double ratio = peak_ratio(path, minimum, &peak);
    if (ratio <= 0) continue;
    ratios.push_back(ratio);
    peaks.push_back(peak);
  }
  DeleteFileA(path.c_str());
  korvane::bench::print_figure("import_peak_vs_minimum_png", korvane::bench::figure_of(ratios), "runs");
  std::printf("import_peak_vs_minimum_png_mb: %.0f (file %.0f)\n", korvane::bench::figure_of(peaks).median / 1e6,
              file_bytes / 1e6);
}

}  // namespace

int main() {
  import_peak_vs_minimum_png();
  return 0;
}
