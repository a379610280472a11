#pragma once
// Every event reaches the program's code through a platform callback, and a long computation
// runs inside one of them, polling for events through ProcessEvents. Closing a window or
// replacing the document from a click served by that polling would delete what the computation
// is using, so such work is deferred until the outermost callback has returned.

#include <functional>
#include <memory>
#include <new>
#include <type_traits>

class TStopScope;

// Marks one platform callback; the outermost one runs the deferred work when it ends. The
// outermost one is also a run: what it starts stops when Ctrl+period asks (app/StopRequests.h),
// and a stop asked for it ends with it.
class TEventScope {
public:
  TEventScope();
  ~TEventScope();
  TEventScope(const TEventScope&) = delete;
  TEventScope& operator=(const TEventScope&) = delete;

private:
  std::unique_ptr<TStopScope> mRun;
};

// Tells the user of an allocation that failed in an event and that nothing nearer handled:
// "Out of Memory", once (not again when the refusal was told where it happened).
void TellOutOfMemory(const std::bad_alloc& refusal);

// Runs one platform callback in its event scope. A failed allocation ends the callback, not the
// program: the user hears of it once and the program goes on with what it held before.
template <class Action>
auto RunEventHandler(Action&& action) -> decltype(action()) {
  TEventScope scope;
  try {
    return action();
  } catch (const std::bad_alloc& refusal) {
    TellOutOfMemory(refusal);
    if constexpr (!std::is_void_v<decltype(action())>) return {};
  }
}

// Marks a round of ProcessEvents polling inside a computation.
class TPollingScope {
public:
  TPollingScope();
  ~TPollingScope();
  TPollingScope(const TPollingScope&) = delete;
  TPollingScope& operator=(const TPollingScope&) = delete;
};

// True while events are being served by ProcessEvents on behalf of a running computation.
bool IsComputationPolling();
// True while the program handles an event (or polls for events).
bool IsHandlingEvent();

// Runs the action now, or, while a computation polls, once the computation has returned.
void RunWhenComputationEnds(std::function<void()> action);

// Runs the action once the current event has been handled (now when no event is being handled),
// for code that must not delete the object whose handler is still running.
void RunAfterEvent(std::function<void()> action);
