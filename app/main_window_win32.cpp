#include "app/main_window_win32.h"

#include <windowsx.h>

#include <algorithm>
#include <optional>

#include "picture/widgets/picture_box_win32.h"
#include "win/colours.h"
#include "win/device_contexts.h"
#include "win/dpi.h"

namespace korvane {
namespace {

const char kDefaultClassName[] = "WTWindow";
// Posted once the window has shown: the controls' slow remainder (the browser box's control)
// comes after the first paint instead of before it.
constexpr UINT kFinishControlsMessage = WM_APP + 1;
// Posted after it: the picture named on the command line comes in once the window has painted.
constexpr UINT kBringInPictureMessage = WM_APP + 2;
constexpr int kApplicationIcon = 1;

// The thread's key state: Ctrl, Shift and Alt as they were when the key message being examined
// was sent, not as they are now (a Shift let go while a busy program had not yet read its Esc
// still counts). A modifier let go while another program had the keyboard never reaches this
// queue; the platform brings the state up to date when the window is activated again (Wine
// too, from the X server's key map on focus-in).
bool key_down(int key) { return (GetKeyState(key) & 0x8000) != 0; }

// A control's window holds the focus also when a window inside it (an embedded object's) has it.
bool holds_focus(HWND window, HWND focus) { return focus && (focus == window || IsChild(window, focus)); }

}  // namespace

MainWindow::MainWindow(const WindowDefinition& definition, WindowSettings settings)
    : definition_(definition), settings_(std::move(settings)) {}

MainWindow::~MainWindow() {
  controls_.clear();
  destroy_window();
}

std::unique_ptr<MainWindow> MainWindow::build(const WindowDefinition& definition) {
  if (definition.records.empty() || definition.records[0].kind != kKindMainWindow) return nullptr;
  std::optional<WindowSettings> settings = read_window_settings(definition.records[0].settings);
  if (!settings) return nullptr;
  std::unique_ptr<MainWindow> window(new MainWindow(definition, std::move(*settings)));
  if (!window->create_main_window() || !window->create_controls()) return nullptr;
  window->arrange_controls();

  window->raise_event(kMainWindowControlId, kEventCreated);
  if (IsWindow(window->hwnd())) window->raise_event(kMainWindowControlId, kEventMoved);
  if (IsWindow(window->hwnd())) window->raise_event(kMainWindowControlId, kEventResized);
  if (IsWindow(window->hwnd()) && (definition.records[0].state_flags & kStateVisible)) {
    int show = SW_SHOW;
    if (window->settings_.start_position == 2) show = SW_SHOWMINIMIZED;
    if (window->settings_.start_position == 3) show = SW_SHOWMAXIMIZED;
    ShowWindow(window->hwnd(), show);
  }
  if (IsWindow(window->hwnd())) PostMessageA(window->hwnd(), kFinishControlsMessage, 0, 0);
  return window;
}

void MainWindow::bring_in_after_show(Text path) {
  picture_to_bring_in_ = std::move(path);
  PostMessageA(hwnd(), kBringInPictureMessage, 0, 0);
}

bool MainWindow::create_main_window() {
  WindowCreation creation;
  creation.class_name = settings_.class_name.empty() ? kDefaultClassName : settings_.class_name.c_str();
  creation.caption = settings_.caption.c_str();

  DWORD style = WS_CLIPCHILDREN;
  DWORD ex_style = 0;
  const int frame = settings_.frame_style;
  if (frame != 0) {
    if (!settings_.caption.empty() || settings_.control_box) style |= WS_CAPTION;
    if (settings_.control_box) style |= WS_SYSMENU;
    if (frame == 1 || frame == 3 || frame == 5) style |= WS_THICKFRAME;
    if (frame == 3 || frame == 4) ex_style |= WS_EX_TOOLWINDOW;
    if (frame == 5 || frame == 6) ex_style |= WS_EX_CLIENTEDGE;
  } else {
    style |= WS_POPUP;
  }
  if (settings_.maximise_button) style |= WS_MAXIMIZEBOX;
  if (settings_.minimise_button) style |= WS_MINIMIZEBOX;
  if (settings_.always_on_top) ex_style |= WS_EX_TOPMOST;

  // The definition's outer size is that of a 96-DPI display: its client area is what scales.
  const ControlRecord& own = definition_.records[0];
  style_ = style;
  ex_style_ = ex_style;
  design_client_ = client_size_for_outer(SIZE{own.width, own.height}, style, ex_style, kDesignDpi);
  // Made at the system's DPI, then sized for the DPI of the display it landed on.
  SIZE outer = outer_size(system_dpi());
  POINT place{own.left, own.top};
  if (settings_.start_position == 1) place = centred(outer);
  creation.ex_style = ex_style;
  creation.style = style;
  creation.left = place.x;
  creation.top = place.y;
  creation.width = outer.cx;
  creation.height = outer.cy;
  if (!create_window(creation)) return false;

  dpi_ = dpi_of_window(hwnd());
  outer = outer_size(dpi_);
  if (settings_.start_position == 1) place = centred(outer);
  RECT rect;
  GetWindowRect(hwnd(), &rect);
  if (rect.right - rect.left != outer.cx || rect.bottom - rect.top != outer.cy || rect.left != place.x ||
      rect.top != place.y)
    MoveWindow(hwnd(), place.x, place.y, outer.cx, outer.cy, FALSE);

  load_icons();
  SendMessageA(hwnd(), WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
  if (!settings_.movable) DeleteMenu(GetSystemMenu(hwnd(), FALSE), SC_MOVE, MF_BYCOMMAND);
  return true;
}

bool MainWindow::create_controls() {
  const auto& records = definition_.records;
  for (size_t i = 1; i < records.size(); ++i) controls_.push_back(Entry{&records[i], i, nullptr});
  // Created in ascending control id; the child identifiers count up in that order.
  std::vector<Entry*> order;
  for (Entry& e : controls_) order.push_back(&e);
  std::stable_sort(order.begin(), order.end(),
                   [](const Entry* a, const Entry* b) { return a->record->control_id < b->record->control_id; });
  int child_id = kFirstChildId;
  for (Entry* e : order) {
    const ControlRecord& r = *e->record;
    ControlPlace place = place_of(r, dpi_);
    place.child_id = child_id;
    child_id += kChildIdStep;
    const uint32_t id = r.control_id;
    EventSink events = [this, id](int event, const char* argument) { raise_event(id, event, argument); };
    switch (r.kind) {
      case kKindLabel: e->control = create_label(r.settings, place, hwnd()); break;
      case kKindButton: e->control = create_button(r.settings, place, hwnd()); break;
      case kKindBrowserBox: e->control = create_browser_box(r.settings, place, hwnd()); break;
      case kKindPictureBox: e->control = create_picture_box(r.settings, place, hwnd()); break;
      case kKindPictureButton: e->control = create_picture_button(r.settings, place, hwnd(), events); break;
      case kKindFileDialog: e->control = create_file_dialog(r.settings, place, hwnd()); break;
      case kKindDropTarget: e->control = create_drop_target(r.settings, place, hwnd(), events); break;
      default: return false;
    }
    if (!e->control || !e->control->hwnd()) return false;
  }
  return true;
}

void MainWindow::arrange_controls() {
  // Re-parent: a control with a parent control becomes that control's child at the same numbers.
  for (Entry& e : controls_) {
    if (e.record->parent_id == 0) continue;
    if (Entry* parent = find(e.record->parent_id)) SetParent(e.control->hwnd(), parent->control->hwnd());
  }
  // Z order down the table: each row directly below the nearest earlier row with the same parent.
  for (size_t i = 0; i < controls_.size(); ++i) {
    HWND insert_after = HWND_TOP;
    for (size_t j = i; j-- > 0;) {
      if (controls_[j].record->parent_id == controls_[i].record->parent_id) {
        insert_after = controls_[j].control->hwnd();
        break;
      }
    }
    SetWindowPos(controls_[i].control->hwnd(), insert_after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
  for (Entry& e : controls_)
    ShowWindow(e.control->hwnd(), (e.record->state_flags & kStateVisible) ? SW_SHOWNA : SW_HIDE);
}

// The application icon at 32 x 32 and 16 x 16 design pixels, taken at the DPI's size from the
// sizes the icon carries.
void MainWindow::load_icons() {
  if (!settings_.icon.empty()) return;
  HINSTANCE module = GetModuleHandleA(nullptr);
  auto load = [module](int side) {
    return IconHandle(
        static_cast<HICON>(LoadImageA(module, MAKEINTRESOURCEA(kApplicationIcon), IMAGE_ICON, side, side, 0)));
  };
  IconHandle big = load(scaled_length(32, dpi_));
  IconHandle small = load(scaled_length(16, dpi_));
  if (big) SendMessageA(hwnd(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big.get()));
  if (small) SendMessageA(hwnd(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small.get()));
  // The window has let go of the icons these replace.
  if (big) big_icon_ = std::move(big);
  if (small) small_icon_ = std::move(small);
}

ControlPlace MainWindow::place_of(const ControlRecord& record, int dpi) const {
  ControlPlace design;
  design.left = record.left;
  design.top = record.top;
  design.width = record.width;
  design.height = record.height;
  design.visible = (record.state_flags & kStateVisible) != 0;
  design.disabled = (record.state_flags & kStateDisabled) != 0;
  design.tab_stop = (record.state_flags & kStateTabStop) != 0;
  return scaled_place(design, dpi);
}

SIZE MainWindow::outer_size(int dpi) const {
  const SIZE client{scaled_length(design_client_.cx, dpi), scaled_length(design_client_.cy, dpi)};
  return outer_size_for_client(client, style_, ex_style_, dpi);
}

// Centred on the primary screen, each coordinate truncated toward zero.
POINT MainWindow::centred(SIZE outer) const {
  return POINT{(GetSystemMetrics(SM_CXSCREEN) - outer.cx) / 2, (GetSystemMetrics(SM_CYSCREEN) - outer.cy) / 2};
}

void MainWindow::lay_out(int dpi) {
  for (Entry& e : controls_) {
    const ControlPlace place = place_of(*e.record, dpi);
    SetWindowPos(e.control->hwnd(), nullptr, place.left, place.top, place.width, place.height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    e.control->set_dpi(dpi);
  }
}

MainWindow::Entry* MainWindow::find(uint32_t control_id) {
  for (Entry& e : controls_)
    if (e.record->control_id == control_id) return &e;
  return nullptr;
}

const MainWindow::Entry* MainWindow::find(uint32_t control_id) const {
  return const_cast<MainWindow*>(this)->find(control_id);
}

HWND MainWindow::window_handle(uint32_t control_id) const {
  if (control_id == kMainWindowControlId) return hwnd();
  const Entry* e = find(control_id);
  return e ? e->control->hwnd() : nullptr;
}

void MainWindow::raise_event(uint32_t control_id, int event, const char* argument) {
  const ControlRecord* record = nullptr;
  for (const ControlRecord& r : definition_.records)
    if (r.control_id == control_id) record = &r;
  if (!record) return;
  for (const EventBinding& binding : record->events) {
    if (static_cast<int>(binding.event) == event && binding.handler >= 0) {
      run_handler(binding.handler, *this, argument);
      return;
    }
  }
}

// --- keyboard --------------------------------------------------------------------------------

std::vector<HWND> MainWindow::tab_cycle() const {
  std::vector<const Entry*> members;
  for (const Entry& e : controls_) {
    if (e.record->kind != kKindButton && e.record->kind != kKindBrowserBox) continue;
    if (!(e.record->state_flags & kStateTabStop)) continue;
    HWND h = e.control->hwnd();
    if (!IsWindowVisible(h) || !IsWindowEnabled(h)) continue;
    members.push_back(&e);
  }
  // By tab order; equal tab orders by descending row of the control table.
  std::stable_sort(members.begin(), members.end(), [](const Entry* a, const Entry* b) {
    if (a->record->tab_order != b->record->tab_order) return a->record->tab_order < b->record->tab_order;
    return a->row > b->row;
  });
  std::vector<HWND> cycle;
  for (const Entry* e : members) cycle.push_back(e->control->hwnd());
  return cycle;
}

void MainWindow::move_focus(bool backwards) {
  std::vector<HWND> cycle = tab_cycle();
  HWND focus = GetFocus();
  auto at = std::find_if(cycle.begin(), cycle.end(), [focus](HWND h) { return holds_focus(h, focus); });
  if (at == cycle.end()) return;  // focus not on a control: the key is swallowed
  size_t i = static_cast<size_t>(at - cycle.begin());
  size_t n = cycle.size();
  SetFocus(cycle[backwards ? (i + n - 1) % n : (i + 1) % n]);
}

namespace {

// The keys of the picture box's view, with Ctrl held: + and - (either row) zoom, 0 stretches
// again, the arrows show more of that side.
std::optional<ViewCommand> view_command_of_key(WPARAM key) {
  switch (key) {
    case VK_OEM_PLUS:
    case VK_ADD: return ViewCommand::zoom_in;
    case VK_OEM_MINUS:
    case VK_SUBTRACT: return ViewCommand::zoom_out;
    case '0':
    case VK_NUMPAD0: return ViewCommand::stretch;
    case VK_LEFT: return ViewCommand::show_left;
    case VK_RIGHT: return ViewCommand::show_right;
    case VK_UP: return ViewCommand::show_up;
    case VK_DOWN: return ViewCommand::show_down;
    default: return std::nullopt;
  }
}

// The turns, with Ctrl held: R a quarter clockwise (with Shift anticlockwise), M a mirror.
std::optional<TurnCommand> turn_command_of_key(WPARAM key, bool shift) {
  switch (key) {
    case 'R': return shift ? TurnCommand::anticlockwise : TurnCommand::clockwise;
    case 'M': return shift ? std::nullopt : std::optional<TurnCommand>(TurnCommand::mirror);
    default: return std::nullopt;
  }
}

}  // namespace

MainWindow::Entry* MainWindow::picture_box() {
  for (Entry& e : controls_)
    if (e.record->kind == kKindPictureBox) return &e;
  return nullptr;
}

// The platform sends the wheel to the window with the focus (and from a child up to its parent),
// not to the one under the pointer: a turn over the picture box is handed to it wherever the
// focus is. Over the box or its badge the box gets it itself.
bool MainWindow::offer_wheel_to_picture_box(const MSG& message) {
  Entry* box = picture_box();
  if (!box) return false;
  HWND box_window = box->control->hwnd();
  if (message.hwnd == box_window || IsChild(box_window, message.hwnd) || !IsWindowVisible(box_window)) return false;
  RECT area;
  GetWindowRect(box_window, &area);
  const POINT at{GET_X_LPARAM(message.lParam), GET_Y_LPARAM(message.lParam)};
  if (!PtInRect(&area, at)) return false;
  box->control->take_wheel(message.wParam, message.lParam);
  return true;
}

bool MainWindow::pre_translate(const MSG& message) {
  if ((message.message != WM_KEYDOWN && message.message != WM_MOUSEWHEEL) || !IsWindow(hwnd())) return false;
  if (message.hwnd != hwnd() && !IsChild(hwnd(), message.hwnd)) return false;
  if (message.message == WM_MOUSEWHEEL) return offer_wheel_to_picture_box(message);
  for (Entry& e : controls_) {
    if (e.record->kind == kKindBrowserBox && holds_focus(e.control->hwnd(), GetFocus()) &&
        e.control->translate_accelerator(message))
      return true;
  }
  const bool ctrl = key_down(VK_CONTROL), shift = key_down(VK_SHIFT), alt = key_down(VK_MENU);
  switch (message.wParam) {
    case VK_TAB:
      if (ctrl || alt) return false;
      move_focus(shift);
      return true;
    case VK_ESCAPE:
      if (ctrl || shift || alt || !settings_.esc_closes) return false;
      SendMessageA(hwnd(), WM_CLOSE, 0, 0);
      return true;
    case VK_INSERT:
      if (ctrl || !shift || alt) return false;
      on_paste(*this);
      return true;
    case 'V':
    case 'C':
      if (!ctrl || shift || alt) return false;
      message.wParam == 'V' ? on_paste(*this) : on_copy(*this);
      return true;
    default: break;
  }
  if (!ctrl || alt) return false;
  Entry* box = picture_box();
  if (!box) return false;
  if (const std::optional<TurnCommand> turn = turn_command_of_key(message.wParam, shift)) {
    box->control->turn(*turn);
    return true;
  }
  const std::optional<ViewCommand> command = view_command_of_key(message.wParam);
  if (!command) return false;
  box->control->change_view(*command);
  return true;
}

// --- window procedure ------------------------------------------------------------------------

void MainWindow::on_window_gone() {
  // The program has no other window: its end is the end of the message loop.
  PostQuitMessage(0);
}

LRESULT MainWindow::on_message(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: on_paint(); return 0;
    case WM_COMMAND: on_command(wparam, lparam); return 0;
    case WM_ACTIVATE: on_activate(wparam); return 0;
    case WM_CLOSE:
      // Nothing is bound to may-close: closing is always allowed.
      raise_event(kMainWindowControlId, kEventMayClose);
      destroy_window();
      return 0;
    case WM_DESTROY: on_destroy(); return 0;
    case WM_DPICHANGED:
      if (lparam) on_dpi_changed(HIWORD(wparam), *reinterpret_cast<const RECT*>(lparam));
      return 0;
    case kFinishControlsMessage:
      // A posted message comes before the queue's paints: the window and its controls are
      // painted first, so that what the user sees does not wait for this.
      RedrawWindow(hwnd(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
      for (Entry& e : controls_) e.control->finish_after_show();
      return 0;
    case kBringInPictureMessage: {
      const Text path = std::move(picture_to_bring_in_);
      on_picture_named(*this, path.c_str());
      return 0;
    }
  }
  return default_procedure(message, wparam, lparam);
}

void MainWindow::on_paint() {
  PaintDc paint(hwnd());
  BrushHandle brush(CreateSolidBrush(background_colour(settings_.background_colour)));
  FillRect(paint.get(), &paint.area(), brush.get());
}

void MainWindow::on_command(WPARAM wparam, LPARAM lparam) {
  // The picture box's menu hands paste and copy up as menu commands.
  if (!lparam && HIWORD(wparam) == 0) {
    if (LOWORD(wparam) == kPastePictureCommand) on_paste(*this);
    if (LOWORD(wparam) == kCopyAvatarCommand) on_copy(*this);
    return;
  }
  if (HIWORD(wparam) != BN_CLICKED || !lparam) return;
  HWND from = reinterpret_cast<HWND>(lparam);
  for (Entry& e : controls_) {
    if (e.record->kind == kKindButton && e.control->hwnd() == from) {
      raise_event(e.record->control_id, kEventClicked);
      return;
    }
  }
}

void MainWindow::on_activate(WPARAM wparam) {
  if (LOWORD(wparam) == WA_INACTIVE) {
    HWND focus = GetFocus();
    if (focus && IsChild(hwnd(), focus)) focus_before_deactivation_ = focus;
    return;
  }
  HWND target = focus_before_deactivation_;
  if (!target || !IsWindow(target) || !IsChild(hwnd(), target)) {
    std::vector<HWND> cycle = tab_cycle();
    target = cycle.empty() ? hwnd() : cycle.front();
  }
  SetFocus(target);
}

// Moved to a display of another DPI: the platform suggests a rectangle; the window takes its
// place, at the size its client area has at that DPI, or stays centred if it was.
void MainWindow::on_dpi_changed(int dpi, const RECT& suggested) {
  RECT now;
  GetWindowRect(hwnd(), &now);
  const POINT centre_before = centred(SIZE{now.right - now.left, now.bottom - now.top});
  const bool was_centred = settings_.start_position == 1 && now.left == centre_before.x && now.top == centre_before.y;
  dpi_ = usable_dpi(dpi);
  const SIZE outer = outer_size(dpi_);
  const POINT place = was_centred ? centred(outer) : POINT{suggested.left, suggested.top};
  SetWindowPos(hwnd(), nullptr, place.x, place.y, outer.cx, outer.cy, SWP_NOZORDER | SWP_NOACTIVATE);
  lay_out(dpi_);
  load_icons();
  InvalidateRect(hwnd(), nullptr, TRUE);
}

void MainWindow::on_destroy() {
  raise_event(kMainWindowControlId, kEventDestroyed);
  // Controls go before their windows: the picture box stops its player, the drop target
  // revokes its registration.
  controls_.clear();
}

}  // namespace korvane
