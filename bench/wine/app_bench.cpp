// Whole-program figures under Wine, each measured side by side in one run:
//   startup_vs_minimal  korvane.exe from process start to its window shown, over the same for a
//                       minimal program that shows one empty window (minimal_window.exe)
//   import_vs_decode    a dropped 24-megapixel JPEG from the got-file handler's start to the
//                       picture box showing it, over the bare decode of the same bytes
//   import_oriented_vs_plain  the same import of that photo tagged as turned a quarter (EXIF
//                       orientation 6), over the import untagged
//   import_peak_vs_minimum       the peak working set of a program that imports a
//                       100-megapixel 24-bit BMP (this program, restarted with --import-peak),
//                       over what the import cannot do without: the file's bytes, which the
//                       picture box keeps, the decoded pixels and the idle program's working set
//   import_peak_vs_minimum_jpeg  the same for a 24-megapixel JPEG
// Ratios against a peer are medians of alternating pairs, printed with their spread.
#include <windows.h>
#include <ole2.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <optional>

#include <jpeglib.h>
#include <cstring>
#include <string>
#include <vector>

#include "app/handlers.h"
#include "app/main_window_win32.h"
#include "app/window_definition.h"
#include "bench/common/paired.h"
#include "bench/common/pictures.h"
#include "picture/formats/format_table.h"
#include "picture/imaging/bmp_file.h"
#include "picture/imaging/scaler.h"
#include "services/file_io.h"

namespace {

double now_ms() {
  LARGE_INTEGER f, t;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&t);
  return 1000.0 * static_cast<double>(t.QuadPart) / static_cast<double>(f.QuadPart);
}

std::string own_path() {
  char path[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  return std::string(path, n);
}

// Milliseconds from CreateProcess to a visible top-level window with this class and title.
double time_to_window(const std::string& command, const char* class_name, const char* title) {
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  std::string line = command;
  const double start = now_ms();
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return -1;
  double shown = -1;
  while (now_ms() - start < 20000) {
    HWND w = FindWindowA(class_name, title);
    if (w && IsWindowVisible(w)) {
      shown = now_ms() - start;
      PostMessageA(w, WM_CLOSE, 0, 0);
      break;
    }
    Sleep(1);
  }
  if (WaitForSingleObject(pi.hProcess, 10000) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 1);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  return shown;
}

using korvane::bench::figure_of;
using korvane::bench::kPairs;
using korvane::bench::print_figure;

double median(const std::vector<double>& v) { return figure_of(v).median; }

void startup_vs_minimal() {
  const std::string folder = own_path().substr(0, own_path().rfind('\\') + 1);
  const std::string korvane = "\"" + folder + "..\\korvane.exe\"";
  const std::string minimal = "\"" + folder + "minimal_window.exe\"";
  std::vector<double> k, m;
  const std::vector<double> ratios = korvane::bench::paired_ratios(
      kPairs,
      [&] {
        k.push_back(time_to_window(korvane, "WTWindow", "Korvane"));
        return k.back();
      },
      [&] {
        m.push_back(time_to_window(minimal, "KorvaneBenchMinimal", "Minimal"));
        return m.back();
      },
      false);
  print_figure("startup_vs_minimal", figure_of(ratios));
  std::printf("startup_korvane_ms: %.0f\n", median(k));
  std::printf("startup_minimal_ms: %.0f\n", median(m));
}

void pump() {
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
}

void import_vs_decode() {
  using namespace korvane;
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  const std::string path = std::string(temp) + "korvane-bench-photo.jpg";
  const std::vector<uint8_t> jpeg = korvane::bench::photo_like_jpeg(6000, 4000);
  HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  WriteFile(f, jpeg.data(), static_cast<DWORD>(jpeg.size()), &written, nullptr);
  CloseHandle(f);

  OleInitialize(nullptr);
  std::optional<WindowDefinition> definition = read_window_definition(stored_window_definition());
  std::unique_ptr<MainWindow> window = definition ? MainWindow::build(*definition) : nullptr;
  if (!window) {
    std::printf("import_vs_decode: failed\n");
    return;
  }
  pump();
  HWND box = window->window_handle(kPictureBoxId);
  std::vector<double> imports, decodes, reads, sets, shows, scales;
  const std::vector<double> ratios = korvane::bench::paired_ratios(
      kPairs,
      [&] {
        const double t0 = now_ms();
        run_handler(kGotFileHandler, *window, path.c_str());
        UpdateWindow(box);  // the paint that shows it
        imports.push_back(now_ms() - t0);
        window->write_bytes_property(kPictureBoxId, kPictureProperty, ByteSpan{});
        UpdateWindow(box);
        pump();
        return imports.back();
      },
      [&] {
        const double t0 = now_ms();
        std::optional<StillPicture> decoded = decode_picture(ByteSpan{jpeg.data(), jpeg.size()});
        decodes.push_back(now_ms() - t0);
        return decoded ? decodes.back() : -1.0;
      },
      false);
  print_figure("import_vs_decode", figure_of(ratios));

  // Where the import's time goes, step by step, once the figure above is taken.
  for (int i = 0; i < 3; ++i) {
    double t0 = now_ms();
    Bytes bytes = read_file(path.c_str());
    reads.push_back(now_ms() - t0);
    t0 = now_ms();
    window->write_bytes_property(kPictureBoxId, kPictureProperty, bytes.span());
    sets.push_back(now_ms() - t0);
    UpdateWindow(box);
    shows.push_back(now_ms() - t0);
    window->write_bytes_property(kPictureBoxId, kPictureProperty, ByteSpan{});
    UpdateWindow(box);
    pump();

    std::optional<StillPicture> decoded = decode_picture(ByteSpan{jpeg.data(), jpeg.size()});
    if (decoded) {
      std::vector<uint8_t> out(150 * 150 * 4);
      const ImageView source = decoded->view();
      MutableImageView target{out.data(), 150, 150, 600, 4};
      t0 = now_ms();
      scale_area_average(source, target);
      scales.push_back(now_ms() - t0);
    }
  }
  std::printf("import_24mp_ms: %.0f\n", median(imports));
  std::printf("decode_24mp_ms: %.0f\n", median(decodes));
  std::printf("import_read_file_ms: %.0f\n", median(reads));
  std::printf("import_set_picture_ms: %.0f\n", median(sets));
  std::printf("scale_24mp_one_thread_ms: %.0f\n", median(scales));
  std::printf("import_set_and_paint_ms: %.0f\n", median(shows));
  window.reset();
  DeleteFileA(path.c_str());
  OleUninitialize();
}

// The same JPEG with an APP1 "Exif" block right after its start marker that says orientation 6
// (turned a quarter clockwise): IFD0 in little-endian order with the one entry.
std::vector<uint8_t> with_orientation_6(const std::vector<uint8_t>& jpeg) {
  const uint8_t tiff[] = {'I',  'I',  42, 0, 8, 0, 0, 0,              // header, IFD0 at 8
                          1,    0,                                    // one entry
                          0x12, 0x01, 3,  0, 1, 0, 0, 0, 6, 0, 0, 0,  // orientation: SHORT 6
                          0,    0,    0,  0};                         // no next IFD
  const size_t length = 2 + 6 + sizeof tiff;
  std::vector<uint8_t> app1 = {
      0xFF, 0xE1, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length & 0xFF), 'E', 'x', 'i', 'f', 0, 0};
  app1.insert(app1.end(), tiff, tiff + sizeof tiff);
  std::vector<uint8_t> out(jpeg.begin(), jpeg.begin() + 2);
  out.insert(out.end(), app1.begin(), app1.end());
  out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
  return out;
}

