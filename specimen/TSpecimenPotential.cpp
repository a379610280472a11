// The specimen's projected potentials, its structure factors and its structure-factor table.

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

#include "app/UserMessages.h"
#include "numeric/ShellSort.h"
#include "specimen/ProjectedPotential.h"
#include "specimen/TMicroscope.h"
#include "specimen/TSpecimen.h"
#include "numeric/RandomNumbers.h"
#include "numeric/Rounding.h"
#include "numeric/TArray3D.h"
#include "numeric/TArray.h"
#include "platform/NumberText.h"

// Null means no printed record: the output below tests for it before writing. The code here uses
// the stream but neither opens nor closes it.
std::FILE* gPrintFile = nullptr;

namespace {

// The whole cell's request: the current microscope, the specimen's absorption, and imaginary parts
// dropped for a centrosymmetric parent. A centrosymmetric parent makes the whole cell
// centrosymmetric about its origin, but neither a slice of it nor a random configuration.
TPotentialRequest WholeCellRequest(const TSpecimen& s) {
  TPotentialRequest request;
  const TMicroscope& microscope = CurrentMicroscope();
  request.voltage = microscope.mVoltage;
  request.wavelength = microscope.mWavelength;
  request.absorption = AbsorptionKindOf(s.mAbsorptionType);
  request.absorptionPercent = s.mAbsorptionPercent;
  request.inelastic = s.mInelasticAbsorption;
  request.dropImaginary =
      s.mParentCrystal != nullptr && s.mParentCrystal->mCentrosymmetric != 0 && !s.SequenceRunning();
  return request;
}

// The harmonics along the beam that average the cell's potential over the heights [n/N, (n+1)/N)
// of the cell: l = -8..8,
// skipping the nonzero multiples of N (where the slice form factor vanishes), each with weight
// w(l) e^{iπl(2n+1)/N}, w(l) = sin(πl/N)/(πl/N). A negative slice is the whole cell (l = 0).
std::vector<TPotentialHarmonic> SliceAverageHarmonics(int slices, int slice) {
  std::vector<TPotentialHarmonic> harmonics{{0, 1.0}};
  if (slice < 0 || slices <= 1) return harmonics;
  for (int l = -8; l <= 8; ++l) {
    // With 4 slices this drops l = ±4 and ±8 and leaves 13 terms, counting l = 0, which was put in
    // above.
    if (l == 0 || std::abs(l) % slices == 0) continue;
    const double theta = std::numbers::pi * l / slices;
    // theta cannot be zero, since l = 0 was skipped. For l = 1 and two slices it is π/2 and the
    // weight is 2/π, about 0.64.
    const double w = std::sin(theta) / theta;
    harmonics.push_back({l, std::polar(w, theta * (2 * slice + 1))});
  }
  return harmonics;
}

// Slice bounds of the two-dimensional slice potentials: slice n of N counted from the top face,
// or the whole cell.
void SetSliceBounds(TPotentialRequest& request, int slices, int slice) {
  if (slice < 0) return;
  request.slabCount = std::max(slices, 1);
  request.slab = std::min(slice, request.slabCount - 1);
}

}  // namespace

// The projection's reciprocal cell: a* and b* and the angle between them. Where the c edge is
// normal to a and b that angle is 180° - γ; in an oblique specimen cell it is γ* of the cell.
TPotentialCell PotentialCellOf(const TSpecimen& s) {
  TPotentialCell cell{s.mRecipA, s.mRecipB, -s.mCosRecipGamma, s.mSinRecipGamma, s.mVolume};
  // c* of the cell from its edges and angles (the search keeps the length of the zone's
  // reciprocal vector in mRecipC, which is not c* of an oblique or sub-sliced cell).
  const double ca = std::cos(double(s.mAlpha)), cb = std::cos(double(s.mBeta)), cg = std::cos(double(s.mGamma));
  // The root is the volume of a cell with unit edges; the max keeps rounding in a nearly flat cell
  // from giving the root of a negative number. With right angles it is 1, so edges of 4, 5 and 10
  // Å give 200 Å³ and c* = 20 / 200 = 0.1, which is 1/c. A flat cell gets c* = 0, which
  // CalculateFull3DPotential refuses.
  const double volume = double(s.mA) * s.mB * s.mC * std::sqrt(std::max(0.0, 1 - ca * ca - cb * cb - cg * cg + 2 * ca * cb * cg));
  cell.cStar = volume > 0 ? double(s.mA) * s.mB * std::sin(double(s.mGamma)) / volume : 0.0;
  cell.cosAlphaStar = s.mCosRecipAlpha;
  cell.cosBetaStar = s.mCosRecipBeta;
  return cell;
}

