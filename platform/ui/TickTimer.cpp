#include "platform/ui/TickTimer.h"

#include "platform/TickClock.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <vector>

namespace platform {

namespace {

std::vector<TTickTimer*>& PendingTimers() {
  static std::vector<TTickTimer*> timers;
  return timers;
}

// One toolkit timer looks at the clock a few times a tick-second while any timer waits.
QTimer* Watch() {
  static QTimer* watch = nullptr;
  if (watch == nullptr && QCoreApplication::instance() != nullptr) {
    watch = new QTimer(QCoreApplication::instance());
    watch->setInterval(50);
    QObject::connect(watch, &QTimer::timeout, [] { FireDueTickTimers(); });
    QObject::connect(QCoreApplication::instance(), &QObject::destroyed, [] { watch = nullptr; });
  }
  return watch;
}

// Signed difference, so that the deadline survives the clock's wrap-around.
bool Reached(std::uint32_t deadline) { return static_cast<std::int32_t>(TickCount() - deadline) >= 0; }

}  // namespace

TTickTimer::TTickTimer(std::uint32_t deadline, std::function<void()> action)
    : mDeadline(deadline), mAction(std::move(action)) {
  PendingTimers().push_back(this);
  if (QTimer* watch = Watch(); watch != nullptr && !watch->isActive()) watch->start();
}

TTickTimer::~TTickTimer() {
  auto& timers = PendingTimers();
  timers.erase(std::remove(timers.begin(), timers.end(), this), timers.end());
}

void TTickTimer::FireIfDue() {
  if (!mPending || !Reached(mDeadline)) return;
  mPending = false;
  auto& timers = PendingTimers();
  timers.erase(std::remove(timers.begin(), timers.end(), this), timers.end());
  // The action may delete this timer.
  std::function<void()> action = std::move(mAction);
  if (action) action();
}

void FireDueTickTimers() {
  // A copy: an action may start or cancel timers.
  const std::vector<TTickTimer*> due = PendingTimers();
  for (TTickTimer* timer : due) {
    auto& timers = PendingTimers();
    if (std::find(timers.begin(), timers.end(), timer) != timers.end()) timer->FireIfDue();
  }
  if (PendingTimers().empty())
    if (QTimer* watch = Watch()) watch->stop();
}

}  // namespace platform