// An import of the 24-megapixel photo tagged with orientation 6 over the same import untagged:
// the turn is applied to the 150 x 150 result, so it should cost nothing one can see.
void import_oriented_vs_plain() {
  using namespace korvane;
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  const std::string plain_path = std::string(temp) + "korvane-bench-plain.jpg";
  const std::string turned_path = std::string(temp) + "korvane-bench-turned.jpg";
  const std::vector<uint8_t> jpeg = korvane::bench::photo_like_jpeg(6000, 4000);
  for (const auto& [path, bytes] : {std::pair{plain_path, jpeg}, std::pair{turned_path, with_orientation_6(jpeg)}}) {
    HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(f);
  }
  OleInitialize(nullptr);
  std::optional<WindowDefinition> definition = read_window_definition(stored_window_definition());
  std::unique_ptr<MainWindow> window = definition ? MainWindow::build(*definition) : nullptr;
  if (!window) {
    std::printf("import_oriented_vs_plain: failed\n");
    return;
  }
  pump();
  HWND box = window->window_handle(kPictureBoxId);
  const auto import_ms = [&](const std::string& path) {
    const double t0 = now_ms();
    run_handler(kGotFileHandler, *window, path.c_str());
    UpdateWindow(box);
    const double took = now_ms() - t0;
    window->write_bytes_property(kPictureBoxId, kPictureProperty, ByteSpan{});
    UpdateWindow(box);
    pump();
    return took;
  };
  const std::vector<double> ratios = korvane::bench::paired_ratios(
      kPairs, [&] { return import_ms(turned_path); }, [&] { return import_ms(plain_path); }, false);
  print_figure("import_oriented_vs_plain", figure_of(ratios));
  window.reset();
  DeleteFileA(plain_path.c_str());
  DeleteFileA(turned_path.c_str());
  OleUninitialize();
}

// --- peak working set of an import ----------------------------------------------------------

struct WorkingSet {
  double idle = 0;  // bytes, before the import
  double peak = 0;  // bytes, the process's peak once the imported picture is shown
};

