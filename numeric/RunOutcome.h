#pragma once
// How a run over many items ended: all done, stopped by the user, or failed. A failure keeps the
// first exception raised, the item it came from and the text the user was shown for it.

#include <exception>
#include <string>

struct TRunOutcome {
  enum TKind { kDone, kCancelled, kFailed };
  TKind kind = kDone;
  // The item that failed first; -1 when none did.
  long item = -1;
  // What the user was told about the failure; empty when nothing was said here.
  std::string message;
  // The first exception an item raised; null when the failure raised none.
  std::exception_ptr error;

  bool Done() const { return kind == kDone; }
};
