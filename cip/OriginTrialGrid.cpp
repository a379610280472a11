#include "cip/OriginTrialGrid.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <numbers>
#include <string>
#include <thread>

#include "app/Progress.h"
#include "app/UserMessages.h"
#include "numeric/ParallelBlocks.h"
#include "app/StopRequests.h"


namespace {

constexpr double kHalfTurn = std::numbers::pi, kTurn = 2 * std::numbers::pi;

// |d| folded onto [0, π]: the distance of two directions that differ by d.
inline double CircularDistance(double d) {
  d = std::fabs(d);
  d -= kTurn * std::floor(d * (1 / kTurn));
  return std::fabs(std::min(d, kTurn - d));
}

// The members laid out flat, one array per field, with the groups as ranges of them; the unit
// vectors of every turn of the grid along each axis. Built once per search, read by all threads.
struct TTrialTables {
  long width = 0, height = 0, members = 0;
  std::vector<long> hStep, kStep;  // h mod width, k mod height (non-negative)
  std::vector<double> amplitude, weight, phase, sign, flip;  // flip: ±1 for the offset's e^{i·offset}
  std::vector<double> offset;
  std::vector<double> phaseCos, phaseSin;  // e^{iφ}
  std::vector<long> groupEnd;
  std::vector<char> centric;
  std::vector<double> xCos, xSin, yCos, ySin;  // e^{2πi·j/width}, e^{2πi·j/height}
  double u = 0, v = 0;                         // 2π/width, 2π/height
  double scale = 1;                            // 1/total
};

TTrialTables MakeTables(const std::vector<TOriginTrialGroup>& groups, double total, long width, long height) {
  TTrialTables t;
  t.width = width, t.height = height;
  t.u = kTurn / double(width), t.v = kTurn / double(height);
  t.scale = total > 0 ? 1 / total : 1;
  const auto wrap = [](long a, long n) { return ((a % n) + n) % n; };
  for (const TOriginTrialGroup& g : groups) {
    if (g.members.empty()) continue;
    for (const TOriginTrialMember& m : g.members) {
      t.hStep.push_back(wrap(m.h, width));
      t.kStep.push_back(wrap(m.k, height));
      t.amplitude.push_back(m.amplitude);
      t.weight.push_back(m.weight);
      t.phase.push_back(m.phase);
      t.sign.push_back(m.sign < 0 ? -1.0 : 1.0);
      t.offset.push_back(m.offset);
      t.flip.push_back(std::lround(m.offset / kHalfTurn) % 2 != 0 ? -1.0 : 1.0);
      t.phaseCos.push_back(std::cos(m.phase));
      t.phaseSin.push_back(std::sin(m.phase));
    }
    t.groupEnd.push_back(long(t.hStep.size()));
    t.centric.push_back(g.centric ? 1 : 0);
  }
  t.members = long(t.hStep.size());
  for (long j = 0; j < width; ++j) t.xCos.push_back(std::cos(t.u * double(j))), t.xSin.push_back(std::sin(t.u * double(j)));
  for (long j = 0; j < height; ++j) t.yCos.push_back(std::cos(t.v * double(j))), t.ySin.push_back(std::sin(t.v * double(j)));
  return t;
}

// What one thread keeps while it works a row: each member's phase and unit vector turned by the
// row's shift, its current step along the height, and its turned phase in the current trial.
struct TRowScratch {
  std::vector<double> rowPhase, rowCos, rowSin, turned;
  std::vector<long> yStep;
  void Size(long n) {
    rowPhase.resize(std::size_t(n)), rowCos.resize(std::size_t(n)), rowSin.resize(std::size_t(n));
    turned.resize(std::size_t(n)), yStep.resize(std::size_t(n));
  }
};

void EvaluateRow(const TTrialTables& t, long sx, TRowScratch& r, double* out) {
  const long n = t.members;
  for (long m = 0; m < n; ++m) {
    const long j = (sx * t.hStep[std::size_t(m)]) % t.width;
    r.rowPhase[std::size_t(m)] = t.phase[std::size_t(m)] + t.u * double(j);
    const double c = t.phaseCos[std::size_t(m)], s = t.phaseSin[std::size_t(m)];
    r.rowCos[std::size_t(m)] = c * t.xCos[std::size_t(j)] - s * t.xSin[std::size_t(j)];
    r.rowSin[std::size_t(m)] = s * t.xCos[std::size_t(j)] + c * t.xSin[std::size_t(j)];
    r.yStep[std::size_t(m)] = 0;
  }
  const long groups = long(t.groupEnd.size());
  const double* amplitude = t.amplitude.data();
  const double* weight = t.weight.data();
  const double* sign = t.sign.data();
  const double* flip = t.flip.data();
  const double* offset = t.offset.data();
  const long* kStep = t.kStep.data();
  double* rowPhase = r.rowPhase.data();
  double* rowCos = r.rowCos.data();
  double* rowSin = r.rowSin.data();
  double* turned = r.turned.data();
  long* yStep = r.yStep.data();
  for (long sy = 0; sy < t.height; ++sy) {
    double figure = 0;
    long begin = 0;
    for (long g = 0; g < groups; ++g) {
      const long end = t.groupEnd[std::size_t(g)];
      double s = 0, c = 0;
      for (long m = begin; m < end; ++m) {
        const long j = yStep[m];
        const double yc = t.yCos[std::size_t(j)], ys = t.ySin[std::size_t(j)];
        // e^{iθ} of θ = φ + row turn + column turn, then mirrored and flipped as the member asks.
        const double zc = flip[m] * (rowCos[m] * yc - rowSin[m] * ys);
        const double zs = flip[m] * sign[m] * (rowSin[m] * yc + rowCos[m] * ys);
        turned[m] = sign[m] * (rowPhase[m] + t.v * double(j)) + offset[m];
        s += amplitude[m] * zs;
        c += amplitude[m] * zc;
        yStep[m] = j + kStep[m] >= t.height ? j + kStep[m] - t.height : j + kStep[m];
      }
      // A group restricted to real values takes 0 when its mean direction lies within a quarter
      // turn of it (|atan2(s, c)| < π/2, told from c without the arc tangent), else π.
      const double target = t.centric[std::size_t(g)]
                                ? ((c > 0 || (c == 0 && s == 0 && !std::signbit(c))) ? 0 : kHalfTurn)
                                : std::atan2(s, c);
      for (long m = begin; m < end; ++m) figure += weight[m] * CircularDistance(turned[m] - target);
      begin = end;
    }
    out[sy] = figure * t.scale;
  }
}

}  // namespace

