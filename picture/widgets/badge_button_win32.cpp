/*
 * Turns a settings record into a shaped child window. Each of up to four pictures is decoded,
 * composed over white and held as a bitmap in the display's format. The window's region is rebuilt
 * from whichever bitmap is chosen whenever the state or the enabled flag changes. Mouse messages
 * move state_ through set_state, which reshapes and repaints at once; a toggle button changes only
 * on release, by flipping checked_. Painting copies the chosen bitmap, unscaled, onto black
 * through an off-screen bitmap, and the click handler runs last on release.
 */
#include "picture/widgets/badge_button_win32.h"

#include <windowsx.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "picture/formats/format_table.h"
#include "picture/imaging/compose.h"
#include "picture/imaging/picture_shape.h"
#include "win/device_contexts.h"
#include "win/handles.h"
#include "win/window_base.h"

namespace korvane {
namespace {

constexpr char kClassName[] = "KorvanePicBtn";

// A null bitmap means the slot had no picture or it failed to decode; chosen_bitmap reports such a
// slot as unavailable.
struct ButtonBitmap {
  BitmapHandle bitmap;  // in the display's format
  int32_t width = 0;
  int32_t height = 0;
};

BitmapHandle display_bitmap(HDC screen, int32_t width, int32_t height) {
  return BitmapHandle(CreateCompatibleBitmap(screen, width, height));
}

// Any picture the table of formats decodes, see-through pixels composed over white, in the
// display's format.
ButtonBitmap bitmap_from_picture(ByteSpan bytes) {
  // An empty slot in the settings gives an empty ButtonBitmap rather than a failure of the whole
  // button.
  if (bytes.empty()) return {};
  std::optional<StillPicture> picture = decode_picture(bytes);
  if (!picture) return {};
  WindowDc screen = WindowDc::client(nullptr);
  if (!screen) return {};
  const ImageView view = picture->view();
  // Four-channel pixels are composed over white in place, so a see-through pixel reaches the
  // display bitmap as white.
  if (picture->channels == 4) {
    compose_over(view, MutableImageView{picture->pixels.bytes.get(), view.width, view.height, view.stride, 4},
                 PixelRect{0, 0, view.width, view.height}, kWhite);
  }
  // DIB rows are padded to 4 bytes: 4-byte pixels need none, 3-byte rows may.
  const uint64_t stride = (uint64_t(view.width) * picture->channels + 3) & ~uint64_t{3};
  // For example, width 5 with 3 channels needs (15 + 3) & ~3 = 16-byte rows; when the decoder's
  // stride differs, each row is copied to its own 16-byte slot in this buffer.
  std::vector<uint8_t> padded;
  const uint8_t* rows = view.rows;
  if (stride != uint64_t(view.stride)) {
    padded.resize(static_cast<size_t>(stride * view.height));
    for (int32_t y = 0; y < view.height; ++y)
      std::memcpy(&padded[y * stride], rows + y * view.stride, static_cast<size_t>(view.stride));
    rows = padded.data();
  }
  ButtonBitmap out{display_bitmap(screen.get(), view.width, view.height), view.width, view.height};
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = view.width;
  info.bmiHeader.biHeight = -view.height;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = static_cast<WORD>(picture->channels * 8);
  info.bmiHeader.biCompression = BI_RGB;
  // SetDIBits returns the number of rows it set; anything short of the full height drops the whole
  // bitmap, so the slot counts as missing.
  if (!out.bitmap || SetDIBits(screen.get(), out.bitmap.get(), 0, static_cast<UINT>(view.height), rows, &info,
                               DIB_RGB_COLORS) != view.height) {
    return {};
  }
  return out;
}

// Packs the rectangles into an RGNDATA block: the header, then count RECTs, with rcBound their
// union. rects[0] seeds the bounds, so count must be at least 1; picture_shape skips empty
// batches.
RegionHandle region_from_rects(const PixelRect* rects, size_t count) {
  std::vector<uint8_t> data(sizeof(RGNDATAHEADER) + count * sizeof(RECT));
  auto* header = reinterpret_cast<RGNDATAHEADER*>(data.data());
  header->dwSize = sizeof(RGNDATAHEADER);
  header->iType = RDH_RECTANGLES;
  header->nCount = static_cast<DWORD>(count);
  header->nRgnSize = static_cast<DWORD>(count * sizeof(RECT));
  RECT bounds = {rects[0].left, rects[0].top, rects[0].right, rects[0].bottom};
  auto* out = reinterpret_cast<RECT*>(data.data() + sizeof(RGNDATAHEADER));
  for (size_t i = 0; i < count; ++i) {
    out[i] = RECT{rects[i].left, rects[i].top, rects[i].right, rects[i].bottom};
    bounds.left = std::min(bounds.left, out[i].left);
    bounds.top = std::min(bounds.top, out[i].top);
    bounds.right = std::max(bounds.right, out[i].right);
    bounds.bottom = std::max(bounds.bottom, out[i].bottom);
  }
  header->rcBound = bounds;
  return RegionHandle(
      ExtCreateRegion(nullptr, static_cast<DWORD>(data.size()), reinterpret_cast<RGNDATA*>(data.data())));
}

// The region of the bitmap's pixels that do not match `key`; null when it cannot be built.
RegionHandle picture_shape(const ButtonBitmap& picture, COLORREF key) {
  // The button's bitmap is copied into a 32-bit top-down DIB section so that its pixels can be
  // read directly as uint32 values and compared with the key.
  const int32_t w = picture.width;
  const int32_t h = picture.height;
  WindowDc screen = WindowDc::client(nullptr);
  if (!screen || w <= 0 || h <= 0) return RegionHandle();
  MemoryDc source(screen.get());
  MemoryDc copy(screen.get());
  if (!source || !copy) return RegionHandle();
  SelectedObject source_selected(source.get(), picture.bitmap.get());

  // A 32-bit copy read top row first.
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = w;
  info.bmiHeader.biHeight = -h;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  BitmapHandle buffer(CreateDIBSection(screen.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!buffer || !bits) return RegionHandle();
  {
    SelectedObject copy_selected(copy.get(), buffer.get());
    // The copy's selection ends with this block, so the buffer is no longer selected when its bits
    // are read.
    if (!BitBlt(copy.get(), 0, 0, w, h, source.get(), 0, 0, SRCCOPY)) return RegionHandle();
  }
  // Without this flush the BitBlt may still be pending when the DIB section's bits are read.
  GdiFlush();

  // The key as the bitmap's own format stores it: written into one pixel and read back. A
  // picture narrower or lower than 2 pixels lends its last column or row instead of (1, 1).
  const int32_t kx = std::min(1, w - 1);
  const int32_t ky = std::min(1, h - 1);
  // The probe writes into the button's own bitmap, so the original pixel is saved here and put
  // back afterwards.
  const COLORREF remembered = GetPixel(source.get(), kx, ky);
  SetPixel(source.get(), kx, ky, key);
  const COLORREF seen = GetPixel(source.get(), kx, ky);
  SetPixel(source.get(), kx, ky, remembered);
  // A 32-bit BI_RGB pixel reads as 0x00RRGGBB, while COLORREF holds 0x00BBGGRR, so the channels
  // are reordered: red 0x12, green 0x34 and blue 0x56 give 0x123456.
  const uint32_t dib_key = uint32_t{GetRValue(seen)} << 16 | uint32_t{GetGValue(seen)} << 8 | GetBValue(seen);

  // Starts empty; each batch of rectangles from build_picture_shape becomes a region that is OR-ed
  // in.
  RegionHandle shape(CreateRectRgn(0, 0, 0, 0));
  if (!shape) return RegionHandle();
  bool failed = false;
  build_picture_shape(static_cast<const uint32_t*>(bits), w, h, dib_key, [&](const PixelRect* rects, size_t n) {
    // After one failed combine, later batches are ignored and the null result leaves the window
    // rectangular.
    if (failed || n == 0) return;
    RegionHandle part = region_from_rects(rects, n);
    if (!part || CombineRgn(shape.get(), shape.get(), part.get(), RGN_OR) == ERROR) failed = true;
  });
  return failed ? RegionHandle() : std::move(shape);
}

}  // namespace

class PictureButton::Window : public WindowBase<PictureButton::Window> {
 public:
  explicit Window(const PictureButtonSettings& settings)
      : toggle_(settings.toggle),
        checked_(settings.checked),
        transparent_colour_(settings.transparent_colour),
        has_key_(settings.has_transparent_colour()) {}

