// Whole-file read and write. Names are code page 936 paths handed to the platform unchanged;
// no file stays open between calls. Neither operation shows anything: failure is the result,
// and a caller that tells a user about it may ask why.
// Implemented on the platform's file functions: file_io_win32.cpp, and file_io_posix.cpp for the
// native build.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>

#include "values/bytes.h"

namespace korvane {

// Why a call below failed: the system's own error number for the call that failed (errno;
// GetLastError() on Windows), or, where the program refused on a check of its own, a short
// phrase naming what it found.
struct FileFailure {
  uint32_t system_error = 0;
  const char* found = nullptr;  // static text; null when system_error tells
};

// The reason as a line's tail, in the program's texts: the system's own message for its number
// (on Windows in the user's language, without its closing full stop and line break), or the phrase.
std::string reason_of(const FileFailure& failure);

// The whole content of a file on disk, or missing: an empty name, a file that cannot be opened
// for reading with reading shared (missing, a folder, held open for writing elsewhere), an
// empty file, one of 2 GiB or more, no memory for its bytes, or a read error. A short
// read gives the bytes that arrived.
Bytes read_file(const char* name, FileFailure* failure = nullptr);

// Writes the contents one after the other, each in one request, into a temporary file in the
// target's folder, and only when all of it was written and closed puts that file in the
// target's place. 1 when the new content is in place; 0 otherwise, with the target left exactly
// as it was (also when another program holds it open) and no temporary file left behind.
int write_file(const char* name, std::initializer_list<ByteSpan> contents, FileFailure* failure = nullptr);

// Standard input read to its end as bytes, under read_file's limits (missing when empty).
Bytes read_standard_input(FileFailure* failure);
// The contents written to standard output as bytes, untranslated on every platform. What was
// written before a failure stays written: a stream cannot be put back.
int write_standard_output(std::initializer_list<ByteSpan> contents, FileFailure* failure);

// The folder and every missing folder above it, as `mkdir -p`: 1 when the folder exists
// afterwards, 0 when something else stands in its place or one of them cannot be made.
int make_folders(const char* name, FileFailure* failure);

// Test seam: limits how many bytes the write requests of later write_file calls may still
// write in all, as a full disk would; a request past the limit writes only what is left and
// reports the short count. A negative budget removes the limit.
void set_write_budget_for_testing(int64_t bytes);

}  // namespace korvane
