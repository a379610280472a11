// The built-ins' cost on large images and in tight loops, each measured once against a plain
// reference:
//   sqrt, exp, sin and pow of a 4096² image against a C++ loop into a new buffer;
//   x = abs(y) 10⁶ times against the same loop in python3 (and the loop with x = y), also timed
//   in turns;
//   getpixel on a 4096² image variable against the same on a 16² one (no copy per call).
#include "app/UserMessages.h"
#include "script/ScriptRun.h"

#include "AlternatingRatio.h"

#include <benchmark/benchmark.h>

#include <sched.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr long kSide = 4096;

void RunScript(benchmark::State& state, const std::string& script) {
  std::string log;
  const TMessageSinks previous = InstallMessageSinks(
      {[&](std::string_view t) { log += t; }, [](std::string_view) {}, [&](std::string_view t) { log += t; }, [] {}});
  for (auto _ : state) qrvs::script::ExecuteScript(script);
  InstallMessageSinks(previous);
  if (!log.empty()) state.SetLabel(log.substr(0, 60));
}

// The image is made before the timed part by a first statement; the script's own time is the
// time of the whole run minus that of making the image alone.
const std::string kMakeImage = "image a := exprsize(4096, 4096, 0.25 + icol/8192)\n";

void BM_ScriptMakeImage(benchmark::State& state) { RunScript(state, kMakeImage); }
BENCHMARK(BM_ScriptMakeImage)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ScriptElementwise(benchmark::State& state, const char* call) {
  RunScript(state, kMakeImage + "image b := " + call + "\n");
}
BENCHMARK_CAPTURE(BM_ScriptElementwise, sqrt, "sqrt(a)")->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_ScriptElementwise, exp, "exp(a)")->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_ScriptElementwise, sin, "sin(a)")->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_ScriptElementwise, pow, "pow(a, 1.5)")->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CppElementwise(benchmark::State& state, int which) {
  std::vector<float> source(static_cast<std::size_t>(kSide * kSide));
  for (std::size_t i = 0; i < source.size(); ++i) source[i] = 0.25f + static_cast<float>(i % kSide) / 8192.0f;
  for (auto _ : state) {
    auto out = std::make_unique<float[]>(source.size());
    for (std::size_t i = 0; i < source.size(); ++i) {
      const float x = source[i];
      out[i] = which == 0 ? std::sqrt(x) : which == 1 ? std::exp(x) : which == 2 ? std::sin(x) : std::pow(x, 1.5f);
    }
    benchmark::DoNotOptimize(out.get());
  }
}
BENCHMARK_CAPTURE(BM_CppElementwise, sqrt, 0)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_CppElementwise, exp, 1)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_CppElementwise, sin, 2)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_CppElementwise, pow, 3)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ScriptAbsLoop(benchmark::State& state) {
  RunScript(state, "number x, y = -2.5\nnumber i\nfor (i = 0; i < 1000000; i++) x = abs(y)\n");
}
BENCHMARK(BM_ScriptAbsLoop)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same loop without the call: what the call itself costs is the difference.
void BM_ScriptBareLoop(benchmark::State& state) {
  RunScript(state, "number x, y = -2.5\nnumber i\nfor (i = 0; i < 1000000; i++) x = y\n");
}
BENCHMARK(BM_ScriptBareLoop)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The loop in python3, which times it itself, so that its start-up is not counted; 0 when it
// cannot be run.
double PythonAbsLoopSeconds() {
  const char* command =
      "/usr/bin/python3 -c \"import time\n"
      "def run():\n"
      "    y = -2.5\n"
      "    for i in range(1000000):\n"
      "        x = abs(y)\n"
      "t = time.perf_counter()\nrun()\nprint(time.perf_counter() - t)\"";
  FILE* pipe = popen(command, "r");
  double seconds = 0;
  if (pipe != nullptr) {
    if (std::fscanf(pipe, "%lf", &seconds) != 1) seconds = 0;
    pclose(pipe);
  }
  return seconds;
}

void BM_Python3AbsLoop(benchmark::State& state) {
  for (auto _ : state) state.SetIterationTime(PythonAbsLoopSeconds());
}
BENCHMARK(BM_Python3AbsLoop)->Iterations(1)->Unit(benchmark::kMillisecond)->UseManualTime();

// The two loops timed in turns (AlternatingRatio.h): timed once each, they came out 15 or 26 ms
// from run to run, on either side, as the virtual machine's cores changed speed. Both run on the
// core this thread is on, python3 in a child that takes this thread's affinity: left to the
// scheduler, the child ran on another core and the ratio moved from 0.57 to 1.63 between runs.
// Counter "vs_python": the median round's script time over python's.
void BM_ScriptAbsLoopVsPython(benchmark::State& state) {
  if (PythonAbsLoopSeconds() <= 0) {
    state.SkipWithError("python3 cannot be run");
    return;
  }
  const std::string script = "number x, y = -2.5\nnumber i\nfor (i = 0; i < 1000000; i++) x = abs(y)\n";
  const TMessageSinks previous =
      InstallMessageSinks({[](std::string_view) {}, [](std::string_view) {}, [](std::string_view) {}, [] {}});
  const auto scriptSeconds = [&] {
    const auto t0 = std::chrono::steady_clock::now();
    qrvs::script::ExecuteScript(script);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  };
  cpu_set_t cores, here;
  const bool pinned = sched_getaffinity(0, sizeof cores, &cores) == 0 && sched_getcpu() >= 0;
  if (pinned) {
    CPU_ZERO(&here);
    CPU_SET(sched_getcpu(), &here);
    sched_setaffinity(0, sizeof here, &here);
  }
  double ratio = 0;
  for (auto _ : state)
    ratio = AlternatingRatioOfTimes(
        scriptSeconds, PythonAbsLoopSeconds, [] {}, 0.35);
  if (pinned) sched_setaffinity(0, sizeof cores, &cores);
  InstallMessageSinks(previous);
  state.counters["pinned"] = pinned ? 1 : 0;
  state.counters["vs_python"] = ratio;
}
BENCHMARK(BM_ScriptAbsLoopVsPython)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ScriptGetPixel(benchmark::State& state) {
  const std::string side = std::to_string(state.range(0));
  RunScript(state, "image a := exprsize(" + side + ", " + side +
                       ", icol)\nnumber i, s = 0\nfor (i = 0; i < 100000; i++) s = s + getpixel(a, 3, 5)\n");
}
BENCHMARK(BM_ScriptGetPixel)->Arg(16)->Arg(4096)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
