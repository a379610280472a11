// The mono-layer box: one unit cell of the parent seen along the zone axis.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "app/UserMessages.h"
#include "app/FileSaving.h"
#include "specimen/SpecimenUserHooks.h"
#include "crystal/StructureFileLines.h"
#include "crystal/TCrystalInfo.h"
#include "specimen/TMicroscope.h"
#include "specimen/TSpecimen.h"
#include "numeric/Rounding.h"
#include "platform/NumberText.h"

namespace {

// The cell's extent in the parent's viewing frame [Å]: edges a', b', c' are the columns of the
// view matrix's rotation part.
struct TMonoLayerExtent {
  float low[3], high[3], extent[3], centre[3];
  float frame[3][3];  // X_i = Σ_j frame[i][j] f_j
};

// The parent turns itself, so the call has a side effect: the parent is left looking along zone.
// mViewMatrix is read only after SetViewingDirection, because it describes the view set last.
TMonoLayerExtent MonoLayerExtentAlong(TCrystal& parent, const TVector& zone) {
  parent.SetViewingDirection(zone);
  TMonoLayerExtent e{};
  for (int i = 0; i < 3; ++i) {
    // A coordinate that is linear in the fractions f_j, each from 0 to 1, has its extremes at cell
    // corners: adding the negative entries gives the lowest, adding the others the highest. A row
    // of (3, -1, 2) gives low -1, high 5, extent 6 and centre 2.
    double low = 0, high = 0;
    for (int j = 0; j < 3; ++j) {
      e.frame[i][j] = parent.mViewMatrix.m[i][j];
      (e.frame[i][j] < 0 ? low : high) += e.frame[i][j];
    }
    e.low[i] = static_cast<float>(low);
    e.high[i] = static_cast<float>(high);
    e.extent[i] = e.high[i] - e.low[i];
    e.centre[i] = (e.low[i] + e.high[i]) * 0.5f;
  }
  return e;
}

// Positions closer than this (fractions of the box) are one place.
constexpr double kMonoLayerTolerance = 1e-4;

}  // namespace

// Finds the box's size without building it; with no parent all three results are zero. With
// applyBounds and a custom size it also rewrites mMonoLayerBounds, so the call is not a pure
// query.
void TSpecimen::CalculateMonoLayerDimensions(const TVector& zone, float& width, float& height, float& depth,
                                             bool applyBounds) {
  width = height = depth = 0;
  if (mParentCrystal == nullptr) return;
  const TMonoLayerExtent e = MonoLayerExtentAlong(*mParentCrystal, zone);
  float size[3] = {e.extent[0], e.extent[1], e.extent[2]};
  if (applyBounds)
    for (int i = 0; i < 3; ++i) {
      if (mCustomBoundsSize) {
        size[i] = mBoundsSize[std::size_t(i)];
        if (e.extent[i] > 0) {
          const float lower = e.centre[i] - 0.5f * size[i], upper = e.centre[i] + 0.5f * size[i];
          // The custom size stays centred on the cell and is also stored as fractions of the
          // extent below and above the centre: an extent of 10 Å and a size of 6 Å give 0.3 and
          // 0.3. A zero extent keeps the old fractions, since it cannot be divided by.
          mMonoLayerBounds.m[i][1] = (e.centre[i] - lower) / e.extent[i];
          mMonoLayerBounds.m[i][2] = (upper - e.centre[i]) / e.extent[i];
        }
      } else {
        size[i] = e.extent[i] * (mMonoLayerBounds.m[i][1] + mMonoLayerBounds.m[i][2]);
      }
    }
  width = size[0], height = size[1], depth = size[2];
}

