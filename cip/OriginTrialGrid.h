#pragma once
// The figures of merit of every trial origin of a phase-origin search, worked out on the
// machine's cores in bands of trial rows; between bands the progress bar moves and a stop asked
// for (gAbort) ends the search. Each trial's figure depends on its origin alone, so the figures,
// and the best origin taken from them in trial order, do not depend on the number of threads.

#include <functional>
#include <string_view>
#include <vector>

// 0 (the default) uses all cores; 1 works every trial on the calling thread.
extern int gOriginSearchWorkers;

// figures[sx·height + sy] := figure(sx, sy) for sx < width, sy < height. False, with figures
// incomplete, when stopped.
bool EvaluateOriginTrials(long width, long height, std::string_view title,
                          const std::function<double(long sx, long sy)>& figure, std::vector<double>& figures);

// The index of the first smallest figure below start (trial order); −1 when none is.
long FirstSmallestFigure(const std::vector<double>& figures, double start);
