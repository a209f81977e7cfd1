#include "picture/imaging/scaler.h"

#include <algorithm>
#include <memory>
#include <numeric>
#include <vector>

namespace korvane {
namespace {

// Exact area averaging. Along one axis, in units of 1 / (kSubpixels * t) of a source pixel (t
// target pixels), source pixel i covers [i * kSubpixels * t, (i + 1) * kSubpixels * t) and target
// pixel j covers [from * t + j * L, from * t + (j + 1) * L), the chosen stretch of the source
// being [from, from + L) in subpixels; so every overlap is an integer. Dividing all positions by
// their greatest common divisor keeps the numbers small (for the whole picture they come out as
// s source and t target pixels over gcd(s, t), whatever kSubpixels is). A target pixel's span is
// cut into a partial first source pixel, whole interior pixels (weight `full` each) and a partial
// last pixel, which lets the interior be summed without multiplications when shrinking.
struct Span {
  int32_t first = 0;     // first source index touched
  int32_t interior = 0;  // whole source pixels after `first`, each of weight `full`
  uint64_t first_weight = 0;
  uint64_t last_weight = 0;  // of source index first + interior + 1; 0 when there is none
};

struct AxisWeights {
  std::vector<Span> spans;  // one per target pixel
  uint64_t full = 0;        // weight of a whole source pixel
  uint64_t total = 0;       // sum of one target pixel's weights
};

// `from` and `to` are subpixel positions with 0 <= from < to, checked by the caller.
AxisWeights axis_weights(int64_t from, int64_t to, int32_t target) {
  AxisWeights axis;
  const uint64_t length = static_cast<uint64_t>(to - from);
  const uint64_t pixel = static_cast<uint64_t>(kSubpixels) * static_cast<uint64_t>(target);
  const uint64_t origin = static_cast<uint64_t>(from) * static_cast<uint64_t>(target);
  const uint64_t g = std::gcd(std::gcd(length, pixel), origin);
  const uint64_t s = length / g;  // a target pixel's length in units
  const uint64_t t = pixel / g;   // a source pixel's length in units
  const uint64_t start = origin / g;
  axis.full = t;
  axis.total = s;
  axis.spans.resize(static_cast<size_t>(target));
  for (int32_t j = 0; j < target; ++j) {
    const uint64_t a = start + static_cast<uint64_t>(j) * s;
    const uint64_t b = a + s;
    const uint64_t first = a / t;
    const uint64_t last = (b - 1) / t;
    Span& span = axis.spans[static_cast<size_t>(j)];
    span.first = static_cast<int32_t>(first);
    if (first == last) {
      span.first_weight = s;
    } else {
      span.first_weight = (first + 1) * t - a;
      span.last_weight = b - last * t;
      span.interior = static_cast<int32_t>(last - first - 1);
    }
  }
  return axis;
}

bool usable(const ImageView& v) {
  return v.rows && v.width > 0 && v.height > 0 && (v.bytes_per_pixel == 3 || v.bytes_per_pixel == 4);
}
bool usable(const MutableImageView& v) {
  return v.rows && v.width > 0 && v.height > 0 && (v.bytes_per_pixel == 3 || v.bytes_per_pixel == 4);
}

const uint8_t* row_at(const ImageView& v, int32_t y) { return v.rows + static_cast<ptrdiff_t>(y) * v.stride; }
uint8_t* row_at(const MutableImageView& v, int32_t y) { return v.rows + static_cast<ptrdiff_t>(y) * v.stride; }

// Channels averaged: blue, green and red. A fourth byte is unused (0 in every picture the box
// scales) and written as 0, which is also its average: a quarter less work per source pixel.
int32_t channels_of(const ImageView&, const MutableImageView&) { return 3; }

// One source row filtered horizontally: per target pixel and channel, the weighted sum of the
// source pixels it covers (at most source width * 255 * total).
// `row` holds bytes, or sums of bytes down whole source rows (the column-first scale below);
// its first pixel is source column `row_column`.
template <int kSourceBpp, typename Value>
void filter_row(const Value* row, int32_t row_column, const AxisWeights& axis, int32_t first_column, int32_t end_column,
                int32_t channels, uint64_t* out) {
  // One pass over each span's interior for all channels at once: the row is read in order,
  // which is what keeps a 100-megapixel source at memory speed.
  for (int32_t x = first_column; x < end_column; ++x) {
    const Span& span = axis.spans[static_cast<size_t>(x)];
    const Value* p = row + static_cast<ptrdiff_t>(span.first - row_column) * kSourceBpp;
    uint64_t interior[4] = {0, 0, 0, 0};
    const Value* q = p + kSourceBpp;
    for (int32_t k = 0; k < span.interior; ++k, q += kSourceBpp) {
      interior[0] += q[0];
      interior[1] += q[1];
      interior[2] += q[2];
    }
    const Value* last = p + static_cast<ptrdiff_t>(span.interior + 1) * kSourceBpp;
    for (int32_t c = 0; c < channels; ++c) {
      uint64_t sum = span.first_weight * p[c] + interior[c] * axis.full;
      if (span.last_weight) sum += span.last_weight * last[c];
      *out++ = sum;
    }
  }
}

void write_pixel_row(const uint64_t* sums, uint64_t total, int32_t width, int32_t channels, uint8_t* out,
                     int32_t target_bpp) {
  const uint64_t half = total / 2;
  for (int32_t x = 0; x < width; ++x) {
    for (int32_t c = 0; c < channels; ++c) out[c] = static_cast<uint8_t>((sums[c] + half) / total);
    if (target_bpp == 4 && channels == 3) out[3] = 0;
    sums += channels;
    out += target_bpp;
  }
}

// Streams the source once, top to bottom: each source row is filtered horizontally once (the
// last filtered row is kept, since neighbouring target rows can share a source row) and added,
// weighted, into the current target row's sums.
template <int kSourceBpp>
bool area_average(const ImageView& source, const MutableImageView& target, const AxisWeights& columns,
                  const AxisWeights& rows, const PixelRect& area, RowGate* gate) {
  const int32_t channels = channels_of(source, target);
  const int32_t width = area.right - area.left;
  const size_t row_values = static_cast<size_t>(width) * static_cast<size_t>(channels);
  std::vector<uint64_t> filtered(row_values);
  std::vector<uint64_t> sums(row_values);
  int32_t filtered_index = -1;
  bool abandoned = false;
  auto filtered_row = [&](int32_t y) -> const uint64_t* {
    if (y != filtered_index && gate && !abandoned && !gate->wait_for_rows(y + 1)) abandoned = true;
    if (abandoned) return filtered.data();
    if (y != filtered_index) {
      filter_row<kSourceBpp>(row_at(source, y), 0, columns, area.left, area.right, channels, filtered.data());
      filtered_index = y;
    }
    return filtered.data();
  };
  auto add = [&](int32_t y, uint64_t weight) {
    const uint64_t* f = filtered_row(y);
    for (size_t i = 0; i < row_values; ++i) sums[i] += weight * f[i];
  };
  const uint64_t total = columns.total * rows.total;
  for (int32_t ty = area.top; ty < area.bottom; ++ty) {
    const Span& span = rows.spans[static_cast<size_t>(ty)];
    std::fill(sums.begin(), sums.end(), 0);
    add(span.first, span.first_weight);
    for (int32_t k = 1; k <= span.interior; ++k) add(span.first + k, rows.full);
    if (span.last_weight) add(span.first + span.interior + 1, span.last_weight);
    if (abandoned) return false;
    write_pixel_row(sums.data(), total, width, channels,
                    row_at(target, ty) + static_cast<ptrdiff_t>(area.left) * target.bytes_per_pixel,
                    target.bytes_per_pixel);
  }
  return true;
}

// Shrinking rows: the whole source rows under one target row are first added up column by column
// into 16-bit sums, each source byte once, in a loop the compiler runs many bytes at a time; then
// only those sums and the partly covered rows at the two ends are filtered horizontally. The
// sums are the same exact integers as in area_average(), so are the bytes. Up to 256 whole rows
// per target row (255 * 256 stays in 16 bits): shrinking rows by more falls back to area_average().
constexpr int32_t kMaxSummedRows = 256;

// The column sums' inner loops, kept out of line: inlined into the row bookkeeping around them,
// GCC 12 leaves them a byte at a time; on their own it runs them sixteen bytes at a time.
[[gnu::noinline]] void start_column_sums(uint16_t* acc, const uint8_t* r, size_t n) {
  for (size_t i = 0; i < n; ++i) acc[i] = r[i];
}
[[gnu::noinline]] void start_column_sums(uint16_t* acc, const uint8_t* r, const uint8_t* r2, size_t n) {
  for (size_t i = 0; i < n; ++i) acc[i] = static_cast<uint16_t>(r[i] + r2[i]);
}
[[gnu::noinline]] void add_to_column_sums(uint16_t* acc, const uint8_t* r, size_t n) {
  for (size_t i = 0; i < n; ++i) acc[i] = static_cast<uint16_t>(acc[i] + r[i]);
}
[[gnu::noinline]] void add_to_column_sums(uint16_t* acc, const uint8_t* r, const uint8_t* r2, size_t n) {
  for (size_t i = 0; i < n; ++i) acc[i] = static_cast<uint16_t>(acc[i] + r[i] + r2[i]);
}

template <int kSourceBpp>
bool area_average_columns_first(const ImageView& source, const MutableImageView& target, const AxisWeights& columns,
                                const AxisWeights& rows, const PixelRect& area, RowGate* gate) {
  // The source bytes under the area's columns, all bytes of each pixel (the unused fourth one
  // too: the column loop stays one plain run of bytes).
  const Span& first_span = columns.spans[static_cast<size_t>(area.left)];
  const Span& last_span = columns.spans[static_cast<size_t>(area.right - 1)];
  const int32_t first_column = first_span.first;
  const int32_t end_column = last_span.first + last_span.interior + (last_span.last_weight ? 2 : 1);
  const size_t values = static_cast<size_t>(end_column - first_column) * kSourceBpp;
  const ptrdiff_t offset = static_cast<ptrdiff_t>(first_column) * kSourceBpp;
  const int32_t width = area.right - area.left;
  const size_t row_values = static_cast<size_t>(width) * 3;
  std::vector<uint16_t> whole_rows(values);
  std::vector<uint64_t> filtered_whole(row_values), filtered_edge(row_values), sums(row_values);
  int32_t rows_there = 0;
  auto row = [&](int32_t y) -> const uint8_t* {
    if (gate)
      for (; rows_there <= y; ++rows_there)
        if (!gate->wait_for_rows(rows_there + 1)) return nullptr;
    return row_at(source, y) + offset;
  };
  // A partly covered row is usually shared by two neighbouring target rows: filtered once.
  int32_t edge_index = -1;
  auto edge = [&](int32_t y) -> const uint64_t* {
    if (y != edge_index) {
      const uint8_t* r = row(y);
      if (!r) return nullptr;
      filter_row<kSourceBpp>(r, first_column, columns, area.left, area.right, 3, filtered_edge.data());
      edge_index = y;
    }
    return filtered_edge.data();
  };
  const uint64_t total = columns.total * rows.total;
  for (int32_t ty = area.top; ty < area.bottom; ++ty) {
    const Span& span = rows.spans[static_cast<size_t>(ty)];
    const uint64_t* f = edge(span.first);
    if (!f) return false;
    for (size_t i = 0; i < row_values; ++i) sums[i] = span.first_weight * f[i];
    if (span.interior > 0) {
      // Two rows at a time where there are two: the sums are read and written half as often.
      uint16_t* acc = whole_rows.data();
      const uint8_t* r = row(span.first + 1);
      if (!r) return false;
      int32_t k = 2;
      if (span.interior >= 2) {
        const uint8_t* r2 = row(span.first + 2);
        if (!r2) return false;
        start_column_sums(acc, r, r2, values);
        k = 3;
      } else {
        start_column_sums(acc, r, values);
      }
      for (; k + 1 <= span.interior; k += 2) {
        r = row(span.first + k);
        const uint8_t* r2 = r ? row(span.first + k + 1) : nullptr;
        if (!r2) return false;
        add_to_column_sums(acc, r, r2, values);
      }
      if (k <= span.interior) {
        r = row(span.first + k);
        if (!r) return false;
        add_to_column_sums(acc, r, values);
      }
      filter_row<kSourceBpp>(acc, first_column, columns, area.left, area.right, 3, filtered_whole.data());
      for (size_t i = 0; i < row_values; ++i) sums[i] += rows.full * filtered_whole[i];
    }
    if (span.last_weight) {
      f = edge(span.first + span.interior + 1);
      if (!f) return false;
      for (size_t i = 0; i < row_values; ++i) sums[i] += span.last_weight * f[i];
    }
    write_pixel_row(sums.data(), total, width, 3,
                    row_at(target, ty) + static_cast<ptrdiff_t>(area.left) * target.bytes_per_pixel,
                    target.bytes_per_pixel);
  }
  return true;
}

// The sums above stay below total * 255; beyond this many weight units per target pixel they
// could leave 64 bits, and the nearest-pixel scaler stands in (no real picture comes near: the
// decoders refuse anything above 2^28 pixels).
constexpr uint64_t kMaxTotal = uint64_t{1} << 55;
constexpr int64_t kMaxPosition = int64_t{1} << 62;

PixelRect clipped(const PixelRect& r, int32_t width, int32_t height) {
  PixelRect c{std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, width), std::min(r.bottom, height)};
  return c.empty() ? PixelRect{} : c;
}

// On one axis: the first target pixel whose span reaches past the start of source pixel
// `source_index`, and the end of those whose span starts before source position `source_end`.
int32_t first_target_touching(int32_t source_index, int32_t source, int32_t target) {
  return static_cast<int32_t>(static_cast<uint64_t>(source_index) * static_cast<uint64_t>(target) /
                              static_cast<uint64_t>(source));
}
int32_t end_target_touching(int32_t source_end, int32_t source, int32_t target) {
  const uint64_t s = static_cast<uint64_t>(source);
  return static_cast<int32_t>((static_cast<uint64_t>(source_end) * static_cast<uint64_t>(target) + s - 1) / s);
}

}  // namespace

