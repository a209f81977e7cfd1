// The canvas on which an animation's frames are composed: 4 bytes a pixel (blue, green, red,
// alpha), rows top-down, stride = width * 4, owned by the canvas. A canvas is made opaque white
// and frames are drawn opaque, so it stays opaque throughout. Frames are drawn with a colour key
// (GIF transparency) and clipped to the canvas; one saved area at a time backs the "restore"
// disposals.
#pragma once
#include <cstdint>
#include <optional>
#include <utility>

#include "picture/formats/gif.h"
#include "picture/imaging/image_view.h"
#include "picture/picture.h"

namespace korvane {

class GifCanvas {
 public:
  // An opaque white canvas, or nullopt when a side is not positive, the size is above kMaxCanvasPixels
  // or the memory cannot be had.
  static std::optional<GifCanvas> make(int32_t width, int32_t height);

  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  ImageView view() const;
  // Hands the pixels over (the canvas is empty afterwards).
  PixelBlock take_pixels() { return std::move(pixels_); }
  // 0x00RRGGBB of the pixel at (x, y); (x, y) must lie on the canvas.
  uint32_t pixel_at(int32_t x, int32_t y) const;

  // Draws `frame` with its top-left corner at (left, top), opaque; the part outside the canvas
  // is dropped. With `key_colour` (0x00RRGGBB) every frame pixel of that colour leaves the canvas
  // as it was, whichever table entry it comes from.
  void draw_frame(const GifFrame& frame, int32_t left, int32_t top, std::optional<uint32_t> key_colour);

  // Keeps a copy of the canvas under (left, top, width, height), clipped, replacing any earlier
  // copy; restore_saved_area() puts it back where it came from and drops it.
  void save_area(int32_t left, int32_t top, int32_t width, int32_t height);
  void restore_saved_area();
  bool has_saved_area() const { return saved_.bytes != nullptr; }
  // Where restore_saved_area() would write; empty when nothing is saved.
  PixelRect saved_area() const;

  // The part of (left, top, width, height) that lies on the canvas (empty when none).
  PixelRect area_on_canvas(int32_t left, int32_t top, int32_t width, int32_t height) const;

 private:
  struct Clip {
    int32_t left = 0, top = 0, width = 0, height = 0;
  };
  Clip clip(int32_t left, int32_t top, int32_t width, int32_t height) const;

  int32_t width_ = 0;
  int32_t height_ = 0;
  PixelBlock pixels_;
  Clip saved_place_;
  PixelBlock saved_;
};

}  // namespace korvane
