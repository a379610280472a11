// Running scripts safely: malformed text, deep nesting and recursion, cancelling, one run at a
// time, the number text and files.
#include "ScriptTestSupport.h"

#include "app/EncodeNumber.h"
#include "script/TScriptProgram.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

namespace {

std::string Repeated(std::string_view piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

TEST(ScriptRun, MalformedTextIsAnErrorWithItsLine) {
  struct TCase {
    std::string script;
    const char* messageStart;
  } cases[] = {
      {"print(1)\n\"never closed", "end of file encountered in line 2"},
      {"print(1)\n/* never closed\nprint(2)", "end of file encountered in line 2"},
      {"}", "unbalanced braces in line 1"},
      {std::string(10000, '('), "Error: Expression or block nested too deeply in line 1"},
      {std::string(10000, '{'), "Error: Expression or block nested too deeply in line 1"},
      {"number x = " + Repeated("- ", 2000) + "1", "Error: Expression or block nested too deeply"},
      {"print(1" + Repeated("+1", 200000) + ")", "Error: Expression or block nested too deeply"},
      {"print(1" + Repeated("*1", 200000) + ")", "Error: Expression or block nested too deeply"},
      {Repeated("if (1) ", 5000) + "print(1)", "Error: Expression or block nested too deeply"},
      {"print(\"" + std::string(300, 'x') + "\")", "syntax error in line 1"},
      {"print(" + std::string(300, '7') + ")", "syntax error in line 1"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.script.substr(0, 40));
    const TScriptOutcome outcome = RunCaptured(c.script);
    EXPECT_EQ(outcome.status, 0);
    ASSERT_EQ(outcome.messages.size(), 1u);
    EXPECT_EQ(outcome.messages[0].rfind(c.messageStart, 0), 0u) << outcome.messages[0];
  }
}

TEST(ScriptRun, LongButShallowTextRuns) {
  const TScriptOutcome outcome = RunCaptured("print(0" + Repeated(" + 1", 900) + ")\n" + Repeated("print(2)\n", 3000));
  EXPECT_TRUE(outcome.messages.empty()) << outcome.messages.front();
  EXPECT_EQ(outcome.log, "900\n" + Repeated("2\n", 3000));
}

TEST(ScriptRun, RandomBytesNeverCrash) {
  std::mt19937 random(1234);
  for (int n = 0; n < 200; ++n) {
    std::string text(random() % 200, ' ');
    for (char& c : text) c = static_cast<char>(random() % 256);
    (void)qrvs::script::ParseScript(text);
  }
}

TEST(ScriptRun, TheThousandAndFirstActiveCallIsAnError) {
  const TScriptOutcome deep = RunCaptured(
      "number depth(number n) { if (n < 998) return depth(n + 1)\n return n }\nmain() { print(depth(0)) }");
  EXPECT_TRUE(deep.messages.empty()) << deep.messages.front();
  EXPECT_EQ(deep.log, "998\n");  // main and 999 calls of depth: the 1000th active call is allowed
  const TScriptOutcome tooDeep =
      RunCaptured("number f(number n) { return f(n + 1) }\nmain() { f(0) }");
  ASSERT_EQ(tooDeep.messages.size(), 1u);
  EXPECT_EQ(tooDeep.messages[0].rfind("too many nested function calls in line 1", 0), 0u)
      << tooDeep.messages[0];
}

TEST(ScriptRun, CommandPeriodCancelsARunningLoop) {
  const TMessageSinks previous = InstallMessageSinks({});
  std::vector<std::string> messages;
  InstallMessageSinks({[&](std::string_view t) { messages.emplace_back(t); }, [](std::string_view) {},
                       [](std::string_view) {}, [] { gAbort = true; }});
  EXPECT_EQ(qrvs::script::ExecuteScript("number i = 0\nwhile (1) { i++ }"), 0);
  InstallMessageSinks(previous);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].rfind("Error: Execution of script canceled in line 2", 0), 0u) << messages[0];
  EXPECT_FALSE(gAbort);
}

TEST(ScriptRun, OnlyOneScriptRunsAtATime) {
  int nested = -1;
  std::vector<std::string> messages;
  const TMessageSinks previous = InstallMessageSinks(
      {[&](std::string_view t) { messages.emplace_back(t); }, [](std::string_view) {}, [](std::string_view) {},
       [&] {
         if (nested == -1) nested = qrvs::script::ExecuteScript("print(1)");
       }});
  EXPECT_EQ(qrvs::script::ExecuteScript("number i\nfor (i = 0; i < 3000000; i++) { }"), 1);
  InstallMessageSinks(previous);
  EXPECT_EQ(nested, 0);
  EXPECT_EQ(messages, std::vector<std::string>{"A script is already running"});
}

TEST(ScriptRun, FilesAreUtf8OrMacRoman) {
  const auto folder = std::filesystem::temp_directory_path() / "script_run_test";
  std::filesystem::create_directories(folder);
  const auto macRoman = folder / "roman.scp";
  {
    std::ofstream out(macRoman, std::ios::binary);
    out << "print(\xD2\x81ngstr\x9Am\xD3)\n";  // typographic quotes, Å and ö in Mac OS Roman
  }
  std::string log;
  const TMessageSinks previous = InstallMessageSinks(
      {[](std::string_view) {}, [](std::string_view) {}, [&](std::string_view t) { log += t; }, [] {}});
  EXPECT_EQ(qrvs::script::RunScriptfile(macRoman), 1);
  EXPECT_EQ(qrvs::script::RunScriptfile(folder / "missing.scp"), 0);
  InstallMessageSinks(previous);
  EXPECT_EQ(log, "\xC3\x85ngstr\xC3\xB6m\n");
  EXPECT_EQ(qrvs::script::ScriptTextFromBytes("\xE2\x80\x9Cok\xE2\x80\x9D"), "\xE2\x80\x9Cok\xE2\x80\x9D");
  std::filesystem::remove_all(folder);
}

}  // namespace
