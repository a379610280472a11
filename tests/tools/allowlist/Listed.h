// For the uncalled-function check's own test (ctest UncalledAllowLines): a line that covers a
// class, one that covers a header's class, a line whose function main now calls, whole lines
// that would cover a utility header's function or a member of a class main makes, and a layout
// check that the tag reader must not take for a function.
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

// Made by main, so a whole line may not keep its uncalled member.
class TMade {
public:
  TMade();
  void Run();
  void Idle();
};

void Used();
// Neither called nor listed: reported.
void Forgotten();
