#include "picture/formats/exif.h"

#include <cstdint>
#include <cstring>

namespace korvane {
namespace {

constexpr int kAsStored = 1;
constexpr uint16_t kOrientationTag = 0x0112;
// Integer types as TIFF numbers them: BYTE, SHORT, LONG and their signed twins. The tag is meant
// to be a SHORT, but some writers store it as another integer and other viewers honour those.
enum TiffType : uint16_t { kByte = 1, kShort = 3, kLong = 4, kSignedByte = 6, kSignedShort = 8, kSignedLong = 9 };
constexpr size_t kExifHeaderSize = 6;  // "Exif\0\0"
constexpr size_t kTiffHeaderSize = 8;  // byte order, 42, IFD0 offset
constexpr size_t kEntrySize = 12;

// Reads the TIFF's numbers in its own byte order; every read is checked against the TIFF's size.
class TiffReader {
 public:
  TiffReader(const uint8_t* data, size_t size, bool big_endian) : data_(data), size_(size), big_endian_(big_endian) {}
  bool has(uint64_t offset, uint64_t count) const { return offset <= size_ && count <= size_ - offset; }
  bool u8(uint64_t offset, uint8_t& out) const {
    if (!has(offset, 1)) return false;
    out = data_[offset];
    return true;
  }
  bool u16(uint64_t offset, uint16_t& out) const {
    if (!has(offset, 2)) return false;
    const uint8_t* p = data_ + offset;
    out = big_endian_ ? static_cast<uint16_t>(p[0] << 8 | p[1]) : static_cast<uint16_t>(p[1] << 8 | p[0]);
    return true;
  }
  bool u32(uint64_t offset, uint32_t& out) const {
    uint16_t a = 0, b = 0;
    if (!u16(offset, a) || !u16(offset + 2, b)) return false;
    out = big_endian_ ? uint32_t{a} << 16 | b : uint32_t{b} << 16 | a;
    return true;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  bool big_endian_;
};

}  // namespace

int exif_orientation_of_block(ByteSpan app1) {
  if (!app1.data || app1.size < kExifHeaderSize + kTiffHeaderSize) return kAsStored;
  if (std::memcmp(app1.data, "Exif\0\0", kExifHeaderSize) != 0) return kAsStored;
  return exif_orientation_of_tiff(ByteSpan{app1.data + kExifHeaderSize, app1.size - kExifHeaderSize});
}

int exif_orientation_of_tiff(ByteSpan tiff_bytes) {
  if (!tiff_bytes.data || tiff_bytes.size < kTiffHeaderSize) return kAsStored;
  // Offsets inside the TIFF count from its first byte, the byte-order mark.
  const uint8_t* tiff = tiff_bytes.data;
  const size_t size = tiff_bytes.size;
  bool big_endian;
  if (tiff[0] == 'I' && tiff[1] == 'I')
    big_endian = false;
  else if (tiff[0] == 'M' && tiff[1] == 'M')
    big_endian = true;
  else
    return kAsStored;
  const TiffReader in(tiff, size, big_endian);
  uint16_t magic = 0, count = 0;
  uint32_t ifd0 = 0, next_ifd = 0;
  if (!in.u16(2, magic) || magic != 42 || !in.u32(4, ifd0)) return kAsStored;
  // IFD0 may not overlap the header, and its entries and the link after them must all be there.
  if (ifd0 < kTiffHeaderSize || !in.u16(ifd0, count)) return kAsStored;
  const uint64_t entries = uint64_t{ifd0} + 2;
  const uint64_t end = entries + uint64_t{count} * kEntrySize;
  if (!in.u32(end, next_ifd)) return kAsStored;
  // Only IFD0 is read, but a link back into the header or IFD0 itself marks the block as broken.
  if (next_ifd != 0 && (next_ifd < kTiffHeaderSize || (next_ifd >= ifd0 && next_ifd < end + 4))) return kAsStored;
  for (uint64_t at = entries; at < end; at += kEntrySize) {
    uint16_t tag = 0, type = 0;
    uint32_t n = 0;
    in.u16(at, tag);
    if (tag != kOrientationTag) continue;
    in.u16(at + 2, type);
    in.u32(at + 4, n);
    if (n != 1) return kAsStored;
    // One value sits at the start of the value field, in the TIFF's byte order. Signed types
    // read as unsigned: a negative value lands far outside 1 to 8 either way.
    uint32_t value = 0;
    uint16_t half = 0;
    uint8_t byte = 0;
    switch (type) {
      case kByte:
      case kSignedByte:
        if (!in.u8(at + 8, byte)) return kAsStored;
        value = byte;
        break;
      case kShort:
      case kSignedShort:
        if (!in.u16(at + 8, half)) return kAsStored;
        value = half;
        break;
      case kLong:
      case kSignedLong:
        if (!in.u32(at + 8, value)) return kAsStored;
        break;
      default: return kAsStored;
    }
    return value >= 1 && value <= 8 ? static_cast<int>(value) : kAsStored;
  }
  return kAsStored;
}

int jpeg_exif_orientation(ByteSpan jpeg) {
  const uint8_t* b = jpeg.data;
  const size_t size = b ? jpeg.size : 0;
  if (size < 4 || b[0] != 0xFF || b[1] != 0xD8) return kAsStored;
  size_t pos = 2;
  // Marker segments up to the first scan (or the frame's end); each step moves forward.
  while (pos + 4 <= size) {
    if (b[pos] != 0xFF) return kAsStored;
    while (pos + 1 < size && b[pos + 1] == 0xFF) ++pos;  // fill bytes
    if (pos + 4 > size) return kAsStored;
    const uint8_t marker = b[pos + 1];
    if (marker == 0xDA || marker == 0xD9) return kAsStored;      // start of scan, end of image
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // no length field
      pos += 2;
      continue;
    }
    const size_t length = size_t{b[pos + 2]} << 8 | b[pos + 3];
    if (length < 2 || length > size - pos - 2) return kAsStored;
    const ByteSpan contents{b + pos + 4, length - 2};
    if (marker == 0xE1 && contents.size >= kExifHeaderSize &&
        std::memcmp(contents.data, "Exif\0\0", kExifHeaderSize) == 0)
      return exif_orientation_of_block(contents);
    pos += 2 + length;
  }
  return kAsStored;
}

}  // namespace korvane
