#pragma once
// The state and operations of the diffraction-data analysis of one recorded pattern: three
// marked spots with their typed indices give the reciprocal lattice, which the spot search
// refines while it finds every spot; the spots, less those the user excluded and with those the
// user added, give the reflections, their plane-group residuals, their symmetrised amplitudes
// and an ideal symmetrised pattern. The window shows this and routes its controls here.

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "peaks/LatticePeaks.h"
#include "peaks/TLattice.h"
#include "numeric/TArray.h"
#include "peaks/TPeakMotifOptions.h"

class TDiffractionPeaks;

struct TMarkedSpot {
  float x = 0, y = 0;  // [pixels] the found peak
  int h = 0, k = 0;    // typed indices
  bool marked = false;
};

// The texts of the lattice: lengths of u and v [pixels], γ and 180 − γ [degrees], and the image's
// width and height over |u|·sin γ and |v|·sin γ.
struct TEDDLatticeFigures {
  float uLength = 0, vLength = 0, gamma = 90, supplement = 90, widthRatio = 0, heightRatio = 0;
};

class TEDDAnalysis {
public:
  // The image is analysed as a real array (complex values by modulus); the saturation level of
  // the search follows its maximum.
  TEDDAnalysis(TArray image, std::string name);
  ~TEDDAnalysis();

  // Marks spot i (0 to 2) at the peak found in the ±3 pixels about (x, y); false (spot i
  // unmarked, the others kept) when no peak is there.
  bool MarkSpot(int i, float x, float y);
  bool AllSpotsMarked() const;
  void SetSpotIndices(int i, int h, int k);
  const std::array<TMarkedSpot, 3>& Spots() const { return mSpots; }

  // The lattice from the marked spots, refined onto the spots at its points; false (said, the
  // old lattice kept) without three spots, for collinear indices or for γ above 94°. When
  // equivalent cells of higher symmetry exist, mChooseUnitCell picks among them.
  bool DefineLattice();
  void RemoveLattice();
  const TLattice* Lattice() const { return mLattice.get(); }
  TEDDLatticeFigures LatticeFigures() const;

  // The multi-pass search from the current lattice with the typed minimum R-factor; false (said
  // "No valid peaks were found") when no peak remains. Marked spots are cleared on success.
  bool FindDiffractionPeaks(float typedMinR);
  void DeleteDiffractionPeaks();
  const TPeakList* Peaks() const { return mPeaks.get(); }
  const TArray* PeakShape() const { return mPeakShape.get(); }

  // The user's corrections: the peak within the marker (±3 pixels) of (x, y) is included
  // (state 1), or a new spot is measured at the lattice point there and appended; excluding sets
  // state 2. False when nothing was there.
  bool IncludePeakAt(float x, float y);
  bool ExcludePeakAt(float x, float y);

  // The reflections of the current peaks (excluded ones left out); null without lattice or peaks.
  std::unique_ptr<TDiffractionPeaks> ExtractReflections() const;
  // Residuals of the codes 1 to 22 (−1 where the cell does not suit); nothing without reflections.
  std::optional<std::array<float, 22>> AmplitudeResiduals(bool useFriedelMates) const;
  // The lowest phase residuals [degrees] of the codes 1 to 22 over the trial origins, settings of
  // one plane group sharing its value (−1 where the cell does not suit); nothing without
  // reflections.
  std::optional<std::array<float, 22>> PhaseResiduals() const;
  std::unique_ptr<TDiffractionPeaks> SymmetrizedReflections(int code, bool useFriedelMates) const;
  // The ideal symmetrised pattern of the plane group from the average spot shape; nothing (said
  // "No Reflections were found") without reflections.
  std::optional<TArray> SymmetrizedPatternImage(int code, bool centreOrigin) const;

  const TArray& Image() const { return mImage; }
  const std::string& Name() const { return mName; }
  TPeakMotifOptions mOptions;
  // Given the lattice (row 0) and its equivalent cells, the row to use; anything outside the
  // rows keeps the lattice. Without a chooser the lattice is kept.
  std::function<int(const std::vector<TLattice>&)> mChooseUnitCell;
  float mScale = 1;  // calibration of a pixel of the pattern [1/Å]

private:
  void RefineLattice();
  long PeakIndexAt(float x, float y) const;

  TArray mImage;
  std::string mName;
  std::array<TMarkedSpot, 3> mSpots{};
  std::unique_ptr<TLattice> mLattice;
  std::unique_ptr<TPeakList> mPeaks;
  std::unique_ptr<TArray> mPeakShape;
};
