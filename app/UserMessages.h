#pragma once
// The few calls through which model code reaches the user: messages, the status line, the log
// window and event polling during long work (stopping a run: app/StopRequests.h). This header and its
// library carry no window code; the application installs sinks that reach its windows, tests
// install capturing ones, and until then every call is inert.

#include "platform/TReadOrRefusal.h"

#include <atomic>
#include <exception>
#include <functional>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A stop asked where the current run cannot be reached at once (a handler installed as the poll
// sink, a script host). The next ProcessEvents turns it into RequestStop() and clears it; engines
// never read it: they check their stop token.
extern std::atomic<bool> gAbort;

// Shows a message to the user (an alert, or a notification while the program is in the
// background). Does nothing before the application exists.
void PutMessage(std::string_view text);
// Replaces the one-line status text ("IDLE" when nothing runs). Cut to 255 characters.
void WriteStatus(std::string_view text);
// Appends text unchanged to the log window; callers end their lines with "\n".
void Report(std::string_view text);
// Serves clicks, updates and activations and turns Ctrl+period into a stop request for the
// current run (RequestStop); returns at once when
// nothing waits. Off the main thread it returns at once, and messages, status texts and reports
// sent from there wait, in order, for the next poll on the main thread.
void ProcessEvents();
// Opens the log window, or brings it to the front, before a report that the user should see.
void OpenLogWindow();
// Installs what OpenLogWindow does (the application's log window) and returns the previous call.
std::function<void()> InstallLogWindowOpener(std::function<void()> opener);
// The thread that first used these calls (the one that starts the program); the main thread.
bool OnMainThread();

// Tells the user why a reader refused a file; nothing when it read the file (the refusal is
// empty). Each refusal is told once, by the caller that asked for the file.
void TellRefusal(const std::string& refusal);
// The same for a reader's result, giving what it read.
template <typename T>
T TellRefusal(TReadOrRefusal<T>&& read) {
  TellRefusal(read.refusal);
  return std::move(read.value);
}

struct TMessageSinks {
  std::function<void(std::string_view)> putMessage;
  std::function<void(std::string_view)> writeStatus;
  std::function<void(std::string_view)> report;
  std::function<void()> processEvents;
};

// Installs new sinks and returns the previous ones, so a caller can restore them.
TMessageSinks InstallMessageSinks(TMessageSinks sinks);

// The one exception model code throws: allocation of array storage failed. It is a bad_alloc, so
// every handler of a failed allocation takes it, and the event scope of both programs
// (app/ui/EventDispatch.h) tells the user of one that nothing nearer handled.
class TOutOfMemory : public std::bad_alloc {
public:
  // For a throw whose refusal the thrower has already told the user.
  struct TAlreadyTold {};
  TOutOfMemory() = default;
  explicit TOutOfMemory(TAlreadyTold) : mTold(true) {}
  const char* what() const noexcept override { return "Out of Memory"; }
  bool Told() const { return mTold; }

private:
  bool mTold = false;
};

// Tells the user "Out of Memory" for a refusal that its thrower has not yet told.
void ReportOutOfMemory(const TOutOfMemory& refusal);