// Cuts the box from the parent and turns this specimen into it. Bounds and atoms are worked out in
// locals first, so a missing parent, an empty box or one without volume returns false before this
// specimen's cell or atoms change.
bool TSpecimen::DefineMonoLayer() {
  if (mParentCrystal == nullptr) return PutMessage("The mono layer needs the crystal it is cut from."), false;
  TCrystal& parent = *mParentCrystal;
  const TMonoLayerExtent e = MonoLayerExtentAlong(parent, mSpecimenZoneAxis);
  float lower[3], upper[3];
  for (int i = 0; i < 3; ++i) {
    if (mCustomBoundsSize) {
      lower[i] = e.centre[i] - 0.5f * mBoundsSize[std::size_t(i)];
      upper[i] = e.centre[i] + 0.5f * mBoundsSize[std::size_t(i)];
    } else {
      lower[i] = e.centre[i] - e.extent[i] * mMonoLayerBounds.m[i][1];
      upper[i] = e.centre[i] + e.extent[i] * mMonoLayerBounds.m[i][2];
    }
  }
  const float a = upper[0] - lower[0], b = upper[1] - lower[1], c = upper[2] - lower[2];
  // Written as a negated test so that a NaN edge is refused along with zero and negative ones; a,
  // b and c are divisors below.
  if (!(a > 0 && b > 0 && c > 0)) {
    PutMessage("The mono-layer box has no volume: check its bounds.");
    return false;
  }

  // The cell's atoms with those on lower faces repeated on the upper ones, in box fractions.
  std::vector<TAtom> kept;
  const std::size_t n = std::min(parent.mGeneratedAtoms.size(), std::size_t(std::max(parent.mNumAtoms, 0)));
  for (std::size_t i = 0; i < n; ++i) {
    const TAtom& atom = parent.mGeneratedAtoms[i];
    float p[3] = {atom.x, atom.y, atom.z};
    int zeros = 0;
    for (int j = 0; j < 3; ++j) {
      if (std::fabs(p[j]) < 1e-5f) p[j] = 0.0f;
      if (p[j] == 0.0f) zeros |= 1 << j;
    }
    // Each subset of the zero axes, held as bits, gives one copy shifted by a whole edge along
    // those axes. An atom at (0, 0.5, 0) has zeros = 5 and passes subsets 0, 1, 4 and 5: itself,
    // and copies at x = 1, at z = 1 and at both.
    for (int subset = 0; subset < 8; ++subset) {
      if ((subset & ~zeros) != 0) continue;
      double q[3], frame[3] = {0, 0, 0};
      for (int j = 0; j < 3; ++j) q[j] = (subset >> j) & 1 ? 1.0 : p[j];
      for (int r = 0; r < 3; ++r)
        for (int j = 0; j < 3; ++j) frame[r] += double(e.frame[r][j]) * q[j];
      // The box's axes are the viewing frame's, y not reversed: the box is the crystal turned, not
      // its mirror image, so that it projects as the crystal's own cell along the zone does.
      double f[3] = {(frame[0] - lower[0]) / a, (frame[1] - lower[1]) / b, (frame[2] - lower[2]) / c};
      // Outside the box: left out. On an upper face: the periodic image on the lower one.
      bool inside = true;
      for (double& v : f) {
        // The test has to come before the shift by 1, which would bring a coordinate from beyond
        // the upper face back into range. A value of 0.99995 passes, becomes -0.00005 and is then
        // set to exactly 0.
        inside = inside && v > -kMonoLayerTolerance && v < 1 + kMonoLayerTolerance;
        if (v >= 1 - kMonoLayerTolerance) v -= 1;
        if (std::abs(v) < kMonoLayerTolerance) v = 0;
      }
      if (!inside) continue;
      // Atoms on opposite faces fold onto one place and must count once. The element is compared
      // too, so different elements sharing a place are both kept.
      const bool duplicate = std::any_of(kept.begin(), kept.end(), [&](const TAtom& k) {
        return k.atomicNumber == atom.atomicNumber && std::abs(k.x - f[0]) < kMonoLayerTolerance &&
               std::abs(k.y - f[1]) < kMonoLayerTolerance && std::abs(k.z - f[2]) < kMonoLayerTolerance;
      });
      if (duplicate) continue;
      TAtom copy = atom;
      copy.x = static_cast<float>(f[0]), copy.y = static_cast<float>(f[1]), copy.z = static_cast<float>(f[2]);
      kept.push_back(copy);
    }
  }
  if (kept.empty()) {
    PutMessage("The mono-layer box holds no atoms: check its bounds.");
    return false;
  }
  if (!mCustomBoundsSize) mBoundsSize = {a, b, c};

  mGeneratedAtoms = std::move(kept);
  mNumAtoms = static_cast<std::int32_t>(mGeneratedAtoms.size());
  mNumBasisAtoms = mNumAtoms;
  mCellAtomCount = mNumAtoms;
  SortAtoms();

  // A right-angled cell; every derived quantity (reciprocal angles and volume included) from it.
  mA = a, mB = b, mC = c;
  mAlpha = mBeta = mGamma = DegreeToRad(90.0f);
  const TVector keptView = mZoneAxis;
  UpdateUnitCellParameters();
  mZoneAxis = keptView;
  mReciprocalTransform = TMatrix(1.0f);
  mAtomTransform = TMatrix(1.0f);
  mCellTransform = TMatrix(1.0f);
  mCellVectorA = TVector(a, 0, 0, 0);
  mCellVectorB = TVector(0, b, 0, 0);
  mCellVectorC = TVector(0, 0, c, 0);
  SetTMatrix();
  SetSMatrix();

  CopyTypesFromParent();
  RefreshAtomTypeList(true);
  LoadScatteringFactors();
  CreateAtomSites();

  mThickness = TVector(c, c, 0, 0);
  mUnitCellViewMode = 2;
  mZoneAxis = TVector(0, 0, 1, 0);
  BuildView();
  mTitle[0] = '\0';
  char text[96];
  // mZoneAxis is [0,0,1] by now, so the caption takes the zone in the parent's indices.
  const TVector& z = mFourIndexZone ? mGivenZoneAxis : mSpecimenZoneAxis;
  if (mFourIndexZone)
    std::snprintf(text, sizeof text, "Unit Cell [%d,%d,%d,%d]", int(z.x), int(z.y), int(z.w), int(z.z));
  else
    std::snprintf(text, sizeof text, "Unit Cell [%d,%d,%d]", int(z.x), int(z.y), int(z.z));
  SetInfo(std::make_unique<TCrystalInfo>(text));
  if (mWindow != nullptr) {
    SetPercentWindowSize(mPercentWindowSize);
    SetViewingDirection(mZoneAxis);
  }
  return true;
}

