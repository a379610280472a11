/*
 * Takes one diffraction pattern from three marked spots to a lattice, then to a peak list, and
 * from that to residuals and a symmetrised image. Each stage needs the one before it:
 * DefineLattice wants three marks, FindDiffractionPeaks a lattice, and ExtractReflections both
 * lattice and peaks. User corrections change only the status of peaks or append new ones.
 * Reflections are rebuilt from the peak list on each request, so a correction takes effect in the
 * next result without any further step.
 */
#include "diffraction/TEDDAnalysis.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "peaks/CentreOfMassPeak.h"
#include "peaks/DiffractionSpotCriteria.h"
#include "cip/DiffractionPatternSynthesis.h"
#include "crystal/PlaneGroup.h"
#include "peaks/DiffractionSpotSearch.h"
#include "peaks/MotifSpots.h"
#include "cip/TDiffractionPeaks.h"
#include "app/UserMessages.h"
#include "numeric/Rounding.h"
#include "numeric/TVector.h"

namespace {

TArray RealPattern(TArray image) {
  if (image.mIsComplex) image.Modulus();
  image.ResetStatistics();
  return image;
}

// Returns 90 when either vector has no length, the same value as an undefined lattice shows. The
// clamp keeps rounding from pushing the cosine out of acos's domain.
double AngleBetweenDegrees(double ux, double uy, double vx, double vy) {
  const double dot = ux * vx + uy * vy, n = std::hypot(ux, uy) * std::hypot(vx, vy);
  if (dot == 0 || !(n > 0)) return 90;
  return std::acos(std::clamp(dot / n, -1.0, 1.0)) * 180 / std::numbers::pi;
}

}  // namespace

// gPeakForm is a global, so constructing an analysis sets it for all code that reads it. An empty
// image has no maximum to ask for, so its saturation level is derived from 0.
TEDDAnalysis::TEDDAnalysis(TArray image, std::string name) : mImage(RealPattern(std::move(image))), mName(std::move(name)) {
  gPeakForm = 1;
  mOptions.mPeakIsSaturated = TPeakMotifOptions::SaturationLevelFor(mImage.IsEmpty() ? 0 : mImage.Max());
}

TEDDAnalysis::~TEDDAnalysis() = default;

bool TEDDAnalysis::MarkSpot(int i, float x, float y) {
  if (i < 0 || i > 2) return false;
  // Cleared before the search, so a failed attempt cannot leave the old mark in force. The typed h
  // and k are not touched and survive a new marking.
  mSpots[std::size_t(i)].marked = false;
  const long cx = numeric::near(x), cy = numeric::near(y);
  float px = 0, py = 0;
  if (FindPeakInRect(mImage, cx - 3, cy - 3, cx + 3, cy + 3, px, py, true) == 0) return false;
  TMarkedSpot& s = mSpots[std::size_t(i)];
  s.x = px, s.y = py, s.marked = true;
  return true;
}

bool TEDDAnalysis::AllSpotsMarked() const {
  return std::all_of(mSpots.begin(), mSpots.end(), [](const TMarkedSpot& s) { return s.marked; });
}

void TEDDAnalysis::SetSpotIndices(int i, int h, int k) {
  if (i < 0 || i > 2) return;
  mSpots[std::size_t(i)].h = h, mSpots[std::size_t(i)].k = k;
}

