#pragma once
// Atom columns followed through focus in the Argand plane. The value table holds, for each of n
// columns, its image position and its complex value at v focus values. Through focus a column's
// value travels on a circle; the circles of all columns pass through one common point. The
// analysis fits the circles, finds the common point, refits the circles through it and turns
// each column's place on its circle into a focus offset (in focus steps from the first focus
// value); it also measures how fast each value moves between focus steps (the separations) and
// fits the circles near the fastest step.
//
// Units: focus step and focus values [Å], sampling [Å/pixel], voltage [kV], positions [pixels].
// Log lines go through Report when the settings ask for them.

#include <complex>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "app/StopRequests.h"

class TImage;

struct TColumnCircle {
  float imageX = 0, imageY = 0;  // the column's position
  float xo = 0, yo = 0, ro = 0;  // centre and radius in the Argand plane
};

struct TColumnFitSettings {
  long iterationLimit = 1000000;
  float stepFactor = 1e-4f;
  float tolerance = 1e-5f;
  int estimateMethod = 1;  // of the circle fits: 1, 2 own estimates, other values the previous circle
  bool report = true;
};

struct TColumnPropagation {
  long steps = 10;        // N
  float focusStep = 1;    // d [Å]
  float voltage = 300;    // kV
  float sampling = 0.2f;  // Å/pixel
  bool centred = false;   // v = 2N + 1 values from −(2N + 1) d / 2, else N + 1 from 0
  bool fitModulusPeak = false;
  bool fitPhasePeak = false;
};

// The plot window [data units].
struct TArgandWindow {
  float xmin = 0.4f, xmax = 1.4f, ymin = -0.2f, ymax = 0.8f;
};

// The value of the peak at p refined by parabolas through three pixels in x and in y: p moves to
// the brightest of the 3 × 3 pixels round it and then by the parabolas' offsets, each only where
// the pixels curve down. False, with p and the value as they were (the interpolated value at p),
// when p is too near the border, or the refinement would move it by more than a pixel.
bool FitParabolicPeak(const TImage& image, float& x, float& y, float& value);

class TColumnAnalysis {
public:
  TColumnAnalysis() = default;
  // From a table image: row k is column k, pixel 0 its position (x real part, y imaginary
  // part), pixels 1 … its values; real tables have imaginary parts 0. False for a table of
  // fewer than two pixels per row or no rows.
  bool FromTable(const TImage& table, float focusStep);
  // Propagates the complex wave through the focus series and samples it at the positions.
  // onStep, when given, sees each focus shift [Å] and the wave there. False for a wave that is
  // not complex, no positions, a focus step of 0, or a sampling or voltage that is not positive.
  bool Propagate(const TImage& wave, const std::vector<std::complex<float>>& positions, const TColumnPropagation& p,
                 const std::function<void(float, const TImage&)>& onStep = {});

  bool HasTable() const { return !mValues.empty(); }
  long Columns() const { return static_cast<long>(mPositions.size()); }
  long FocusValues() const { return mFocusCount; }
  // The position of column k and its value at focus value j (1 … v).
  std::complex<float> Position(long k) const { return mPositions[static_cast<std::size_t>(k)]; }
  std::complex<float> Value(long k, long j) const { return mValues[static_cast<std::size_t>(k)][static_cast<std::size_t>(j - 1)]; }
  const std::vector<std::complex<float>>& ColumnMean() const { return mMean; }
  // The focus [Å] of focus value j (1 … v) from the wave's.
  float FocusOf(long j) const;

  // Every column's values replaced by the mean over the columns (on), or back as they were made.
  void SetColumnMean(bool on);
  bool ColumnMeanOn() const { return mColumnMeanOn; }
  // Removes column k with everything kept for it; false for an index out of range.
  bool RemoveColumn(long k);

  void FitCircles(const TColumnFitSettings& s);
  bool HasCircles() const { return !mCircles.empty(); }
  const std::vector<TColumnCircle>& Circles() const { return mCircles; }
  const std::vector<float>& ChiSquares() const { return mChiSquares; }
  // The circle through the circle centres; false without circles.
  bool FitCircleToCenters(const TColumnFitSettings& s);
  const TColumnCircle& CentreCircle() const { return mCentreCircle; }
  // Moves every circle, and its column's values, to the origin.
  void CenterCircles();

