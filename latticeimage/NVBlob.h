#pragma once
// The fitted peaks of the work image. Peaks are numbered from 1; each marks one pixel of the peak
// map (sized to the work image) with its number. The list grows as needed.

#include <cstdint>
#include <cstdio>
#include <vector>

class NVSession;

class NVBlob {
public:
  explicit NVBlob(NVSession& session);

  // The peak search over every maximum of the extremum map with fit type 0 (Gaussian), 2 (cone),
  // 3 (cosine) or 4 and 1 (parabola); writes "PeakParameters.dat" and "erranalysis.dat". With the
  // extraction test set, the first maximum is fitted 49 times with shifted sample windows.
  void Exec(int type);
  // Fits the peak whose sample window starts at (x, y) (plus the shifts); the new peak's number,
  // or 0 when the fit was rejected.
  int ExecSingle(int x, int y, int type);
  // Least squares of the current model to samples[0..n−1] from the start values a[1..ma]; false
  // on a numerical failure or samples without variation.
  bool FindFit(const std::vector<int>& samples, double& chisq, double a[], int x, int y);
  // Centres of gravity of the first 100 spiral pixels around every maximum.
  void FitSp();
  // Every maximum, row by row, becomes a peak at its pixel.
  void Copy();
  void Render();

  bool IsValid() const { return mValid; }
  void SetValid(bool valid);
  void SetExtractionTest(bool on) { mShiftX = on ? 1 : 0; }
  // Map entry of pixel (x, y); outside the work image a scratch entry reading 0.
  std::int32_t& BlobXY(int x, int y);
  int Count() const { return static_cast<int>(mCoorX.size()) - 1; }
  double GetCoorX(int n) const { return mCoorX[static_cast<std::size_t>(n)]; }
  double GetCoorY(int n) const { return mCoorY[static_cast<std::size_t>(n)]; }
  // Appends a peak at (x, y) marking pixel (px, py); its number.
  int AddPeak(double x, double y, int px, int py);
  // The peaks raw, little-endian: the map (32-bit peak numbers, one a pixel of the work image,
  // row-major), the peak count (32-bit), then the x and then the y positions of peaks 1 … count
  // (doubles). False when the stream took less.
  bool Store(std::FILE* file) const;
  // Peaks so stored for the present work image; valid afterwards. A stream that ends early, more
  // peaks than pixels, a map pixel naming no stored peak or a position that is no number of pixels
  // leaves the peaks as they were, said; false then.
  bool Load(std::FILE* file);

private:
  void ClearMap();
  // Whether the profile fitted with a[1..] rises over the core of its samples by more than
  // kPeakAboveScatter times their scatter about it.
  bool StandsOutOfTheNoise(const std::vector<int>& samples, double a[]) const;
  static constexpr double kPeakAboveScatter = 3;
  // The fitter's damping beyond which no step of a fit can lower χ² any more.
  static constexpr double kMostDamping = 1e12;

  NVSession* mSession;
  bool mValid = false;
  std::FILE* mErrFile = nullptr;
  std::FILE* mPeakFile = nullptr;
  int mShiftX = 0;
  int mShiftY = 0;
  int mFitType = 0;
  int mParameterCount = 5;
  std::vector<std::int32_t> mMap;
  int mWidth = 0;
  int mHeight = 0;
  std::int32_t mOutside = 0;
  std::vector<double> mCoorX{0.0};
  std::vector<double> mCoorY{0.0};
};
