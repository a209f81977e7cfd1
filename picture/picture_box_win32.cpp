#include "picture/picture_box_win32.h"

#include <optional>
#include <utility>

#include "picture/avatar_renderer.h"
#include "picture/gif.h"
#include "picture/gif_animation.h"
#include "picture/gif_player_win32.h"
#include "picture/icon_win32.h"
#include "picture/picture.h"
#include "picture/picture_box.h"
#include "picture/scaled_picture_win32.h"
#include "picture/true_colour.h"
#include "win/colours.h"
#include "win/device_contexts.h"
#include "win/live_counts.h"
#include "win/window_base.h"

namespace korvane {
namespace {
constexpr char kClassName[] = "KorvanePicBox";
}  // namespace

class PictureBox::State : public WindowBase<PictureBox::State> {
 public:
  explicit State(const PictureBoxSettings& settings)
      : background_(CreateSolidBrush(background_colour(settings.background_colour))) {}
  // The player draws into the window: it is stopped before the window goes.
  ~State() {
    player_.reset();
    destroy_window();
  }

  bool create(const ControlPlace& place, HWND parent) { return create_window(child_window(kClassName, place, parent)); }
  HANDLE player_thread() const { return player_ ? player_->thread() : nullptr; }
  void set_picture(Bytes bytes);
  Bytes make_avatar(uint32_t window_background) const;

 private:
  friend class WindowBase<PictureBox::State>;
  LRESULT on_message(UINT message, WPARAM w, LPARAM l);
  void on_paint();
  void discard_picture();
  void show_gif(ByteSpan bytes);
  void show_still(ByteSpan bytes, PictureKind kind);
  bool paints_area_average() const;