// Projects the whole cell and fills the structure-factor table on the way. An integer second
// argument selects the other overload, which computes one slice, so a flag must be passed as a
// bool and not as 0 or 1.
bool TSpecimen::Calculate2DPotential(TArray* potential, bool report) {
  if (potential == nullptr) return false;
  mStructureFactors.clear();
  const std::vector<TPotentialAtom> atoms = PotentialAtoms();
  if (atoms.empty()) {
    // Having no atoms counts as success with a zero potential; the structure-factor list was
    // already emptied above.
    if (!potential->mIsComplex) potential->MakeComplex();
    *potential = 0.0f;
    return true;
  }
  if (report) WritePrintFile();
  if (mAtomSites.empty() && !SequenceRunning()) CreateAtomSites();
  const bool inSequence = mSequence == Sequence::kSubSlice;
  if (report) WriteStatus("Starting... Potential: 0 Perc. completed");

  TPotentialRequest request = WholeCellRequest(*this);
  std::vector<TPotentialTerm> strong;
  // The request holds a bare pointer, so strong has to outlive the calculation.
  request.strongTerms = &strong;
  request.maxStrongTerms = kMaxStructureFactors;
  request.reportProgress = report;
  if (inSequence) request.progressSlice = mCurrentSlice, request.progressSlices = mSlicesPerCell;

  const bool done = CalculateProjectedPotential(*potential, PotentialCellOf(*this), atoms, mFits, request);
  // The collected terms are taken over before the result is checked, so after a failure the list
  // may hold entries that have not been sorted.
  TakeStructureFactors(strong);
  if (!done) return false;
  SortStructureFactors();
  if (gPrintFile != nullptr) WriteStructureFactorTable(gPrintFile);
  // In a sub-slice sequence the idle status waits for the last slice, so that it does not appear
  // between slices.
  if (report && (!inSequence || mCurrentSlice == mSlicesPerCell)) WriteStatus("IDLE");
  return true;
}

