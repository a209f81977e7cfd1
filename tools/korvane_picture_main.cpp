// korvane-picture [--frame K] INPUT OUTPUT.bmp: decodes INPUT as the picture box would and writes
// what it shows, before scaling, as a 24-bit BMP: see-through pixels over white, turned and
// mirrored as the picture's orientation says. Without --frame, what the box shows first (an
// animation's first frame); with it, frame K (0 the first) of an animation as the player shows
// it. Prints "WIDTHxHEIGHT FORMAT". Exit 0; 1 when the data is unrecognised or refused (the
// reason goes to standard error); 2 for usage or file errors.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "picture/formats/format_table.h"
#include "picture/imaging/bmp_file.h"
#include "picture/scene/scene_picture.h"

namespace {

bool read_file(const char* path, std::vector<uint8_t>& out) {
  std::FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  uint8_t chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) out.insert(out.end(), chunk, chunk + n);
  const bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

int usage() {
  std::fprintf(stderr, "usage: korvane-picture [--frame K] INPUT OUTPUT.bmp\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<uint32_t> frame;
  int first = 1;
  if (argc == 5 && std::strcmp(argv[1], "--frame") == 0) {
    char* end = nullptr;
    const unsigned long k = std::strtoul(argv[2], &end, 10);
    if (!*argv[2] || *end || k > UINT32_MAX) return usage();
    frame = static_cast<uint32_t>(k);
    first = 3;
  } else if (argc != 3) {
    return usage();
  }
  const char* input_path = argv[first];
  const char* output_path = argv[first + 1];
  std::vector<uint8_t> input;
  if (!read_file(input_path, input)) {
    std::fprintf(stderr, "korvane-picture: cannot read %s\n", input_path);
    return 2;
  }
  korvane::DecodeFailure why = korvane::DecodeFailure::none;
  korvane::ScenePicture picture(korvane::open_picture(korvane::Bytes::copy_of(input.data(), input.size()), &why),
                                korvane::kWhite);
  if (picture.empty()) {
    std::fprintf(stderr, "korvane-picture: refused: %s\n", korvane::decode_failure_name(why));
    return 1;
  }
  // What the box shows first is an animation's first frame; the player counts on past its last.
  if (picture.animated()) {
    for (uint32_t i = 0; i <= frame.value_or(0); ++i) picture.step();
  } else if (frame.value_or(0) != 0) {
    std::fprintf(stderr, "korvane-picture: refused: %s\n",
                 korvane::decode_failure_name(korvane::DecodeFailure::no_pixels));
    return 1;
  }
  const korvane::Scene scene = picture.scene();
  const korvane::Extent shown = korvane::shown_extent(scene);
  const std::optional<std::vector<uint8_t>> pixels = korvane::shown_pixels(scene);
  if (!pixels) {
    std::fprintf(stderr, "korvane-picture: refused: %s\n",
                 korvane::decode_failure_name(korvane::DecodeFailure::no_pixels));
    return 1;
  }
  const korvane::Bytes file =
      korvane::encode_bmp(korvane::ImageView{pixels->data(), shown.width, shown.height, shown.width * 3, 3});
  std::FILE* out = file.size() == 0 ? nullptr : std::fopen(output_path, "wb");
  if (!out) {
    std::fprintf(stderr, "korvane-picture: cannot write %s\n", output_path);
    return 2;
  }
  const bool written = std::fwrite(file.data(), 1, size_t(file.size()), out) == size_t(file.size());
  if (std::fclose(out) != 0 || !written) {
    std::fprintf(stderr, "korvane-picture: cannot write %s\n", output_path);
    return 2;
  }
  std::printf("%dx%d %s\n", shown.width, shown.height, picture.opened().format->name);
  return 0;
}
