// For the uncalled-function check's own test (ctest UncalledAllowLines): a line that covers a
// class, one that covers a header, a line whose function main now calls, and a layout check that
// the tag reader must not take for a function.
#pragma once

#include <cstddef>

struct TRecord {
  int a;
  int b;
};
static_assert(offsetof(TRecord, b) == sizeof(int));

// Kept whole by one line.
class TKit {
public:
  void First();
  void Second();
};

void Used();
// Neither called nor listed: reported.
void Forgotten();
