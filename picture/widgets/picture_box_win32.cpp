#include "picture/widgets/picture_box_win32.h"

#include <commctrl.h>
#include <windowsx.h>

#include <cmath>
#include <optional>
#include <utility>

#include "picture/formats/format_table.h"
#include "picture/formats/wic_win32.h"
#include "picture/imaging/avatar_renderer.h"
#include "picture/imaging/compose.h"
#include "picture/imaging/picture_view.h"
#include "picture/imaging/reduced_copies.h"
#include "picture/picture.h"
#include "picture/widgets/animation_player_win32.h"
#include "picture/widgets/picture_box.h"
#include "picture/widgets/scaled_picture_win32.h"
#include "win/colours.h"
#include "win/device_contexts.h"
#include "win/live_counts.h"
#include "win/wide_text.h"
#include "win/window_base.h"

namespace korvane {
namespace {
constexpr char kClassName[] = "KorvanePicBox";
constexpr char kHowToChoose[] = "滚轮缩放 · 拖动移动 · 双击还原 · Ctrl+加号/减号缩放 · Ctrl+方向键移动 · Ctrl+0 还原";

Extent extent_of(SIZE size) { return Extent{size.cx, size.cy}; }
}  // namespace

class PictureBox::State : public WindowBase<PictureBox::State> {
 public:
  explicit State(const PictureBoxSettings& settings)
      : background_(CreateSolidBrush(background_colour(settings.background_colour))),
        background_bgr_(bgr_of_colour_value(background_colour(settings.background_colour))) {}
  // The player draws into the window: it is stopped before the window goes.
  ~State() {
    player_.reset();
    destroy_window();
  }

  bool create(const ControlPlace& place, HWND parent);
  HANDLE player_thread() const { return player_ ? player_->thread() : nullptr; }
  void set_picture(Bytes bytes);
  Bytes make_avatar(uint32_t window_background) const;
  void change_view(ViewCommand command);
  void on_wheel(WPARAM w, LPARAM l);

 private:
  friend class WindowBase<PictureBox::State>;
  LRESULT on_message(UINT message, WPARAM w, LPARAM l);
  void on_paint();
  void on_left_button_down(LPARAM l);
  void on_mouse_move(LPARAM l);
  void add_tooltip();
  Extent shown_extent() const;
  void show_view(const PictureView& view);
  // The part of the still picture the view shows; nullopt for the stretch.
  std::optional<SourceRect> shown_part(SIZE size) const;
  ReducedCopies* copies() const;
  void discard_picture();
  void show_still(ByteSpan bytes, const PictureFormat& format);
  void compose_see_through();
  bool paints_area_average() const;

