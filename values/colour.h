// Colour values are 32-bit 0x00BBGGRR. One value stands for "no colour": a background then takes
// the system's button-face colour, and a picture button has no see-through colour.
#pragma once
#include <cstdint>

namespace korvane {

constexpr uint32_t kNoColour = 0xFF000000;

}  // namespace korvane
