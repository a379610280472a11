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

// The listing the print-file methods write to. While it is null, Calculate2DPotential skips both
// the specimen listing and the structure-factor table; no method here opens or closes it.
std::FILE* gPrintFile = nullptr;

namespace {

// The values go in by position, so their order must follow that of TPotentialCell's fields.
TPotentialCell SpecimenPotentialCell(const TSpecimen& s) {
  return {s.mRecipA, s.mRecipB, s.mCosGamma, s.mSinGamma, s.mVolume};
}

// The flag is static, so the message appears once per program run, whichever specimen asks, and
// the calculation goes on after it.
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

// Computes the potential and, as a by-product, rebuilds mStructureFactors from the strong terms
// the calculation hands back. False means a null array or a calculation that did not complete.
bool TSpecimen::Calculate2DPotential(TArray* potential, bool report) {
  if (potential == nullptr) return false;
  // Cleared ahead of the return for an empty specimen, which would otherwise keep the table of an
  // earlier run.
  mStructureFactors.clear();
  const std::vector<TPotentialAtom> atoms = PotentialAtoms();
  if (atoms.empty()) {
    // A specimen without atoms counts as success: its potential is a complex array of zeros.
    if (!potential->mIsComplex) potential->MakeComplex();
    *potential = 0.0f;
    return true;
  }
  if (report) WritePrintFile();
  if (mAtomSites.empty() && !SequenceRunning()) CreateAtomSites();
  const bool inSequence = mSequence == Sequence::kSubSlice;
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
  // A centrosymmetric parent makes the whole cell centrosymmetric about its origin, but neither a
  // sub-slice of it nor a random configuration.
  request.dropImaginary = mParentCrystal != nullptr && mParentCrystal->mCentrosymmetric != 0 && !SequenceRunning();
  std::vector<TPotentialTerm> strong;
  request.strongTerms = &strong;
  request.maxStrongTerms = kMaxStructureFactors;
  request.reportProgress = report;
  if (inSequence) request.progressSlice = mCurrentSlice, request.progressSlices = mSlicesPerCell;

  const bool done = CalculateProjectedPotential(*potential, SpecimenPotentialCell(*this), atoms, mFits, request);
  // Copied before done is tested, so a run that returns false leaves the terms gathered so far in
  // the table, unsorted and unprinted.
  for (const TPotentialTerm& t : strong) {
    TStructureFactorEntry e;
    e.mSpecimenH = static_cast<std::int16_t>(t.h);
    e.mSpecimenK = static_cast<std::int16_t>(t.k);
    const auto& r = mReciprocalTransform.m;
    // The crystal indices are the matrix times (h, k, 0); the third column drops out because a
    // projected potential has no l. With first rows (1, 1, ·), (-1, 1, ·), (0, 0, ·), the
    // specimen's (2, 1) becomes the crystal's (3, -1, 0). Rounding removes the float error of the
    // product.
    e.mCrystalH = static_cast<std::int16_t>(numeric::near(static_cast<float>(r[0][0] * t.h + r[0][1] * t.k)));
    e.mCrystalK = static_cast<std::int16_t>(numeric::near(static_cast<float>(r[1][0] * t.h + r[1][1] * t.k)));
    e.mCrystalL = static_cast<std::int16_t>(numeric::near(static_cast<float>(r[2][0] * t.h + r[2][1] * t.k)));
    e.mG = static_cast<float>(t.g);
    e.mReal = static_cast<float>(t.elastic.real());
    e.mImag = static_cast<float>(t.elastic.imag());
    // The three strengths are magnitudes, so the elastic phase survives only in mReal and mImag: 3
    // + 4i is stored as 5 here.
    e.mElastic = static_cast<float>(std::abs(t.elastic));
    e.mPhonon = static_cast<float>(std::abs(t.absorptive));
    e.mInelastic = static_cast<float>(std::abs(t.inelastic));
    mStructureFactors.push_back(e);
  }
  if (!done) return false;
  SortStructureFactors();
  if (gPrintFile != nullptr) WriteStructureFactorTable(gPrintFile);
  // In a sub-slice sequence the status returns to idle only after the last slice. Slices count
  // from 1 here: with 4 per cell, the call for slice 4 writes it.
  if (report && (!inSequence || mCurrentSlice == mSlicesPerCell)) WriteStatus("IDLE");
  return true;
}

void TSpecimen::WriteStructureFactorTable(std::FILE* out) const {
  std::fputs("\n\n\th\tk\tl\th'\tk'\tu[Å-1]\td[Å]\tReal\tImag\tElas\tPhonon\tInEl\n", out);
  // The spacing d is 1/g, so g = 0.5 prints 2.0000; the term at g = 0 has no spacing and prints 0
  // instead of dividing by zero.
  for (const TStructureFactorEntry& e : mStructureFactors)
    std::fprintf(out, "\n\t%3d\t%3d\t%3d\t%3d\t%3d\t%6.4f\t%6.4f\t%6.2f\t%7.2f\t%6.2f\t%6.4f\t%6.4f", e.mCrystalH,
                 e.mCrystalK, e.mCrystalL, e.mSpecimenH, e.mSpecimenK, double(e.mG), e.mG != 0 ? 1.0 / e.mG : 0.0,
                 double(e.mReal), double(e.mImag), double(e.mElastic), double(e.mPhonon), double(e.mInelastic));
}

void TSpecimen::WritePrintFile() const {
  if (gPrintFile != nullptr) WritePrintFile(gPrintFile);
}

void TSpecimen::WritePrintFile(std::FILE* out) const {
  if (out == nullptr) return;
  auto rounded = [](float v) { return numeric::near(v); };
  if (mFourIndexZone) {
    std::fprintf(out, "Zone Axis = [%ld,%ld,%ld,%ld]\n", rounded(mGivenZoneAxis.x), rounded(mGivenZoneAxis.y),
                 rounded(mGivenZoneAxis.z), rounded(mGivenZoneAxis.w));
    std::fprintf(out, "Non-Hexagonal Zone Axis = [%ld,%ld,%ld]\n", rounded(mSpecimenZoneAxis.x),
                 rounded(mSpecimenZoneAxis.y), rounded(mSpecimenZoneAxis.z));
  } else {
    std::fprintf(out, "Zone Axis = [%ld,%ld,%ld]\n", rounded(mSpecimenZoneAxis.x), rounded(mSpecimenZoneAxis.y),
                 rounded(mSpecimenZoneAxis.z));
  }
  std::fputs("Lattice constants are :\n", out);
  std::fprintf(out, "A = %.4f Å,   B = %.4f Å,   C = %.4f Å\n", double(mA), double(mB), double(mC));
  std::fprintf(out, "GAMMA = %.2f Degrees\n\n", double(mGamma) * 180.0 / std::numbers::pi);
  std::fputs("Reciprocal Space:\n", out);
  std::fprintf(out, "AST = %.4f, BST = %.4f, CST = %.4f\n", double(mRecipA), double(mRecipB), double(mRecipC));
  std::fprintf(out, "\nVolume of the new unit cell: %f\n\n", double(mVolume));
  auto matrix = [out](const TMatrix& m) {
    for (int i = 0; i < 3; ++i)
      std::fprintf(out, "   %6.3f  %6.3f  %6.3f\n", double(m.m[i][0]), double(m.m[i][1]), double(m.m[i][2]));
  };
  std::fputs("\n ------ Lattice Transformation Matrix X' = TX ---------\n\n", out);
  matrix(mCellTransform);
  std::fputs("\n ------ Coordinate/hkl Transformation Matrix ---------\n\n", out);
  matrix(mAtomTransform);
  std::fputs("\n\n ------ Parameter fit for the electron formfactors ------- \n", out);
  // Each Gaussian has an A and a B, and C comes on top: 2·5 + 1 = 11 parameters or 2·4 + 1 = 9.
  // The count serves the x-ray branch only, since electron fits take precedence and print four
  // pairs without C.
  const int gaussians = mFits.useFiveParameterTable ? 5 : 4;
  if (mFits.useElectronFits)
    std::fputs(" ------ using electron scattering factor fits ------- \n", out);
  else if (mFits.useFiveParameterTable)
    std::fputs(" ------ using 11 parameter x-ray scattering factor fits ------- \n", out);
  else
    std::fputs(" ------ using 9 parameter x-ray scattering factor fits ------- \n", out);
  const std::size_t types = mFits.useElectronFits ? mFits.electronFits.size() : mFits.xrayFits.size();
  for (std::size_t t = 0; t < types; ++t) {
    // A type beyond the end of the symbol list is printed with an empty name.
    const char* symbol = t < mTypeSymbols.size() ? mTypeSymbols[t].data() : "";
    std::fprintf(out, "\n Atom Type # %ld  Name: %s", long(t + 1), symbol);
    if (mFits.useElectronFits) {
      const ElectronFitRecord& e = mFits.electronFits[t];
      for (int i = 0; i < 4; ++i)
        std::fprintf(out, "\n A%d: %7.4f    B%d: %7.4f", i + 1, double(e.a[i]), i + 1, double(e.b[i]));
    } else {
      const XRayFitRecord& x = mFits.xrayFits[t];
      for (int i = 0; i < gaussians; ++i)
        std::fprintf(out, "\n A%d: %7.4f    B%d: %7.4f", i + 1, double(x.a[i]), i + 1, double(x.b[i]));
      std::fprintf(out, "\n C : %7.4f", double(x.c));
    }
  }
  std::fputs("\n\n --- Atom positions are as listed ------ \n\n", out);
  // The listing stops at the shorter of the atom array and mNumAtoms. A negative count is raised
  // to 0 before the cast, which would otherwise turn it into a huge unsigned number.
  const std::size_t n = std::min<std::size_t>(mGeneratedAtoms.size(), std::size_t(std::max(mNumAtoms, 0)));
  for (std::size_t i = 0; i < n; ++i) {
    const TAtom& a = mGeneratedAtoms[i];
    std::fprintf(out, " %ld %s z=%d %f %f %f %f %f \n", long(i + 1), a.symbol ? a.symbol : "", int(a.atomicNumber),
                 double(a.x), double(a.y), double(a.z), double(a.debyeWaller), double(a.occupancy));
  }
  std::fprintf(out, "\n\n The unit cell contains %ld atoms\n\n", mCellAtomCount);
  // The interval is the cell edge over the number of samples: 40 Å over 512 gives 0.0781 Å. A size
  // of 0 prints 0, as do the y-axis and slice lines below.
  std::fprintf(out, "\n\n The x-axis is divided long %ld intervals of length %.4f Å", mCalcSizeX,
               mCalcSizeX > 0 ? double(mA) / mCalcSizeX : 0.0);
  std::fprintf(out, "\n\n The y-axis is divided into %ld intervals of length %.4f Å", mCalcSizeY,
               mCalcSizeY > 0 ? double(mB) / mCalcSizeY : 0.0);
  std::fprintf(out, "\n\n The calculation extends out to %.2f reciprocal Ångstrom", double(mGMax));
  std::fprintf(out, "\n\n The unit cell is divided into %d slices of thickness %.2f Å", int(mSlicesPerCell),
               mSlicesPerCell > 0 ? double(mC) / mSlicesPerCell : 0.0);
}

// The potential of one slab, or of the whole cell for a negative slice, without touching
// mStructureFactors or the status line. Absorption and microscope settings stay at the request's
// defaults. The argument's type picks the overload: true asks for the calculation with reporting
// above, 1 for a slab.
bool TSpecimen::Calculate2DPotential(TArray* potential, int slice) {
  if (potential == nullptr) return false;
  TPotentialRequest request;
  if (slice >= 0) {
    // Slices count from 0 here, and the bounds are fractions of the cell's c edge: slice 2 of 4
    // covers 0.5 to 0.75. Taking at least one slice keeps the division valid.
    const int n = std::max<int>(mSlicesPerCell, 1);
    request.zLow = double(slice) / n;
    request.zHigh = request.zLow + 1.0 / n;
    request.slabCount = n;
  }
  return CalculateProjectedPotential(*potential, SpecimenPotentialCell(*this), PotentialAtoms(), mFits, request);
}

// The caller must pass the g that belongs to hkl: g enters only the scattering factors and hkl
// only the phases, and nothing compares them. The negated test also turns away a volume that is
// not a number.
float TSpecimen::Structurefactor(float g, const TVector* hkl) const {
  if (hkl == nullptr || !(mVolume > 0)) return 0;
  const double twoPi = 2.0 * std::numbers::pi;
  const float g2 = g * g;
  std::complex<double> sum;
  for (const TPotentialAtom& a : PotentialAtoms()) {
    // Each atom adds f · occupancy · exp(-2πi h·x). Two equal atoms at x = 0 and 0.5 have phases 0
    // and π for h = 1 and cancel; for h = 2 they add.
    const double phase = twoPi * (hkl->x * a.x + hkl->y * a.y + hkl->z * a.z);
    sum += double(ScatteringFactor(g2, a.type, a.atomicNumber, a.thermal)) * a.occupancy *
           std::complex<double>(std::cos(phase), -std::sin(phase));
  }
  return static_cast<float>(kPotentialConversion / mVolume * std::abs(sum));
}

// Unlike Structurefactor, this takes g from the parent crystal's reciprocal cell and returns the
// bare magnitude of the sum, without the factor kPotentialConversion / mVolume. The two results
// are therefore not on the same scale. Without atoms or a parent it returns 0.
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

// Shell sort by rising g, with the gap halved down to 1: 10 entries use gaps 5, 2, 1. The indices
// are signed because j runs below 0 to end the inner loop. Entries of equal g may change their
// order.
void TSpecimen::SortStructureFactors() {
  auto& t = mStructureFactors;
  const long n = static_cast<long>(t.size());
  for (long gap = n / 2; gap > 0; gap /= 2)
    for (long i = gap; i < n; ++i)
      for (long j = i - gap; j >= 0 && t[j].mG > t[j + gap].mG; j -= gap) std::swap(t[j], t[j + gap]);
}
