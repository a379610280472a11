/*
 * Swaps test lambdas into the sinks shared by the whole test program, calls the free functions and
 * checks what arrives. Both tests put back the sinks they found, so that tests run later are not
 * affected.
 */
#include "app/UserMessages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The sinks themselves are what these tests check: no capture helper stands in for them.
TEST(UserMessages, InertUntilSinksAreInstalled) {
  TMessageSinks previous = InstallMessageSinks({});
  PutMessage("nobody sees this");
  WriteStatus("nor this");
  Report("nor this\n");
  ProcessEvents();
  InstallMessageSinks(previous);
}

TEST(UserMessages, CallsReachTheInstalledSinksAndPreviousOnesCanBeRestored) {
  std::vector<std::string> seen;
  int polls = 0;
  TMessageSinks previous = InstallMessageSinks({
      [&](std::string_view t) { seen.push_back("message:" + std::string(t)); },
      [&](std::string_view t) { seen.push_back("status:" + std::string(t)); },
      [&](std::string_view t) { seen.push_back("log:" + std::string(t)); },
      [&] { ++polls; },
  });
  PutMessage("Out of Memory");
  WriteStatus("IDLE");
  Report("line\n");
  ProcessEvents();
  ProcessEvents();
  // The swap returns the sinks it replaces. From here PutMessage no longer reaches the lambdas, so
  // seen stays at three entries.
  TMessageSinks mine = InstallMessageSinks(previous);
  PutMessage("after restore");

  EXPECT_EQ(seen, (std::vector<std::string>{"message:Out of Memory", "status:IDLE", "log:line\n"}));
  EXPECT_EQ(polls, 2);
  EXPECT_TRUE(static_cast<bool>(mine.putMessage));
}
