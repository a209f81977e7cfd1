/*
 * Shows a TestPicture in a real window for the tests. PictureWindow makes a child or popup window
 * of a class registered once, passing it the picture's pointer at creation, and the window
 * procedure paints from that pointer. The window keeps only the pointer, so the picture must
 * outlive the window. Helpers build gradient or single-colour pictures and handle messages for a
 * given time.
 */
#include "support/test_windows.h"

namespace korvane::test {
namespace {

constexpr char kClassName[] = "KorvaneTestPictureWindow";

void paint_picture(HDC dc, const TestPicture& picture) {
  // SetDIBitsToDevice wants bottom-up, 4-byte aligned rows.
  const int32_t stride = (picture.width * 3 + 3) & ~3;
  std::vector<uint8_t> rows(size_t(stride) * picture.height);
  for (int32_t y = 0; y < picture.height; ++y)
    memcpy(&rows[size_t(picture.height - 1 - y) * stride], picture.at(0, y), size_t(picture.width) * 3);
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = picture.width;
  // A positive height marks the rows as bottom-up; biCompression stays 0, plain RGB.
  info.bmiHeader.biHeight = picture.height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  SetDIBitsToDevice(dc, 0, 0, picture.width, picture.height, 0, 0, 0, picture.height, rows.data(), &info,
                    DIB_RGB_COLORS);
}

LRESULT CALLBACK picture_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // WM_NCCREATE comes before any WM_PAINT, so the picture pointer is stored before painting needs
  // it; the message still falls through to DefWindowProcA, which creation needs.
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTA*>(lparam);
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  } else if (message == WM_PAINT) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    auto* picture = reinterpret_cast<const TestPicture*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    // With no picture, BeginPaint and EndPaint still validate the area, so WM_PAINT is not sent
    // again.
    if (picture) paint_picture(dc, *picture);
    EndPaint(window, &paint);
    return 0;
  } else if (message == WM_ERASEBKGND) {
    // Nonzero tells the system the background is already erased; the class has no brush, and
    // painting covers the area.
    return 1;
  }
  return DefWindowProcA(window, message, wparam, lparam);
}

void register_class() {
  // The static flag keeps registration to once per process.
  static bool registered = false;
  if (registered) return;
  WNDCLASSA wc = {};
  wc.lpfnWndProc = picture_window_proc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.lpszClassName = kClassName;
  RegisterClassA(&wc);
  registered = true;
}

}  // namespace

void dispatch_messages(DWORD milliseconds) {
  // Unsigned subtraction still measures elapsed time when GetTickCount wraps; the do-while drains
  // pending messages at least once, even for 0 ms.
  const DWORD start = GetTickCount();
  do {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    Sleep(5);
  } while (GetTickCount() - start < milliseconds);
}

TestPicture gradient_picture(int32_t width, int32_t height) {
  TestPicture p{width, height, std::vector<uint8_t>(size_t(width) * height * 3)};
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      uint8_t* px = &p.pixels[(size_t(y) * width + x) * 3];
      // Pixels are B, G, R; values wrap at 256, so x = 300 gives blue 44.
      px[0] = uint8_t(x);
      px[1] = uint8_t(y);
      px[2] = uint8_t((x * 7 + y * 13) & 255);
    }
  return p;
}

TestPicture plain_picture(int32_t width, int32_t height, uint8_t blue, uint8_t green, uint8_t red) {
  TestPicture p{width, height, std::vector<uint8_t>(size_t(width) * height * 3)};
  for (size_t i = 0; i < p.pixels.size(); i += 3) p.pixels[i] = blue, p.pixels[i + 1] = green, p.pixels[i + 2] = red;
  return p;
}

PictureWindow::PictureWindow(HWND parent, RECT rect, const TestPicture* picture) {
  register_class();
  // With a parent it is a child clipped against its siblings; without one, a popup placed in
  // screen coordinates.
  const DWORD style = (parent ? WS_CHILD | WS_CLIPSIBLINGS : WS_POPUP) | WS_VISIBLE;
  window_ =
      CreateWindowExA(0, kClassName, "", style, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                      parent, nullptr, GetModuleHandleA(nullptr), const_cast<TestPicture*>(picture));
  // Sends WM_PAINT at once, so the picture is on screen when the constructor returns.
  UpdateWindow(window_);
}

PictureWindow::~PictureWindow() { destroy(); }

void PictureWindow::destroy() {
  // Nulling window_ makes a second call, such as the destructor's after an explicit destroy, do
  // nothing.
  if (window_) DestroyWindow(window_);
  window_ = nullptr;
}

}  // namespace korvane::test