// Appends, so callers clear mStructureFactors first. The projection has only h and k; the first
// two columns of mReciprocalTransform turn them into the crystal's h, k, l. With columns (1,1,0)
// and (0,0,1) the pair 2, 1 becomes 2, 2, 1. Rounding to the nearest integer absorbs the matrix's
// floating-point error, and the casts need indices that fit 16 bits.
void TSpecimen::TakeStructureFactors(const std::vector<TPotentialTerm>& terms) {
  for (const TPotentialTerm& t : terms) {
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
}

// Rows follow the list's current order, so SortStructureFactors has to run first for a sorted
// table. The spacing d is 1/u; the term at u = 0 has none and prints 0.
void TSpecimen::WriteStructureFactorTable(std::FILE* out) const {
  std::fputs("\n\n\th\tk\tl\th'\tk'\tu[Å-1]\td[Å]\tReal\tImag\tElas\tPhonon\tInEl\n", out);
  for (const TStructureFactorEntry& e : mStructureFactors)
    platform::PrintToFile(out, "\n\t%3d\t%3d\t%3d\t%3d\t%3d\t%6.4f\t%6.4f\t%6.2f\t%7.2f\t%6.2f\t%6.4f\t%6.4f",
                          e.mCrystalH, e.mCrystalK, e.mCrystalL, e.mSpecimenH, e.mSpecimenK, double(e.mG),
                          e.mG != 0 ? 1.0 / e.mG : 0.0, double(e.mReal), double(e.mImag), double(e.mElastic),
                          double(e.mPhonon), double(e.mInelastic));
}

void TSpecimen::WritePrintFile() const {
  if (gPrintFile != nullptr) WritePrintFile(gPrintFile);
}

// Describes the specimen as it stands: zone, cell, matrices, scattering fits, atoms and sampling.
// Nothing is recalculated, so values derived from the cell must be up to date before the call.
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
  platform::PrintToFile(out, "A = %.4f Å,   B = %.4f Å,   C = %.4f Å\n", double(mA), double(mB), double(mC));
  platform::PrintToFile(out, "GAMMA = %.2f Degrees\n\n", double(mGamma) * 180.0 / std::numbers::pi);
  std::fputs("Reciprocal Space:\n", out);
  platform::PrintToFile(out, "AST = %.4f, BST = %.4f, CST = %.4f\n", double(mRecipA), double(mRecipB), double(mRecipC));
  platform::PrintToFile(out, "\nVolume of the new unit cell: %f\n\n", double(mVolume));
  auto matrix = [out](const TMatrix& m) {
    for (int i = 0; i < 3; ++i)
      platform::PrintToFile(out, "   %6.3f  %6.3f  %6.3f\n", double(m.m[i][0]), double(m.m[i][1]), double(m.m[i][2]));
  };
  std::fputs("\n ------ Lattice Transformation Matrix X' = TX ---------\n\n", out);
  matrix(mCellTransform);
  std::fputs("\n ------ Coordinate/hkl Transformation Matrix ---------\n\n", out);
  matrix(mAtomTransform);
  std::fputs("\n\n ------ Parameter fit for the electron formfactors ------- \n", out);
  // Each Gaussian has an A and a B, and the x-ray fits add the constant C: 4 pairs make 9
  // parameters, 5 pairs make 11. Electron fits take precedence when both flags are set and print
  // as 4 pairs without a constant.
  const int gaussians = mFits.useFiveParameterTable ? 5 : 4;
  if (mFits.useElectronFits)
    std::fputs(" ------ using electron scattering factor fits ------- \n", out);
  else if (mFits.useFiveParameterTable)
    std::fputs(" ------ using 11 parameter x-ray scattering factor fits ------- \n", out);
  else
    std::fputs(" ------ using 9 parameter x-ray scattering factor fits ------- \n", out);
  const std::size_t types = mFits.useElectronFits ? mFits.electronFits.size() : mFits.xrayFits.size();
  for (std::size_t t = 0; t < types; ++t) {
    // The fits decide how many types are listed; a type with no entry in mTypeSymbols prints with
    // an empty name.
    const char* symbol = t < mTypeSymbols.size() ? mTypeSymbols[t].data() : "";
    std::fprintf(out, "\n Atom Type # %ld  Name: %s", long(t + 1), symbol);
    if (mFits.useElectronFits) {
      const ElectronFitRecord& e = mFits.electronFits[t];
      for (int i = 0; i < 4; ++i)
        platform::PrintToFile(out, "\n A%d: %7.4f    B%d: %7.4f", i + 1, double(e.a[i]), i + 1, double(e.b[i]));
    } else {
      const XRayFitRecord& x = mFits.xrayFits[t];
      for (int i = 0; i < gaussians; ++i)
        platform::PrintToFile(out, "\n A%d: %7.4f    B%d: %7.4f", i + 1, double(x.a[i]), i + 1, double(x.b[i]));
      platform::PrintToFile(out, "\n C : %7.4f", double(x.c));
    }
  }
  std::fputs("\n\n --- Atom positions are as listed ------ \n\n", out);
  // Bounded by both the list and mNumAtoms. The max matters: a negative mNumAtoms would otherwise
  // turn into a huge unsigned number and let the whole list through.
  const std::size_t n = std::min<std::size_t>(mGeneratedAtoms.size(), std::size_t(std::max(mNumAtoms, 0)));
  for (std::size_t i = 0; i < n; ++i) {
    const TAtom& a = mGeneratedAtoms[i];
    platform::PrintToFile(out, " %ld %s z=%d %f %f %f %f %f \n", long(i + 1), a.symbol ? a.symbol : "",
                          int(a.atomicNumber), double(a.x), double(a.y), double(a.z), double(a.debyeWaller),
                          double(a.occupancy));
  }
  std::fprintf(out, "\n\n The unit cell contains %ld atoms\n\n", mCellAtomCount);
  // The three intervals below print as 0 when their divisor is not positive, instead of dividing
  // by it.
  platform::PrintToFile(out, "\n\n The x-axis is divided long %ld intervals of length %.4f Å", mCalcSizeX,
                        mCalcSizeX > 0 ? double(mA) / mCalcSizeX : 0.0);
  platform::PrintToFile(out, "\n\n The y-axis is divided into %ld intervals of length %.4f Å", mCalcSizeY,
                        mCalcSizeY > 0 ? double(mB) / mCalcSizeY : 0.0);
  platform::PrintToFile(out, "\n\n The calculation extends out to %.2f reciprocal Ångstrom", double(mGMax));
  platform::PrintToFile(out, "\n\n The unit cell is divided into %d slices of thickness %.2f Å", int(mSlicesPerCell),
                        mSlicesPerCell > 0 ? double(mC) / mSlicesPerCell : 0.0);
}

