#pragma once
// The reflections of a two-dimensional crystal measured as diffraction spots: for each pair of
// lattice indices (h, k) an amplitude (the spot's value) and a phase (0 for spots), with the
// reciprocal cell they were measured on, and how far the amplitudes depart from the symmetry of
// each of the 22 plane-group codes.

#include <array>
#include <memory>

#include "crystal/PlaneGroup.h"
#include "peaks/TLattice.h"
#include "image/ImageTypes.h"
#include "numeric/ParallelBlocks.h"
#include "numeric/TArray.h"

struct TPeakList;

class TDiffractionPeaks {
public:
  // Each spot's value at its indices (a later spot of the same indices replaces an earlier one);
  // with addFriedelMates an empty (h, k) takes the amplitude of (−h, −k). The cell from the
  // lattice vectors times scale.
  TDiffractionPeaks(const TPeakList& spots, const TLattice& lattice, float scale, bool addFriedelMates);

  // The reflections of a centred complex Fourier transform (pixel (x, y) holds frequency
  // (x − W/2, y − H/2)) at the lattice points whose modulus is not below the mean modulus and that
  // lie within gDiffractionAperture of the centre: amplitude and phase by ExtractAmplitudePhase
  // under gPeakForm, amplitudes divided by W·H. One reflection of each Friedel pair is measured
  // (k > 0, or k = 0 with h ≥ 0) and its mate gets the conjugate; (0, 0) has phase 0. The cell is
  // in transform pixels (1/pixels).
  TDiffractionPeaks(const TArray& transform, const TLattice& lattice);

  // A whole copy (the residual and symmetrisation operations change the list they work on).
  TDiffractionPeaks(const TDiffractionPeaks& other);
  TDiffractionPeaks& operator=(const TDiffractionPeaks& other);

  // The amplitude residual of the code (1 to 22): √(Σ(A − mean)² / Σ S²) over the groups of
  // symmetry-related reflections, absent reflections counting with mean 0; 0 for code 1, −1
  // when the cell does not suit the code (a right angle within 4°, equal edges within 3 %, or
  // 60° within 4°). Codes 14 to 22 idealise the edges to their mean. −1 too when no reflection
  // lies in range.
  float CalculateAmplitudeResidual(int code, bool useFriedelMates);

  // Averages the amplitudes of each group of reflections the code's symmetry relates (present
  // members that hold something); absent members get 0, members that held nothing the mean.
  // The cell is idealised for the code's lattice (90°, square or 60° with equal edges). Code 1
  // acts only with Friedel mates, averaging each pair. Phases are kept.
  void Symmetrize(int code, bool useFriedelMates);

  // The origin of the cell at which the phases best obey the relations of the plane group,
  // searched over a grid of trial origins: the transform's pixels, or
  // for measured spots kPhaseOriginSteps steps along each cell edge. residual gets the lowest mean
  // phase error [degrees], weighted by amplitude, and the origin its grid point; the map of the
  // residual [rad] at every trial origin is returned. Rectangular groups are tried in both settings
  // (mAxesSwapped tells which won). p1 gives 0, a cell that does not suit the group −1, both with
  // no map. Reflections within 16 of the origin in h and k take part. The trials run on the
  // threads the options allow.
  std::unique_ptr<TArray> CalculatePhaseResidual(PlaneGroup planeGroup, float& residual, int& originX, int& originY,
                                                 const numeric::TParallelOptions& parallel = {});

  // Moves the phase origin to (originX, originY) (in the steps of CalculatePhaseResidual),
  // imposes the plane group's amplitude and phase relations on the list (each set of
  // related reflections gets its mean amplitude and the mean of its turned phases; absent members
  // 0; the setting CalculatePhaseResidual chose) and returns the Fourier coefficients of the
  // symmetrised cell: a complex array of at least 128 × 128, widened along the longer cell edge
  // when the edges differ by a factor of 4 or more. Reflection (0, 0) is left as it is.
  std::unique_ptr<TArray> Symmetrize(PlaneGroup planeGroup, int originX, int originY);

  // The cell from the reciprocal vectors: lengths, γ* and the real-space edges.
  void SetCell(double ux, double uy, double vx, double vy);

  float Amplitude(long h, long k) const { return *mReflections->GetRealHK(h, k); }
  float Phase(long h, long k) const { return *mReflections->GetImagHK(h, k); }

  static constexpr long kPhaseOriginSteps = 64;

  float mCellA = 0, mCellB = 0;   // real-space edges
  float mAStar = 0, mBStar = 0;   // reciprocal edges
  float mGammaStar = 90;          // [degrees]
  TLattice mLattice;
  long mMaxH = 0, mMaxK = 0;
  // Unit of mAStar and mBStar: reciprocal pixels of the transform for a transform's list.
  CalibrationUnit mCalibrationUnit = CalibrationUnit::kReciprocalPixels;
  long mImageWidth = 0, mImageHeight = 0;  // size of the transform measured; 0 for spots
  std::array<bool, 17> mAxesSwapped{};
  std::unique_ptr<TArray> mReflections;  // N × N complex: amplitude, phase [rad]
};

