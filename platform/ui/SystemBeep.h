#pragma once
// The system alert sound. Each beep is counted, so tests can see that a refusal sounded.

#include <cstdint>

namespace platform {

void Beep();
std::uint64_t BeepCount();

}  // namespace platform
