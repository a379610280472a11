/*
 * Gives each test its own application object, reachable through gTheApp, and collects messages and
 * log text in the fixture's strings until TearDown puts the earlier sinks back.
 */
#include "tests/support/ui/ApplicationFixture.h"

#include "app/ui/TQuorvalisApp.h"
#include "image/ui/ImageWindowHooks.h"
#include "script/ScriptRun.h"
#include "script/ui/WindowBuiltins.h"

namespace qrvs::test_support_ui {

ApplicationFixture::ApplicationFixture() = default;
// Defined here, where TQuorvalisApp is a complete type, because destroying the unique_ptr member
// needs its destructor.
ApplicationFixture::~ApplicationFixture() = default;

void ApplicationFixture::SetUp() {
  mApplication = std::make_unique<TQuorvalisApp>();
  gTheApp = mApplication.get();
  InstallImageWindowHooks();
  qrvs::script_ui::InstallWindowBuiltins();
  mPrevious = InstallMessageSinks({[this](std::string_view t) { mMessages += std::string(t) + "|"; }, {},
                                   [this](std::string_view t) { mLog += t; }, [] {}});
}

void ApplicationFixture::TearDown() {
  // The installed sinks hold this, so they must not outlive the fixture.
  InstallMessageSinks(mPrevious);
  gTheApp = nullptr;
  mApplication.reset();
}

int ApplicationFixture::Run(const std::string& script) {
  mLog.clear();
  mMessages.clear();
  return qrvs::script::ExecuteScript(script);
}

}  // namespace qrvs::test_support_ui
