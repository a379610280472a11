/*
 * Counts nested event and polling scopes and holds back work until both counts are zero. The scope
 * that brings the last count to zero runs the list from its destructor, so deferred actions must
 * not let exceptions out. The state has no lock, so these calls belong on one thread.
 */
#include "app/ui/EventDispatch.h"

#include "app/StopRequests.h"
#include "app/UserMessages.h"

#include <utility>
#include <vector>

namespace {

struct TDispatchState {
  int eventDepth = 0;
  int pollingDepth = 0;
  std::vector<std::function<void()>> deferred;
};

TDispatchState& State() {
  static TDispatchState state;
  return state;
}

void RunDeferred() {
  TDispatchState& state = State();
  // Deferred work may start more of it (a window closing its document); take the list first.
  while (!state.deferred.empty()) {
    // Emptying the member first lets an action append to it without invalidating this loop; the
    // outer while picks up the additions.
    auto actions = std::exchange(state.deferred, {});
    for (auto& action : actions) action();
  }
}

}  // namespace

TEventScope::TEventScope() {
  TDispatchState& state = State();
  // Events served while a computation polls belong to that computation's run.
  if (state.eventDepth == 0 && state.pollingDepth == 0) mRun = std::make_unique<TStopScope>();
  ++state.eventDepth;
}

TEventScope::~TEventScope() {
  TDispatchState& state = State();
  // With an event served inside a polling event, the depths fall from 2 and 1 to 1 and 1, then 1
  // and 0, and the work runs at 0 and 0. mRun is destroyed after this body, so the work still
  // belongs to the run.
  if (--state.eventDepth == 0 && state.pollingDepth == 0) RunDeferred();
}

TPollingScope::TPollingScope() { ++State().pollingDepth; }

TPollingScope::~TPollingScope() {
  TDispatchState& state = State();
  if (--state.pollingDepth == 0 && state.eventDepth == 0) RunDeferred();
}

bool IsComputationPolling() { return State().pollingDepth > 0; }

bool IsHandlingEvent() { return State().eventDepth > 0 || State().pollingDepth > 0; }

void RunWhenComputationEnds(std::function<void()> action) {
  if (IsComputationPolling())
    State().deferred.push_back(std::move(action));
  else
    action();
}

void RunAfterEvent(std::function<void()> action) {
  if (IsHandlingEvent())
    State().deferred.push_back(std::move(action));
  else
    action();
}

void TellOutOfMemory(const std::bad_alloc& refusal) {
  if (const auto* ours = dynamic_cast<const TOutOfMemory*>(&refusal))
    ReportOutOfMemory(*ours);
  else
    PutMessage("Out of Memory");
}
