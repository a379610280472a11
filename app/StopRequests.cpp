#include "app/StopRequests.h"

#include <mutex>

namespace {

// Scopes open and close on the main thread; workers read the current token while a run lasts.
std::recursive_mutex& Lock() {
  static std::recursive_mutex lock;
  return lock;
}

TStopScope*& Current() {
  static TStopScope* current = nullptr;
  return current;
}

}  // namespace

TStopScope::TStopScope() {
  std::lock_guard guard(Lock());
  mOuter = Current();
  if (mOuter != nullptr) {
    // An outer run stopped before this one began stops this one at once.
    mFollowOuter.emplace(mOuter->Token(), std::function<void()>([this] { RequestStop(); }));
  }
  Current() = this;
}

TStopScope::~TStopScope() {
  mFollowOuter.reset();
  std::lock_guard guard(Lock());
  if (Current() == this) Current() = mOuter;
}

std::stop_source TStopScope::Source() const {
  std::lock_guard guard(Lock());
  if (!mSource.stop_possible()) mSource = std::stop_source();
  return mSource;
}

std::stop_token TStopScope::Token() const { return Source().get_token(); }

bool TStopScope::StopRequested() const { return Source().stop_requested(); }

void TStopScope::RequestStop() {
  // A copy shares the state; callbacks run without the lock held.
  std::stop_source source = Source();
  source.request_stop();
}

std::stop_token CurrentStop() {
  std::lock_guard guard(Lock());
  return Current() != nullptr ? Current()->Token() : std::stop_token();
}

void RequestStop() {
  std::stop_source source(std::nostopstate);
  {
    std::lock_guard guard(Lock());
    if (Current() != nullptr) source = Current()->Source();
  }
  source.request_stop();
}
