#include "cip/OriginTrialGrid.h"

#include <algorithm>
#include <string>

#include "app/Progress.h"
#include "app/UserMessages.h"
#include "numeric/ParallelBlocks.h"

int gOriginSearchWorkers = 0;

bool EvaluateOriginTrials(long width, long height, std::string_view title,
                          const std::function<double(long sx, long sy)>& figure, std::vector<double>& figures) {
  figures.assign(std::size_t(std::max(0L, width * height)), 0.0);
  if (width < 1 || height < 1) return true;
  TProgressReport progress(title);
  const auto row = [&](long sx) {
    for (long sy = 0; sy < height; ++sy) figures[std::size_t(sx * height + sy)] = figure(sx, sy);
  };
  // Bands of rows short enough for the bar to move and a stop to be noticed within a moment.
  const long band = 16;
  for (long first = 0; first < width; first += band) {
    if (gAbort) return false;
    const long last = std::min(width, first + band);
    if (gOriginSearchWorkers == 1) {
      for (long sx = first; sx < last; ++sx) row(sx);
    } else {
      numeric::ForEachBlock(last - first, 1, [&](long, long begin, long end) {
        for (long sx = first + begin; sx < first + end; ++sx) row(sx);
      });
    }
    progress.Show(double(last), double(width), "Trial origins");
  }
  return !gAbort;
}

long FirstSmallestFigure(const std::vector<double>& figures, double start) {
  long best = -1;
  double bestFigure = start;
  for (std::size_t i = 0; i < figures.size(); ++i)
    if (figures[i] < bestFigure) bestFigure = figures[i], best = long(i);
  return best;
}
