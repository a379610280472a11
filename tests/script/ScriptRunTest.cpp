// Running scripts safely: malformed text, deep nesting and recursion, cancelling, one run at a
// time, the number text and files.
#include "ScriptTestSupport.h"

#include "app/EncodeNumber.h"
#include "numeric/FloatBlockAccounting.h"
#include "numeric/KeptWorkspaces.h"
#include "script/TScriptProgram.h"
#include "tests/platform/PipeWatch.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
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
      {"print(\"" + std::string(300, 'x') + "\")",
       "Error: A string of 300 characters is too long: a script takes 255 at most in line 1"},
      {"print(" + std::string(300, '7') + ")",
       "Error: A number of 300 characters is too long: a script takes 255 at most in line 1"},
      {"print(\"" + std::string(255, 'x') + "\")\nprint(\"" + std::string(256, 'x') + "\")",
       "Error: A string of 256 characters is too long: a script takes 255 at most in line 2"},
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

// The tests of stops below install sinks of their own: their event polls ask to stop or run scripts.
TEST(ScriptRun, CommandPeriodCancelsARunningLoop) {
  const TMessageSinks previous = InstallMessageSinks({});
  std::vector<std::string> messages;
  std::string status;
  InstallMessageSinks({[&](std::string_view t) { messages.emplace_back(t); }, [&](std::string_view t) { status = t; },
                       [](std::string_view) {}, [] { gAbort = true; }});
  EXPECT_EQ(qrvs::script::ExecuteScript("number i = 0\nwhile (1) { i++ }"), 0);
  InstallMessageSinks(previous);
  // A stop the user asked for is told on the status line, with the whole line, not as an error.
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(status, "Script stopped in line 2:\nwhile (1) { i++ }");
  EXPECT_TRUE(qrvs::script::LastRunWasStopped());
  EXPECT_EQ(qrvs::script::ExecuteScript("number i = 1"), 1);
  EXPECT_FALSE(qrvs::script::LastRunWasStopped());
  EXPECT_FALSE(gAbort);
}

// A for loop of number statements, which reads the clock only every so many iterations, still
// serves events and sees the stop they ask for.
TEST(ScriptRun, CommandPeriodCancelsALoopOfNumberStatements) {
  const TMessageSinks previous = InstallMessageSinks({});
  std::string status;
  int polls = 0;
  InstallMessageSinks({[](std::string_view) {}, [&](std::string_view t) { status = t; }, [](std::string_view) {},
                       [&] {
                         // Events are served about every 16 ms: the third time is well inside the loop.
                         if (++polls == 3) gAbort = true;
                       }});
  EXPECT_EQ(qrvs::script::ExecuteScript("number i, x, y = -2\nfor (i = 0; i < 1e9; i++) x = abs(y)"), 0);
  InstallMessageSinks(previous);
  EXPECT_EQ(status, "Script stopped in line 2:\nfor (i = 0; i < 1e9; i++) x = abs(y)");
  EXPECT_EQ(polls, 3);
  EXPECT_FALSE(gAbort);
}

// The stop (Ctrl+period, the Stop command) reaches a statement at work: each Fourier transform
// polls it as the engines poll between their steps, so a statement of five transforms ends after
// the one at work when the stop came.
TEST(ScriptRun, AStopDuringAStatementOfTransformsEndsItAfterTheTransformAtWork) {
  TScriptOutcome outcome;
  std::string status;
  int stops = 0;
  const TMessageSinks previous =
      InstallMessageSinks({[&](std::string_view t) { outcome.messages.emplace_back(t); },
                           [&](std::string_view t) { status = t; }, [&](std::string_view t) { outcome.log += t; },
                           [&] {
                             // The stop is pressed once the run has reached the statement of transforms.
                             if (outcome.log == "1\n") {
                               ++stops;
                               gAbort = true;
                             }
                           }});
  outcome.status = qrvs::script::ExecuteScript(
      "image a = exprsize(512, 512, icol)\nprint(1)\nimage b = fft(ifft(fft(ifft(fft(a)))))\nprint(2)");
  InstallMessageSinks(previous);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.log, "1\n");
  EXPECT_EQ(stops, 1);  // no transform ran after the one that saw the stop
  EXPECT_TRUE(outcome.messages.empty());
  EXPECT_EQ(status, "Script stopped in line 3:\nimage b = fft(ifft(fft(ifft(fft(a)))))");
  EXPECT_FALSE(gAbort);
}

