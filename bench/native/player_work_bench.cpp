// The work behind two Wine figures, on one thread and without the platform, so that it can be
// counted in instructions (valgrind --tool=callgrind) on a machine too busy for clocks:
//   gif_player_step_ms     one frame step of the 1000 x 1000 GIF that gif_player_cpu plays (decode,
//                          composition onto the canvas), and what it changed composed over white
//                          (unless the canvas is opaque) and scaled to 150 x 150, per frame
//   apng_player_step_ms    the same for that animation as an animated PNG (anim_player_cpu_apng)
//   webp_player_step_ms    the same as an animated WebP (anim_player_cpu_webp)
//   jpeg_decode_24mp_ms    the bare decode of the 24-megapixel JPEG that import_vs_decode imports
//   jpeg_scale_24mp_ms     the area-averaging of its pixels to 150 x 150, as the scale beside the
//                          decoder does it (asking for each row before reading it)
// With an argument "gif", "apng", "webp" or "jpeg" only that part runs; with "--digests" after
// it, a digest of each scaled result follows (what an optimisation must leave as it is).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "bench/common/paired.h"
#include "bench/common/pictures.h"
#include "bench/common/player_animations.h"
#include "picture/formats/decoders.h"
#include "picture/formats/png.h"
#include "picture/formats/webp.h"
#include "picture/imaging/compose.h"
#include "picture/imaging/scaler.h"

namespace {

using namespace korvane;

// A digest of the scaled bytes: what an optimisation must leave as it is.
uint64_t digest(const std::vector<uint8_t>& bytes) {
  uint64_t h = 1469598103934665603u;
  for (uint8_t b : bytes) h = (h ^ b) * 1099511628211u;
  return h;
}

// As the player does it: what a step changed is composed over white unless the canvas is opaque,
// then scaled.
uint64_t player_steps(Animation& animation, int steps) {
  std::vector<uint8_t> scaled(150 * 150 * 4);
  const MutableImageView target{scaled.data(), 150, 150, 600, 4};
  std::vector<uint8_t> composed;
  for (int i = 0; i < steps; ++i) {
    animation.step();
    const ImageView canvas = animation.canvas();
    if (!canvas.rows) return 0;
    const CanvasChange& change = animation.last_change();
    ImageView source = canvas;
    if (!animation.opaque()) {
      composed.resize(size_t(canvas.width) * size_t(canvas.height) * 4);
      const MutableImageView over_white{composed.data(), canvas.width, canvas.height, ptrdiff_t(canvas.width) * 4, 4};
      for (const PixelRect& changed : {change.restored, change.drawn})
        compose_over(canvas, over_white, changed, kWhite);
      source = ImageView{composed.data(), canvas.width, canvas.height, over_white.stride, 4};
    }
    for (const PixelRect& changed : {change.restored, change.drawn}) {
      const PixelRect area = target_area_of(changed, source.width, source.height, 150, 150);
      if (!area.empty()) scale_area_average_area(source, target, area);
    }
  }
  return digest(scaled);
}

struct AllRows : RowGate {
  bool wait_for_rows(int32_t) override { return true; }
};

}  // namespace

int main(int argc, char** argv) {
  const bool jpeg = argc < 2 || std::strcmp(argv[1], "jpeg") == 0;
  const bool digests = argc > 2 && std::strcmp(argv[2], "--digests") == 0;
  using Opener = std::unique_ptr<Animation> (*)(ByteSpan, DecodeFailure*);
  const struct {
    const char* name;
    std::vector<uint8_t> (*make)();
    Opener open;
  } players[] = {{"gif", bench::player_gif, open_gif_animation},
                 {"apng", bench::player_apng, open_png_animation},
                 {"webp", bench::player_webp, open_webp_animation}};
  for (const auto& player : players) {
    if (argc >= 2 && std::strcmp(argv[1], player.name) != 0) continue;
    const std::vector<uint8_t> file = player.make();
    std::unique_ptr<Animation> animation = player.open(ByteSpan{file.data(), file.size()}, nullptr);
    if (!animation) return 1;
    constexpr int kSteps = 20;
    uint64_t scaled = 0;
    const double seconds = bench::seconds_of([&] { scaled = player_steps(*animation, kSteps); });
    std::printf("%s_player_step_ms: %.2f\n", player.name, seconds * 1000 / kSteps);
    if (digests)
      std::printf("%s_player_scaled_digest: %016llx\n", player.name, static_cast<unsigned long long>(scaled));
  }
  if (jpeg) {
    const std::vector<uint8_t> file = bench::photo_like_jpeg(6000, 4000);
    std::optional<StillPicture> decoded;
    const double decode = bench::seconds_of([&] {
      decoded = decode_jpeg(ByteSpan{file.data(), file.size()}, nullptr);
    });
    if (!decoded) return 1;
    const ImageView source = decoded->view();
    std::vector<uint8_t> scaled(150 * 150 * 4);
    AllRows gate;
    const double scale = bench::seconds_of([&] {
      scale_area_average(source, MutableImageView{scaled.data(), 150, 150, 600, 4}, gate);
    });
    std::printf("jpeg_decode_24mp_ms: %.1f\njpeg_scale_24mp_ms: %.1f\n", decode * 1000, scale * 1000);
    if (digests) std::printf("jpeg_scaled_digest: %016llx\n", static_cast<unsigned long long>(digest(scaled)));
  }
  return 0;
}
