// The allocation service: every text and byte value the program returns is allocated here.
// allocate() never returns null: on exhaustion it calls the installed failure handler, which on
// Windows is the fatal error report and does not return. The Windows program's operator new
// draws on the same block source and ends in the same handler, so a standard container or
// make_unique that runs out of memory, on any thread, is reported like allocate().
#pragma once
#include <cstddef>
#include <cstdint>

namespace korvane {

using AllocationFailureHandler = void (*)(uint64_t size);

void* allocate(uint32_t size);
// The same without the failure handler: null when the memory cannot be had. For blocks whose
// size comes from outside (a file's length), where running out is an answer, not a fault.
void* allocate_or_null(uint32_t size);
void release(void* block);  // null is ignored

// The handler must not return; if it does (or none is installed) the process aborts.
void set_allocation_failure_handler(AllocationFailureHandler handler);
// Reports a failed request of `size` bytes through the installed handler; never returns.
[[noreturn]] void report_allocation_failure(uint64_t size);

// Where every block comes from: malloc. A test build of the program puts a source in its place
// that fails on chosen requests, to show the report is reached.
using BlockSource = void* (*)(size_t size);
void set_block_source(BlockSource source);
// A block of `size` bytes (at least one), or null when the source has none.
void* obtain_block(size_t size);

// The fatal report's message for a failed allocation: "分配 %d 字节内存失败!" in code page 936.
void allocation_failure_message(uint64_t size, char* out, int out_size);

}  // namespace korvane
