// The controls whose kinds live in the picture and services subsystems, adapted to Control:
// picture box, picture button, file dialog and drop target.
#include "app/control_win32.h"
#include "app/picture_for_dpi.h"
#include "generated/definition_numbers.h"
#include "picture/widgets/badge_button_win32.h"
#include "picture/widgets/picture_box_win32.h"
#include "picture/widgets/picture_button.h"
#include "services/drop_target_win32.h"
#include "services/file_dialog.h"
#include "services/file_dialog_win32.h"

namespace korvane {
namespace {

// Every call is passed straight to the box; bytes for any property other than kPictureProperty are
// ignored.
class PictureBoxControl : public Control {
 public:
  explicit PictureBoxControl(std::unique_ptr<PictureBox> box) : box_(std::move(box)) {}
  HWND hwnd() const override { return box_->hwnd(); }
  void write_bytes(int property, ByteSpan value) override {
    if (property == kPictureProperty) box_->set_picture(value);
  }
  // Unlike write_bytes, this hands the bytes themselves to the box instead of a span over the
  // caller's data.
  void take_bytes(int property, Bytes value) override {
    if (property == kPictureProperty) box_->set_picture(std::move(value));
  }
  bool offer_picture(Bytes value) override { return box_->offer_picture(std::move(value)); }
  Bytes make_avatar(uint32_t window_background) override { return box_->make_avatar(window_background); }
  void change_view(ViewCommand command) override { box_->change_view(command); }
  void turn(TurnCommand command) override { box_->turn(command); }
  void take_wheel(WPARAM w, LPARAM l) override { box_->take_wheel(w, l); }

 private:
  std::unique_ptr<PictureBox> box_;
};

// The button's pictures are made for 96 DPI: at another DPI its normal picture is drawn for it
// (picture_for_dpi.h), and its shape follows.
class PictureButtonControl : public Control {
 public:
  // `design_picture_` is the 96-DPI normal picture that every rescale starts from, so repeated DPI
  // changes never scale an already scaled picture.
  PictureButtonControl(std::unique_ptr<PictureButton> button, Bytes design_picture)
      : button_(std::move(button)), design_picture_(std::move(design_picture)) {}
  HWND hwnd() const override { return button_->hwnd(); }
  void set_dpi(int dpi) override {
    // Returns early when the DPI is unchanged or there is no design picture. Because `shown_dpi_`
    // starts at kDesignDpi, a first call at 96 does nothing.
    if (dpi == shown_dpi_ || design_picture_.missing()) return;
    // Going back to 96, or a failed scale (empty bytes), leaves `scaled` missing. The design
    // picture is then shown unchanged, e.g. 144 back to 96 restores the original.
    Bytes scaled = dpi == kDesignDpi ? Bytes() : picture_file_for_dpi(design_picture_.span(), dpi);
    button_->set_normal_picture(scaled.missing() ? design_picture_.span() : scaled.span());
    shown_dpi_ = dpi;
  }

 private:
  std::unique_ptr<PictureButton> button_;
  Bytes design_picture_;
  int shown_dpi_ = kDesignDpi;
};

// A file dialog keeps its properties in memory and has a hidden window of its own.
class FileDialogControl : public Control {
 public:
  // The dialog object holds the properties; the hidden window exists only so that the control has
  // an HWND like the others.
  FileDialogControl(const FileDialogSettings& settings, std::unique_ptr<HiddenWindow> window)
      : dialog_(settings), window_(std::move(window)) {}
  HWND hwnd() const override { return window_->hwnd(); }
  Text read_text(int property) override { return dialog_.text_property(property); }
  void write_text(int property, const char* value) override { dialog_.set_text_property(property, value); }
  void write_integer(int property, int32_t value) override { dialog_.set_integer_property(property, value); }
  // Opens the dialog from the stored properties and returns its result.
  bool show() override { return show_file_dialog(dialog_); }

 private:
  FileDialog dialog_;
  std::unique_ptr<HiddenWindow> window_;
};

// Only registering a window is forwarded; the got-file event is wired up when the target is made.
class DropTargetControl : public Control {
 public:
  explicit DropTargetControl(std::unique_ptr<DropTarget> target) : target_(std::move(target)) {}
  HWND hwnd() const override { return target_->hwnd(); }
  bool register_window(HWND window) override { return target_->register_window(window); }

 private:
  std::unique_ptr<DropTarget> target_;
};

}  // namespace

// Gives null when the picture box cannot be made.
std::unique_ptr<Control> create_picture_box(ByteSpan settings, const ControlPlace& place, HWND parent) {
  std::unique_ptr<PictureBox> box = PictureBox::create(settings, place, parent);
  if (!box) return nullptr;
  return std::make_unique<PictureBoxControl>(std::move(box));
}

std::unique_ptr<Control> create_picture_button(ByteSpan settings, const ControlPlace& place, HWND parent,
                                               EventSink events) {
  std::unique_ptr<PictureButton> button = PictureButton::create(settings, place, parent);
  if (!button) return nullptr;
  // A click is raised as kEventClicked with no argument; the sink is captured by value, so the
  // handler keeps its own copy.
  button->set_click_handler([events] { events(kEventClicked, nullptr); });
  // The settings are parsed a second time here only to keep the normal picture for rescaling. If
  // that parse fails, the empty Bytes make set_dpi do nothing.
  std::optional<PictureButtonSettings> parsed = parse_picture_button_settings(settings);
  auto control =
      std::make_unique<PictureButtonControl>(std::move(button), parsed ? Bytes::copy_of(parsed->normal) : Bytes());
  // Scales the picture at once when the window starts at a DPI other than 96.
  control->set_dpi(place.dpi);
  return control;
}

std::unique_ptr<Control> create_file_dialog(ByteSpan settings, const ControlPlace& place, HWND parent) {
  std::optional<FileDialogSettings> parsed = parse_file_dialog_settings(settings);
  // Settings are parsed before any window is made, so bad settings leave no hidden window behind.
  if (!parsed) return nullptr;
  std::unique_ptr<HiddenWindow> window = create_hidden_control_window(parent, place);
  if (!window) return nullptr;
  return std::make_unique<FileDialogControl>(*parsed, std::move(window));
}

std::unique_ptr<Control> create_drop_target(ByteSpan settings, const ControlPlace& place, HWND parent,
                                            EventSink events) {
  std::unique_ptr<DropTarget> target = DropTarget::create(settings, place, parent);
  if (!target) return nullptr;
  // The dropped file's text becomes the argument of kEventGotFile.
  target->set_got_file_handler([events](const char* text) { events(kEventGotFile, text); });
  return std::make_unique<DropTargetControl>(std::move(target));
}

}  // namespace korvane