  BrushHandle background_;
  Bytes picture_bytes_;
  std::optional<DecodedPicture> picture_;
  TrueColourPicture true_colour_;  // bmp, jpeg, pcx: the pixels the scaler reads
  IconHandle icon_;                // icon and cursor kinds
  // The chosen icon image over white, scaled as any picture where it can be drawn without the
  // system (DIB-form images), so that the screen and the avatar show the same pixels.
  std::optional<TrueColourImage> icon_pixels_;
  std::optional<GifCanvas> single_image_;
  uint64_t picture_version_ = 0;  // bumped by every set picture; keys the scaled cache
  ScaledImage scaled_picture_;
  std::unique_ptr<GifPlayer> player_;  // animated GIFs
};

LRESULT PictureBox::State::on_message(UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_ERASEBKGND: return 1;  // painting fills the background
    case WM_PAINT: on_paint(); return 0;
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
  if (!picture_) return;
  const StretchMode mode = current_stretch_mode(dc);
  switch (picture_->kind) {
    case PictureKind::icon:
    case PictureKind::cursor:
      if (icon_pixels_) {
        if (scaled_picture_.ensure(bottom_up_view(*icon_pixels_), size, mode, picture_version_))
          scaled_picture_.draw(dc);
      } else if (icon_) {
        DrawIconEx(dc, 0, 0, icon_.get(), size.cx, size.cy, 0, nullptr, DI_NORMAL);
      }
      return;
    case PictureKind::gif:
      if (single_image_) {
        if (scaled_picture_.ensure(single_image_->view(), size, mode, picture_version_)) scaled_picture_.draw(dc);
      } else if (player_ && !player_->started()) {
        player_->start();
      } else if (player_) {
        player_->paint(dc, size, mode);
      }
      return;
    default:
      if (scaled_picture_.ensure(true_colour_.view, size, mode, picture_version_, picture_->orientation))
        scaled_picture_.draw(dc);
      return;
  }
}

void PictureBox::State::discard_picture() {
  player_.reset();
  single_image_.reset();
  icon_.reset();
  icon_pixels_.reset();
  true_colour_ = TrueColourPicture{};
  picture_.reset();
  scaled_picture_ = ScaledImage{};
  ++picture_version_;
}

void PictureBox::State::set_picture(Bytes bytes) {
  // The player reads the bytes it plays: it is stopped before they go.
  discard_picture();
  picture_bytes_ = std::move(bytes);
  const ByteSpan kept = picture_bytes_.span();
  const PictureKind kind = kept.empty() ? PictureKind::unrecognised : recognise_picture(kept);
  if (kind == PictureKind::gif) {
    show_gif(kept);
  } else if (kind != PictureKind::unrecognised) {
    show_still(kept, kind);
  }
  if (hwnd()) InvalidateRect(hwnd(), nullptr, FALSE);
}

void PictureBox::State::show_gif(ByteSpan bytes) {
  GifStream stream;
  if (!parse_gif_header(bytes, stream)) return;
  // The first frame is decoded now only to tell a single image from an animation.
  GifFrame first;
  const bool got_frame = next_gif_frame(stream, first);
  if (gif_is_single_image(stream)) {
    if (got_frame) single_image_ = canvas_of_frame(first);
  } else {
    rewind_gif(stream);
    player_ = std::make_unique<GifPlayer>(hwnd(), std::make_unique<GifAnimation>(std::move(stream)));
  }
  picture_.emplace();
  picture_->kind = PictureKind::gif;
}

bool PictureBox::State::paints_area_average() const {
  if (!hwnd()) return false;
  WindowDc dc = WindowDc::client(hwnd());
  return dc && current_stretch_mode(dc.get()) == StretchMode::area_average;
}

void PictureBox::State::show_still(ByteSpan bytes, PictureKind kind) {
  // A JPEG is scaled beside its decoder where the paint would area-average.
  const SIZE size = hwnd() ? client_size(hwnd()) : SIZE{0, 0};
  std::optional<StreamingScale> streaming;
  if (kind == PictureKind::jpeg && paints_area_average()) streaming.emplace(size);
  picture_ = decode_picture(bytes, streaming ? &*streaming : nullptr);
  if (!picture_) return;
  if (streaming) {
    if (std::optional<std::vector<uint8_t>> scaled = streaming->finish())
      scaled_picture_.adopt(std::move(*scaled), size, StretchMode::area_average, picture_version_);
  }
  if (picture_->kind == PictureKind::icon || picture_->kind == PictureKind::cursor) {
    icon_pixels_ = to_true_colour(*picture_, bytes);
    if (!icon_pixels_) icon_ = make_system_icon(bytes, picture_->icon_image);
  } else {
    true_colour_ = true_colour_of(*picture_);
  }
}

Bytes PictureBox::State::make_avatar(uint32_t window_background) const {
  if (player_) return player_->make_avatar(window_background);
  // What the box keeps when it is the avatar's frame already: the picture area-averaged to the
  // avatar's size and turned (scaling it to its own size copies it as it is). Otherwise, on a
  // display that shows nearest pixels or before the first paint, it is scaled again.
  const SIZE size = client_size(hwnd());
  if (size.cx == kPictureBoxWidth && size.cy == kPictureBoxHeight &&
      scaled_picture_.fits(size.cx, size.cy, StretchMode::area_average, picture_version_)) {
    return make_avatar_file(AvatarPicture{scaled_picture_.kept()}, window_background);
  }
  AvatarPicture shown;  // no picture: the box's white
  if (picture_) {
    switch (picture_->kind) {
      case PictureKind::icon:
      case PictureKind::cursor:
        if (icon_pixels_) shown.pixels = bottom_up_view(*icon_pixels_);
        break;
      case PictureKind::gif:
        if (single_image_) shown.pixels = single_image_->view();
        break;
      default:
        shown.pixels = true_colour_.view;
        shown.orientation = picture_->orientation;
        break;
    }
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

HANDLE PictureBox::player_thread() const { return state_ ? state_->player_thread() : nullptr; }

long PictureBox::live_handles() { return live_system_handles(); }

}  // namespace korvane
