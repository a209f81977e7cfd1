#include "picture/widgets/picture_box_win32.h"

#include <commctrl.h>
#include <windowsx.h>

#include <cmath>
#include <optional>
#include <utility>

#include "picture/formats/format_table.h"
#include "picture/formats/wic_win32.h"
#include "picture/imaging/compose.h"
#include "picture/imaging/picture_view.h"
#include "picture/imaging/reduced_copies.h"
#include "picture/picture.h"
#include "picture/scene/scene_picture.h"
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
constexpr char kHowToChoose[] =
    "滚轮缩放 · 拖动移动 · 双击还原 · Ctrl+加号/减号缩放 · Ctrl+方向键移动 · Ctrl+0 还原 · "
    "Ctrl+R 向右旋转 · Ctrl+Shift+R 向左旋转 · Ctrl+M 水平翻转 · Ctrl+V 粘贴图片 · Ctrl+C 复制头像 · 右键菜单";

// The right click's menu: each entry with its keys, after a tab as menus show them.
// Paste and copy go to the parent, which knows the clipboard; a null text is a separator.
enum MenuCommand : UINT { kSeparator = 0, kTurnRight, kTurnLeft, kMirror, kRestore, kPaste, kCopy };
struct MenuEntry {
  MenuCommand command;
  const char* text;
};
constexpr MenuEntry kMenu[] = {{kTurnRight, "向右旋转\tCtrl+R"},
                               {kTurnLeft, "向左旋转\tCtrl+Shift+R"},
                               {kMirror, "水平翻转\tCtrl+M"},
                               {kRestore, "还原"},
                               {kSeparator, nullptr},
                               {kPaste, "粘贴图片\tCtrl+V"},
                               {kCopy, "复制头像\tCtrl+C"}};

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
  // Bytes that do not open leave what was shown when `keep_on_failure`; true when they opened.
  bool set_picture(Bytes bytes, bool keep_on_failure = false);
  Bytes make_avatar(uint32_t window_background) const;
  void change_view(ViewCommand command);
  void turn(TurnCommand command);
  void restore();
  void on_wheel(WPARAM w, LPARAM l);

 private:
  friend class WindowBase<PictureBox::State>;
  LRESULT on_message(UINT message, WPARAM w, LPARAM l);
  void on_paint();
  void on_left_button_down(LPARAM l);
  void on_mouse_move(LPARAM l);
  void on_context_menu(LPARAM l);
  void add_tooltip();
  // The still picture's scene as the user has it (a playing animation keeps its own).
  Scene scene() const { return picture_.scene(view_, turn_); }
  Extent shown_extent() const;
  void show(const PictureView& view, Turn turn);
  // Halved copies of the still picture, for a chosen square; null for the stretch.
  ReducedCopies* copies() const;
  void discard_picture();
  bool paints_area_average() const;

  BrushHandle background_;
  const Bgr background_bgr_;
  ScenePicture picture_;          // a still, see-through pixels composed over the background
  uint64_t picture_version_ = 0;  // bumped by every set picture; keys the scaled cache
  ScaledImage scaled_picture_;
  std::unique_ptr<AnimationPlayer> player_;
  PictureView view_;                             // stretch after every set picture
  Turn turn_;                                    // none after every set picture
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
  return player_ ? player_->shown_extent() : korvane::shown_extent(scene());
}

ReducedCopies* PictureBox::State::copies() const {
  if (view_.mode == ViewMode::stretch || !picture_.pixels().rows) return nullptr;
  if (!copies_) copies_.emplace(picture_.pixels());
  return &*copies_;
}

void PictureBox::State::show(const PictureView& view, Turn turn) {
  if (view.mode == view_.mode && view.zoom_steps == view_.zoom_steps && view.centre_x == view_.centre_x &&
      view.centre_y == view_.centre_y && turn == turn_)
    return;
  view_ = view;
  turn_ = turn;
  if (player_) player_->set_view(view, turn);
  if (hwnd()) InvalidateRect(hwnd(), nullptr, FALSE);
}

void PictureBox::State::change_view(ViewCommand command) {
  show(commanded_view(view_, command, shown_extent(), extent_of(client_size(hwnd()))), turn_);
}

void PictureBox::State::turn(TurnCommand command) {
  show(view_after(view_, command, shown_extent(), extent_of(client_size(hwnd()))), turned(turn_, command));
}

void PictureBox::State::restore() { show(PictureView{}, Turn{}); }

