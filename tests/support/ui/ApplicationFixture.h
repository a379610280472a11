#pragma once
// A fixture for tests that run scripts against shown windows: the application object, the image
// windows' services and the scripts' window built-ins installed, and what the scripts show and
// log captured.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/UserMessages.h"

class TQuorvalisApp;

namespace qrvs::test_support_ui {

class ApplicationFixture : public ::testing::Test {
protected:
  ApplicationFixture();
  ~ApplicationFixture() override;
  void SetUp() override;
  void TearDown() override;
  // Runs the script after clearing mLog and mMessages; the script's result.
  int Run(const std::string& script);

  std::unique_ptr<TQuorvalisApp> mApplication;
  std::string mMessages;  // each message followed by "|"
  std::string mLog;

private:
  TMessageSinks mPrevious;
};

}  // namespace qrvs::test_support_ui