PixelRect target_area_of(const PixelRect& changed, int32_t source_width, int32_t source_height, int32_t target_width,
                         int32_t target_height) {
  if (source_width <= 0 || source_height <= 0 || target_width <= 0 || target_height <= 0) return PixelRect{};
  const PixelRect c = clipped(changed, source_width, source_height);
  if (c.empty()) return PixelRect{};
  // Target pixel j covers source positions [j * sw / tw, (j + 1) * sw / tw); it overlaps source
  // pixel i when j * sw < (i + 1) * tw and (j + 1) * sw > i * tw. The nearest-pixel scaler
  // samples inside that same span, so the one rectangle serves both.
  return PixelRect{first_target_touching(c.left, source_width, target_width),
                   first_target_touching(c.top, source_height, target_height),
                   end_target_touching(c.right, source_width, target_width),
                   end_target_touching(c.bottom, source_height, target_height)};
}

void scale_nearest_area(const ImageView& source, const MutableImageView& target, const PixelRect& whole) {
  if (!usable(source) || !usable(target)) return;
  const PixelRect area = clipped(whole, target.width, target.height);
  if (area.empty()) return;
  const int32_t channels = channels_of(source, target);
  // Each target pixel takes the source pixel under its centre.
  std::vector<int32_t> columns(static_cast<size_t>(target.width));
  for (int32_t x = area.left; x < area.right; ++x) {
    columns[static_cast<size_t>(x)] = static_cast<int32_t>(
        (static_cast<uint64_t>(2 * static_cast<int64_t>(x) + 1) * static_cast<uint64_t>(source.width)) /
        (2 * static_cast<uint64_t>(target.width)));
  }
  for (int32_t y = area.top; y < area.bottom; ++y) {
    const int32_t sy = static_cast<int32_t>(
        (static_cast<uint64_t>(2 * static_cast<int64_t>(y) + 1) * static_cast<uint64_t>(source.height)) /
        (2 * static_cast<uint64_t>(target.height)));
    const uint8_t* in = row_at(source, sy);
    uint8_t* out = row_at(target, y) + static_cast<ptrdiff_t>(area.left) * target.bytes_per_pixel;
    for (int32_t x = area.left; x < area.right; ++x) {
      const uint8_t* p = in + static_cast<ptrdiff_t>(columns[static_cast<size_t>(x)]) * source.bytes_per_pixel;
      for (int32_t c = 0; c < channels; ++c) out[c] = p[c];
      if (target.bytes_per_pixel == 4 && channels == 3) out[3] = 0;
      out += target.bytes_per_pixel;
    }
  }
}

