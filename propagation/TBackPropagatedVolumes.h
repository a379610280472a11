#pragma once
// The volumes of an exit wave propagated through focus: section j of the modulus volume holds
// |ψ − 1| and section j of the phase volume arg(ψ − 1) of the wave at focus F0 + (j + 1)Δf,
// Δf = (F1 − F0)/n. On them: a g² filter of the modulus, the switch between modulus and
// intensity, blanking where the phase is negative, x–z strips through a point, and the peak
// thresholds offered to the maxima search. Holds everything the tomography window shows; owns
// its wave, volumes, filter and strips.
//
// Units: samplings and foci in Å, the voltage in kV, g_max in 1/Å. The volumes are calibrated in
// Å whatever the wave's unit (an nm wave's samplings are taken ×10 by the caller).

#include "image/TPeak3D.h"
#include "numeric/RunOutcome.h"
#include "numeric/TListArray.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TImage;
class TImage3D;

class TBackPropagatedVolumes {
public:
  TBackPropagatedVolumes();
  ~TBackPropagatedVolumes();
  TBackPropagatedVolumes(const TBackPropagatedVolumes&) = delete;
  TBackPropagatedVolumes& operator=(const TBackPropagatedVolumes&) = delete;

  // Takes a volume as the modulus volume: a complex one gives its phase volume and becomes its
  // modulus. Samplings in Å (an nm volume's are taken ×10), F0 = 0, F1 = n·dz, thresholds by the
  // rule. The volume's own peak list is dropped.
  void TakeVolume(std::unique_ptr<TImage3D> volume);

  // Propagates the exit wave (a real wave counts as complex with zero imaginary parts). An
  // empty result means done; otherwise the reason nothing was made: no wave, n below 1, a
  // sampling or voltage that is not positive, foci that are not finite, no memory for the
  // modulus volume (the phase volume alone may be missing: phaseMessage says so), or sections
  // that could not be transformed (no volumes are then kept). A run of the same size writes over
  // the volumes of the last. The sections are computed on all cores; progress gets the
  // percentage on the calling thread after each chunk of sections.
  std::string PropagateWave(bool maskNegativeImaginary, const std::function<void(double)>& progress = {},
                            std::string* phaseMessage = nullptr);

  // Fills the g² filter (zero frequency at the centre) for g_max; made on first use.
  void CreateGSquareFilter();
  // Filters every modulus section with the filter (made when absent or g_max changed); minimum,
  // maximum, thresholds and both strips follow. False without a modulus volume.
  bool ApplyGSquareFilter(float gMax);
  // Squares the modulus volume (state 2 → 1) or takes its root (1 → 2). Roots of negative
  // voxels (after a filter) are refused: false, the volume unchanged.
  bool ToggleModulusIntensity();
  // Blanks the modulus where the phase is below −0.00001; false without a phase volume.
  bool SetModulusToZeroForNegativePhase();
  // Blanks a complex wave where its imaginary part is below −0.00001.
  static void SetWaveToZeroForNegativePhase(TImage* wave);
  // The strips (21 × n) through the point; nothing without their volume.
  void CreateCrossSectionModulus(float x, float y);
  void CreateCrossSectionPhase(float x, float y);
  // Upper threshold 1.01·M; lower m + 0.05(M − m), or 0.05·M when m < 0.
  void SetThresholds();

  // ---- State ------------------------------------------------------------------------------------
  std::unique_ptr<TImage> mExitWave;
  std::unique_ptr<TImage3D> mModulus;
  std::unique_ptr<TImage3D> mPhase;
  std::unique_ptr<TImage> mFilter;
  std::unique_ptr<TImage> mModulusStrip;
  std::unique_ptr<TImage> mPhaseStrip;
  std::unique_ptr<TListArray<TPeak3D>> mPeaks;  // the 3-D maxima; null when none
  std::unique_ptr<TImage> mMotif;
  std::unique_ptr<TImage3D> mMotifVolume;
  float mCrossX = 0, mCrossY = 0;  // the image point the strips are cut through
  std::int32_t mModulusState = 2;
  float mMinimum = 0, mMaximum = 0;
  float mLowerThreshold = 0.12f, mUpperThreshold = 0.7f;
  float mGMax = 0;
  float mF0 = 0, mF1 = 20;
  long mSections = 10;
  float mDx = 0.2f, mDy = 0.2f, mDz = 0;
  float mVoltage = 300;
  bool mFilterMade = false;
  bool mFiltered = false;  // the modulus volume was filtered since the last propagation

private:
  // The steps of PropagateWave. Drops the strips and makes (or reuses) and calibrates the
  // volumes; a message when the modulus volume cannot be had.
  std::string PrepareVolumes(long nx, long ny, long n, std::string* phaseMessage);
  // Fills every section of the volumes from the start spectrum w0, each section's extremes into
  // lows and highs.
  TRunOutcome ComputeSections(const float* w0, double lambda, bool maskNegativeImaginary,
                              const std::function<void(double)>& progress, std::vector<float>& lows,
                              std::vector<float>& highs);
  // Extremes, thresholds and strips of the new volumes.
  void FinishPropagation(float low, float high);
};