  bool create(const ControlPlace& place, HWND parent);
  void load_pictures(const PictureButtonSettings& settings);
  void set_normal_picture(ByteSpan picture) {
    normal_ = bitmap_from_picture(picture);
    apply_shape();
  }
  void apply_shape();
  // Only sets state_; nothing is reshaped or repainted.
  void apply_checked() { state_ = toggle_ && checked_ ? ButtonState::pressed : ButtonState::normal; }

  std::function<void()> on_click_;
  ButtonState state_ = ButtonState::normal;
  bool toggle_;
  bool checked_;

 private:
  friend class WindowBase<PictureButton::Window>;
  LRESULT on_message(UINT message, WPARAM wparam, LPARAM lparam);
  void OnPaint();
  void OnLeftButtonDown(POINT point);
  void OnMouseMove(POINT point, WPARAM keys);
  void OnLeftButtonUp(POINT point);
  void OnEnable();

  const ButtonBitmap* chosen_bitmap() const;
  void set_state(ButtonState state);
  bool enabled() const { return IsWindowEnabled(hwnd()) != FALSE; }
  bool inside_client(POINT point) const {
    RECT client;
    GetClientRect(hwnd(), &client);
    return PtInRect(&client, point) != FALSE;
  }
  void release_capture() {
    if (GetCapture() == hwnd()) ReleaseCapture();
  }

