// Shared by the picture tests: a scratch folder, ImageMagick to make fixtures and to decode them
// for comparison, small byte writers for fixtures we build ourselves, and the decoded picture
// as top-down blue-green-red rows (ImageMagick's "bgr:" layout).
#pragma once
#include <dirent.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "tests/instruments/shown_picture.h"
#include "picture/picture.h"

namespace korvane::test {

using ByteVector = std::vector<uint8_t>;

inline ByteSpan span_of(const ByteVector& v) { return ByteSpan{v.data(), v.size()}; }

inline const std::string& scratch_dir() {
  static const std::string dir = [] {
    char pattern[] = "/tmp/korvane-picture-XXXXXX";
    const char* made = mkdtemp(pattern);
    return std::string(made ? made : "/tmp");
  }();
  return dir;
}

inline std::string scratch_path(const std::string& name) { return scratch_dir() + "/" + name; }

inline ByteVector read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return ByteVector(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_bytes(const std::string& path, const ByteVector& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The names in a folder, temporary files included.
inline int entries_in(const std::string& folder) {
  int n = 0;
  if (DIR* d = opendir(folder.c_str())) {
    while (const dirent* e = readdir(d)) n += std::string(e->d_name) != "." && std::string(e->d_name) != "..";
    closedir(d);
  }
  return n;
}

// Runs ImageMagick's convert with the arguments; true on success.
inline bool convert(const std::string& arguments) {
  const std::string command = "convert " + arguments + " 2>/dev/null";
  return std::system(command.c_str()) == 0;
}

// ImageMagick's decode of a file (its first frame, flattened on white) as top-down BGR rows.
inline ByteVector imagemagick_bgr(const std::string& path, const std::string& options = "") {
  const std::string out = path + ".bgr";
  if (!convert("'" + path + "[0]' " + options + " -background white -flatten -depth 8 bgr:'" + out + "'")) return {};
  return read_bytes(out);
}

// Our decode as top-down BGR rows: what the picture box shows before scaling.
inline ByteVector our_bgr(const ByteVector& file, int32_t* width = nullptr, int32_t* height = nullptr) {
  std::optional<StillPicture> image = picture_as_shown(span_of(file));
  if (!image) return {};
  if (width) *width = image->width;
  if (height) *height = image->height;
  return ByteVector(image->pixels.bytes.get(), image->pixels.bytes.get() + image->pixels.size);
}

inline void put16(ByteVector& v, size_t at, uint32_t x) {
  if (v.size() < at + 2) v.resize(at + 2);
  v[at] = uint8_t(x);
  v[at + 1] = uint8_t(x >> 8);
}
inline void put32(ByteVector& v, size_t at, uint32_t x) {
  put16(v, at, x);
  put16(v, at + 2, x >> 16);
}
inline void append(ByteVector& v, std::initializer_list<int> bytes) {
  for (int b : bytes) v.push_back(uint8_t(b));
}

}  // namespace korvane::test