bool TEDDAnalysis::DefineLattice() {
  if (!AllSpotsMarked()) {
    PutMessage("You haven't marked 3 independent diffraction spots yet");
    return false;
  }
  // Each vector packs a spot's position in its first two components and its typed indices in the
  // last two.
  TVector a(mSpots[0].x, mSpots[0].y, float(mSpots[0].h), float(mSpots[0].k));
  TVector b(mSpots[1].x, mSpots[1].y, float(mSpots[1].h), float(mSpots[1].k));
  TVector c(mSpots[2].x, mSpots[2].y, float(mSpots[2].h), float(mSpots[2].k));
  if (!FindInitialReciprocalLattice(a, b, c)) {
    PutMessage("Failed to find a lattice based on the marked spots Check the indices of the reflections!");
    return false;
  }
  // Built in a local, so each failure return leaves the previous mLattice as it was.
  auto lattice = std::make_unique<TLattice>(a, b, c);
  // The limit leaves 4° above the 90 named in the message, so a rectangular cell measured at 91°
  // still passes.
  if (AngleBetweenDegrees(lattice->u.x, lattice->u.y, lattice->v.x, lattice->v.y) > 94) {
    PutMessage("Please use a reciprocal lattice with an angle <= 90 degrees");
    return false;
  }
  if (mChooseUnitCell) {
    const std::vector<TLattice> choices = EquivalentUnitCellChoices(*lattice);
    if (!choices.empty()) {
      const int row = mChooseUnitCell(choices);
      if (row >= 0 && std::size_t(row) < choices.size()) *lattice = choices[std::size_t(row)];
    }
  }
  // A global set to 90% of half the shorter image side, so it follows the lattice defined last: a
  // 512 × 400 image gives 180 pixels.
  gDiffractionAperture = 0.9f * float(std::min(mImage.mWidth / 2, mImage.mHeight / 2));
  mLattice = std::move(lattice);
  RefineLattice();
  return true;
}

// Fits in two passes: a wide one at 2.5 times the tolerance catches spots while the lattice is
// still rough, and the narrow one runs only if the first returned nonzero. Without spots the
// lattice stays as it is.
void TEDDAnalysis::RefineLattice() {
  if (!mLattice) return;
  const float T = ReturnLatticeTol();
  if (std::unique_ptr<TPeakList> spots = FindDiffractionSpotsAtLatticePoints(mImage, *mLattice)) {
    const TPeakArray array = spots->Array();
    if (mLattice->Refine(array, 2.5f * T) != 0) mLattice->Refine(array, T);
  }
}

void TEDDAnalysis::RemoveLattice() { mLattice.reset(); }

// For an image 1024 wide with |u| = 50 and γ = 90° the width ratio is 1024 / 50 = 20.48. A vector
// of zero length leaves its ratio at 0.
TEDDLatticeFigures TEDDAnalysis::LatticeFigures() const {
  TEDDLatticeFigures f;
  if (!mLattice) return f;
  const TLattice& l = *mLattice;
  f.uLength = std::hypot(l.u.x, l.u.y);
  f.vLength = std::hypot(l.v.x, l.v.y);
  f.gamma = float(AngleBetweenDegrees(l.u.x, l.u.y, l.v.x, l.v.y));
  f.supplement = 180 - f.gamma;
  const float s = std::sin(f.gamma * std::numbers::pi_v<float> / 180);
  if (f.uLength > 0 && s > 0) f.widthRatio = float(mImage.mWidth) / (f.uLength * s);
  if (f.vLength > 0 && s > 0) f.heightRatio = float(mImage.mHeight) / (f.vLength * s);
  return f;
}

bool TEDDAnalysis::FindDiffractionPeaks(float typedMinR) {
  if (!mLattice) return false;
  // The old peaks go before the search, so a failed one leaves none; the old spot shape and the
  // marks stay in that case.
  mPeaks.reset();
  // The leading :: is needed, since the member of the same name hides the free function.
  TDiffractionSpotSearch found = ::FindDiffractionPeaks(mImage, *mLattice, mOptions, typedMinR);
  mOptions.mUseAllDiffractionSpots = UseZero();
  if (!found.peaks) {
    PutMessage("No valid peaks were found");
    return false;
  }
  mPeaks = std::move(found.peaks);
  mPeakShape = std::move(found.motif);
  // This wipes the typed indices as well, so defining a lattice again needs three new marks and
  // their indices.
  for (TMarkedSpot& s : mSpots) s = TMarkedSpot{};
  return true;
}

void TEDDAnalysis::DeleteDiffractionPeaks() { mPeaks.reset(); }

// Gives the first peak in list order inside the square, not the nearest. Excluded peaks are found
// too, which is how a user can bring one back.
long TEDDAnalysis::PeakIndexAt(float x, float y) const {
  if (!mPeaks) return -1;
  const long cx = numeric::near(x), cy = numeric::near(y);
  for (std::size_t i = 0; i < mPeaks->peaks.size(); ++i) {
    const TPeak& p = mPeaks->peaks[i];
    if (std::labs(numeric::near(p.x) - cx) <= 3 && std::labs(numeric::near(p.y) - cy) <= 3) return long(i);
  }
  return -1;
}