  // Least-squares point on all circles; false when the centres lie on a line (or fewer than 2).
  bool EstimateCommonPoint(float& x, float& y) const;
  // The mean of the pairwise intersections away from each column's first value; when no pair
  // gives one, EstimateCommonPoint. False when neither gives a point.
  bool EstimateCommonPoint2(float& x, float& y) const;
  // Refines the common point from the start; false (with a message) for a start of (−1, −1)
  // or without circles, and nothing done for a single column.
  bool FindCommonPoint(float startX, float startY, const TColumnFitSettings& s, std::stop_token runStop = CurrentStop());
  float CommonX() const { return mCommonX; }
  float CommonY() const { return mCommonY; }
  void SetCommonPoint(float x, float y) { mCommonX = x, mCommonY = y; }
  bool CommonPointSet() const { return !(mCommonX == -1 && mCommonY == -1); }
  // Refits every circle with its circumference through the common point; false when unset.
  bool FitToCommonPoint(const TColumnFitSettings& s, std::stop_token runStop = CurrentStop());
  // Focus offsets [focus steps] from each column's angles round its circle; false without circles
  // or common point.
  bool FindFocusOffsets(const TColumnFitSettings& s);
  const std::vector<float>& FocusOffsets() const { return mFocusValues; }
  const std::vector<std::complex<float>>& AntipodePoints() const { return mAntipodes; }

  // The histogram of the radii: bin centres and counts (B + 1 elements).
  bool HistogramOfRadii(std::vector<float>& x, std::vector<float>& counts) const;
  // The focus plate: each column's focus value on a disc of 0.5 Å round its position.
  std::unique_ptr<TImage> FocusPlate(long width, long height, float sampling) const;

  // Separations |P(j + 1) − P(j)| of every column, and the focus [Å] of its largest step.
  bool FindPropagatedPeakSeparations();
  const std::vector<std::vector<float>>& Separations() const { return mSeparations; }
  const std::vector<std::complex<float>>& MaximumSeparationPoints() const { return mMaxPoints; }
  const std::vector<long>& MaximumSeparationIndices() const { return mMaxIndex; }
  bool FitPeakSeparationsToCosines(const TColumnFitSettings& s);
  const std::vector<std::vector<std::complex<float>>>& PartialTrajectories() const { return mPartial; }
  bool FitCommonPointToCosineFittedPeaks();
  bool FitCosineFittedPeaksToCommonPoint(const TColumnFitSettings& s, std::stop_token runStop = CurrentStop());

  // The square window about the data with half its larger span spare on every side.
  TArgandWindow PlotRange() const;

  // FocusPropagationData.txt; false, with nothing left behind and the system's reason in `why`,
  // when it cannot be written.
  std::string DataText() const;
  bool SaveData(const std::string& path, std::string* why = nullptr) const;

private:
  void Invalidate();
  void ComputeMean();
  void FitThroughCommonPoint(long k, const std::vector<std::complex<float>>& points, const TColumnFitSettings& s,
                             std::stop_token runStop);
  long mFocusCount = 0;
  float mFocusStep = 1;
  bool mCentred = false;
  std::vector<std::complex<float>> mPositions;
  std::vector<std::vector<std::complex<float>>> mValues, mBackup;
  std::vector<std::complex<float>> mMean;
  bool mColumnMeanOn = false;
  std::vector<TColumnCircle> mCircles;
  std::vector<float> mChiSquares;
  TColumnCircle mCentreCircle;
  float mCommonX = -1, mCommonY = -1;
  std::vector<float> mFocusValues;
  std::vector<std::complex<float>> mAntipodes;
  std::vector<std::vector<float>> mSeparations;
  std::vector<std::complex<float>> mMaxPoints;
  std::vector<long> mMaxIndex;
  std::vector<std::vector<std::complex<float>>> mPartial;
};
