// The specimen's projected potentials, its structure factors and its structure-factor table.

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

#include "app/UserMessages.h"
#include "crystal/ProjectedPotential.h"
#include "crystal/TMicroscope.h"
#include "crystal/TSpecimen.h"
#include "numeric/Rounding.h"
#include "numeric/TArray.h"

namespace {

TPotentialCell SpecimenPotentialCell(const TSpecimen& s) {
  return {s.mRecipA, s.mRecipB, s.mCosGamma, s.mSinGamma, s.mVolume};
}

void NoteMissingComputedAbsorption() {
  static bool said = false;
  if (said) return;
  said = true;
  PutMessage(
      "Computed absorption needs the absorptive scattering factors of thermal diffuse scattering, which are not "
      "available yet: the absorptive potential is left at 0 and the elastic part uses the specimen's scattering "
      "factors.");
}

}  // namespace

bool TSpecimen::Calculate2DPotential(TArray* potential, bool report) {
  if (potential == nullptr) return false;
  mStructureFactors.clear();
  const std::vector<TPotentialAtom> atoms = PotentialAtoms();
  if (atoms.empty()) {
    if (!potential->mIsComplex) potential->MakeComplex();
    *potential = 0.0f;
    return true;
  }
  if (mAtomSites.empty()) CreateAtomSites();
  const bool inSequence = mSubSlicing != 0 && (mSlicesPerCell > 1 || mNonUniformSlices != 0);
  if (report) WriteStatus("Starting... Potential: 0 Perc. completed");

  TPotentialRequest request;
  const TMicroscope& microscope = CurrentMicroscope();
  request.voltage = microscope.mVoltage;
  request.wavelength = microscope.mWavelength;
  request.absorption = mAbsorptionType == kProportionalAbsorption ? TAbsorptionKind::kProportional
                       : mAbsorptionType == kComputedAbsorption   ? TAbsorptionKind::kComputed
                                                                  : TAbsorptionKind::kNone;
  if (request.absorption == TAbsorptionKind::kComputed) NoteMissingComputedAbsorption();
  request.absorptionPercent = mAbsorptionPercent;
  request.inelastic = mInelasticAbsorption;
  // A centrosymmetric parent makes the whole cell centrosymmetric about its origin, but not a
  // sub-slice of it.
  request.dropImaginary = mParentCrystal != nullptr && mParentCrystal->mCentrosymmetric != 0 && !inSequence;
  std::vector<TPotentialTerm> strong;
  request.strongTerms = &strong;
  request.maxStrongTerms = kMaxStructureFactors;
  request.reportProgress = report;
  if (inSequence) request.progressSlice = mCurrentSlice, request.progressSlices = mSlicesPerCell;

  const bool done = CalculateProjectedPotential(*potential, SpecimenPotentialCell(*this), atoms, mFits, request);
  for (const TPotentialTerm& t : strong) {
    TStructureFactorEntry e;
    e.mSpecimenH = static_cast<std::int16_t>(t.h);
    e.mSpecimenK = static_cast<std::int16_t>(t.k);
    const auto& r = mReciprocalTransform.m;
    e.mCrystalH = static_cast<std::int16_t>(numeric::near(static_cast<float>(r[0][0] * t.h + r[0][1] * t.k)));
    e.mCrystalK = static_cast<std::int16_t>(numeric::near(static_cast<float>(r[1][0] * t.h + r[1][1] * t.k)));
    e.mCrystalL = static_cast<std::int16_t>(numeric::near(static_cast<float>(r[2][0] * t.h + r[2][1] * t.k)));
    e.mG = static_cast<float>(t.g);
    e.mReal = static_cast<float>(t.elastic.real());
    e.mImag = static_cast<float>(t.elastic.imag());
    e.mElastic = static_cast<float>(std::abs(t.elastic));
    e.mPhonon = static_cast<float>(std::abs(t.absorptive));
    e.mInelastic = static_cast<float>(std::abs(t.inelastic));
    mStructureFactors.push_back(e);
  }
  if (!done) return false;
  SortStructureFactors();
  if (report && (mSubSlicing == 0 || mCurrentSlice == mSlicesPerCell)) WriteStatus("IDLE");
  return true;
}

bool TSpecimen::Calculate2DPotential(TArray* potential, int slice) {
  if (potential == nullptr) return false;
  TPotentialRequest request;
  if (slice >= 0) {
    const int n = std::max<int>(mSlicesPerCell, 1);
    request.zLow = double(slice) / n;
    request.zHigh = request.zLow + 1.0 / n;
    request.slabCount = n;
  }
  return CalculateProjectedPotential(*potential, SpecimenPotentialCell(*this), PotentialAtoms(), mFits, request);
}

float TSpecimen::Structurefactor(float g, const TVector* hkl) const {
  if (hkl == nullptr || !(mVolume > 0)) return 0;
  const double twoPi = 2.0 * std::numbers::pi;
  const float g2 = g * g;
  std::complex<double> sum;
  for (const TPotentialAtom& a : PotentialAtoms()) {
    const double phase = twoPi * (hkl->x * a.x + hkl->y * a.y + hkl->z * a.z);
    sum += double(ScatteringFactor(g2, a.type, a.atomicNumber, a.thermal)) * a.occupancy *
           std::complex<double>(std::cos(phase), -std::sin(phase));
  }
  return static_cast<float>(kPotentialConversion / mVolume * std::abs(sum));
}

float TSpecimen::StructureFactor(short h, short k, short l) const {
  const std::vector<TPotentialAtom> atoms = PotentialAtoms();
  if (atoms.empty() || mParentCrystal == nullptr) return 0;
  const float g = mParentCrystal->LengthOfRecipVector(TVector(h, k, l, 0));
  const float g2 = g * g;
  const double twoPi = 2.0 * std::numbers::pi;
  std::complex<double> sum;
  short previousType = -1;
  double f = 0;
  for (const TPotentialAtom& a : atoms) {
    if (a.type != previousType) f = ScatteringFactor(g2, a.type, a.atomicNumber, a.thermal);
    previousType = a.type;
    const double phase = twoPi * (h * a.x + k * a.y + l * a.z);
    sum += f * a.occupancy * std::complex<double>(std::cos(phase), -std::sin(phase));
  }
  return static_cast<float>(std::abs(sum));
}

void TSpecimen::SortStructureFactors() {
  auto& t = mStructureFactors;
  const long n = static_cast<long>(t.size());
  for (long gap = n / 2; gap > 0; gap /= 2)
    for (long i = gap; i < n; ++i)
      for (long j = i - gap; j >= 0 && t[j].mG > t[j + gap].mG; j -= gap) std::swap(t[j], t[j + gap]);
}