// Computes one slice of mSlicesPerCell, or the whole cell for a negative slice. Unlike the
// reporting overload it leaves mStructureFactors alone and does not hand over the microscope or
// absorption settings.
bool TSpecimen::Calculate2DPotential(TArray* potential, int slice) {
  if (potential == nullptr) return false;
  TPotentialRequest request;
  SetSliceBounds(request, mSlicesPerCell, slice);
  return CalculateProjectedPotential(*potential, PotentialCellOf(*this), PotentialAtoms(), mFits, request);
}

// g and hkl come separately and have to describe the same reflection: g sets the scattering
// factors, hkl only the phases. The sum is scaled by kPotentialConversion over the cell volume. A
// null hkl, or a volume that is not positive, NaN included, gives 0.
float TSpecimen::Structurefactor(float g, const TVector* hkl) const {
  if (hkl == nullptr || !(mVolume > 0)) return 0;
  const double twoPi = 2.0 * std::numbers::pi;
  const float g2 = g * g;
  std::complex<double> sum;
  for (const TPotentialAtom& a : PotentialAtoms()) {
    // Positions are cell fractions. Two equal atoms at x = 0 and x = 0.5 cancel for h = 1, where
    // their phases are 0 and π, and add up for h = 2.
    const double phase = twoPi * (hkl->x * a.x + hkl->y * a.y + hkl->z * a.z);
    sum += double(ScatteringFactor(g2, a.type, a.atomicNumber, a.thermal)) * a.occupancy *
           std::complex<double>(std::cos(phase), -std::sin(phase));
  }
  return static_cast<float>(kPotentialConversion / mVolume * std::abs(sum));
}

// Differs from Structurefactor in more than the capital F: g comes from the parent's reciprocal
// cell, and the magnitude of the sum is returned without the conversion factor or the division by
// volume. The two results are not interchangeable.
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
  numeric::ShellSort(mStructureFactors.data(), static_cast<long>(mStructureFactors.size()),
                     [](const auto& a, const auto& b) { return a.mG > b.mG; });
}

// ---------------------------------------------------------------------------------------------
// Potentials that keep the structure along the beam, and the frozen-phonon and STEM potentials

