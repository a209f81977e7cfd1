// Reading a stream (standard input) to its end into one byte value, for both platforms' file_io:
// the stream tells no length up front, so the block grows as bytes arrive, and a stream that
// goes on past what a byte value can count is refused rather than cut short.
#pragma once
#include <cstdint>
#include <cstring>

#include "services/file_io.h"

namespace korvane {

// read_some(buffer, room) reads at most room bytes into buffer: the count read, 0 at the end of
// the stream, or -1 after recording why in the failure it was given.
template <typename ReadSome>
Bytes read_stream(ReadSome read_some, FileFailure* failure) {
  FileFailure why;
  Bytes content;
  int32_t size = 0;
  for (;;) {
    if (size == content.size()) {
      if (size == INT32_MAX) {
        why.found = "it holds 2 GiB or more";
        break;
      }
      const int32_t capacity = size == 0 ? (1 << 20) : (size > INT32_MAX / 2 ? INT32_MAX : size * 2);
      Bytes bigger = Bytes::try_allocate(capacity);
      if (bigger.missing()) {
        why.found = "there is no memory for its bytes";
        break;
      }
      if (size > 0) std::memcpy(bigger.data(), content.data(), static_cast<size_t>(size));
      content = std::move(bigger);
    }
    const int64_t n = read_some(content.data() + size, static_cast<size_t>(content.size() - size), &why);
    if (n < 0) break;
    if (n == 0) {
      if (size > 0) {
        content.shorten(size);
        return content;
      }
      why.found = "it is empty";
      break;
    }
    size += static_cast<int32_t>(n);
  }
  if (failure) *failure = why;
  return Bytes();
}

}  // namespace korvane
