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

// What the user is told about a failure's exception: "Out of Memory" for an allocation refused
// (the program's own or the library's), else the exception's text ("Unknown error" without one).
std::string FailureText(const std::exception_ptr& error);

// The outcome of loop() (a parallel loop, which rethrows the first exception of its blocks on the
// calling thread), with a throw turned into kFailed: its exception and FailureText kept, nothing
// told the user yet.
template <class TLoop>
TRunOutcome CatchFailure(TLoop&& loop) {
  try {
    return loop();
  } catch (...) {
    TRunOutcome outcome;
    outcome.kind = TRunOutcome::kFailed;
    outcome.error = std::current_exception();
    outcome.message = FailureText(outcome.error);
    return outcome;
  }
}