// One line that computes a large image serves events between blocks of rows (about a million
// elements each) of its element loops, so a stop is seen within the line, not when it ends.
TEST(ScriptRun, ALineOverALargeImagePollsBetweenBlocksOfRows) {
  struct TCase {
    const char* script;
    int polls;  // at least: between the 16 blocks of 4096² elements
  };
  static constexpr TCase kCases[] = {
      {"image a = exprsize(4096, 4096, icol)", 15},
      {"image a = exprsize(4096, 4096, 1)\nimage b = sin(a)", 15},
      {"image3d v = exprsize3(256, 256, 256, iradius)", 15},
      // Image with image, number with image, image with number: each of the four operators 15.
      {"image a = exprsize(4096, 4096, 1)\nimage b = a * a + a\nimage c = 2 / b - 1", 60},
  };
  for (const TCase& c : kCases) {
    SCOPED_TRACE(c.script);
    qrvs::test_support::StopAtPoll counter(-1);
    EXPECT_EQ(qrvs::script::ExecuteScript(c.script), 1);
    EXPECT_EQ(counter.messages, "");
    EXPECT_GE(counter.polls, c.polls);
  }
  // Stopped at its fourth poll, the line ends there: no further block is worked on.
  qrvs::test_support::StopAtPoll stop(4);
  EXPECT_EQ(qrvs::script::ExecuteScript("image a = exprsize(4096, 4096, icol)\nimage b = sin(a)"), 0);
  EXPECT_EQ(stop.polls, 4);
  EXPECT_TRUE(qrvs::script::LastRunWasStopped());
  EXPECT_EQ(stop.messages, "");
}

// Worked on by blocks of rows (699 rows of 1500 here), every element has the value it has
// alone, across the blocks' edges.
TEST(ScriptRun, ElementFunctionsByBlocksOfRowsGiveEachElementItsOwnValue) {
  static constexpr TLogCase kCases[] = {
      {"image a = exprsize(1500, 1000, icol * 0.001 + irow)\nimage b = sin(a)\nnumber r\n"
       "for (r = 697; r < 702; r++) print(getpixel(b, 1499, r) == sin(getpixel(a, 1499, r)))",
       "1\n1\n1\n1\n1\n"},
      {"image a = exprsize(1500, 1000, irow)\nprint(getpixel(a, 0, 699) - getpixel(a, 1499, 698))", "1\n"},
      {"image a = exprsize(1500, 1000, icol * 0.001 + irow + 1)\nimage b = a * a + 3 / a - a * 0.5\nnumber r\n"
       "for (r = 697; r < 702; r++) print(getpixel(b, 1499, r) == getpixel(a, 1499, r) * getpixel(a, 1499, r) + "
       "3 / getpixel(a, 1499, r) - getpixel(a, 1499, r) * 0.5)",
       "1\n1\n1\n1\n1\n"},
  };
  ExpectLogs(kCases, std::size(kCases));
}

// A stop belongs to the whole script run: the computation at work when it came ends, none after
// it starts (nested in the same statement or in the next one), and the user hears of it once.
TEST(ScriptRun, AStopEndsEveryComputationOfTheScriptWithOneMessage) {
  const char* const kComputations[] = {
      "compleximage a = applyfocusplate(w, p, 300)\nprint(2)\ncompleximage b = applyfocusplate(w, p, 300)\nprint(3)",
      "compleximage a = applyfocusplate(applyfocusplate(w, p, 300), p, 300)\nprint(2)",
  };
  for (const char* computations : kComputations) {
    SCOPED_TRACE(computations);
    TScriptOutcome outcome;
    std::string status;
    int pollsSinceStart = 0, pollsAfterStop = 0, stops = 0;
    const TMessageSinks previous =
        InstallMessageSinks({[&](std::string_view t) { outcome.messages.emplace_back(t); },
                             [&](std::string_view t) { status = t; }, [&](std::string_view t) { outcome.log += t; },
                             [&] {
                               if (stops > 0) ++pollsAfterStop;
                               // Pressed once, a few polls into the first computation (it polls once a focus level).
                               if (outcome.log == "1\n" && ++pollsSinceStart == 5) {
                                 ++stops;
                                 gAbort = true;
                               }
                             }});
    // A plate spanning about 1000 Å of focus: hundreds of levels, each polled.
    outcome.status = qrvs::script::ExecuteScript(
        std::string("compleximage w = createcompleximage(64, 64)\nw = exprsize(64, 64, 1)\n"
                    "image p = exprsize(64, 64, icol * 16)\nprint(1)\n") +
        computations);
    InstallMessageSinks(previous);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.log, "1\n");
    EXPECT_EQ(stops, 1);
    EXPECT_LE(pollsAfterStop, 2);  // the first computation returned at its next level; no other began
    EXPECT_TRUE(outcome.messages.empty());
    EXPECT_EQ(status.rfind("Script stopped in line 5:\ncompleximage a = applyfocusplate(", 0), 0u) << status;
    EXPECT_FALSE(gAbort);
  }
}