void PictureBox::State::on_context_menu(LPARAM l) {
  MenuHandle menu(CreatePopupMenu());
  if (!menu) return;
  for (const MenuEntry& entry : kMenu) {
    if (entry.text)
      AppendMenuW(menu.get(), MF_STRING, entry.command, shown_wide(entry.text).c_str());
    else
      AppendMenuW(menu.get(), MF_SEPARATOR, 0, nullptr);
  }
  POINT at{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
  if (at.x == -1 && at.y == -1) {  // from the keyboard: at the box's top left corner
    at = POINT{0, 0};
    ClientToScreen(hwnd(), &at);
  }
  switch (TrackPopupMenu(menu.get(), TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, 0, hwnd(), nullptr)) {
    case kTurnRight: turn(TurnCommand::clockwise); break;
    case kTurnLeft: turn(TurnCommand::anticlockwise); break;
    case kMirror: turn(TurnCommand::mirror); break;
    case kRestore: restore(); break;
    case kPaste: SendMessageW(GetParent(hwnd()), WM_COMMAND, MAKEWPARAM(kPastePictureCommand, 0), 0); break;
    case kCopy: SendMessageW(GetParent(hwnd()), WM_COMMAND, MAKEWPARAM(kCopyAvatarCommand, 0), 0); break;
    default: break;  // dismissed
  }
}

void PictureBox::State::on_wheel(WPARAM w, LPARAM l) {
  wheel_rest_ += GET_WHEEL_DELTA_WPARAM(w);
  const int steps = wheel_rest_ / WHEEL_DELTA;
  wheel_rest_ -= steps * WHEEL_DELTA;
  if (steps == 0) return;
  POINT at{GET_X_LPARAM(l), GET_Y_LPARAM(l)};  // the wheel's point is on the screen
  ScreenToClient(hwnd(), &at);
  show(wheel_step(view_, steps, at.x + 0.5, at.y + 0.5, shown_extent(), extent_of(client_size(hwnd()))), turn_);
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
  show(pan(view_at_drag_, dx, dy, shown_extent(), extent_of(client_size(hwnd()))), turn_);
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
    case WM_LBUTTONDBLCLK: show(PictureView{}, turn_); return 0;
    case WM_CONTEXTMENU: on_context_menu(l); return 0;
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
  const Sampling sampling = current_sampling(dc);
  if (player_ && !player_->started()) {
    player_->start();
  } else if (player_) {
    player_->paint(dc, size, sampling);
  } else if (scaled_picture_.ensure(scene(), size, sampling, picture_version_, copies())) {
    scaled_picture_.draw(dc);
  }
}

void PictureBox::State::discard_picture() {
  player_.reset();
  copies_.reset();
  picture_ = ScenePicture();
  scaled_picture_ = ScaledImage{};
  ++picture_version_;
  view_ = PictureView{};
  turn_ = Turn{};
  wheel_rest_ = 0;
  if (dragging_) ReleaseCapture();
}

bool PictureBox::State::set_picture(Bytes bytes, bool keep_on_failure) {
  // The player reads the bytes it plays: it is stopped before they go. On trial the old picture
  // stays until the new one has opened.
  if (!keep_on_failure) discard_picture();
  // A picture whose decoder reports its rows is scaled beside the decoder where the paint would
  // area-average.
  const SIZE size = hwnd() ? client_size(hwnd()) : SIZE{0, 0};
  std::optional<StreamingScale> streaming;
  if (paints_area_average()) streaming.emplace(size);
  OpenedPicture opened = open_picture(std::move(bytes), nullptr, streaming ? &*streaming : nullptr);
  const bool shown = opened.opened();
  if (keep_on_failure) {
    if (!shown) return false;
    discard_picture();
  }
  if (opened.animation) {
    player_ = std::make_unique<AnimationPlayer>(hwnd(), ScenePicture(std::move(opened), background_bgr_));
  } else if (opened.still) {
    picture_ = ScenePicture(std::move(opened), background_bgr_);
    std::optional<std::vector<uint8_t>> scaled = streaming ? streaming->finish() : std::nullopt;
    const std::optional<FramePlan> plan = plan_frame(scene(), extent_of(size));
    if (scaled && plan) scaled_picture_.adopt(std::move(*scaled), *plan, Sampling::area_average, picture_version_);
  }
  if (hwnd()) InvalidateRect(hwnd(), nullptr, FALSE);
  return shown;
}

bool PictureBox::State::paints_area_average() const {
  if (!hwnd()) return false;
  WindowDc dc = WindowDc::client(hwnd());
  return dc && current_sampling(dc.get()) == Sampling::area_average;
}

Bytes PictureBox::State::make_avatar(uint32_t window_background) const {
  if (player_) return player_->make_avatar(window_background);
  return avatar_of_box(scaled_picture_, client_size(hwnd()), scene(), picture_version_, copies(), window_background);
}

PictureBox::PictureBox() = default;
PictureBox::~PictureBox() = default;

std::unique_ptr<PictureBox> PictureBox::create(ByteSpan settings_record, const ControlPlace& place, HWND parent) {
  std::optional<PictureBoxSettings> settings = parse_picture_box_settings(settings_record);
  if (!settings) return nullptr;
  // The box opens what none of the table's formats reads with the system's own codecs.
  install_platform_decoder(decode_with_platform);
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

bool PictureBox::offer_picture(Bytes bytes) { return state_ && state_->set_picture(std::move(bytes), true); }

Bytes PictureBox::make_avatar(uint32_t window_background) const {
  return state_ ? state_->make_avatar(window_background) : Bytes();
}

void PictureBox::change_view(ViewCommand command) {
  if (state_) state_->change_view(command);
}

void PictureBox::turn(TurnCommand command) {
  if (state_) state_->turn(command);
}

void PictureBox::restore() {
  if (state_) state_->restore();
}

void PictureBox::take_wheel(WPARAM w, LPARAM l) {
  if (state_) state_->on_wheel(w, l);
}

HANDLE PictureBox::player_thread() const { return state_ ? state_->player_thread() : nullptr; }

long PictureBox::live_handles() { return live_system_handles(); }

}  // namespace korvane