bool TSpecimen::CalculateSliceAverage(TArray* potential, short slice, bool report, bool undamped, bool table) {
  if (potential == nullptr) return false;
  const int slices = std::max<int>(mSlicesPerCell, 1);
  if (table) {
    mStructureFactors.clear();
    if (gPrintFile != nullptr)
      std::fputs("\n\n     (hkl)       (h'k')    u[Å-1]    d[Å]     Real     Imag     Mag\n", gPrintFile);
  }
  // slice counts from 0 but is shown counting from 1. A slice past the end is refused here, where
  // SetSliceBounds would clamp it; a negative one passes and means the whole cell.
  if (slice >= slices) {
    char text[96];
    std::snprintf(text, sizeof text, "Error: slice %d is outside the %d slices of the cell", slice + 1, slices);
    PutMessage(text);
    return false;
  }
  std::vector<TPotentialAtom> atoms = PotentialAtoms();
  if (undamped)
    for (TPotentialAtom& a : atoms) a.thermal = 0;
  if (report && !atoms.empty()) WriteStatus("Starting... Potential: 0 Perc. completed");
  TPotentialRequest request;
  // Slice n is counted from the top face, where the beam enters: the slab of heights
  // [1 − (n + 1)/N, 1 − n/N).
  request.harmonics = SliceAverageHarmonics(slices, slice < 0 ? slice : slices - 1 - slice);
  std::vector<TPotentialTerm> strong;
  if (table) {
    request.strongTerms = &strong;
    request.maxStrongTerms = kMaxStructureFactors;
  }
  request.reportProgress = report;
  request.sliceOfCellProgress = true;
  request.progressSlice = slice + 1;
  const bool done = CalculateProjectedPotential(*potential, PotentialCellOf(*this), atoms, mFits, request);
  if (table) TakeStructureFactors(strong);
  if (!done) return false;
  if (table) {
    SortStructureFactors();
    if (gPrintFile != nullptr) {
      for (const TStructureFactorEntry& e : mStructureFactors)
        platform::PrintToFile(gPrintFile, "\n %3d %3d %3d   %3d %3d     %6.4f  %6.4f   %6.2f  %7.2f   %6.2f",
                              e.mCrystalH, e.mCrystalK, e.mCrystalL, e.mSpecimenH, e.mSpecimenK, double(e.mG),
                              e.mG != 0 ? 1.0 / e.mG : 0.0, double(e.mReal), double(e.mImag), double(e.mElastic));
      // Ten floats are five complex points, hence the least size of 5.
      if (!atoms.empty() && potential->mData != nullptr && potential->mWidth * potential->mHeight >= 5) {
        std::fputs("\n\n Potential:\n", gPrintFile);
        for (int i = 0; i < 10; ++i) platform::PrintToFile(gPrintFile, " %f", double(potential->mData[i]));
      }
    }
  }
  if (report && !atoms.empty()) WriteStatus("IDLE");
  return true;
}

bool TSpecimen::Calculate3DPotential(TArray* potential, short slice, bool report) {
  return CalculateSliceAverage(potential, slice, report, false, true);
}

bool TSpecimen::CalculateSTEMFrozenPhonon3DPotential(TArray* potential, short slice, bool report) {
  return CalculateSliceAverage(potential, slice, report, false, false);
}

bool TSpecimen::CalculateFrozenPhonon3DPotential(TArray* potential, short slice, bool report) {
  return CalculateSliceAverage(potential, slice, report, true, false);
}

