#include "picture/imaging/reduced_copies.h"

#include <algorithm>

namespace korvane {
namespace {

bool usable(const ImageView& v) {
  return v.rows && v.width > 0 && v.height > 0 && (v.bytes_per_pixel == 3 || v.bytes_per_pixel == 4);
}

// Each target pixel the rounded mean of the 2x2 block under it. An odd last column or row
// stands for itself alone (its block reads it twice): a copy pixel i then still starts at source
// pixel 2i, and the half of the last copy pixel that lies past the source's edge has that same
// colour, so a part reaching the edge maps into the copy exactly.
template <int kBpp>
void halve(const ImageView& source, int32_t width, int32_t height, uint8_t* out) {
  // Columns with a right neighbour, then the odd last one, so the inner loop has no tests.
  const int32_t paired = source.width / 2;
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* top = source.rows + static_cast<ptrdiff_t>(2 * y) * source.stride;
    const uint8_t* bottom = 2 * y + 1 < source.height ? top + source.stride : top;
    for (int32_t x = 0; x < paired; ++x, top += 2 * kBpp, bottom += 2 * kBpp, out += kBpp) {
      for (int32_t c = 0; c < 3; ++c)
        out[c] = static_cast<uint8_t>((top[c] + top[kBpp + c] + bottom[c] + bottom[kBpp + c] + 2) >> 2);
      if (kBpp == 4) out[3] = 0;
    }
    if (paired < width) {
      for (int32_t c = 0; c < 3; ++c) out[c] = static_cast<uint8_t>((2 * top[c] + 2 * bottom[c] + 2) >> 2);
      if (kBpp == 4) out[3] = 0;
      out += kBpp;
    }
  }
}

}  // namespace

ReducedCopies::ReducedCopies(const ImageView& picture) : picture_(picture) {}

ImageView ReducedCopies::level_view(size_t level) const {
  if (level == 0) return picture_;
  const Copy& c = copies_[level - 1];
  const int32_t bpp = picture_.bytes_per_pixel;
  return ImageView{c.pixels.data(), c.width, c.height, static_cast<ptrdiff_t>(c.width) * bpp, bpp};
}

ReducedCopies::Choice ReducedCopies::pick(const SourceRect& from, Extent target) {
  Choice choice{picture_, from, 0};
  if (!usable(picture_) || target.width <= 0 || target.height <= 0 || from.left < 0 || from.top < 0 ||
      from.right <= from.left || from.bottom <= from.top)
    return choice;
  const int64_t from_width = from.right - from.left, from_height = from.bottom - from.top;
  for (int32_t level = 1;; ++level) {
    // The part spans from_width / 2^level copy pixels: stop before it would span fewer than the
    // target's.
    if ((from_width >> level) < int64_t{target.width} * kSubpixels ||
        (from_height >> level) < int64_t{target.height} * kSubpixels)
      break;
    const ImageView below = level_view(static_cast<size_t>(level - 1));
    if (below.width == 1 && below.height == 1) break;
    const int32_t width = (below.width + 1) / 2, height = (below.height + 1) / 2;
    if (copies_.size() < static_cast<size_t>(level)) {
      Copy copy{width, height,
                std::vector<uint8_t>(static_cast<size_t>(width) * static_cast<size_t>(height) *
                                     static_cast<size_t>(picture_.bytes_per_pixel))};
      if (below.bytes_per_pixel == 4)
        halve<4>(below, width, height, copy.pixels.data());
      else
        halve<3>(below, width, height, copy.pixels.data());
      copies_.push_back(std::move(copy));
    }
    choice.level = level;
  }
  if (choice.level == 0) return choice;
  choice.copy = level_view(static_cast<size_t>(choice.level));
  // A copy pixel is 2^level picture pixels each way.
  const int64_t right_edge = int64_t{choice.copy.width} * kSubpixels;
  const int64_t bottom_edge = int64_t{choice.copy.height} * kSubpixels;
  const int32_t l = choice.level;
  choice.from.left = std::min(from.left >> l, right_edge - 1);
  choice.from.top = std::min(from.top >> l, bottom_edge - 1);
  choice.from.right = std::clamp<int64_t>(from.right >> l, choice.from.left + 1, right_edge);
  choice.from.bottom = std::clamp<int64_t>(from.bottom >> l, choice.from.top + 1, bottom_edge);
  return choice;
}

size_t ReducedCopies::bytes() const {
  size_t total = 0;
  for (const Copy& c : copies_) total += c.pixels.size();
  return total;
}

bool scale_view(ReducedCopies& copies, const SourceRect& from, const MutableImageView& target) {
  const ReducedCopies::Choice choice = copies.pick(from, Extent{target.width, target.height});
  return scale_area_average_from(choice.copy, choice.from, target);
}

}  // namespace korvane
