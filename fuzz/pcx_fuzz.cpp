/*
 * Feeds any bytes to the PCX decoder; any picture it returns must pass check_decoded.
 */
#include "fuzz/fuzz_checks.h"
#include "picture/formats/decoders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (auto picture = korvane::decode_pcx(korvane::ByteSpan{data, size}, nullptr)) korvane::check_decoded(*picture);
  return 0;
}
