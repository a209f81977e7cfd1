#include "picture/imaging/scaler.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <numeric>
#include <vector>

#include "picture/imaging/rounded_divider.h"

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
// scales) and written as 0, which is also its average.
int32_t channels_of(const ImageView&, const MutableImageView&) { return 3; }

// One source row filtered horizontally: per target pixel, the weighted sums of the source pixels
// it covers, kLanes of them (every byte of a source pixel, the unused fourth one too, which keeps
// the pixel one run of lanes the compiler adds at once; only the first three are written out).
// A sum is at most source width * 255 * total: `Sum` is chosen to hold it.
// `row` holds bytes, or sums of bytes down source rows (the column-first scale below); its first
// pixel is source column `row_column`.
template <int kLanes, typename Sum, typename Value>
void filter_row(const Value* row, int32_t row_column, const AxisWeights& axis, int32_t first_column, int32_t end_column,
                Sum* out) {
  const Sum full = static_cast<Sum>(axis.full);
  // One pass over each span's interior for all lanes at once: the row is read in order, which is
  // what keeps a 100-megapixel source at memory speed.
  for (int32_t x = first_column; x < end_column; ++x, out += kLanes) {
    const Span& span = axis.spans[static_cast<size_t>(x)];
    const Value* p = row + static_cast<ptrdiff_t>(span.first - row_column) * kLanes;
    const Sum first_weight = static_cast<Sum>(span.first_weight);
    const Sum last_weight = static_cast<Sum>(span.last_weight);
    Sum interior[kLanes] = {};
    const Value* q = p + kLanes;
    for (int32_t k = 0; k < span.interior; ++k, q += kLanes)
      for (int c = 0; c < kLanes; ++c) interior[c] += q[c];
    // Without a last pixel its weight is 0 and `q` may be one past the row: p stands in.
    const Value* last = span.last_weight ? q : p;
    for (int c = 0; c < kLanes; ++c) out[c] = first_weight * p[c] + interior[c] * full + last_weight * last[c];
  }
}

// Blue, green and red of each target pixel, its sums divided by the total; a fourth byte is 0.
template <int kLanes, typename Sum>
void write_pixel_row(const Sum* sums, uint64_t total, int32_t width, uint8_t* out, int32_t target_bpp) {
  const RoundedDivider rounded(total);
  for (int32_t x = 0; x < width; ++x, sums += kLanes, out += target_bpp) {
    for (int c = 0; c < 3; ++c) out[c] = static_cast<uint8_t>(rounded(sums[c]));
    if (target_bpp == 4) out[3] = 0;
  }
}