bool EvaluateOriginFigures(const std::vector<TOriginTrialGroup>& groups, double total, long width, long height,
                           std::string_view title, std::vector<double>& figures, const numeric::TParallelOptions& parallel) {
  figures.assign(std::size_t(std::max(0L, width * height)), 0.0);
  if (width < 1 || height < 1) return true;
  const TTrialTables tables = MakeTables(groups, total, width, height);
  TProgressReport progress(title);
  const std::stop_token runStop = parallel.stop.stop_possible() ? parallel.stop : CurrentStop();
  // One row an item, taken by whichever thread is free: no thread waits for another before the
  // end. Each thread sizes its scratch at its first row; the calling thread reports progress.
  const std::thread::id caller = std::this_thread::get_id();
  std::atomic<long> rowsDone{0};
  numeric::ForEachItem<TRowScratch>(width, parallel, [&](TRowScratch& scratch, long sx) {
    if (runStop.stop_requested()) return;
    if (scratch.turned.empty()) scratch.Size(tables.members);
    EvaluateRow(tables, sx, scratch, figures.data() + sx * height);
    const long done = rowsDone.fetch_add(1, std::memory_order_relaxed) + 1;
    if (std::this_thread::get_id() == caller && (done % 16 == 0 || done == width))
      progress.Show(double(done), double(width), "Trial origins");
  });
  return !runStop.stop_requested();
}

long FirstSmallestFigure(const std::vector<double>& figures, double start) {
  long best = -1;
  double bestFigure = start;
  for (std::size_t i = 0; i < figures.size(); ++i)
    if (figures[i] < bestFigure) bestFigure = figures[i], best = long(i);
  return best;
}