// Turns the atoms about the box's centre and leaves the cell edges alone. Positions are
// overwritten, so successive calls add up, and an atom may end outside the range 0 to 1, since
// nothing here wraps it back.
void TSpecimen::RotateMonoLayer(float angle, TypeRotAxis axis) {
  // The one rotation of the layer: the tilt series turns its copy of the atoms with it too.
  const TMatrix rotation = RotationMatrix(axis, DegreeToRad(angle));
  const auto& r = rotation.m;
  const std::size_t n = std::min(mGeneratedAtoms.size(), std::size_t(std::max(mNumAtoms, 0)));
  for (std::size_t i = 0; i < n; ++i) {
    TAtom& atom = mGeneratedAtoms[i];
    // The turn is made in ångströms because the edges can differ: in a box of 10 by 20 Å, an
    // offset of 5 Å is half of a but a quarter of b.
    const float v[3] = {(atom.x - 0.5f) * mA, (atom.y - 0.5f) * mB, (atom.z - 0.5f) * mC};
    float w[3];
    for (int k = 0; k < 3; ++k) w[k] = r[k][0] * v[0] + r[k][1] * v[1] + r[k][2] * v[2];
    atom.x = w[0] / mA + 0.5f, atom.y = w[1] / mB + 0.5f, atom.z = w[2] / mC + 0.5f;
  }
  mBasisAtoms = mGeneratedAtoms;
  // The sites describe the atoms before the turn. Once empty, they are rebuilt by calculations
  // that find none, such as CalculateSTEM2DPotential.
  mAtomSites.clear();
  CreateUnitCellViewAtoms();
}

