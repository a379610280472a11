#include "latticeimage/NVAspect.h"

#include "app/UserMessages.h"
#include "latticeimage/NVSession.h"
#include "latticeimage/TNuvarCanvas.h"
#include "latticeimage/NuvarReport.h"
#include "numeric/MedianSort.h"
#include "numeric/ParallelBlocks.h"
#include "platform/FormatText.h"
#include "platform/NumberText.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// The arctangent of the slope, −90° … 90° (not the four-quadrant angle) [rad].
double SlopeAngle(double dx, double dy) {
  if (dx == 0) return dy >= 0 ? std::numbers::pi / 2 : -std::numbers::pi / 2;
  return std::atan(dy / dx);
}

}  // namespace

void NVAspect::Exec(int direction, int measure, int writeMap) {
  (void)direction;
  NuvarReport("Finding ");
  NuvarReport("second direction: ");
  NVGrid& grid = mSession->Grid();
  numeric::ForEachBlock(kGridSize, 10, [&](long, long first, long last) {
    for (long i = first; i < last; ++i)
      for (int j = 0; j < kGridSize; ++j) {
        double& cell = mCellValue[static_cast<std::size_t>(i) * kGridSize + static_cast<std::size_t>(j)];
        cell = -1.0;
        const int ii = static_cast<int>(i);
        if (!grid.IsValid(ii, j) || !grid.IsValid(ii + 1, j) || !grid.IsValid(ii, j + 1) || !grid.IsValid(ii + 1, j + 1)) continue;
        const double x0 = grid.GetDataX(ii, j), y0 = grid.GetDataY(ii, j);
        const double sx = grid.GetDataX(ii + 1, j) - x0, sy = grid.GetDataY(ii + 1, j) - y0;
        const double dx = grid.GetDataX(ii + 1, j + 1) - x0, dy = grid.GetDataY(ii + 1, j + 1) - y0;
        const double step = std::hypot(sx, sy);
        if (measure == 0)
          cell = step;
        else if (measure == 1)
          cell = std::hypot(dx, dy);
        else
          cell = step * std::cos(SlopeAngle(sx, sy) - SlopeAngle(dx, dy));
      }
  });
  TOutputFile map = writeMap ? mSession->CreateOutput("strain_c.map") : TOutputFile();
  NuvarReport("writing strain.map\n");
  NuvarReport("Aspects:\n");
  const int minCount = mSession->Param().medianMinCount;
  std::vector<double> medians;
  int rows = 0, lastColumns = 0;
  std::vector<double> values(kGridSize + 1);
  for (int j = 0; j < kGridSize; ++j) {
    int n = 0;
    for (int i = measure == 0 ? 0 : 1; i < kGridSize; ++i) {
      const double v = CellValue(i, j);
      if (v > 0) values[static_cast<std::size_t>(++n)] = v;
    }
    if (n <= minCount) continue;
    if (map) {
      for (int k = 1; k <= n; ++k)
        platform::PrintToFile(map.get(), k == 1 ? "%Lf" : " %Lf",
                              static_cast<long double>(values[static_cast<std::size_t>(k)]));
      std::fputs("\n", map.get());
    }
    const double m = numeric::mdian1(values.data(), n);
    NuvarReport("x=%i #%i %f\n", j, n, m);
    if (m > 0.001) medians.push_back(m);
    ++rows;
    lastColumns = n;
  }
  NuvarReport("Wrote %d rows. Last row had %d columns\n", rows, lastColumns);
  map.reset();
  WriteToFile("strain_c.dat", medians);
  if (!medians.empty()) {
    const double smallest = *std::min_element(medians.begin(), medians.end());
    for (double& m : medians) m /= smallest;
  }
  WriteToFile("strain_cn.dat", medians);
  WriteStddev("avg_c.dat", "var_c.dat");
  DrawCells();
  // The user sees where the results went: the log names every file, the status line the folder.
  std::string names;
  for (const char* name : {"strain_c.map", "strain_c.dat", "strain_cn.dat", "avg_c.dat", "var_c.dat"}) {
    if (!writeMap && name == std::string("strain_c.map")) continue;
    names += names.empty() ? "" : ", ";
    names += mSession->OutputPath(name).filename().string();
  }
  NuvarReport("Strain map written to %s: %s\n", mSession->OutputFolder().string().c_str(), names.c_str());
  WriteStatus("Strain map written to " + mSession->OutputFolder().string() + ": " + names);
}

