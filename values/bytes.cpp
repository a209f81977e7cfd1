/*
 * Implements the owning byte value: blocks come from the allocation service and go back through
 * release, and a value without a block keeps size 0.
 */
#include "values/bytes.h"

#include <cstring>

#include "values/allocation.h"

namespace korvane {

Bytes& Bytes::operator=(Bytes&& other) noexcept {
  // A self-move would otherwise release the block it then keeps.
  if (this != &other) {
    release(data_);
    data_ = other.data_;
    size_ = other.size_;
    other.data_ = nullptr;
    other.size_ = 0;
  }
  return *this;
}

Bytes::~Bytes() { release(data_); }

Bytes Bytes::allocate(int32_t n) {
  Bytes b;
  // A count of 0 or less gives the missing value, so no zero-length block is allocated.
  if (n <= 0) return b;
  b.data_ = static_cast<uint8_t*>(korvane::allocate(static_cast<uint32_t>(n)));
  b.size_ = n;
  return b;
}

Bytes Bytes::try_allocate(int32_t n) {
  Bytes b;
  if (n <= 0) return b;
  b.data_ = static_cast<uint8_t*>(allocate_or_null(static_cast<uint32_t>(n)));
  // On failure the size stays 0, giving the missing value.
  if (b.data_) b.size_ = n;
  return b;
}

void Bytes::shorten(int32_t n) {
  if (n >= size_) return;
  if (n <= 0) {
    release(data_);
    data_ = nullptr;
    size_ = 0;
    return;
  }
  size_ = n;
}

Bytes Bytes::copy_of(ByteSpan span) {
  // A byte value's length is a signed 32-bit count.
  if (span.size == 0 || span.size > 0x7FFFFFFF) return Bytes();
  Bytes b = allocate(static_cast<int32_t>(span.size));
  std::memcpy(b.data_, span.data, span.size);
  return b;
}

}  // namespace korvane
