/*
 * Makes real windows and reads back what they show, for comparing a picture box's output with
 * expected pixels. One hidden-from-taskbar popup parent is built lazily and kept for the whole
 * process, and pump_messages keeps its thread's messages flowing. Pixels come in two ways:
 * captured() parses the BMP file image that capture_window returns, and shown_on_screen() copies
 * the screen area under a window. expected_scaled() builds the reference image with the same
 * scaler the display depth calls for, and the differing_* counters compare any two results.
 */
#include "support/box_window.h"

#include <optional>

#include "picture/imaging/bmp_file.h"
#include "tests/instruments/capture_win32.h"
#include "values/bytes.h"

namespace korvane::test {
namespace {

constexpr char kParentClass[] = "KorvaneTestParent";

LRESULT CALLBACK parent_procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
  return DefWindowProcA(window, message, w, l);
}

}  // namespace

TestParent::TestParent() {
  HINSTANCE instance = GetModuleHandleA(nullptr);
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  // Registers the class only when it is not already there, so a second TestParent in the same
  // process reuses it instead of failing registration.
  if (!GetClassInfoExA(instance, kParentClass, &wc)) {
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = parent_procedure;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kParentClass;
    RegisterClassExA(&wc);
  }
  hwnd_ = CreateWindowExA(WS_EX_TOOLWINDOW, kParentClass, "test", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 100, 100,
                          200, 200, nullptr, nullptr, instance, nullptr);
  // Gives the new window time to be mapped and painted before a test draws into or captures it.
  pump_messages(50);
}

TestParent::~TestParent() {
  if (hwnd_) DestroyWindow(hwnd_);
}

HWND shared_test_parent() {
  // Heap-allocated and never deleted so the destructor, and its slow window destruction, never
  // runs at exit.
  static TestParent* parent = new TestParent();  // never destroyed: see the header
  return parent->hwnd();
}

void pump_messages(DWORD ms) {
  const ULONGLONG end = GetTickCount64() + ms;
  // The peek loop runs at least once, so pump_messages(0) still drains what is queued; between
  // rounds it sleeps at most 5 ms unless input arrives.
  do {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    if (GetTickCount64() >= end) break;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
  } while (GetTickCount64() < end);
}

ClientPixels captured(HWND window) {
  ClientPixels out;
  const Bytes bmp = capture_window(window);
  if (bmp.size() < kBmpHeaderSize) return out;
  const uint8_t* h = bmp.data();
  // Reads a little-endian 32-bit field; the top byte is widened to uint32_t first so shifting it
  // by 24 cannot overflow a signed int.
  auto i32 = [h](int at) {
    return static_cast<int32_t>(h[at] | h[at + 1] << 8 | h[at + 2] << 16 | uint32_t{h[at + 3]} << 24);
  };
  // Width and height sit at offsets 18 and 22: the 14-byte file header followed by the info
  // header's size field.
  out.width = i32(18);
  out.height = i32(22);
  const std::optional<BmpLayout> layout = bmp_layout(out.width, out.height);
  // Any mismatch between the stated size and the byte count yields an empty result rather than a
  // partial image.
  if (!layout || bmp.size() != layout->file_size) return ClientPixels{};
  out.rgb.resize(static_cast<size_t>(out.width) * out.height);
  for (int32_t y = 0; y < out.height; ++y) {
    // Stored rows run bottom-up, so output row y is read from stored row height-1-y; each pixel is
    // 3 bytes B, G, R, so bytes 0x10, 0x20, 0x30 become 0x302010.
    const uint8_t* row = h + kBmpHeaderSize + static_cast<size_t>(out.height - 1 - y) * layout->row_stride;
    for (int32_t x = 0; x < out.width; ++x) {
      const uint8_t* p = row + x * 3;
      out.rgb[static_cast<size_t>(y) * out.width + x] = uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
    }
  }
  return out;
}

ClientPixels shown_on_screen(HWND window) {
  RECT r;
  GetWindowRect(window, &r);
  ClientPixels out;
  out.width = r.right - r.left;
  out.height = r.bottom - r.top;
  if (out.width <= 0 || out.height <= 0) return ClientPixels{};
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, out.width, out.height);
  // The bitmap is deselected again before GetDIBits, which needs the bitmap not to be selected
  // into a device context.
  HGDIOBJ old_bitmap = SelectObject(dc, bitmap);
  BitBlt(dc, 0, 0, out.width, out.height, screen, r.left, r.top, SRCCOPY);
  SelectObject(dc, old_bitmap);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = out.width;
  // A negative height asks GetDIBits for top-down rows, matching ClientPixels' row order without
  // flipping.
  info.bmiHeader.biHeight = -out.height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  out.rgb.resize(static_cast<size_t>(out.width) * out.height);
  GetDIBits(dc, bitmap, 0, static_cast<UINT>(out.height), out.rgb.data(), &info, DIB_RGB_COLORS);
  // Each 32-bit pixel arrives as B, G, R, X, which a little-endian uint32_t reads as 0xXXRRGGBB;
  // the mask clears the X byte.
  for (uint32_t& p : out.rgb) p &= 0xFFFFFF;
  DeleteDC(dc);
  DeleteObject(bitmap);
  ReleaseDC(nullptr, screen);
  return out;
}

ClientPixels expected_scaled(const ImageView& source, int32_t w, int32_t h) {
  DEVMODEA mode{};
  mode.dmSize = sizeof mode;
  // When the current depth cannot be read, the deeper-display rule (area average) is assumed; only
  // 16 bits or fewer picks nearest-neighbour.
  const bool deep = !EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode) || mode.dmBitsPerPel > 16;
  std::vector<uint8_t> scaled(static_cast<size_t>(w) * h * 4);
  MutableImageView target{scaled.data(), w, h, static_cast<ptrdiff_t>(w) * 4, 4};
  if (deep) {
    scale_area_average(source, target);
  } else {
    scale_nearest(source, target);
  }
  ClientPixels out;
  out.width = w;
  out.height = h;
  out.rgb.resize(static_cast<size_t>(w) * h);
  for (size_t i = 0; i < out.rgb.size(); ++i) {
    const uint8_t* p = &scaled[i * 4];
    out.rgb[i] = uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
  }
  return out;
}

int differing_outside(const ClientPixels& a, const ClientPixels& b, const RECT& hidden) {
  if (a.width != b.width || a.height != b.height) return -1;
  int n = 0;
  for (int32_t y = 0; y < a.height; ++y)
    for (int32_t x = 0; x < a.width; ++x) {
      const POINT p{x, y};
      // PtInRect excludes the right and bottom edges, so hidden {0, 0, 10, 10} skips x and y 0 to
      // 9 only.
      n += !PtInRect(&hidden, p) && a.at(x, y) != b.at(x, y);
    }
  return n;
}

int differing_pixels(const ClientPixels& a, const ClientPixels& b) {
  // Only pixel counts are compared, so a 2 x 3 and a 3 x 2 image are compared pixel by pixel
  // rather than rejected.
  if (a.rgb.size() != b.rgb.size()) return -1;
  int n = 0;
  for (size_t i = 0; i < a.rgb.size(); ++i) n += a.rgb[i] != b.rgb[i];
  return n;
}

}  // namespace korvane::test