// Every cell with a value, coloured by its strain against the median cell: the scale is fixed at
// ±kStrainScale, red for shorter cells through green (the median) to blue for longer ones, so the
// scatter of a sound lattice stays near green and a colour means the same strain on every image.
// The scale stops at blue, short of the hue circle's return to red; cells beyond it take the
// colour of its end.
void NVAspect::DrawCells() const {
  std::vector<double> lengths(1);  // mdian1 counts from 1
  for (double v : mCellValue)
    if (v > 0) lengths.push_back(v);
  const int count = static_cast<int>(lengths.size()) - 1;
  if (count < 1) return;
  const double median = numeric::mdian1(lengths.data(), count);
  const double low = median * (1 - kStrainScale), high = median * (1 + kStrainScale);
  // ColorCell spreads its range over the whole hue circle: this end puts `high` at kStrainScaleTopHue.
  const double circleEnd = low + (high - low) / kStrainScaleTopHue;
  TNuvarCanvas& canvas = mSession->Canvas();
  for (int j = 0; j < kGridSize; ++j)
    for (int i = 0; i < kGridSize; ++i)
      if (CellValue(i, j) > 0) canvas.ColorCell(i, j, low, circleEnd, std::clamp(CellValue(i, j), low, high));
  const std::string percent = platform::FormatText("%g %%", 100 * kStrainScale);
  canvas.ShowHueScale({platform::FormatText("Strain against the median cell, %.2f px", median),
                       0,
                       kStrainScaleTopHue,
                       {"\u2212" + percent, "0", "+" + percent}});
  canvas.Flush();
  NuvarReport("Strain map colours: red -%s, green 0, blue +%s against the median cell of %f px\n", percent.c_str(),
              percent.c_str(), median);
}

void NVAspect::WriteToFile(const std::string& fixedName, const std::vector<double>& values) const {
  NuvarReport("Writing to file. count=%i\n", static_cast<int>(values.size()));
  TOutputFile file = mSession->CreateOutput(fixedName);
  if (!file) return;
  for (double v : values) platform::PrintToFile(file.get(), "%Lf\n", static_cast<long double>(v));
  file.reset();
  NuvarReport("File %s written.\n", mSession->OutputPath(fixedName).string().c_str());
}

// A row with a single value has no sample variance: it is left out of both files (so their
// lines stay paired) and logged.
void NVAspect::WriteStddev(const std::string& averageName, const std::string& varianceName) const {
  TOutputFile average = mSession->CreateOutput(averageName);
  TOutputFile variance = mSession->CreateOutput(varianceName);
  for (int i = 0; i < kGridSize; ++i) {
    double sum = 0;
    int k = 0;
    for (int j = 0; j < kGridSize; ++j)
      if (CellValue(i, j) > 0) {
        sum += CellValue(i, j);
        ++k;
      }
    if (k == 0) continue;
    if (k == 1) {
      NuvarReport("row %i has one value: no variance, left out\n", i);
      continue;
    }
    const double mean = sum / k;
    double s2 = 0;
    for (int j = 0; j < kGridSize; ++j)
      if (CellValue(i, j) > 0) s2 += (CellValue(i, j) - mean) * (CellValue(i, j) - mean);
    if (average) platform::PrintToFile(average.get(), "%f\n", mean);
    if (variance) platform::PrintToFile(variance.get(), "%f\n", s2 / (k - 1));
  }
  double sum = 0;
  int count = 0;
  for (double v : mCellValue)
    if (v > 0) {
      sum += v;
      ++count;
    }
  if (count < 2) {
    NuvarReport("overall: %i values, too few for a variance\n", count);
    return;
  }
  const double mean = sum / count;
  double s2 = 0;
  for (double v : mCellValue)
    if (v > 0) s2 += (v - mean) * (v - mean);
  NuvarReport("overall avg=%f var=%f count=%i\n", mean, s2 / (count - 1), count);
}