  uint32_t transparent_colour_;
  // Without a key the window keeps its full rectangle whatever the picture.
  bool has_key_;
  ButtonBitmap normal_, hover_, pressed_, disabled_;
};

bool PictureButton::Window::create(const ControlPlace& place, HWND parent) {
  return create_window(child_window(kClassName, place, parent));
}

void PictureButton::Window::load_pictures(const PictureButtonSettings& settings) {
  normal_ = bitmap_from_picture(settings.normal);
  hover_ = bitmap_from_picture(settings.hover);
  pressed_ = bitmap_from_picture(settings.pressed);
  disabled_ = bitmap_from_picture(settings.disabled);
}

// choose_button_picture decides from the state, the enabled flag and which slots decoded. Null
// when it picks none: painting then leaves plain black, and the shape is cleared.
const ButtonBitmap* PictureButton::Window::chosen_bitmap() const {
  const AvailablePictures available{bool(normal_.bitmap), bool(hover_.bitmap), bool(pressed_.bitmap),
                                    bool(disabled_.bitmap)};
  switch (choose_button_picture(state_, enabled(), available)) {
    case ButtonPicture::normal: return &normal_;
    case ButtonPicture::hover: return &hover_;
    case ButtonPicture::pressed: return &pressed_;
    case ButtonPicture::disabled: return &disabled_;
    case ButtonPicture::none: break;
  }
  return nullptr;
}

// Rebuilt on each change because every picture can have its own outline. A shape that cannot be
// built, or no key, falls back to the full rectangle.
void PictureButton::Window::apply_shape() {
  const ButtonBitmap* chosen = chosen_bitmap();
  RegionHandle shape;
  if (has_key_ && chosen) shape = picture_shape(*chosen, transparent_colour_);
  if (shape) {
    // On success the window owns the region.
    if (SetWindowRgn(hwnd(), shape.get(), TRUE)) shape.release();
  } else {
    SetWindowRgn(hwnd(), nullptr, TRUE);
  }
  // The erase this asks for is swallowed by the WM_ERASEBKGND handler; painting covers the whole
  // client area.
  InvalidateRect(hwnd(), nullptr, TRUE);
}

void PictureButton::Window::set_state(ButtonState state) {
  // Returning on an unchanged state keeps mouse moves from rebuilding the region each time.
  if (state == state_) return;
  state_ = state;
  apply_shape();
  // Paints now, so the new state shows before the next message is handled.
  UpdateWindow(hwnd());
}

LRESULT PictureButton::Window::on_message(UINT message, WPARAM wparam, LPARAM lparam) {
  const POINT point{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
  switch (message) {
    case WM_PAINT: OnPaint(); return 0;
    case WM_ERASEBKGND: return 1;  // painting covers everything
    case WM_LBUTTONDOWN:
    // A double click is handled as a press, so quick successive clicks each press and release.
    case WM_LBUTTONDBLCLK: OnLeftButtonDown(point); return 0;
    case WM_MOUSEMOVE: OnMouseMove(point, wparam); return 0;
    case WM_LBUTTONUP: OnLeftButtonUp(point); return 0;
    case WM_ENABLE: OnEnable(); return 0;
    default: return default_procedure(message, wparam, lparam);
  }
}

// The frame is built off-screen and copied in one BitBlt. A picture larger than the client area is
// clipped by the min; a smaller one leaves black around it.
void PictureButton::Window::OnPaint() {
  PaintDc paint(hwnd());
  HDC dc = paint.get();
  RECT client;
  GetClientRect(hwnd(), &client);
  const int32_t w = client.right;
  const int32_t h = client.bottom;
  MemoryDc canvas_dc(dc);
  BitmapHandle canvas(w > 0 && h > 0 ? CreateCompatibleBitmap(dc, w, h) : nullptr);
  if (canvas_dc && canvas) {
    SelectedObject canvas_selected(canvas_dc.get(), canvas.get());
    PatBlt(canvas_dc.get(), 0, 0, w, h, BLACKNESS);
    if (const ButtonBitmap* chosen = chosen_bitmap()) {
      MemoryDc picture_dc(dc);
      if (picture_dc) {
        SelectedObject picture_selected(picture_dc.get(), chosen->bitmap.get());
        BitBlt(canvas_dc.get(), 0, 0, std::min(w, chosen->width), std::min(h, chosen->height), picture_dc.get(), 0, 0,
               SRCCOPY);
      }
    }
    BitBlt(dc, 0, 0, w, h, canvas_dc.get(), 0, 0, SRCCOPY);
  } else if (w > 0 && h > 0) {
    PatBlt(dc, 0, 0, w, h, BLACKNESS);  // no off-screen bitmap: at least no stale pixels
  }
}

void PictureButton::Window::OnLeftButtonDown(POINT point) {
  // A toggle button does not show pressed while held; it changes only on release.
  if (toggle_ || !enabled() || !inside_client(point)) return;
  set_state(ButtonState::pressed);
  // Capture makes the release arrive even if the pointer leaves the button first.
  if (hwnd() && GetCapture() != hwnd()) SetCapture(hwnd());
}

void PictureButton::Window::OnMouseMove(POINT point, WPARAM keys) {
  if (toggle_ || !enabled()) {
    release_capture();
    return;
  }
  POINT on_screen = point;
  ClientToScreen(hwnd(), &on_screen);
  // WindowFromPoint honours window shapes: over a see-through part it names what lies beneath.
  const HWND under = WindowFromPoint(on_screen);
  const bool left_held = (keys & MK_LBUTTON) != 0;
  // When no window is found under the point, the client rectangle decides instead.
  if (under == hwnd() || (!under && inside_client(point))) {
    if (GetCapture() != hwnd()) SetCapture(hwnd());
    set_state(left_held ? ButtonState::pressed : ButtonState::hover);
  } else {
    // While the left button is held, capture is kept so the release still arrives; OnLeftButtonUp
    // then sees it outside and raises no click.
    if (!left_held) release_capture();
    set_state(ButtonState::normal);
  }
}

void PictureButton::Window::OnLeftButtonUp(POINT point) {
  release_capture();
  // A release outside the button, or on a disabled one, raises no click; the move that left the
  // button has already set it back to normal.
  if (!inside_client(point) || !enabled()) return;
  if (toggle_) {
    checked_ = !checked_;
    set_state(checked_ ? ButtonState::pressed : ButtonState::normal);
  } else {
    set_state(ButtonState::normal);
  }
  // Last: the handler may do anything, including destroying this button.
  if (on_click_) {
    // The handler runs from a copy, which stays valid even if the handler destroys the window and
    // on_click_ with it.
    std::function<void()> click = on_click_;
    click();
  }
}

void PictureButton::Window::OnEnable() {
  // Enabling or disabling can change the chosen picture, for instance to the disabled one, and
  // with it the shape.
  apply_shape();
  UpdateWindow(hwnd());
}

PictureButton::PictureButton(std::unique_ptr<Window> window) : window_(std::move(window)) {}
PictureButton::~PictureButton() = default;

// The shape needs the window, so it is built after create; the pictures are loaded first so that
// apply_shape has a bitmap to choose.
std::unique_ptr<PictureButton> PictureButton::create(ByteSpan settings_record, const ControlPlace& place, HWND parent) {
  const std::optional<PictureButtonSettings> settings = parse_picture_button_settings(settings_record);
  // A record the parser refuses gives no button, and no window is made.
  if (!settings) return nullptr;
  auto window = std::make_unique<Window>(*settings);
  if (!window->create(place, parent)) return nullptr;
  window->load_pictures(*settings);
  window->apply_shape();
  window->apply_checked();
  return std::unique_ptr<PictureButton>(new PictureButton(std::move(window)));
}

HWND PictureButton::hwnd() const { return window_->hwnd(); }
void PictureButton::set_click_handler(std::function<void()> handler) { window_->on_click_ = std::move(handler); }
void PictureButton::set_normal_picture(ByteSpan picture) { window_->set_normal_picture(picture); }
ButtonState PictureButton::state() const { return window_->state_; }
bool PictureButton::checked() const { return window_->checked_; }

}  // namespace korvane
