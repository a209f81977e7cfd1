// Where the Windows tests find the program and a scratch folder, and whole files read and
// written there.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace korvane::test {

// The folder that holds the running test program (and korvane.exe), with a trailing backslash.
std::string program_folder();
// A fresh, empty folder under the system's temporary folder, new at every call.
std::string scratch_folder();

// Paths are GB18030 texts, as the program's are; long ones take the "\\?\" form.
std::wstring file_path(const std::string& path);
// A file's bytes (empty when it cannot be opened); the bytes as a file's whole content.
std::vector<uint8_t> read_all(const std::string& path);
void write_all(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace korvane::test