// Events are served by the clock while a script runs, not after a count of statements: a loop
// of statements of some milliseconds each sees a stop after a few of them (events are served
// every 16 ms; a count of 256 statements was about 60 rounds of this loop).
TEST(ScriptRun, AStopDuringALoopOfLongStatementsIsSeenWithinAFewRounds) {
  TScriptOutcome outcome;
  std::string status;
  const TMessageSinks previous =
      InstallMessageSinks({[&](std::string_view t) { outcome.messages.emplace_back(t); },
                           [&](std::string_view t) { status = t; }, [&](std::string_view t) { outcome.log += t; },
                           [&] {
                             if (!outcome.log.empty()) gAbort = true;
                           }});
  outcome.status = qrvs::script::ExecuteScript(
      "image a = exprsize(1024, 1024, icol)\nprint(\"go\")\nnumber n = 0\n"
      "while (n < 1000) { a = a * 0.5 + 1\n n++\n print(n) }");
  InstallMessageSinks(previous);
  EXPECT_EQ(outcome.status, 0);
  ASSERT_EQ(outcome.log.rfind("go\n", 0), 0u);
  const auto rounds = std::count(outcome.log.begin(), outcome.log.end(), '\n') - 1;
  EXPECT_LT(rounds, 40) << outcome.log;
  EXPECT_TRUE(outcome.messages.empty());
  EXPECT_EQ(status.rfind("Script stopped in line ", 0), 0u) << status;
  EXPECT_FALSE(gAbort);
}

// A run may hold no more than its memory limit in all its values together: a loop that appends
// images to a stack and a recursion that makes an image per call stop with "Out of Memory" near
// the limit (64 MB here: 64 images of 512 × 512 floats), and everything they made is released.
TEST(ScriptRun, ARunHoldsNoMoreThanItsMemoryLimitInAllItsValues) {
  constexpr std::uint64_t kLimit = std::uint64_t{64} << 20;
  // Memory kept by earlier tests would be freed by the refusal below: start without it.
  numeric::ReleaseKeptWorkspaces();
  const std::uint64_t heldBefore = FloatBytesHeld();
  qrvs::script::SetScriptMemoryLimit(kLimit);
  const struct {
    const char* name;
    const char* script;
  } cases[] = {
      {"stack", "imagestack s\nnumber i\nfor (i = 0; i < 1000; i++) { image a = exprsize(512, 512, i)\n s.addimage(a) }\n"
                "print(s.getnumberofimages())"},
      {"recursion", "number deeper(number n) { image a = exprsize(512, 512, n)\n if (n < 900) return deeper(n + 1)\n"
                    " return n }\nmain() { print(deeper(0)) }"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TScriptOutcome outcome = RunCaptured(c.script);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.log, "");
    EXPECT_EQ(outcome.messages, std::vector<std::string>{"Out of Memory"});
    EXPECT_EQ(FloatBytesHeld(), heldBefore);
  }
  // Without the lowered limit the same kind of run goes on to its end.
  qrvs::script::SetScriptMemoryLimit(0);
  const TScriptOutcome outcome = RunCaptured(
      "imagestack s\nnumber i\nfor (i = 0; i < 80; i++) { image a = exprsize(512, 512, i)\n s.addimage(a) }\n"
      "print(s.getnumberofimages())");
  EXPECT_EQ(outcome.log, "80\n");
  EXPECT_TRUE(outcome.messages.empty()) << outcome.messages.front();
}

// openimage on a named pipe or a device named as an image ends the run with the reader's refusal
// at once; it never waits for a writer.
TEST(ScriptRun, OpenImageRefusesAPipeAtOnce) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("qrvs_script_pipes_" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  for (const char* name : {"pipe.tif", "pipe.dm3", "pipe.ser", "pipe.mrc"}) {
    SCOPED_TRACE(name);
    const std::filesystem::path pipe = folder / name;
    ASSERT_TRUE(test_files::MakeNamedPipe(pipe));
    test_files::TPipeWatch watch(pipe, std::chrono::seconds(10));
    const TScriptOutcome outcome = RunCaptured("image a = openimage(\"" + pipe.string() + "\")\nprint(1)");
    EXPECT_FALSE(watch.Released()) << "openimage waited for a writer";
    EXPECT_EQ(outcome.log, "");
    EXPECT_FALSE(outcome.messages.empty());
  }
  std::filesystem::remove_all(folder);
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
  qrvs::test_support::CapturedMessages captured;
  EXPECT_EQ(qrvs::script::RunScriptfile(macRoman), 1);
  EXPECT_EQ(qrvs::script::RunScriptfile(folder / "missing.scp"), 0);
  EXPECT_EQ(captured.reported, "\xC3\x85ngstr\xC3\xB6m\n");
  EXPECT_EQ(qrvs::script::ScriptTextFromBytes("\xE2\x80\x9Cok\xE2\x80\x9D"), "\xE2\x80\x9Cok\xE2\x80\x9D");
  std::filesystem::remove_all(folder);
}

}  // namespace
