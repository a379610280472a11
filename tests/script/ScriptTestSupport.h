#pragma once
// Runs a script with the log and the messages captured.

#include "app/UserMessages.h"
#include "script/ScriptRun.h"

#include <string>
#include <string_view>
#include <vector>

struct TScriptOutcome {
  int status = -1;
  std::string log;
  std::vector<std::string> messages;
};

inline TScriptOutcome RunCaptured(std::string_view text) {
  TScriptOutcome outcome;
  TMessageSinks previous = InstallMessageSinks({
      [&](std::string_view t) { outcome.messages.emplace_back(t); },
      [](std::string_view) {},
      [&](std::string_view t) { outcome.log += t; },
      [] {},
  });
  outcome.status = qrvs::script::ExecuteScript(text);
  InstallMessageSinks(previous);
  return outcome;
}
