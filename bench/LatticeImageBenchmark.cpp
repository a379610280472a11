// The lattice-image analysis on a 4096 × 4096 lattice of Gaussian peaks 32 px apart (about
// 16,000 peaks), each step against a bare loop of the same work in the same run:
//   the extremum map (all cores) against one thread's bare window tests over the image
//   ("map / bare"), the Gaussian peak search against as many bare Levenberg-Marquardt fits of
//   the same samples ("search / bare fits"), and the snapping grid search against a bare loop of
//   its spiral look-ups ("grid / bare look-ups").

#include "image/TImage.h"
#include "latticeimage/NVBlob.h"
#include "latticeimage/NVGrid.h"
#include "latticeimage/NVMinMax.h"
#include "latticeimage/NVSession.h"
#include "latticeimage/TNullNuvarCanvas.h"
#include "latticeimage/WindowSpiral.h"
#include "numeric/LevenbergMarquardt.h"
#include "numeric/NumericAllocation.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

// With the first peak at 20 and a pitch of 32, the last index on an axis is 127 (20 + 127·32 =
// 4084 < 4096), so the image holds 128 × 128 = 16,384 peaks.
constexpr int kSide = 4096;
constexpr double kPitch = 32;

double Seconds(const std::function<void()>& work) {
  const auto t0 = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Built on the first call and then shared by both benchmarks, so its making falls in none of the
// timed sections; it is handed out const because every session reads the same one.
const TImage& LatticeImage() {
  static const std::unique_ptr<TImage> image = [] {
    auto im = std::make_unique<TImage>(kSide, kSide);
    float* p = im->Pixels();
    for (long i = 0; i < static_cast<long>(kSide) * kSide; ++i) p[i] = 10;
    for (int a = 0; a * kPitch + 20 < kSide; ++a)
      for (int b = 0; b * kPitch + 20 < kSide; ++b) {
        // The sine and cosine shift the centres by up to 0.7 px, so they lie off the pixel grid
        // and the lattice is not perfectly regular.
        const double cx = 20.3 + a * kPitch + 0.7 * std::sin(b * 0.37), cy = 20.6 + b * kPitch + 0.6 * std::cos(a * 0.29);
        // Only 19 × 19 pixels per peak are touched. A pixel left out is more than 9 px away along
        // an axis, where the peak adds under 200·exp(-81/6.25) ≈ 0.0005 to the background of 10;
        // at a pitch of 32 the squares never overlap.
        for (int y = std::max(0, static_cast<int>(cy) - 9); y < std::min(kSide, static_cast<int>(cy) + 10); ++y)
          for (int x = std::max(0, static_cast<int>(cx) - 9); x < std::min(kSide, static_cast<int>(cx) + 10); ++x)
            p[x + static_cast<long>(y) * kSide] += static_cast<float>(200 * std::exp(-((x - cx) * (x - cx) + (y - cy) * (y - cy)) / 6.25));
      }
    im->SetName("bench");
    return im;
  }();
  return *image;
}

// The canvas must stay declared before the session: members are constructed in declaration order,
// and the session's constructor is given the canvas.
struct TBenchSession {
  TBenchSession() : session(LatticeImage(), canvas, std::filesystem::temp_directory_path()) {}
  TNullNuvarCanvas canvas;
  NVSession session;
};

void BM_ExtremumMap(benchmark::State& state) {
  TBenchSession s;
  const NVImage& image = s.session.WorkImage();
  const std::uint8_t* p = image.GetPointer();
  // The margin a must be at least r, or the unchecked window reads below would leave the image.
  const int r = 5, a = 13, w = image.GetSizeX(), h = image.GetSizeY();
  std::vector<std::uint8_t> bare(static_cast<std::size_t>(w) * h);
  double ours = 0, loop = 0;
  for (auto _ : state) {
    ours = Seconds([&] { s.session.MinMax().Exec(); });
    loop = Seconds([&] {
      // Row pass: the window is the 10 pixels from x - 5 to x + 4. Ties count, so a flat stretch
      // is both maximum and minimum and is marked 1, the maximum being asked first.
      for (int y = a; y < h - a; ++y)
        for (int x = a; x < w - a; ++x) {
          const std::uint8_t v = p[x + static_cast<long>(y) * w];
          bool isMax = true, isMin = true;
          for (int t = x - r; t < x + r; ++t) {
            isMax = isMax && v >= p[t + static_cast<long>(y) * w];
            isMin = isMin && v <= p[t + static_cast<long>(y) * w];
          }
          bare[static_cast<std::size_t>(x + static_cast<long>(y) * w)] = isMax ? 1 : (isMin ? 2 : 0);
        }
      // Column pass, merged into the row marks: a 1 survives only if the pixel is also the
      // column's maximum, while a column minimum that is not a maximum becomes 2 whatever the row
      // said. A row maximum at a strict column minimum thus goes from 1 to 0 to 2.
      for (int x = a; x < w - a; ++x)
        for (int y = a; y < h - a; ++y) {
          const std::uint8_t v = p[x + static_cast<long>(y) * w];
          bool isMax = true, isMin = true;
          for (int t = y - r; t < y + r; ++t) {
            isMax = isMax && v >= p[x + static_cast<long>(t) * w];
            isMin = isMin && v <= p[x + static_cast<long>(t) * w];
          }
          std::uint8_t& m = bare[static_cast<std::size_t>(x + static_cast<long>(y) * w)];
          if (!isMax && m == 1) m = 0;
          if (!isMax && isMin) m = 2;
        }
    });
    benchmark::DoNotOptimize(bare.data());
  }
  state.counters["map [s]"] = ours;
  state.counters["bare [s]"] = loop;
  state.counters["map / bare"] = ours / loop;
}

// The steps feed each other: the peaks found set the number of bare fits, and the grid's nodes and
// the peak search's result drive the bare look-ups. The extremum map is run first and enters none
// of the counters.
void BM_PeakSearchAndGrid(benchmark::State& state) {
  TBenchSession s;
  double search = 0, fits = 0, grid = 0, lookups = 0;
  int peaks = 0, nodes = 0;
  for (auto _ : state) {
    s.session.MinMax().Exec();
    search = Seconds([&] { s.session.Blob().Exec(0); });
    NVBlob& blob = s.session.Blob();
    peaks = blob.Count();
    // As many bare fits of one peak's 124 samples, with the search's start values and stopping rule.
    const NVSpiral& spiral = s.session.Spiral();
    const NVImage& image = s.session.WorkImage();
    const int n = 124, ma = 5;
    // The fit routine counts from 1, so element 0 is unused. The equal sigma of 20 divides the
    // squared residuals by 400, which sets the scale of the 0.1 stopping threshold below.
    std::vector<double> xs(n + 1), ys(n + 1), sig(n + 1, 20.0);
    for (int i = 1; i <= n; ++i) {
      // The abscissa is only a sample number; the model turns it back into a position through the
      // spiral.
      xs[static_cast<std::size_t>(i)] = i - 1;
      // Spiral coordinate 13 falls on pixel (20, 21). The first peak, made at (20.3, 21.2),
      // therefore lies at (13.3, 13.2) in the model's coordinates, close to the start value of 13,
      // 13.
      ys[static_cast<std::size_t>(i)] = image.At(20 + spiral.GetX(i - 1) - 13, 21 + spiral.GetY(i - 1) - 13);
    }
    // Parameters 1 and 2 are the centre, 3 the radius at which the peak falls to 1/e, 4 the
    // background and 5 the height. The radius is a divisor and must not reach zero.
    const TFitModel model = [&spiral](double x, double p[], double* y, double dyda[], int) {
      const int i = static_cast<int>(x);
      const double dx = spiral.GetX(i) - p[1], dy = spiral.GetY(i) - p[2], s2 = p[3] * p[3];
      const double r2 = (dx * dx + dy * dy) / s2, e = std::exp(-r2);
      *y = p[5] * e + p[4];
      dyda[1] = 2 * dx * p[5] * e / s2;
      dyda[2] = 2 * dy * p[5] * e / s2;
      dyda[3] = 2 * r2 * p[5] * e / p[3];
      dyda[4] = 1;
      dyda[5] = e;
    };
    double** covar = numeric::dmatrix(1, ma, 1, ma);
    double** alpha = numeric::dmatrix(1, ma, 1, ma);
    fits = Seconds([&] {
      for (int k = 0; k < peaks; ++k) {
        // Set afresh for each fit, because the fit overwrites them; otherwise later fits would
        // start at the solution and take fewer steps.
        double a[6] = {0, 13, 13, 5, 10, 200};
        int lista[6] = {0, 1, 2, 3, 4, 5};
        // A negative alamda tells mrqmin to initialise itself on the first call.
        double alamda = -1, chisq = 0, previous = 0;
        int small = 0;
        // Ends at the second change of chi-square below 0.1. The two need not be consecutive: only
        // a rise resets the count, not a larger fall between them.
        for (int step = 0; step < 500 && small <= 1; ++step) {
          mrqmin(xs.data(), ys.data(), sig.data(), n, a, ma, lista, ma, covar, alpha, &chisq, model, &alamda);
          if (chisq > previous) small = 0;
          if (std::fabs(chisq - previous) < 0.1) ++small;
          previous = chisq;
        }
        // The closing call with alamda at zero makes mrqmin work out the covariances, and it is
        // part of each fit's time.
        alamda = 0;
        mrqmin(xs.data(), ys.data(), sig.data(), n, a, ma, lista, ma, covar, alpha, &chisq, model, &alamda);
        benchmark::DoNotOptimize(a[1]);
      }
    });
    numeric::free_dmatrix(covar, 1, ma, 1, ma);
    numeric::free_dmatrix(alpha, 1, ma, 1, ma);
    // The grid from three peaks near the middle.
    int points[4][2] = {{2036, 2036}, {2068, 2036}, {2036, 2068}, {0, 0}};
    for (int k = 0; k < 3; ++k) s.session.Grid().MouseClick(points[k][0], points[k][1]);
    grid = Seconds([&] { s.session.Grid().Exec(1, points, 1); });
    nodes = s.session.Grid().NodeCount();
    long hits = 0;
    lookups = Seconds([&] {
      const int ex[4] = {-32, 32, 0, 0}, ey[4] = {0, 0, -32, 32};
      for (int i = 0; i < kGridSize; ++i)
        for (int j = 0; j < kGridSize; ++j) {
          const double x = s.session.Grid().GetDataX(i, j), y = s.session.Grid().GetDataY(i, j);
          // A node at exactly (0, 0) is taken as unset and skipped.
          if (x == 0 && y == 0) continue;
          // Looks one pitch to each of the four sides, trying up to 25 spiral positions and
          // stopping at the first hit, so a node costs between 4 and 100 look-ups.
          for (int k = 0; k < 4; ++k)
            for (int t = 0; t < 25; ++t)
              if (blob.BlobXY(static_cast<int>(x) + ex[k] + spiral.GetX(t) - 13, static_cast<int>(y) + ey[k] + spiral.GetY(t) - 13)) {
                ++hits;
                break;
              }
        }
    });
    benchmark::DoNotOptimize(hits);
  }
  state.counters["peaks"] = peaks;
  state.counters["search [s]"] = search;
  state.counters["bare fits [s]"] = fits;
  state.counters["search / bare fits"] = search / fits;
  state.counters["grid nodes"] = nodes;
  state.counters["grid [s]"] = grid;
  state.counters["look-ups [s]"] = lookups;
  state.counters["grid / bare look-ups"] = grid / lookups;
}

}  // namespace

// One iteration each: the counters keep only the last pass's times, so further passes would be
// overwritten, not averaged.
BENCHMARK(BM_ExtremumMap)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeakSearchAndGrid)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
