#include "image/PhaseUnwrapping.h"

#include "app/UserMessages.h"
#include "image/ImageTypes.h"
#include "image/TImage.h"
#include "numeric/ParallelBlocks.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr float kTwoPi = static_cast<float>(2.0 * std::numbers::pi);
// Columns handled together in a column pass, so that each row of the block is read as one run.
constexpr long kColumnBlock = 64;
constexpr long kRowBlock = 16;

// p corrected against the last finite final value of its line, which it then becomes. A value
// that is not finite stays as it is and is passed over, so that the finite values beyond it
// unwrap as they would without it.
inline float StepFrom(float p, float& last, float threshold) {
  if (!std::isfinite(p)) return p;
  p = UnwrapPhaseStep(p, last, threshold);
  last = p;
  return p;
}

// Rows y of the block: from column x0 to the right against the left neighbour, then to the left
// against the right neighbour.
void SweepRows(float* v, long width, long firstRow, long lastRow, long x0, float threshold) {
  for (long y = firstRow; y < lastRow; ++y) {
    float* row = v + y * width;
    float last = row[x0];
    for (long x = x0 + 1; x < width; ++x) row[x] = StepFrom(row[x], last, threshold);
    last = row[x0];
    for (long x = x0 - 1; x >= 0; --x) row[x] = StepFrom(row[x], last, threshold);
  }
}

// Columns [firstColumn, lastColumn): from row y0 downwards against the pixel above, then upwards
// against the pixel below; a whole block of columns moves one row at a time.
void SweepColumns(float* v, long width, long height, long firstColumn, long lastColumn, long y0,
                  float threshold) {
  float last[kColumnBlock];
  const float* start = v + y0 * width + firstColumn;
  const long count = lastColumn - firstColumn;
  std::copy(start, start + count, last);
  for (long y = y0 + 1; y < height; ++y) {
    float* row = v + y * width + firstColumn;
    for (long x = 0; x < count; ++x) row[x] = StepFrom(row[x], last[x], threshold);
  }
  std::copy(start, start + count, last);
  for (long y = y0 - 1; y >= 0; --y) {
    float* row = v + y * width + firstColumn;
    for (long x = 0; x < count; ++x) row[x] = StepFrom(row[x], last[x], threshold);
  }
}

void RowPass(float* v, long width, long height, long x0, float threshold) {
  numeric::ForEachBlock(height, kRowBlock, [&](long, long first, long last) {
    SweepRows(v, width, first, last, x0, threshold);
  });
}

void ColumnPass(float* v, long width, long height, long y0, float threshold) {
  numeric::ForEachBlock(width, kColumnBlock, [&](long, long first, long last) {
    SweepColumns(v, width, height, first, last, y0, threshold);
  });
}

std::unique_ptr<TImage> UnwrapPlaneCopy(const TImage& image, long x0, long y0, float tolerance,
                                        bool rowsFirst) {
  const long width = image.mData->mWidth;
  const long height = image.mData->mHeight;
  if (x0 < 0 || x0 >= width) {
    PutMessage("X-Position is outside the image");
    return nullptr;
  }
  if (y0 < 0 || y0 >= height) {
    PutMessage("Y-Position is outside the image");
    return nullptr;
  }
  if (image.mData->mIsComplex) {
    PutMessage("Phase unwrapping needs a real image of phases; this image is complex");
    return nullptr;
  }
  auto copy = std::make_unique<TImage>(&image, nullptr);
  UnwrapPhasePlane(copy->Pixels(), width, height, x0, y0, tolerance, rowsFirst);
  return copy;
}

}  // namespace

float PhaseJumpThreshold(float tolerance) { return kTwoPi - tolerance; }

float UnwrapPhaseStep(float p, float q, float threshold) {
  const float d = p - q;
  // A step from or to a value that is not finite has no number of turns.
  if (!(std::fabs(d) > threshold) || !std::isfinite(d)) return p;
  const float turns = d / kTwoPi;
  const double rounded = d > 0 ? static_cast<double>(turns) + 0.5 : static_cast<double>(turns) - 0.5;
  // Whole turns as a double: a float's turns fit in it exactly, however many there are.
  const double n = std::trunc(rounded);
  return p - static_cast<float>(n) * kTwoPi;
}

void UnwrapPhasePlane(float* values, long width, long height, long x0, long y0, float tolerance,
                      bool rowsFirst) {
  const float threshold = PhaseJumpThreshold(tolerance);
  if (rowsFirst) {
    RowPass(values, width, height, x0, threshold);
    ColumnPass(values, width, height, y0, threshold);
  } else {
    ColumnPass(values, width, height, y0, threshold);
    RowPass(values, width, height, x0, threshold);
  }
}

std::unique_ptr<TImage> UnwrapPhase(const TImage& image, int /*start*/, float tolerance) {
  auto copy = std::make_unique<TImage>(&image, nullptr);
  const float threshold = PhaseJumpThreshold(tolerance);
  const long width = copy->mData->mWidth;
  const long stride = copy->mData->mIsComplex ? 2 : 1;
  float* v = copy->Pixels() + (stride - 1);
  float last = v[0];
  for (long i = 1; i < width; ++i) v[i * stride] = StepFrom(v[i * stride], last, threshold);
  copy->SetDisplayType(ImageDisplayMode::kLineGraphDisplay);
  return copy;
}

std::unique_ptr<TImage> UnwrapPhaseXY(const TImage& image, long x0, long y0, float tolerance) {
  return UnwrapPlaneCopy(image, x0, y0, tolerance, true);
}

std::unique_ptr<TImage> UnwrapPhaseYX(const TImage& image, long x0, long y0, float tolerance) {
  return UnwrapPlaneCopy(image, x0, y0, tolerance, false);
}
