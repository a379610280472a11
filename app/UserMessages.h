#pragma once
// The few calls through which model code reaches the user: messages, the status line, the log
// window, event polling during long work and the cooperative abort flag. This header and its
// library carry no window code; the application installs sinks that reach its windows, tests
// install capturing ones, and until then every call is inert.

#include <exception>
#include <functional>
#include <string>
#include <string_view>

// Set to true by Ctrl+period (or the progress dialog's Stop) while a computation polls
// ProcessEvents; cleared by whoever starts a long computation, tested after each poll.
extern bool gAbort;

// Shows a message to the user (an alert, or a notification while the program is in the
// background). Does nothing before the application exists.
void PutMessage(std::string_view text);
// Replaces the one-line status text ("IDLE" when nothing runs). Cut to 255 characters.
void WriteStatus(std::string_view text);
// Appends text unchanged to the log window; callers end their lines with "\n".
void Report(std::string_view text);
// Serves clicks, updates and activations and notices Ctrl+period; returns at once when
// nothing waits.
void ProcessEvents();

struct TMessageSinks {
  std::function<void(std::string_view)> putMessage;
  std::function<void(std::string_view)> writeStatus;
  std::function<void(std::string_view)> report;
  std::function<void()> processEvents;
};

// Installs new sinks and returns the previous ones, so a caller can restore them.
TMessageSinks InstallMessageSinks(TMessageSinks sinks);

// The one exception model code throws: allocation of array storage failed.
class TOutOfMemory : public std::exception {
public:
  const char* what() const noexcept override { return "Out of Memory"; }
};
