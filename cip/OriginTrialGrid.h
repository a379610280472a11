#pragma once
// The figures of merit of every trial origin of a phase-origin search. A search relates groups of
// reflections whose phases a plane group ties together; moving the origin by (sx, sy) of a
// width × height grid turns the phase φ of reflection (h, k) by 2π(sx·h/width + sy·k/height).
// A trial's figure is the weighted circular distance of each member's turned phase from its
// group's target: the amplitude-weighted mean direction of the group, or 0 or π, whichever lies
// nearer that mean, for a group restricted to real values.
//
// The trials run on the machine's cores in rows of the grid, with no barrier between rows; the
// calling thread moves the progress bar as rows finish, and a stop (the options' own, else the
// current run's) ends the search. Each trial's figure depends on its origin alone, so the
// figures, and the best origin taken from them in trial order, do not depend on the number of
// threads.

#include <string_view>
#include <vector>

#include "numeric/ParallelBlocks.h"

// One member of a group: its turned phase is sign·(phase + 2π(sx·h/width + sy·k/height)) + offset
// with sign ±1 (−1: the member is related through its Friedel mate) and offset a multiple of π.
struct TOriginTrialMember {
  long h = 0, k = 0;
  double amplitude = 0;  // weight in the group's mean direction
  double weight = 0;     // weight of the member's distance from the target
  double phase = 0;      // [rad]
  int sign = 1;
  double offset = 0;
};

struct TOriginTrialGroup {
  std::vector<TOriginTrialMember> members;
  bool centric = false;  // the target is 0 or π
};

// figures[sx·height + sy] := Σ weight·distance / total (total ≤ 0 counts as 1) for sx < width,
// sy < height, on the threads the options allow. False, with figures incomplete, when stopped.
bool EvaluateOriginFigures(const std::vector<TOriginTrialGroup>& groups, double total, long width, long height,
                           std::string_view title, std::vector<double>& figures,
                           const numeric::TParallelOptions& parallel = {});

// The index of the first smallest figure below start (trial order); −1 when none is.
long FirstSmallestFigure(const std::vector<double>& figures, double start);