void scale_nearest(const ImageView& source, const MutableImageView& target) {
  scale_nearest_area(source, target, PixelRect{0, 0, target.width, target.height});
}

void scale_area_average(const ImageView& source, const MutableImageView& target) {
  scale_area_average_rows(source, target, 0, usable(target) ? target.height : 0);
}

namespace {
bool scale_area(const ImageView& source, const SourceRect& from, const MutableImageView& target, const PixelRect& whole,
                RowGate* gate) {
  if (!usable(source) || !usable(target)) return false;
  const PixelRect area = clipped(whole, target.width, target.height);
  if (area.empty()) return false;
  if (from.left < 0 || from.top < 0 || from.right <= from.left || from.bottom <= from.top ||
      from.right > int64_t{source.width} * kSubpixels || from.bottom > int64_t{source.height} * kSubpixels)
    return false;
  // Span positions reach from.right * target.width units: kept well inside 64 bits.
  if (from.right > kMaxPosition / target.width || from.bottom > kMaxPosition / target.height) return false;
  const AxisWeights columns = axis_weights(from.left, from.right, target.width);
  const AxisWeights rows = axis_weights(from.top, from.bottom, target.height);
  if (columns.total > kMaxTotal / rows.total) {
    const SourceRect whole_picture = whole_source(source.width, source.height);
    if (from.left != 0 || from.top != 0 || from.right != whole_picture.right || from.bottom != whole_picture.bottom)
      return false;
    if (gate && !gate->wait_for_rows(source.height)) return false;
    scale_nearest_area(source, target, area);
    return true;
  }
  // Enlarging rows would add each source row into several target rows: the source is then
  // filtered row by row once instead.
  if (rows.total >= rows.full && rows.total / rows.full < kMaxSummedRows)
    return source.bytes_per_pixel == 4 ? area_average_columns_first<4>(source, target, columns, rows, area, gate)
                                       : area_average_columns_first<3>(source, target, columns, rows, area, gate);
  return source.bytes_per_pixel == 4 ? area_average<4>(source, target, columns, rows, area, gate)
                                     : area_average<3>(source, target, columns, rows, area, gate);
}

bool scale_area(const ImageView& source, const MutableImageView& target, const PixelRect& whole, RowGate* gate) {
  return scale_area(source, whole_source(source.width, source.height), target, whole, gate);
}
}  // namespace

SourceRect whole_source(int32_t width, int32_t height) {
  return SourceRect{0, 0, int64_t{width} * kSubpixels, int64_t{height} * kSubpixels};
}

bool scale_area_average_from(const ImageView& source, const SourceRect& from, const MutableImageView& target) {
  return scale_area(source, from, target, PixelRect{0, 0, target.width, usable(target) ? target.height : 0}, nullptr);
}

void scale_area_average_rows(const ImageView& source, const MutableImageView& target, int32_t first_row,
                             int32_t end_row) {
  scale_area(source, target, PixelRect{0, first_row, target.width, end_row}, nullptr);
}

void scale_area_average_area(const ImageView& source, const MutableImageView& target, const PixelRect& area) {
  scale_area(source, target, area, nullptr);
}

bool scale_area_average(const ImageView& source, const MutableImageView& target, RowGate& gate) {
  return scale_area(source, target, PixelRect{0, 0, target.width, usable(target) ? target.height : 0}, &gate);
}

}  // namespace korvane
