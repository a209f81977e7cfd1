#include "app/allocation_report_win32.h"

#include <cstdlib>
#include <new>

#include "app/fatal_report_win32.h"
#include "values/allocation.h"

namespace korvane {
namespace {

void on_allocation_failure(uint64_t size) {
  char message[96];  // on the stack: the heap is what ran out
  allocation_failure_message(size, message, sizeof message);
  fatal_error_report(message);
}

}  // namespace

void install_allocation_failure_report() { set_allocation_failure_handler(on_allocation_failure); }

}  // namespace korvane

// operator new is replaced rather than given a new-handler because a new-handler is not told the
// size that was asked for, and the report names it. The replacement is process-wide, so the GIF
// player's thread (a CreateThread thread) is covered as well as the user-interface thread. The
// nothrow forms stay nothrow: their callers (decoders' pixel blocks, the file read's buffer) treat
// a null block as an answer. Blocks come from malloc, so the library's operator delete, which
// frees, matches; it is replaced too so that the pair lives in one place.
void* operator new(std::size_t size) {
  void* block = korvane::obtain_block(size);
  if (!block) korvane::report_allocation_failure(size);
  return block;
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return korvane::obtain_block(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return korvane::obtain_block(size); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }
