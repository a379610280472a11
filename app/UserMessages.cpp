/*
 * Routes messages, warnings, status texts and reports to the installed sinks. On the main thread a
 * text goes straight to its sink; from another thread it joins a mutex-guarded queue, which the
 * next ProcessEvents on the main thread empties in order. The sinks and the log opener have no
 * lock of their own, so they must be installed on the main thread.
 */
#include "app/UserMessages.h"

#include "app/UserWarnings.h"

#include "app/StopRequests.h"

#include <mutex>
#include <thread>
#include <utility>
#include <vector>

std::atomic<bool> gAbort = false;

namespace {

// Initialised during static start-up, which runs on the main thread.
const std::thread::id gMainThreadId = std::this_thread::get_id();

TMessageSinks& Sinks() {
  static TMessageSinks sinks;
  return sinks;
}

std::function<void(std::string_view)>& WarningSink() {
  static std::function<void(std::string_view)> sink;
  return sink;
}

enum class TQueuedMessageKind { kMessage, kWarning, kStatus, kReport };

struct TQueuedMessages {
  std::mutex mutex;
  std::vector<std::pair<TQueuedMessageKind, std::string>> items;
};

TQueuedMessages& Queue() {
  static TQueuedMessages queue;
  return queue;
}

void Send(const std::function<void(std::string_view)>& sink, std::string_view text) {
  if (sink) sink(text);
}

void SendOrQueue(TQueuedMessageKind kind, std::string_view text) {
  if (OnMainThread()) {
    const TMessageSinks& sinks = Sinks();
    if (kind == TQueuedMessageKind::kWarning) {
      // Without a warning sink the text goes to the message sink, so installing the message sinks
      // alone is enough to show warnings.
      Send(WarningSink() ? WarningSink() : sinks.putMessage, text);
      return;
    }
    Send(kind == TQueuedMessageKind::kMessage  ? sinks.putMessage
         : kind == TQueuedMessageKind::kStatus ? sinks.writeStatus
                                               : sinks.report,
         text);
    return;
  }
  TQueuedMessages& queue = Queue();
  std::lock_guard lock(queue.mutex);
  // The view may refer to text that is gone by the next poll, so the queue keeps its own copy.
  queue.items.emplace_back(kind, std::string(text));
}

void DeliverQueuedMessages() {
  std::vector<std::pair<TQueuedMessageKind, std::string>> items;
  {
    TQueuedMessages& queue = Queue();
    std::lock_guard lock(queue.mutex);
    // Taking the items out ends the lock before a sink runs. A sink that polled again would
    // otherwise lock the same mutex twice.
    items.swap(queue.items);
  }
  for (const auto& [kind, text] : items) SendOrQueue(kind, text);
}

}  // namespace

bool OnMainThread() { return std::this_thread::get_id() == gMainThreadId; }

void PutMessage(std::string_view text) { SendOrQueue(TQueuedMessageKind::kMessage, text); }
void PutWarning(std::string_view text) { SendOrQueue(TQueuedMessageKind::kWarning, text); }
void WriteStatus(std::string_view text) { SendOrQueue(TQueuedMessageKind::kStatus, text); }
void Report(std::string_view text) { SendOrQueue(TQueuedMessageKind::kReport, text); }

void ProcessEvents() {
  if (!OnMainThread()) return;
  DeliverQueuedMessages();
  if (Sinks().processEvents) Sinks().processEvents();
  // Reading and clearing in one step turns a request into one RequestStop(), including a request
  // set by the poll sink just above.
  if (gAbort.exchange(false)) RequestStop();
}

namespace {

std::function<void()>& LogWindowOpener() {
  static std::function<void()> opener;
  return opener;
}

}  // namespace

void OpenLogWindow() {
  // Off the main thread the call is dropped, not queued as texts are.
  if (OnMainThread() && LogWindowOpener()) LogWindowOpener()();
}

std::function<void()> InstallLogWindowOpener(std::function<void()> opener) {
  return std::exchange(LogWindowOpener(), std::move(opener));
}

TMessageSinks InstallMessageSinks(TMessageSinks sinks) {
  return std::exchange(Sinks(), std::move(sinks));
}

std::function<void(std::string_view)> InstallWarningSink(std::function<void(std::string_view)> sink) {
  return std::exchange(WarningSink(), std::move(sink));
}

void TellRefusal(const std::string& refusal) {
  if (!refusal.empty()) PutMessage(refusal);
}

void ReportOutOfMemory(const TOutOfMemory& refusal) {
  if (!refusal.Told()) PutMessage(refusal.what());
}
