#pragma once
// Stopping a run. Each run the user starts (a command or event the application dispatches, a
// script) owns a stop source for as long as it lasts; the engines it calls take that source's
// token (`std::stop_token`) and check it between steps, their workers too. Ctrl+period or a
// progress window's Stop asks the current run to stop; the event poll (ProcessEvents) turns the
// key into that request. Nothing clears a request but the end of the run that owns it, so a stop
// asked a moment before an engine starts stops it too, and the later computations of a stopped
// script see the same stop.

#include <functional>
#include <optional>
#include <stop_token>

class TStopScope {
public:
  // Becomes the current run. A scope opened inside another one (a script run by a command) is
  // stopped with it.
  TStopScope();
  ~TStopScope();
  TStopScope(const TStopScope&) = delete;
  TStopScope& operator=(const TStopScope&) = delete;

  std::stop_token Token() const;
  bool StopRequested() const;
  void RequestStop();

private:
  // The source is made when first needed: most dispatched events never start a computation.
  std::stop_source Source() const;
  friend void RequestStop();

  mutable std::stop_source mSource{std::nostopstate};
  TStopScope* mOuter = nullptr;
  std::optional<std::stop_callback<std::function<void()>>> mFollowOuter;
};

// The current run's token; outside any run one that never stops.
std::stop_token CurrentStop();
// Asks the current run to stop; nothing happens when no run is current.
void RequestStop();
