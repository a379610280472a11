// The interpreter's speed on a plain loop, against the same loop in C++ floats and in the
// system's python3 (a while loop inside a function), each run once.
//
//   for (i = 0; i < 1000000; i++) s = s + i*0.5 - i%7
#include "app/UserMessages.h"
#include "script/ScriptRun.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr const char* kScript =
    "number s = 0\nnumber i\nfor (i = 0; i < 1000000; i++) s = s + i*0.5 - i%7\nprint(s)";

void BM_ScriptInterpreter(benchmark::State& state) {
  std::string log;
  const TMessageSinks previous = InstallMessageSinks(
      {[](std::string_view) {}, [](std::string_view) {}, [&](std::string_view t) { log += t; }, [] {}});
  for (auto _ : state) {
    log.clear();
    qrvs::script::ExecuteScript(kScript);
  }
  InstallMessageSinks(previous);
  state.SetLabel("s = " + log.substr(0, log.size() - 1));
}
BENCHMARK(BM_ScriptInterpreter)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CppFloats(benchmark::State& state) {
  for (auto _ : state) {
    float s = 0;
    for (float i = 0; i < 1000000; i++) {
      s = s + i * 0.5f - static_cast<float>(static_cast<long>(i) % 7);
      benchmark::DoNotOptimize(s);
    }
  }
}
BENCHMARK(BM_CppFloats)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// python3 times its own loop, so its start-up is not counted.
void BM_Python3(benchmark::State& state) {
  const char* command =
      "/usr/bin/python3 -c \"import time\n"
      "def run():\n"
      "    s = 0.0\n"
      "    i = 0\n"
      "    while i < 1000000:\n"
      "        s = s + i*0.5 - i%7\n"
      "        i += 1\n"
      "    return s\n"
      "t = time.perf_counter(); run(); print(time.perf_counter() - t)\"";
  for (auto _ : state) {
    FILE* pipe = popen(command, "r");
    if (pipe == nullptr) {
      state.SkipWithError("python3 cannot be started");
      return;
    }
    double seconds = 0;
    if (std::fscanf(pipe, "%lf", &seconds) != 1) seconds = NAN;
    pclose(pipe);
    state.SetIterationTime(seconds);
  }
}
BENCHMARK(BM_Python3)->Iterations(1)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
