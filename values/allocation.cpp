#include "values/allocation.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>

namespace korvane {
namespace {
AllocationFailureHandler g_failure_handler = nullptr;

// malloc(0) may legally return null; a one-byte block keeps "null means exhausted" true.
void* from_malloc(size_t size) { return std::malloc(size ? size : 1); }
BlockSource g_block_source = from_malloc;
}  // namespace

void* obtain_block(size_t size) { return g_block_source(size); }

void set_block_source(BlockSource source) { g_block_source = source ? source : from_malloc; }

void* allocate(uint32_t size) {
  void* block = obtain_block(size);
  if (!block) report_allocation_failure(size);
  return block;
}

void* allocate_or_null(uint32_t size) { return obtain_block(size); }

void release(void* block) { std::free(block); }

void set_allocation_failure_handler(AllocationFailureHandler handler) { g_failure_handler = handler; }

void report_allocation_failure(uint64_t size) {
  if (g_failure_handler) g_failure_handler(size);
  std::abort();
}

void allocation_failure_message(uint64_t size, char* out, int out_size) {
  // A 32-bit count is printed as %d, as the report has always shown it; only operator new can ask
  // for more, and that is printed whole.
  if (size <= UINT32_MAX) {
    std::snprintf(out, out_size, "分配 %d 字节内存失败!", static_cast<int>(static_cast<uint32_t>(size)));
  } else {
    std::snprintf(out, out_size, "分配 %" PRIu64 " 字节内存失败!", size);
  }
}

}  // namespace korvane
