#pragma once
// The time of a piece of work over the time of its yardstick, timed alternately on the calling
// thread. Timed as two benchmarks one after the other, the two sides run seconds apart, and on a
// shared machine the load (and with it the speed of the core and of memory) changes in between:
// an array's round trip through a kept plan came out 0.61 to 1.45 times the same plan executed
// bare, from run to run of one executable on a virtual machine with little else to do. Here
// each round runs the work and the yardstick back to back, in turns first, and the figure is the
// median of the rounds' ratios: both parts of a round see the same stretch of the machine, and a
// round disturbed by other work is outvoted.

#include <algorithm>
#include <chrono>
#include <vector>

namespace alternating {

template <class Run>
double Seconds(Run& run) {
  const auto t0 = std::chrono::steady_clock::now();
  run();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace alternating

// Each side returns the seconds it took (a process that times its own loop, say). Runs each side
// once untimed (plans, workspaces and caches warm), then as many rounds as fill about `seconds` of
// the sides' own times (at least 9, at most 201, always odd), and returns the median ratio.
// `prepare` runs untimed before each run of the yardstick (a fresh copy of its input, say).
template <class Work, class Yardstick, class Prepare>
double AlternatingRatioOfTimes(Work&& work, Yardstick&& yardstick, Prepare&& prepare, double seconds = 1.5) {
  work();
  prepare();
  yardstick();
  prepare();
  const double round = work() + yardstick();
  const int rounds = std::clamp(static_cast<int>(seconds / std::max(round, 1e-9)), 9, 201) | 1;
  std::vector<double> ratios;
  ratios.reserve(static_cast<std::size_t>(rounds));
  for (int k = 0; k < rounds; ++k) {
    double w, y;
    prepare();
    if (k % 2 == 0) {
      w = work();
      y = yardstick();
    } else {
      y = yardstick();
      w = work();
    }
    ratios.push_back(w / y);
  }
  std::nth_element(ratios.begin(), ratios.begin() + rounds / 2, ratios.end());
  return ratios[static_cast<std::size_t>(rounds / 2)];
}

// The same with both sides timed here.
template <class Work, class Yardstick, class Prepare>
double AlternatingRatio(Work&& work, Yardstick&& yardstick, Prepare&& prepare, double seconds = 1.5) {
  return AlternatingRatioOfTimes([&] { return alternating::Seconds(work); },
                                 [&] { return alternating::Seconds(yardstick); }, prepare, seconds);
}

template <class Work, class Yardstick>
double AlternatingRatio(Work&& work, Yardstick&& yardstick, double seconds = 1.5) {
  return AlternatingRatio(work, yardstick, [] {}, seconds);
}
