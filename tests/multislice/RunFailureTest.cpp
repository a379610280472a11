// How a parallel run over items ends when an item fails or the user stops it: the outcome, the
// one message (or none) the user sees, and that the next run goes on normally.

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/UserMessages.h"
#include "multislice/RunInParallel.h"
#include "numeric/ParallelBlocks.h"
#include "tests/support/TestSupport.h"
#include "app/StopRequests.h"

namespace {

using qrvs::test_support::CapturedMessages;

enum class TFault { kOutOfMemory, kRuntimeError, kFinishThrows, kStopBefore, kStopDuring };

struct TFailureCase {
  const char* name;
  TFault fault;
  long item;  // the item that fails or stops the run
  TRunOutcome::TKind kind;
  const char* message;  // nullptr: none
};

constexpr long kItems = 12;

TEST(RunFailures, EachFailureEndsTheRunWithItsOutcomeAndOneMessage) {
  const TFailureCase cases[] = {
      {"out of memory", TFault::kOutOfMemory, 3, TRunOutcome::kFailed, "Out of Memory"},
      {"runtime error", TFault::kRuntimeError, 2, TRunOutcome::kFailed, "No convergence (configuration 3)"},
      {"finish throws", TFault::kFinishThrows, 4, TRunOutcome::kFailed, "Sum overflow (configuration 5)"},
      {"stop before", TFault::kStopBefore, 0, TRunOutcome::kCancelled, nullptr},
      {"stop during", TFault::kStopDuring, 5, TRunOutcome::kCancelled, nullptr},
  };
  // Workers of the pool, and (workers 0) a run from inside a one-thread run, whose items the
  // calling thread works itself.
  for (const int workers : {1, 4, 0}) {
    for (const TFailureCase& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", workers " + std::to_string(workers));
      const auto onThreads = [&](const std::function<void()>& body) {
        if (workers == 0)
          numeric::RunOnOneThread(body);
        else
          body();
      };
      TParallelRun run;
      run.items = kItems;
      run.maxWorkers = workers;
      run.itemName = "configuration";
      std::atomic<long> worked{0};
      TRunOutcome outcome;
      {
        const CapturedMessages captured;
        // The run the user started; a stop asked before the items begin belongs to it too.
        const TStopScope userRun;
        if (c.fault == TFault::kStopBefore) RequestStop();
        onThreads([&] {
          outcome = RunInParallel(
              run,
              [&](long item, int, std::stop_token) {
                ++worked;
                if (item == c.item && c.fault == TFault::kOutOfMemory) throw TOutOfMemory();
                if (item == c.item && c.fault == TFault::kRuntimeError) throw std::runtime_error("No convergence");
                if (item == c.item && c.fault == TFault::kStopDuring) gAbort = true;
                return true;
              },
              [&](long item) {
                if (item == c.item && c.fault == TFault::kFinishThrows) throw std::overflow_error("Sum overflow");
                return true;
              });
        });
        if (c.message) {
          EXPECT_EQ(captured.messages, std::vector<std::string>{c.message});
        } else {
          EXPECT_TRUE(captured.messages.empty());
        }
      }
      EXPECT_EQ(outcome.kind, c.kind);
      EXPECT_FALSE(outcome.Done());
      if (c.kind == TRunOutcome::kFailed) {
        EXPECT_EQ(outcome.item, c.item);
        EXPECT_TRUE(outcome.error);
        EXPECT_EQ(outcome.message, c.message);
      } else {
        EXPECT_EQ(outcome.item, -1);
        EXPECT_FALSE(outcome.error);
      }
      if (c.fault == TFault::kStopBefore) {
        EXPECT_EQ(worked.load(), 0);
      }

      // The next run is untouched by the failure: every item worked and finished in order.
      std::vector<long> finished;
      TRunOutcome next;
      onThreads([&] {
        next = RunInParallel(
            run, [](long, int, std::stop_token) { return true; },
            [&](long item) {
              finished.push_back(item);
              return true;
            });
      });
      EXPECT_TRUE(next.Done());
      ASSERT_EQ(long(finished.size()), kItems);
      for (long i = 0; i < kItems; ++i) EXPECT_EQ(finished[std::size_t(i)], i);
    }
  }
}

TEST(RunFailures, AnItemGivingUpQuietlyFailsWithoutAMessage) {
  TParallelRun run;
  run.items = kItems;
  run.maxWorkers = 3;
  const CapturedMessages captured;
  const TRunOutcome outcome =
      RunInParallel(run, [](long item, int, std::stop_token) { return item != 6; }, [](long) { return true; });
  EXPECT_EQ(outcome.kind, TRunOutcome::kFailed);
  EXPECT_EQ(outcome.item, 6);
  EXPECT_TRUE(captured.messages.empty());
}

}  // namespace
