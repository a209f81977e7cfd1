#include "fuzz/fuzz_checks.h"
#include "picture/formats/format_table.h"
#include "picture/scene/scene_picture.h"

// Every row of the table of formats, as the picture box reaches it: recognition, then the
// animation when the row can animate (a few steps), else the still picture and what the box
// shows of it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const korvane::ByteSpan bytes{data, size};
  const korvane::PictureFormat* format = korvane::recognise_format(bytes);
  if (!format) return 0;
  if (format->open_animation) {
    if (std::unique_ptr<korvane::Animation> animation = format->open_animation(bytes, nullptr)) {
      const korvane::ImageView canvas = animation->canvas();
      // Keep each input cheap: a large canvas only costs time, not coverage.
      for (int i = 0; i < 4 && (!canvas.rows || uint64_t(canvas.width) * canvas.height <= (1u << 20)); ++i) {
        animation->step();
        animation->delay_ms();
      }
      return 0;
    }
  }
  if (auto picture = format->decode(bytes, nullptr)) {
    korvane::check_decoded(*picture);
    if (uint64_t(picture->width) * picture->height <= (1u << 22)) {
      korvane::OpenedPicture opened;
      opened.still = std::move(picture);
      const korvane::ScenePicture shown(std::move(opened), korvane::kWhite);
      const korvane::Scene scene = shown.scene(korvane::PictureView{}, korvane::Turn{1, true});
      const korvane::Extent extent = korvane::shown_extent(scene);
      auto pixels = korvane::shown_pixels(scene);
      if (!pixels || pixels->size() != size_t(extent.width) * extent.height * 3) std::abort();
    }
  }
  return 0;
}
