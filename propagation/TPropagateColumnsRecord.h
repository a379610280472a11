#pragma once
// The settings of the propagate-columns window that the next window starts from: the focus
// series (N steps of the focus step [Å], centred on the wave or starting at it), the voltage
// [kV] and the sampling [Å/pixel].

#include <cstdint>

struct TPropagateColumnsRecord {
  std::int32_t steps = 10;
  std::int32_t reserved = 0;
  float sampling = 0.2f;
  float voltage = 300;
  float focusStep = 1.0f;
  bool centred = false;
};

inline TPropagateColumnsRecord gPropagateColumnsRecord;
