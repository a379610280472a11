// Stopping runs: a stop belongs to the run that was current when it was asked, reaches whatever
// that run starts (a stop asked before a computation begins included) and ends with the run.
#include "app/StopRequests.h"
#include "app/UserMessages.h"

#include <gtest/gtest.h>

#include <thread>

TEST(StopRequests, OutsideAnyRunNothingStopsAndAStopIsDropped) {
  RequestStop();
  EXPECT_FALSE(CurrentStop().stop_possible());
  EXPECT_FALSE(CurrentStop().stop_requested());
  TStopScope run;
  EXPECT_FALSE(run.StopRequested());
}

TEST(StopRequests, AStopAskedBeforeAComputationBeginsStopsIt) {
  TStopScope run;
  RequestStop();
  // A computation started afterwards in the same run takes the run's token: it is stopped
  // before its first step (nothing clears the request when a computation starts).
  const std::stop_token token = CurrentStop();
  EXPECT_TRUE(token.stop_requested());
  EXPECT_TRUE(CurrentStop().stop_requested());
}

TEST(StopRequests, TheStopEndsWithItsRunAndTheNextRunStartsClear) {
  {
    TStopScope first;
    RequestStop();
    EXPECT_TRUE(first.StopRequested());
  }
  TStopScope second;
  EXPECT_FALSE(second.StopRequested());
  EXPECT_FALSE(CurrentStop().stop_requested());
}

TEST(StopRequests, AnInnerRunStopsWithItsOuterRunButNotTheOtherWay) {
  TStopScope command;
  {
    TStopScope script;
    RequestStop();  // asks the current, inner run
    EXPECT_TRUE(script.StopRequested());
    EXPECT_FALSE(command.StopRequested());
  }
  EXPECT_FALSE(CurrentStop().stop_requested());
  {
    TStopScope script;
    command.RequestStop();
    EXPECT_TRUE(script.StopRequested());
  }
  // A run opened inside one already stopped is stopped from the start.
  TStopScope late;
  EXPECT_TRUE(late.StopRequested());
}

TEST(StopRequests, ThePollTurnsTheKeyIntoAStopOfTheCurrentRunAndWorkersSeeIt) {
  const TMessageSinks previous = InstallMessageSinks({{}, {}, {}, [] { gAbort = true; }});
  TStopScope run;
  const std::stop_token token = CurrentStop();
  bool seenByWorker = false;
  std::thread worker([&] {
    while (!token.stop_requested()) std::this_thread::yield();
    seenByWorker = true;
  });
  ProcessEvents();
  worker.join();
  InstallMessageSinks(previous);
  EXPECT_TRUE(seenByWorker);
  EXPECT_FALSE(gAbort);  // the poll took it
  EXPECT_TRUE(run.StopRequested());
}
