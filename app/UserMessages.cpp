#include "app/UserMessages.h"

#include <utility>

bool gAbort = false;

namespace {

TMessageSinks& Sinks() {
  static TMessageSinks sinks;
  return sinks;
}

void Send(const std::function<void(std::string_view)>& sink, std::string_view text) {
  if (sink) sink(text);
}

}  // namespace

void PutMessage(std::string_view text) { Send(Sinks().putMessage, text); }
void WriteStatus(std::string_view text) { Send(Sinks().writeStatus, text); }
void Report(std::string_view text) { Send(Sinks().report, text); }

void ProcessEvents() {
  if (Sinks().processEvents) Sinks().processEvents();
}

TMessageSinks InstallMessageSinks(TMessageSinks sinks) {
  return std::exchange(Sinks(), std::move(sinks));
}