// In a program of its own, so that the peak belongs to this import alone: builds the main window,
// notes the idle working set, imports the file as a drop does and shows it.
int run_import_peak(const char* picture_path, const char* result_path) {
  using namespace korvane;
  OleInitialize(nullptr);
  std::optional<WindowDefinition> definition = read_window_definition(stored_window_definition());
  std::unique_ptr<MainWindow> window = definition ? MainWindow::build(*definition) : nullptr;
  if (!window) return 1;
  pump();
  PROCESS_MEMORY_COUNTERS before{}, after{};
  GetProcessMemoryInfo(GetCurrentProcess(), &before, sizeof before);
  run_handler(kGotFileHandler, *window, picture_path);
  UpdateWindow(window->window_handle(kPictureBoxId));
  pump();
  GetProcessMemoryInfo(GetCurrentProcess(), &after, sizeof after);
  FILE* out = std::fopen(result_path, "w");
  if (!out) return 1;
  std::fprintf(out, "%.0f %.0f\n", static_cast<double>(before.WorkingSetSize),
               static_cast<double>(after.PeakWorkingSetSize));
  std::fclose(out);
  window.reset();
  OleUninitialize();
  return 0;
}

WorkingSet import_working_set(const std::string& picture_path) {
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  const std::string result = std::string(temp) + "korvane-bench-peak.txt";
  DeleteFileA(result.c_str());
  std::string line = "\"" + own_path() + "\" --import-peak \"" + picture_path + "\" \"" + result + "\"";
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return {};
  if (WaitForSingleObject(pi.hProcess, 120000) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 1);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  WorkingSet w;
  if (FILE* in = std::fopen(result.c_str(), "r")) {
    if (std::fscanf(in, "%lf %lf", &w.idle, &w.peak) != 2) w = WorkingSet{};
    std::fclose(in);
  }
  DeleteFileA(result.c_str());
  return w;
}

void import_peak(const char* name, const std::string& path, double file_bytes, double pixel_bytes) {
  std::vector<double> ratios, peaks;
  for (int i = 0; i < kPairs; ++i) {
    const WorkingSet w = import_working_set(path);
    if (w.peak <= 0) continue;
    ratios.push_back(w.peak / (file_bytes + pixel_bytes + w.idle));
    peaks.push_back(w.peak);
  }
  print_figure(name, figure_of(ratios), "runs");
  std::printf("%s_mb: %.0f\n", name, median(peaks) / 1e6);
}

// Written in slices, so that this program never holds the 300 MB itself.
bool write_large_bmp(const std::string& path, uint32_t width, uint32_t height) {
  const std::optional<korvane::BmpLayout> layout =
      korvane::bmp_layout(static_cast<int32_t>(width), static_cast<int32_t>(height));
  if (!layout) return false;
  const uint32_t row = static_cast<uint32_t>(layout->row_stride);
  uint8_t h[korvane::kBmpHeaderSize];
  korvane::write_bmp_headers(h, static_cast<int32_t>(width), static_cast<int32_t>(height), layout->image_size);
  HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  bool ok = WriteFile(f, h, sizeof h, &written, nullptr) && written == sizeof h;
  std::vector<uint8_t> rows(size_t{row} * 100);
  for (uint32_t y = 0; ok && y < height; y += 100) {
    const uint32_t n = std::min<uint32_t>(100, height - y);
    for (size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<uint8_t>((i + y) * 2654435761u >> 24);
    ok = WriteFile(f, rows.data(), row * n, &written, nullptr) && written == row * n;
  }
  CloseHandle(f);
  return ok;
}

void import_peak_vs_minimum() {
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  {
    const std::string path = std::string(temp) + "korvane-bench-100mp.bmp";
    const uint32_t side = 10000;
    if (write_large_bmp(path, side, side)) {
      const double pixels = 3.0 * side * side;
      import_peak("import_peak_vs_minimum", path, 54 + pixels, pixels);
    } else {
      std::printf("import_peak_vs_minimum: failed\n");
    }
    DeleteFileA(path.c_str());
  }
  {
    const std::string path = std::string(temp) + "korvane-bench-peak.jpg";
    const std::vector<uint8_t> jpeg = korvane::bench::photo_like_jpeg(6000, 4000);
    HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(f, jpeg.data(), static_cast<DWORD>(jpeg.size()), &written, nullptr);
    CloseHandle(f);
    import_peak("import_peak_vs_minimum_jpeg", path, static_cast<double>(jpeg.size()), 3.0 * 6000 * 4000);
    DeleteFileA(path.c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 3 && std::strcmp(argv[1], "--import-peak") == 0) return run_import_peak(argv[2], argv[3]);
  const bool only_peak = argc > 1 && std::strcmp(argv[1], "--only-peak") == 0;
  if (!only_peak) {
    startup_vs_minimal();
    import_vs_decode();
    import_oriented_vs_plain();
  }
  import_peak_vs_minimum();
  return 0;
}