// Streams the source once, top to bottom: each source row is filtered horizontally once (the
// last filtered row is kept, since neighbouring target rows can share a source row) and added,
// weighted, into the current target row's sums.
template <int kSourceBpp>
bool area_average(const ImageView& source, const MutableImageView& target, const AxisWeights& columns,
                  const AxisWeights& rows, const PixelRect& area, RowGate* gate) {
  const int32_t width = area.right - area.left;
  const size_t row_values = static_cast<size_t>(width) * kSourceBpp;
  std::vector<uint64_t> filtered(row_values);
  std::vector<uint64_t> sums(row_values);
  int32_t filtered_index = -1;
  bool abandoned = false;
  auto filtered_row = [&](int32_t y) -> const uint64_t* {
    if (y != filtered_index && gate && !abandoned && !gate->wait_for_rows(y + 1)) abandoned = true;
    if (abandoned) return filtered.data();
    if (y != filtered_index) {
      filter_row<kSourceBpp, uint64_t>(row_at(source, y), 0, columns, area.left, area.right, filtered.data());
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
    write_pixel_row<kSourceBpp>(sums.data(), total, width,
                                row_at(target, ty) + static_cast<ptrdiff_t>(area.left) * target.bytes_per_pixel,
                                target.bytes_per_pixel);
  }
  return true;
}

// Shrinking rows: each target row's source rows are first weighed and added up column by column,
// each source byte in a loop the compiler runs many bytes at a time, and only then is that one row
// of column values filtered horizontally. The whole rows under the target row are added into 16-bit
// sums first (up to 256 of them: 255 * 256 stays in 16 bits; shrinking rows by more falls back to
// area_average()), then weighed together with the partly covered rows at the two ends. Weighing
// before filtering gives the same exact integers as area_average(), so the same bytes.
constexpr int32_t kMaxSummedRows = 256;

// The loops over a row's bytes, kept out of line: inlined into the row bookkeeping around them,
// GCC 12 leaves them a byte at a time; on their own it runs them many bytes at a time.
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
// A target row's column values: its first row, its whole rows' sums and its last row, weighed.
// With 16-bit weights the compiler multiplies eight values at a time.
template <typename Weight, typename Column>
[[gnu::noinline]] void weigh_columns(Column* __restrict column, const uint8_t* first, Weight first_weight,
                                     const uint16_t* whole, Weight whole_weight, const uint8_t* last,
                                     Weight last_weight, size_t n) {
  for (size_t i = 0; i < n; ++i)
    column[i] = Column(first_weight) * Column(Weight(first[i])) + Column(whole_weight) * Column(Weight(whole[i])) +
                Column(last_weight) * Column(Weight(last[i]));
}

// `Weight` holds a weight of a row, at most rows.total; `Column` a column value, at most
// rows.total * 255; `Sum` a target pixel's sum, at most columns.total * rows.total * 255.
template <int kSourceBpp, typename Weight, typename Column, typename Sum>
bool area_average_columns_first(const ImageView& source, const MutableImageView& target, const AxisWeights& columns,
                                const AxisWeights& rows, const PixelRect& area, RowGate* gate) {
  // The source bytes under the area's columns, all bytes of each pixel (the unused fourth one
  // too: the column loops stay plain runs of bytes).
  const Span& first_span = columns.spans[static_cast<size_t>(area.left)];
  const Span& last_span = columns.spans[static_cast<size_t>(area.right - 1)];
  const int32_t first_column = first_span.first;
  const int32_t end_column = last_span.first + last_span.interior + (last_span.last_weight ? 2 : 1);
  const size_t values = static_cast<size_t>(end_column - first_column) * kSourceBpp;
  const ptrdiff_t offset = static_cast<ptrdiff_t>(first_column) * kSourceBpp;
  const int32_t width = area.right - area.left;
  // The whole rows' sums start at zero: a target row without whole rows weighs them by 0.
  std::vector<uint16_t> whole_rows(values);
  std::vector<Column> column(values);
  std::vector<Sum> sums(static_cast<size_t>(width) * kSourceBpp);
  int32_t rows_there = 0;
  auto row = [&](int32_t y) -> const uint8_t* {
    if (gate)
      for (; rows_there <= y; ++rows_there)
        if (!gate->wait_for_rows(rows_there + 1)) return nullptr;
    return row_at(source, y) + offset;
  };
  const uint64_t total = columns.total * rows.total;
  for (int32_t ty = area.top; ty < area.bottom; ++ty) {
    const Span& span = rows.spans[static_cast<size_t>(ty)];
    const uint8_t* first = row(span.first);
    if (!first) return false;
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
    }
    const uint8_t* last = first;
    if (span.last_weight) {
      last = row(span.first + span.interior + 1);
      if (!last) return false;
    }
    weigh_columns<Weight, Column>(column.data(), first, static_cast<Weight>(span.first_weight), whole_rows.data(),
                                  span.interior > 0 ? static_cast<Weight>(rows.full) : 0, last,
                                  static_cast<Weight>(span.last_weight), values);
    filter_row<kSourceBpp, Sum>(column.data(), first_column, columns, area.left, area.right, sums.data());
    write_pixel_row<kSourceBpp>(sums.data(), total, width,
                                row_at(target, ty) + static_cast<ptrdiff_t>(area.left) * target.bytes_per_pixel,
                                target.bytes_per_pixel);
  }
  return true;
}

// The narrowest types that hold the numbers. A row's weights are at most rows.full when shrinking,
// so they fit 16 bits below 2^16; its column values, at most rows.total * 255, fit 32 bits below
// 2^24 units; a target pixel's sums fit 32 bits while the total, times 255, does.
template <int kSourceBpp>
bool area_average_columns_first(const ImageView& source, const MutableImageView& target, const AxisWeights& columns,
                                const AxisWeights& rows, const PixelRect& area, RowGate* gate) {
  const bool narrow_columns = rows.total < (uint64_t{1} << 24);
  const bool narrow_weights = narrow_columns && rows.full < (uint64_t{1} << 16);
  const bool narrow_sums = columns.total * rows.total <= UINT32_MAX / 255;
  if (narrow_weights && narrow_sums)
    return area_average_columns_first<kSourceBpp, uint16_t, uint32_t, uint32_t>(source, target, columns, rows, area,
                                                                                gate);
  if (narrow_weights)
    return area_average_columns_first<kSourceBpp, uint16_t, uint32_t, uint64_t>(source, target, columns, rows, area,
                                                                                gate);
  if (narrow_columns)
    return area_average_columns_first<kSourceBpp, uint32_t, uint32_t, uint64_t>(source, target, columns, rows, area,
                                                                                gate);
  return area_average_columns_first<kSourceBpp, uint64_t, uint64_t, uint64_t>(source, target, columns, rows, area,
                                                                              gate);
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