// Fills the reciprocal volume one l layer at a time and transforms it back once at the end. A
// failure part way leaves the array zeroed or partly filled, so its contents count only when the
// result is true. Without atoms it succeeds with zeros before the grid is checked.
bool TSpecimen::CalculateFull3DPotential(TArray3D* potential, bool report) {
  if (potential == nullptr) return false;
  potential->MakeComplex();
  *potential = 0.0f;
  const std::vector<TPotentialAtom> atoms = PotentialAtoms();
  if (atoms.empty()) return true;
  const long nx = potential->mNx, ny = potential->mNy, nz = potential->mNz;
  const long nx2 = nx / 2, ny2 = ny / 2, nz2 = nz / 2;
  if (nx2 == 0) return PutMessage("Error: Width of calculation is zero"), false;
  if (ny2 == 0 || nz2 == 0) return PutMessage("Error: Height of calculation is zero"), false;
  if (!(mRecipA > 0)) return PutMessage("Error: A* is zero"), false;
  if (!(mRecipB > 0)) return PutMessage("Error: B* is zero"), false;
  const TPotentialCell cell = PotentialCellOf(*this);
  if (!(cell.cStar > 0)) return PutMessage("Error: C* is zero"), false;

  TPotentialRequest request = WholeCellRequest(*this);
  // The layers have to stay in reciprocal space, because the one IFFT at the end acts on the whole
  // volume.
  request.transform = false;
  // The cut-off is the smallest of three axis limits, each one step inside half the grid. With nx
  // = 256 the first is 127 times a* times mSinRecipGamma; with nx = 2 it is 0, the case handled
  // next.
  const double gmax = std::min({double(mSinRecipGamma) * (nx2 - 1) * mRecipA,
                                double(mSinRecipGamma) * (ny2 - 1) * mRecipB, double(nz2 - 1) * cell.cStar});
  // A zero cut-off still keeps the mean potential.
  request.gMax = std::max(gmax, 1e-30);
  TArray layer(nx, ny, kComplexArray);
  const std::size_t plane = static_cast<std::size_t>(nx * ny);
  // Layers l = 0 .. nz/2 - 1 and their Friedel mates; the layer nz/2 lies beyond the cut-off.
  // Without absorption the mate of layer l is the complex conjugate; with it (E + iA, whose mate
  // is E* + iA*) layer -l is computed directly.
  const bool absorbing = request.absorption != TAbsorptionKind::kNone;
  auto place = [&](long l) {
    // A negative l wraps to the end of the array: with nz = 8, l = -3 goes to layer 5. The factor
    // 2 counts the real and imaginary floats of a point.
    float* to = potential->mData + 2 * plane * static_cast<std::size_t>((l % nz + nz) % nz);
    std::copy(layer.mData, layer.mData + 2 * plane, to);
  };
  // With nz = 8 this runs over l = 0 to 3; the mates fill layers 7, 6 and 5, and layer 4 keeps the
  // zeros set at the start.
  for (long l = 0; l < nz2; ++l) {
    request.harmonics = {{static_cast<int>(l), 1.0}};
    request.allColumns = l > 0;
    // The inelastic part is asked for in the l = 0 layer only. The flag is not set back, so l = 0
    // has to come first.
    if (l > 0) request.inelastic = false;
    if (!CalculateProjectedPotential(layer, cell, atoms, mFits, request)) return false;
    place(l);
    if (l > 0 && absorbing) {
      request.harmonics = {{static_cast<int>(-l), 1.0}};
      if (!CalculateProjectedPotential(layer, cell, atoms, mFits, request)) return false;
      place(-l);
    } else if (l > 0) {
      float* down = potential->mData + 2 * plane * static_cast<std::size_t>(nz - l);
      for (long k = 0; k < ny; ++k)
        for (long h = 0; h < nx; ++h) {
          const std::size_t from = static_cast<std::size_t>(h + nx * k);
          // The mate of (h, k) is (-h, -k) wrapped to the grid: with nx = 8, h = 3 goes to 5. The
          // remainder keeps h = 0 at 0, where nx - h alone would land one past the row.
          const std::size_t to = static_cast<std::size_t>((nx - h) % nx + nx * ((ny - k) % ny));
          down[2 * to] = layer.mData[2 * from];
          down[2 * to + 1] = -layer.mData[2 * from + 1];
        }
    }
    if (report) {
      char text[64];
      std::snprintf(text, sizeof text, "Potential: %ld Perc. completed", (100 * (l + 1)) / nz2);
      WriteStatus(text);
    }
  }
  // The layers were written straight into mData, so the array has to be marked as holding
  // reciprocal-space data before IFFT.
  potential->mStorageMode = kReciprocalSpaceStorage;
  if (!potential->IFFT(true, false)) return false;
  if (report) WriteStatus("IDLE");
  return true;
}

// Created on first use and handed out again afterwards. The pointer is borrowed: mSnapshotFactors
// keeps the ownership.
TPotentialFactorCache* TSpecimen::SnapshotFactorCache() {
  if (!mSnapshotFactors) mSnapshotFactors = std::make_shared<TPotentialFactorCache>();
  return mSnapshotFactors.get();
}

