// One application object for the whole test program, made before the first test and torn down
// after the last, on the offscreen platform (scripts/test and ctest set QT_QPA_PLATFORM).

#include "platform/ui/PlatformApplication.h"
#include "platform/TickClock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

class TPlatformEnvironment : public ::testing::Environment {
public:
  void SetUp() override {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    mApplication = std::make_unique<platform::TPlatformApplication>(mArgc, mArgv);
    platform::FreezeTickClock(true);
  }
  void TearDown() override { mApplication.reset(); }

private:
  int mArgc = 1;
  char mName[16] = "platform_tests";
  char* mArgv[2] = {mName, nullptr};
  std::unique_ptr<platform::TPlatformApplication> mApplication;
};

const auto* const gEnvironment = ::testing::AddGlobalTestEnvironment(new TPlatformEnvironment);

}  // namespace