  BrushHandle background_;
  const Bgr background_bgr_;
  Bytes picture_bytes_;
  std::optional<StillPicture> picture_;  // see-through pixels already composed over the background
  uint64_t picture_version_ = 0;         // bumped by every set picture; keys the scaled cache
  ScaledImage scaled_picture_;
  std::unique_ptr<AnimationPlayer> player_;
  PictureView view_;                             // stretch after every set picture
  mutable std::optional<ReducedCopies> copies_;  // of the still picture as stored, made on its first chosen part
  int wheel_rest_ = 0;                           // wheel turned short of a whole step
  bool dragging_ = false;
  POINT drag_from_{};
  PictureView view_at_drag_;
  WindowHandle tooltip_;
};

bool PictureBox::State::create(const ControlPlace& place, HWND parent) {
  if (!create_window(child_window(kClassName, place, parent))) return false;
  add_tooltip();
  return true;
}

// The tooltip is a help only: a box without one works the same.
void PictureBox::State::add_tooltip() {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES};
  if (!InitCommonControlsEx(&controls)) return;
  tooltip_ = WindowHandle(CreateWindowExW(
      WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT, CW_USEDEFAULT,
      CW_USEDEFAULT, CW_USEDEFAULT, hwnd(), nullptr, GetModuleHandleW(nullptr), nullptr));
  if (!tooltip_) return;
  std::wstring text = shown_wide(kHowToChoose);
  TTTOOLINFOW tool{};
  tool.cbSize = sizeof tool;
  tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  tool.hwnd = hwnd();
  tool.uId = reinterpret_cast<UINT_PTR>(hwnd());
  tool.lpszText = text.data();
  SendMessageW(tooltip_.get(), TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  // Wide enough for the whole text on a few lines at any scale.
  SendMessageW(tooltip_.get(), TTM_SETMAXTIPWIDTH, 0, 300);
}

Extent PictureBox::State::shown_extent() const {
  if (player_) return player_->shown_extent();
  if (!picture_) return Extent{};
  Extent e{picture_->width, picture_->height};
  stored_size_for(picture_->orientation, e.width, e.height);
  return e;
}

std::optional<SourceRect> PictureBox::State::shown_part(SIZE size) const {
  if (view_.mode == ViewMode::stretch || !picture_) return std::nullopt;
  return source_rect(view_, shown_extent(), extent_of(size));
}

ReducedCopies* PictureBox::State::copies() const {
  if (!copies_ && picture_) copies_.emplace(picture_->view());
  return copies_ ? &*copies_ : nullptr;
}

void PictureBox::State::show_view(const PictureView& view) {
  if (view.mode == view_.mode && view.zoom_steps == view_.zoom_steps && view.centre_x == view_.centre_x &&
      view.centre_y == view_.centre_y)
    return;
  view_ = view;
  if (player_) player_->set_view(view);
  if (hwnd()) InvalidateRect(hwnd(), nullptr, FALSE);
}

void PictureBox::State::change_view(ViewCommand command) {
  show_view(commanded_view(view_, command, shown_extent(), extent_of(client_size(hwnd()))));
}

void PictureBox::State::on_wheel(WPARAM w, LPARAM l) {
  wheel_rest_ += GET_WHEEL_DELTA_WPARAM(w);
  const int steps = wheel_rest_ / WHEEL_DELTA;
  wheel_rest_ -= steps * WHEEL_DELTA;
  if (steps == 0) return;
  POINT at{GET_X_LPARAM(l), GET_Y_LPARAM(l)};  // the wheel's point is on the screen
  ScreenToClient(hwnd(), &at);
  show_view(wheel_step(view_, steps, at.x + 0.5, at.y + 0.5, shown_extent(), extent_of(client_size(hwnd()))));
}

void PictureBox::State::on_left_button_down(LPARAM l) {
  dragging_ = true;
  drag_from_ = POINT{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
  view_at_drag_ = view_;
  SetCapture(hwnd());
}

// The view follows the pointer from where the drag began, so that a drag held at an edge and
// brought back puts the picture back too.
void PictureBox::State::on_mouse_move(LPARAM l) {
  if (!dragging_) return;
  const double dx = GET_X_LPARAM(l) - drag_from_.x, dy = GET_Y_LPARAM(l) - drag_from_.y;
  show_view(pan(view_at_drag_, dx, dy, shown_extent(), extent_of(client_size(hwnd()))));
}

LRESULT PictureBox::State::on_message(UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_ERASEBKGND: return 1;  // painting fills the background
    case WM_PAINT: on_paint(); return 0;
    case WM_MOUSEWHEEL: on_wheel(w, l); return 0;
    case WM_LBUTTONDOWN: on_left_button_down(l); return 0;
    case WM_MOUSEMOVE: on_mouse_move(l); return 0;
    case WM_LBUTTONUP:
      if (dragging_) ReleaseCapture();
      return 0;
    case WM_CAPTURECHANGED: dragging_ = false; return 0;
    case WM_LBUTTONDBLCLK: show_view(PictureView{}); return 0;
    case WM_DESTROY:
      // The player draws into this window: it must be gone before the window is.
      if (player_) player_->stop();
      break;
  }
  return default_procedure(message, w, l);
}

void PictureBox::State::on_paint() {
  PaintDc paint(hwnd());
  HDC dc = paint.get();
  const SIZE size = client_size(hwnd());
  RECT all{0, 0, size.cx, size.cy};
  FillRect(dc, &all, background_.get());
  const StretchMode mode = current_stretch_mode(dc);
  if (player_ && !player_->started()) {
    player_->start();
  } else if (player_) {
    player_->paint(dc, size, mode);
  } else if (const std::optional<SourceRect> part = shown_part(size)) {
    if (scaled_picture_.ensure_part(picture_->view(), copies(), *part, size, picture_version_, picture_->orientation))
      scaled_picture_.draw(dc);
  } else if (picture_ &&
             scaled_picture_.ensure(picture_->view(), size, mode, picture_version_, picture_->orientation)) {
    scaled_picture_.draw(dc);
  }
}

void PictureBox::State::discard_picture() {
  player_.reset();
  copies_.reset();
  picture_.reset();
  scaled_picture_ = ScaledImage{};
  ++picture_version_;
  view_ = PictureView{};
  wheel_rest_ = 0;
  if (dragging_) ReleaseCapture();
}

void PictureBox::State::set_picture(Bytes bytes) {
  // The player reads the bytes it plays: it is stopped before they go.
  discard_picture();
  picture_bytes_ = std::move(bytes);
  const ByteSpan kept = picture_bytes_.span();
  if (const PictureFormat* format = recognise_format(kept)) {
    std::unique_ptr<Animation> animation;
    if (format->open_animation) animation = format->open_animation(kept, nullptr);
    if (animation) {
      player_ = std::make_unique<AnimationPlayer>(hwnd(), std::move(animation), background_bgr_);
    } else {
      show_still(kept, *format);
    }
  } else if (!kept.empty()) {
    // Bytes none of our decoders knows are offered to the system's own codecs.
    picture_ = decode_with_platform(kept);
    compose_see_through();
  }
  if (hwnd()) InvalidateRect(hwnd(), nullptr, FALSE);
}

bool PictureBox::State::paints_area_average() const {
  if (!hwnd()) return false;
  WindowDc dc = WindowDc::client(hwnd());
  return dc && current_stretch_mode(dc.get()) == StretchMode::area_average;
}

void PictureBox::State::show_still(ByteSpan bytes, const PictureFormat& format) {
  // A format that reports its rows is scaled beside its decoder where the paint would
  // area-average.
  const SIZE size = hwnd() ? client_size(hwnd()) : SIZE{0, 0};
  std::optional<StreamingScale> streaming;
  if (format.decode_observed && paints_area_average()) {
    streaming.emplace(size);
    picture_ = format.decode_observed(bytes, &*streaming, nullptr);
  } else {
    picture_ = format.decode(bytes, nullptr);
  }
  if (!picture_) return;
  if (streaming) {
    if (std::optional<std::vector<uint8_t>> scaled = streaming->finish())
      scaled_picture_.adopt(std::move(*scaled), size, StretchMode::area_average, picture_version_);
  }
  compose_see_through();
}

// See-through pixels are composed over the background once; scaling then reads opaque pixels.
void PictureBox::State::compose_see_through() {
  if (picture_ && picture_->channels == 4) {
    const ImageView view = picture_->view();
    compose_over(view, MutableImageView{picture_->pixels.bytes.get(), view.width, view.height, view.stride, 4},
                 PixelRect{0, 0, view.width, view.height}, background_bgr_);
  }
}

Bytes PictureBox::State::make_avatar(uint32_t window_background) const {
  if (player_) return player_->make_avatar(window_background);
  const SIZE size = client_size(hwnd());
  if (const std::optional<SourceRect> part = shown_part(size))
    return avatar_of_part(scaled_picture_, size, picture_->view(), copies(), *part, picture_version_,
                          picture_->orientation, window_background);
  // What the box keeps when it is the avatar's frame already: the picture area-averaged to the
  // avatar's size and turned (scaling it to its own size copies it as it is). Otherwise, on a
  // display that shows nearest pixels or before the first paint, it is scaled again.
  if (size.cx == kPictureBoxWidth && size.cy == kPictureBoxHeight &&
      scaled_picture_.fits(size.cx, size.cy, StretchMode::area_average, picture_version_)) {
    return make_avatar_file(AvatarPicture{scaled_picture_.kept()}, window_background);
  }
  AvatarPicture shown;  // no picture: the box's white
  if (picture_) {
    // Its see-through pixels are composed over the background already.
    shown.pixels = picture_->view();
    shown.orientation = picture_->orientation;
  }
  return make_avatar_file(shown, window_background);
}

PictureBox::PictureBox() = default;
PictureBox::~PictureBox() = default;

std::unique_ptr<PictureBox> PictureBox::create(ByteSpan settings_record, const ControlPlace& place, HWND parent) {
  std::optional<PictureBoxSettings> settings = parse_picture_box_settings(settings_record);
  if (!settings) return nullptr;
  std::unique_ptr<PictureBox> box(new PictureBox());
  box->state_ = std::make_unique<State>(*settings);
  if (!box->state_->create(place, parent)) return nullptr;
  box->state_->set_picture(std::move(settings->picture));
  return box;
}

HWND PictureBox::hwnd() const { return state_ ? state_->hwnd() : nullptr; }

void PictureBox::set_picture(ByteSpan bytes) {
  if (state_) state_->set_picture(Bytes::copy_of(bytes));
}

void PictureBox::set_picture(Bytes bytes) {
  if (state_) state_->set_picture(std::move(bytes));
}

Bytes PictureBox::make_avatar(uint32_t window_background) const {
  return state_ ? state_->make_avatar(window_background) : Bytes();
}

void PictureBox::change_view(ViewCommand command) {
  if (state_) state_->change_view(command);
}

void PictureBox::take_wheel(WPARAM w, LPARAM l) {
  if (state_) state_->on_wheel(w, l);
}

HANDLE PictureBox::player_thread() const { return state_ ? state_->player_thread() : nullptr; }

long PictureBox::live_handles() { return live_system_handles(); }

}  // namespace korvane
