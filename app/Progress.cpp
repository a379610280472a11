/*
 * Passes the progress of a computation to one shared set of sinks, skipping those that are empty.
 * The sinks are looked up at each call, so a set installed midway receives the later calls.
 */
#include "app/Progress.h"

#include <utility>

namespace {

TProgressSinks& ProgressSinkTable() {
  static TProgressSinks sinks;
  return sinks;
}

}  // namespace

TProgressSinks InstallProgressSinks(TProgressSinks sinks) {
  // After the swap the parameter holds the previous set, which the caller can reinstall later.
  std::swap(ProgressSinkTable(), sinks);
  return sinks;
}

TProgressReport::TProgressReport(std::string_view title) : mStart(std::chrono::steady_clock::now()) {
  if (const auto& begin = ProgressSinkTable().begin) begin(title);
}

TProgressReport::~TProgressReport() {
  if (const auto& end = ProgressSinkTable().end) end();
}

double TProgressReport::SecondsLeft(double elapsedSeconds, double done, double total) {
  if (!(done > 0) || !(total > done)) return done >= total && done > 0 ? 0.0 : -1.0;
  // With 2 of 8 units done in 10 seconds, 5 seconds a unit leaves 30.
  return elapsedSeconds / done * (total - done);
}

void TProgressReport::Show(double done, double total, std::string_view message) {
  const auto& show = ProgressSinkTable().show;
  if (!show) return;
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - mStart).count();
  const float percent = total > 0 ? float(100.0 * done / total) : 0.0f;
  show(percent, message, SecondsLeft(elapsed, done, total));
}