bool TEDDAnalysis::IncludePeakAt(float x, float y) {
  if (!mPeaks || !mPeakShape || !mLattice) return false;
  // Looking for an existing peak first avoids a duplicate: clicking an excluded spot turns its
  // status from 2 back to 1.
  if (const long i = PeakIndexAt(x, y); i >= 0) {
    mPeaks->peaks[std::size_t(i)].status = 1;
    return true;
  }
  std::optional<TPeak> spot =
      FindDiffractionSpotAtLatticePoint(numeric::near(x), numeric::near(y), mImage, *mLattice, *mPeakShape);
  if (!spot) return false;
  spot->status = 1;
  mPeaks->AppendPeak(*spot);
  return true;
}

// The peak stays in the list and is only flagged. No null test is needed here, because PeakIndexAt
// returns -1 when there are no peaks.
bool TEDDAnalysis::ExcludePeakAt(float x, float y) {
  const long i = PeakIndexAt(x, y);
  if (i < 0) return false;
  mPeaks->peaks[std::size_t(i)].status = 2;
  return true;
}

std::unique_ptr<TDiffractionPeaks> TEDDAnalysis::ExtractReflections() const {
  if (!mLattice || !mPeaks) return nullptr;
  TPeakList kept;
  for (const TPeak& p : mPeaks->peaks)
    if (p.status != 2) kept.AppendPeak(p);
  return std::make_unique<TDiffractionPeaks>(kept, *mLattice, mScale, true);
}

std::optional<std::array<float, 22>> TEDDAnalysis::AmplitudeResiduals(bool useFriedelMates) const {
  std::unique_ptr<TDiffractionPeaks> reflections = ExtractReflections();
  if (!reflections) return std::nullopt;
  std::array<float, 22> r{};
  // Codes start at 1 and the array at 0, so code 22 lands in element 21.
  for (int code = 1; code <= 22; ++code) r[std::size_t(code - 1)] = reflections->CalculateAmplitudeResidual(code, useFriedelMates);
  return r;
}

// Computes one residual for each of the 17 plane groups, then spreads them over the 22 codes, so
// settings of one group cost a single calculation. x and y are required by the call and not read
// afterwards.
std::optional<std::array<float, 22>> TEDDAnalysis::PhaseResiduals() const {
  std::unique_ptr<TDiffractionPeaks> reflections = ExtractReflections();
  if (!reflections) return std::nullopt;
  std::array<float, 17> byGroup{};
  for (int group = 1; group <= 17; ++group) {
    int x = 0, y = 0;
    reflections->CalculatePhaseResidual(PlaneGroup(group), byGroup[std::size_t(group - 1)], x, y);
  }
  std::array<float, 22> r{};
  for (int code = 1; code <= 22; ++code)
    r[std::size_t(code - 1)] = byGroup[std::size_t(static_cast<int>(PlaneGroupSettingOfCode(code).group) - 1)];
  return r;
}

std::unique_ptr<TDiffractionPeaks> TEDDAnalysis::SymmetrizedReflections(int code, bool useFriedelMates) const {
  std::unique_ptr<TDiffractionPeaks> reflections = ExtractReflections();
  if (reflections) reflections->Symmetrize(code, useFriedelMates);
  return reflections;
}

std::optional<TArray> TEDDAnalysis::SymmetrizedPatternImage(int code, bool centreOrigin) const {
  std::unique_ptr<TDiffractionPeaks> reflections = SymmetrizedReflections(code, true);
  // Reflections exist only when mLattice does, so the lattice can be dereferenced below; the spot
  // shape needs its own test.
  if (!reflections || !mPeakShape) {
    PutMessage("No Reflections were found");
    return std::nullopt;
  }
  return SymmetrizedPattern(mImage.mWidth, mImage.mHeight, *mLattice, *reflections, *mPeakShape, centreOrigin);
}
