// Any bytes as a text: either refused, or read as UTF-16 that spells back to the same bytes. The
// same bytes taken as UTF-16 code units: either refused, or spelled and read back unchanged.
#include <cstdlib>
#include <string>

#include "values/gb18030.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (auto utf16 = korvane::utf16_of_gb18030(std::string_view(reinterpret_cast<const char*>(data), size))) {
    auto back = korvane::gb18030_of_utf16(*utf16);
    if (!back || back->size() != size || back->compare(0, size, reinterpret_cast<const char*>(data), size) != 0)
      std::abort();
  }
  std::u16string units(size / 2, u'\0');
  for (size_t i = 0; i < units.size(); ++i) units[i] = static_cast<char16_t>(data[2 * i] | data[2 * i + 1] << 8);
  if (auto spelled = korvane::gb18030_of_utf16(units)) {
    auto back = korvane::utf16_of_gb18030(*spelled);
    if (!back || *back != units) std::abort();
  }
  return 0;
}
