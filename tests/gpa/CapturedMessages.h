#pragma once
// A test fixture that keeps what the code under test tells the user.

#include "app/UserMessages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class CapturedMessagesTest : public ::testing::Test {
protected:
  void SetUp() override {
    previous_ = InstallMessageSinks({[this](std::string_view t) { messages_.emplace_back(t); },
                                     [](std::string_view) {}, [](std::string_view) {}, [] {}});
  }
  void TearDown() override { InstallMessageSinks(previous_); }
  std::vector<std::string> messages_;
  TMessageSinks previous_;
};