// Makes one random snapshot of the vibrating atoms. Each call draws new displacements, so a
// thermal average needs many calls.
bool TSpecimen::CalculateFrozenPhonon2DPotential(TArray* potential, int slice) {
  if (potential == nullptr) return false;
  TPotentialRequest request;
  SetSliceBounds(request, mSlicesPerCell, slice);
  request.factorCache = SnapshotFactorCache();
  std::vector<TPotentialAtom> copies;
  const double perRootB = 1.0 / std::sqrt(8.0 * std::numbers::pi * std::numbers::pi);
  const double cosGamma = std::cos(double(mGamma)), sinGamma = std::sin(double(mGamma));
  for (TPotentialAtom a : PotentialAtoms()) {
    // Tested before any random number is drawn. Since z is not displaced, an atom cannot move to
    // another slice.
    if (slice >= 0 && SlabOfHeight(a.z, request.slabCount, mC) != request.slab) continue;
    // Cartesian displacements (x along a, y normal to it in the plane), so that the
    // mean-square displacement is the same in every in-plane direction of an oblique cell.
    const double rootB = a.thermal != 0 ? std::sqrt(std::abs(double(a.thermal))) : std::sqrt(0.5);
    const double ux = GuassianRandomNumber() * rootB * perRootB;
    const double uy = GuassianRandomNumber() * rootB * perRootB;
    if (mA > 0 && mB > 0 && sinGamma != 0) {
      // A step along b also carries the atom by fy·b·cos γ along a, and fx takes that part off
      // again. At γ = 120° the cosine is -0.5, so fx gains fy·b/2 over a; at 90° the two axes are
      // independent.
      const double fy = uy / (double(mB) * sinGamma);
      const double fx = (ux - fy * double(mB) * cosGamma) / double(mA);
      a.x = numeric::one(float(a.x + fx));
      a.y = numeric::one(float(a.y + fy));
    }
    // The displacement now stands for the vibration; keeping the thermal factor would damp the
    // potential for it a second time.
    a.thermal = 0;
    copies.push_back(a);
  }
  return CalculateProjectedPotential(*potential, PotentialCellOf(*this), copies, mFits, request);
}

// Removes the thermal damping but draws no displacements: the positions are used as they stand.
bool TSpecimen::CalculateSTEMFrozenPhonon2DPotential(TArray* potential, int slice) {
  if (potential == nullptr) return false;
  TPotentialRequest request;
  SetSliceBounds(request, mSlicesPerCell, slice);
  request.factorCache = SnapshotFactorCache();
  std::vector<TPotentialAtom> atoms = PotentialAtoms();
  for (TPotentialAtom& a : atoms) a.thermal = 0;
  return CalculateProjectedPotential(*potential, PotentialCellOf(*this), atoms, mFits, request);
}

bool TSpecimen::CalculateSTEM2DPotential(TArray* potential, int slice) {
  if (potential == nullptr) return false;
  TPotentialRequest request;
  SetSliceBounds(request, mSlicesPerCell, slice);
  request.factorCache = SnapshotFactorCache();
  if (mAtomSites.empty()) CreateAtomSites();
  std::vector<TPotentialAtom> drawn;
  for (const TAtomicSite& site : mAtomSites) {
    // A site with one atom keeps that atom's occupancy. A shared site contributes the one atom
    // that getAtom(-1) returns, at full weight, and a site that returns null contributes nothing.
    const bool lone = site.count() == 1;
    const TCellAtom* a = site.getAtom(lone ? 0 : -1);
    if (a == nullptr) continue;
    drawn.push_back({a->x, a->y, a->z, static_cast<short>(a->type), static_cast<short>(a->atomicNumber), a->thermal,
                     lone ? a->occupancy : 1.0f});
  }
  return CalculateProjectedPotential(*potential, PotentialCellOf(*this), drawn, mFits, request);
}