// A half on both sides of the centre spans exactly the cell's extent. With a custom size the
// fractions follow from mBoundsSize, so they are left alone.
void TSpecimen::ResetMonoLayerBounds() {
  if (mCustomBoundsSize) return;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) mMonoLayerBounds.m[i][j] = 0.5f;
}

bool TSpecimen::ExportMonoLayer(const std::filesystem::path& file, const TMicroscope& m, bool linearImaging) {
  TStructureFileContent c;
  c.cell[0] = mA, c.cell[1] = mB, c.cell[2] = mC;
  c.gMax = mGMax;
  c.atomTypes = mNumTypes;
  const std::size_t n = std::min(mGeneratedAtoms.size(), std::size_t(std::max(mNumAtoms, 0)));
  for (std::size_t i = 0; i < n; ++i) {
    const TAtom& a = mGeneratedAtoms[i];
    c.atoms.push_back({a.type, a.symbol != nullptr ? a.symbol : "", a.x, a.y, a.z, a.debyeWaller, a.occupancy});
  }
  char line[512];
  // One line in a fixed order: name, thirteen numbers, then the imaging flag as 0 or 1. Two values
  // are rescaled on the way: an mCsA of 1e7 is written as 1, and an mConvergenceRad of 0.0005 as
  // 0.5.
  platform::FormatInto(line, sizeof line, "%s %f %f %f %f %f %f %f %f %f %f %f %f %f %d",
                       m.mName.empty() ? "Unknown" : m.mName.c_str(), double(m.mCsA) * 1e-7, double(m.mFocusSpread),
                       double(m.mConvergenceRad) * 1e3, double(m.mAstigmatism2), double(m.mAstigmatism2Angle),
                       double(m.mAstigmatism3), double(m.mAstigmatism3Angle), double(m.mComa), double(m.mComaAngle),
                       double(m.mOtherAberration), double(m.mOtherAberrationAngle), double(m.mPhaseShift),
                       double(m.mPhasePlateInnerRadius), int(linearImaging));
  c.microscope = line;
  c.voltage = m.mVoltage;
  c.thickness[0] = c.thickness[1] = mC;
  c.focus[0] = m.mFocus, c.focus[1] = m.mFocusEnd, c.focus[2] = m.mFocusStep;
  c.aperture = m.mAperture, c.innerAperture = m.mInnerAperture;
  c.apertureCenterH = m.mApertureCenterH, c.apertureCenterK = m.mApertureCenterK;
  c.opticAxisH = m.mOpticAxisH, c.opticAxisK = m.mOpticAxisK;
  c.vibration[0] = m.mVibrationX, c.vibration[1] = m.mVibrationY, c.vibration[2] = m.mVibrationAngle;
  c.absorptionType = mAbsorptionType;
  c.absorptionPercent = mAbsorptionPercent;
  c.absorptionParameters = mAbsorptionParameters;
  c.inelasticAbsorption = mInelasticAbsorption;
  c.monoLayer = true;
  c.writeBoundsSize = false;
  c.lensIntensity = m.mLensIntensity;
  return SaveWholeFile(file, FormatStructureFile(c), "The mono layer could not be saved as a structure file");
}

// ChangeSpecimenBounds works on the specimen itself, so the bounds are copied beforehand. The
// layer is rebuilt only when that call returns true, but the result comes from the comparison
// alone. A NaN entry counts as changed, since it equals nothing.
bool TSpecimen::TrimSpecimenBoundingVolume() {
  float before[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) before[i][j] = mMonoLayerBounds.m[i][j];
  if (ChangeSpecimenBounds(*this)) {
    DefineMonoLayer();
    FollowViewMode();
  }
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      if (!(before[i][j] == mMonoLayerBounds.m[i][j])) return true;
  return false;
}
