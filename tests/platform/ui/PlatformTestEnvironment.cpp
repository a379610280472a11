// One application object for the whole test program, made before the first test and torn down
// after the last, on the offscreen platform (scripts/test and ctest set QT_QPA_PLATFORM).

#include "platform/ui/PlatformApplication.h"
#include "platform/TickClock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "tests/support/OpenGLDrivers.h"

namespace {

class TPlatformEnvironment : public ::testing::Environment {
public:
  void SetUp() override {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    mApplication = std::make_unique<platform::TPlatformApplication>(mArgc, mArgv);
    platform::FreezeTickClock(true);
  }
  void TearDown() override {
    // The X platform's OpenGL driver goes with the application object.
    qrvs::test_support::KeepOpenGLDriversLoaded();
    mApplication.reset();
  }

private:
  // A file named on the command line whose name is not UTF-8 (Latin-1 "é", then a byte no text
  // has): TPlatformApplication::Arguments() gives its bytes as they are.
  int mArgc = 2;
  char mName[16] = "platform_tests";
  char mFile[16] = "caf\xE9\xFF.at";
  char* mArgv[3] = {mName, mFile, nullptr};
  std::unique_ptr<platform::TPlatformApplication> mApplication;
};

const auto* const gEnvironment = ::testing::AddGlobalTestEnvironment(new TPlatformEnvironment);

}  // namespace
