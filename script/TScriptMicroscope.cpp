// The script microscope: frequency images, aberration function, lens function and its damping
// envelopes, the phase plate's transmission and the printed summary.
#include "script/TScriptMicroscope.h"

#include "app/UserMessages.h"
#include "image/ImageTransforms.h"
#include "image/ImageTypes.h"
#include "script/ScriptRun.h"
#include "specimen/Aberrations.h"
#include "platform/FormatText.h"

#include <cmath>
#include <cstdio>
#include <numbers>

namespace qrvs::script {

namespace {

constexpr double kPi = std::numbers::pi;

// Turns a grid down before anything is allocated for it. The pixel count is multiplied in double,
// so two huge sizes cannot overflow long before the comparison. The sampling tests keep infinite,
// NaN, zero and negative steps out of the divisions in FrequencyCell.
bool UsableGrid(long nx, long ny, float dx, float dy) {
  return nx >= 1 && ny >= 1 && static_cast<double>(nx) * static_cast<double>(ny) <= MaxScriptImagePixels() &&
         std::isfinite(dx) && std::isfinite(dy) && dx > 0 && dy > 0;
}

}  // namespace

// The transmission of a phase plate on the centred frequency grid of the reciprocal cell (complex
// pairs, row by row, k growing upwards): exp(i pi shift) inside the inner radius, 0 from there to
// the outer radius and on the support arms, 1 elsewhere.
std::vector<float> PhasePlate(long nx, long ny, const TReciprocalCell2D<double>& cell, const TPhasePlate& plate) {
  std::vector<float> t(static_cast<std::size_t>(2 * nx * ny));
  // The radii are squared once here, so the loop can compare them with q2 and needs no square root
  // per pixel.
  const double inner2 = static_cast<double>(plate.mInnerRadius) * plate.mInnerRadius;
  const double outer2 = static_cast<double>(plate.mOuterRadius) * plate.mOuterRadius;
  const double re = std::cos(kPi * plate.mPhaseShift), im = std::sin(kPi * plate.mPhaseShift);
  for (long r = 0; r < ny; ++r) {
    // Row ny / 2 is k = 0 and column nx / 2 is h = 0. With ny = 4 the rows 0 to 3 have k = 2, 1,
    // 0, -1, so an even grid reaches one step further on the positive side.
    const auto k = static_cast<double>(ny / 2 - r);
    for (long c = 0; c < nx; ++c) {
      const auto [u, v] = cell.ImageVector(static_cast<double>(c - nx / 2), k);
      const double q2 = u * u + v * v;
      double tr = 1, ti = 0;
      // The inner disc is tested first, so the centre pixel (q2 = 0) gets the phase shift even
      // when the inner radius is 0. A shift of 0.5 gives re = 0 and im = 1, a quarter turn.
      if (q2 <= inner2) {
        tr = re, ti = im;
      } else if (q2 <= outer2) {
        tr = 0;
      } else {
        // Arms count beyond the outer radius. Each pixel is turned into the arm's own axes; along
        // > 0 makes the arm a ray from the centre, so a bar right across the plate takes two arms
        // 180 degrees apart. No more than four arms are read, whatever mNumArms holds.
        for (int a = 0; a < plate.mNumArms && a < 4; ++a) {
          const double angle = plate.mArms[a].mAngle * kPi / 180.0;
          const double along = u * std::cos(angle) + v * std::sin(angle);
          const double across = -u * std::sin(angle) + v * std::cos(angle);
          if (along > 0 && std::abs(across) <= 0.5 * plate.mArms[a].mWidth) tr = 0;
        }
      }
      const std::size_t i = static_cast<std::size_t>(r * nx + c);
      t[2 * i] = static_cast<float>(tr);
      t[2 * i + 1] = static_cast<float>(ti);
    }
  }
  return t;
}

TScriptMicroscope::TScriptMicroscope() { mAperture = 2.5f; }

TScriptMicroscope::TScriptMicroscope(const TMicroscope& source) : TMicroscope(source) {}

// The members are listed by hand, so a new cached member has to be added here as well. The plate's
// image and the lens count are left out, and the copy counts from 0. A copied lens function stays
// in use: the mark set in the body rebuilds the frequency images but does not by itself make the
// lens stale.
TScriptMicroscope::TScriptMicroscope(const TScriptMicroscope& other)
    : TMicroscope(other),
      mNx(other.mNx),
      mNy(other.mNy),
      mDx(other.mDx),
      mDy(other.mDy),
      mGamma(other.mGamma),
      mLensStale(other.mLensStale),
      mFrequencyStale(other.mFrequencyStale),
      mQ2(other.mQ2),
      mQ3(other.mQ3),
      mQ4(other.mQ4),
      mAzimuth(other.mAzimuth),
      mApertureMask(other.mApertureMask),
      mChi(other.mChi),
      mLens(other.mLens) {
  // The phase plate's image is made again when needed.
  if (!other.mPhasePlateImage.empty()) mFrequencyStale = true;
}

bool TScriptMicroscope::SetVoltage(float kilovolts) {
  if (kilovolts == mVoltage) return true;
  if (!TMicroscope::SetVoltage(kilovolts)) return false;
  // The frequency images do not depend on the wavelength, so marking the lens is enough. A refused
  // voltage has returned above and leaves the cached lens valid.
  mLensStale = true;
  return true;
}

bool TScriptMicroscope::SetImageSize(long nx, long ny) {
  // Tested before any member changes, so a refused size leaves the microscope as it was.
  if (!UsableGrid(nx, ny, mDx, mDy)) return false;
  if (nx == mNx && ny == mNy) return true;
  mNx = nx, mNy = ny;
  // With the lens emptied, the length test in CreateLensFunction fails and the next call computes
  // it at the new size.
  mLens.clear();
  mChi.clear();
  UpdateFrequencyImages();
  mLensStale = true;
  return true;
}

bool TScriptMicroscope::SetImageSampling(float dx, float dy) {
  if (!UsableGrid(mNx, mNy, dx, dy)) return false;
  if (dx == mDx && dy == mDy) return true;
  mDx = dx, mDy = dy;
  UpdateFrequencyImages();
  // The pixel count is the same, so mLens keeps its length and its old values until
  // CreateLensFunction acts on this mark.
  mLensStale = true;
  return true;
}

TReciprocalCell2D<double> TScriptMicroscope::FrequencyCell() const {
  const double sine = CellAngleSine(mGamma);
  // One frequency pixel is 1 / (pixels x sampling x sine). 1024 pixels of 0.2 A on right-angled
  // axes span 204.8 A, which gives about 0.00488 1/A per pixel.
  return {1.0 / (static_cast<double>(mNx) * mDx * sine), 1.0 / (static_cast<double>(mNy) * mDy * sine),
          CellAngleCosine(mGamma)};
}

// Fills the images in one pass with two different origins: q and the azimuth are measured from the
// optic axis, the aperture mask from the aperture's own centre. Both centres are offsets in
// frequency pixels, subtracted before the cell turns them into 1/A.
void TScriptMicroscope::UpdateFrequencyImages() {
  const std::size_t n = static_cast<std::size_t>(mNx * mNy);
  mQ2.assign(n, 0), mQ3.assign(n, 0), mQ4.assign(n, 0), mAzimuth.assign(n, 0), mApertureMask.assign(n, 0);
  const TReciprocalCell2D<double> cell = FrequencyCell();
  const double inner2 = static_cast<double>(mInnerAperture) * mInnerAperture;
  const double outer2 = static_cast<double>(mAperture) * mAperture;
  for (long r = 0; r < mNy; ++r) {
    const double k = static_cast<double>(mNy / 2 - r) - mOpticAxisK;
    const double ka = static_cast<double>(mNy / 2 - r) - mApertureCenterK;
    for (long c = 0; c < mNx; ++c) {
      const auto [u, v] = cell.ImageVector(static_cast<double>(c - mNx / 2) - mOpticAxisH, k);
      const auto [ua, va] = cell.ImageVector(static_cast<double>(c - mNx / 2) - mApertureCenterH, ka);
      const std::size_t i = static_cast<std::size_t>(r * mNx + c);
      const double q2 = u * u + v * v;
      mQ2[i] = static_cast<float>(q2);
      mQ3[i] = static_cast<float>(q2 * std::sqrt(q2));
      mQ4[i] = static_cast<float>(q2 * q2);
      mAzimuth[i] = static_cast<float>(std::atan2(v, u));
      const double a2 = ua * ua + va * va;
      // The aperture is a ring with both edges included, so an inner radius of 0 still lets the
      // pixel at its centre through.
      mApertureMask[i] = a2 >= inner2 && a2 <= outer2 ? 1.0f : 0.0f;
    }
  }
  // CalculateLensFunction takes an empty image to mean no plate, so the old one has to go even
  // when the plate has since been removed or switched off.
  mPhasePlateImage.clear();
  // The plate takes its samplings in single precision.
  if (mPhasePlate && mPhasePlate->mActive)
    mPhasePlateImage = PhasePlate(
        mNx, mNy, {static_cast<float>(cell.aStar), static_cast<float>(cell.bStar), cell.cosGammaStar}, *mPhasePlate);
  mFrequencyStale = false;
}

void TScriptMicroscope::CalculateFrequencyImages() {
  // The length test also catches the first use, when mQ2 is still empty although nothing was
  // marked stale.
  if (mQ2.size() != static_cast<std::size_t>(mNx * mNy) || mFrequencyStale) UpdateFrequencyImages();
}

// Multiplies exp(-i chi) by the damping envelopes and the aperture mask, pixel by pixel. The
// frequency images are read by index, so they must already have mNx x mNy values; the callers
// bring them up to date first.
void TScriptMicroscope::CalculateLensFunction() {
  const std::size_t n = static_cast<std::size_t>(mNx * mNy);
  mChi.assign(n, 0);
  mLens.assign(2 * n, 0);
  const double lambda = mWavelength, df = mFocus, cs = mCsA;
  const double l2 = lambda * lambda;
  const TAberrationTerms terms = TAberrationTerms::Of(Aberrations(), lambda);
  const double tv = mVibrationAngle * kPi / 180.0;
  const TReciprocalCell2D<double> cell = FrequencyCell();
  const double du = cell.aStar, dv = cell.bStar;
  const bool oblique = cell.cosGammaStar != 0;
  const float spread2 = mFocusSpread * mFocusSpread;
  const float alpha2 = mConvergenceRad * mConvergenceRad;
  const float ln2 = static_cast<float>(std::numbers::ln2);
  const float pi2 = static_cast<float>(kPi * kPi);
  const bool plate = !mPhasePlateImage.empty();
  for (long r = 0; r < mNy; ++r) {
    for (long c = 0; c < mNx; ++c) {
      const std::size_t i = static_cast<std::size_t>(r * mNx + c);
      const double q2 = mQ2[i], q3 = mQ3[i], q4 = mQ4[i];
      const double chi = AberrationPhasePolar(terms, q2, mAzimuth[i]);
      mChi[i] = static_cast<float>(chi);
      // Damping by the spread of focus. It is 1 without spread and falls to one half where pi x
      // lambda x q^2 x spread = 2 ln 2, about 1.39.
      const float et = std::exp(-pi2 * static_cast<float>(l2 * q4) * spread2 / (4.0f * ln2));
      // The slope of the aberration function along q, without its factor 2 pi lambda. Focus and
      // Cs3 enter here, the other aberrations do not. The envelope below is one half where pi x
      // convergence x |fs| = ln 2.
      const float fs = static_cast<float>(df * std::sqrt(q2) + l2 * cs * q3);
      const float es = std::exp(-(pi2 * alpha2 / ln2) * fs * fs);
      float evib = 1;
      if (mVibrationX != 0 || mVibrationY != 0) {
        // Vibration is measured from the centre of the grid, not from the optic axis as q2 is, so
        // a shifted axis leaves this envelope in place.
        const double f = static_cast<double>(c - mNx / 2), g = static_cast<double>(mNy / 2 - r);
        // The Cartesian frequency (x, y) of the pixel, x·y = f du · g dv on a right-angled grid.
        const auto [x, y] = cell.ImageVector(f, g);
        double e = 0;
        // Equal amplitudes damp alike in all directions, so the vibration angle drops out and the
        // squared length of the frequency is enough.
        if (mVibrationX == mVibrationY) {
          e = kPi * kPi * mVibrationX * mVibrationX * (oblique ? x * x + y * y : du * du * f * f + dv * dv * g * g);
        } else if (oblique) {
          const double up = std::cos(tv) * x - std::sin(tv) * y;
          const double vp = std::sin(tv) * x + std::cos(tv) * y;
          e = kPi * kPi * (mVibrationX * mVibrationX * up * up + mVibrationY * mVibrationY * vp * vp);
        } else {
          const double up = std::cos(tv) * f * du - std::sin(tv) * g * dv;
          const double vp = std::sin(tv) * f * du + std::cos(tv) * g * dv;
          e = kPi * kPi * (mVibrationX * mVibrationX * up * up + mVibrationY * mVibrationY * vp * vp);
        }
        // From an exponent of 9 on, the factor (about 0.00012 there) is cut to exactly 0.
        evib = e < 9 ? static_cast<float>(std::exp(-e)) : 0.0f;
      }
      const double damp = static_cast<double>(et) * es * evib * mApertureMask[i];
      double re = std::cos(chi) * damp, im = -std::sin(chi) * damp;
      if (plate) {
        // The lens times the plate's transmission, then conjugated.
        const double pr = mPhasePlateImage[2 * i], pi = mPhasePlateImage[2 * i + 1];
        const double rr = re * pr - im * pi, ii = re * pi + im * pr;
        re = rr, im = -ii;
      }
      mLens[2 * i] = static_cast<float>(re);
      mLens[2 * i + 1] = static_cast<float>(im);
    }
  }
  mLensStale = false;
  ++mLensComputations;
}

bool TScriptMicroscope::CreateLensFunction(long nx, float dx, long ny, float dy, float gamma) {
  if (nx != 0) {
    // The order of these defaults matters, since dy falls back to a dx that has already been
    // filled in. A call with nx = 512 and zeros for the rest of the size and sampling gives 512 x
    // 512 pixels of mDx both ways.
    if (dx == 0) dx = mDx;
    if (ny == 0) ny = nx;
    if (dy == 0) dy = dx;
    if (!UsableGrid(nx, ny, dx, dy)) return false;
    if (nx != mNx || ny != mNy) {
      mNx = nx, mNy = ny, mDx = dx, mDy = dy, mGamma = gamma;
      UpdateFrequencyImages();
      CalculateLensFunction();
      return true;
    }
    // A new sampling or angle keeps the array lengths, so the lens is just marked here and
    // computed at the end of the method.
    if (dx != mDx || dy != mDy || gamma != mGamma) {
      mDx = dx, mDy = dy, mGamma = gamma;
      UpdateFrequencyImages();
      mLensStale = true;
    }
  }
  if (!UsableGrid(mNx, mNy, mDx, mDy)) return false;
  if (mLens.size() != static_cast<std::size_t>(2 * mNx * mNy)) {
    CalculateFrequencyImages();
    CalculateLensFunction();
    return true;
  }
  // Frequency images come before the lens, which is computed from them.
  if (mFrequencyStale) UpdateFrequencyImages();
  if (mLensStale) CalculateLensFunction();
  return true;
}

// The pointer refers to the microscope's own image, so its contents change when the images are
// made again. Asking for another grid also moves the microscope itself to that grid.
const std::vector<float>* TScriptMicroscope::GetPhasePlate(long nx, float dx, long ny, float dy, float gamma) {
  if (!mPhasePlate) return nullptr;
  if (nx != 0) {
    if (dx == 0) dx = mDx;
    if (ny == 0) ny = nx;
    if (dy == 0) dy = dx;
    if (!UsableGrid(nx, ny, dx, dy)) return nullptr;
    if (nx == mNx && ny == mNy && dx == mDx && dy == mDy && gamma == mGamma && !mPhasePlateImage.empty())
      return &mPhasePlateImage;
    mNx = nx, mNy = ny, mDx = dx, mDy = dy, mGamma = gamma;
    // Size, sampling or angle may have changed without the other images being rebuilt. Both marks
    // make the next CreateLensFunction do that before the lens is used.
    mFrequencyStale = true;
    mLensStale = true;
  } else if (!mPhasePlateImage.empty()) {
    return &mPhasePlateImage;
  } else if (!UsableGrid(mNx, mNy, mDx, mDy)) {
    return nullptr;
  }
  const auto sine = static_cast<float>(CellAngleSine(mGamma));
  mPhasePlateImage = PhasePlate(mNx, mNy,
                                {1.0f / (static_cast<float>(mNx) * mDx * sine),
                                 1.0f / (static_cast<float>(mNy) * mDy * sine), CellAngleCosine(mGamma)},
                                *mPhasePlate);
  return &mPhasePlateImage;
}

void TScriptMicroscope::Print() const {
  Report("-------------- Microscope Information --------------\n");
  Report(platform::FormatText("Voltage\t\t\t\t\t%.0f kV  (Wavelength = %f A) \n", static_cast<double>(mVoltage),
                              static_cast<double>(mWavelength)));
  Report(platform::FormatText("focus\t\t\t\t\t%.2f A\n", static_cast<double>(mFocus)));
  Report(platform::FormatText("Spread of focus\t\t\t%.2f A\n", static_cast<double>(mFocusSpread)));
  Report(platform::FormatText("Angle of convergence\t\t%.4f mrad\n", 1000.0 * mConvergenceRad));
  // Lengths are held in A, and 1 mm is 1e7 A: a value of 1.2e7 prints as 1.2000 mm.
  Report(platform::FormatText("Spherical Aberration Cs3\t\t%.4f mm\n", 1e-7 * mCsA));
  Report(platform::FormatText("Spherical Aberration Cs5\t\t%.4f mm\n", 1e-7 * mCs5A));
  Report(platform::FormatText("2-fold Astigmatism\t\t\t%.1f A\n", static_cast<double>(mAstigmatism2)));
  // An angle has no meaning at zero amplitude, so its line is left out; coma and 3-fold
  // astigmatism are treated the same way.
  if (mAstigmatism2 != 0)
    Report(platform::FormatText("Angle(Major axis) of 2-fold Astigmatism\t%.2f Deg.\n",
                                static_cast<double>(mAstigmatism2Angle)));
  Report(platform::FormatText("Coma\t\t\t\t\t%.1f A\n", static_cast<double>(mComa)));
  if (mComa != 0) Report(platform::FormatText("Angle of Coma\t\t%.2f Deg.\n", static_cast<double>(mComaAngle)));
  Report(platform::FormatText("3-fold Astigmatism\t\t\t%.1f A\n", static_cast<double>(mAstigmatism3)));
  if (mAstigmatism3 != 0)
    Report(platform::FormatText("Angle of 3-fold Astigmatism\t%.2f Deg.\n", static_cast<double>(mAstigmatism3Angle)));
  Report(platform::FormatText("Radius of Inner Aperture\t\t%.4f 1/A\n", static_cast<double>(mInnerAperture)));
  Report(platform::FormatText("Radius of Outer Aperture\t\t%.4f 1/A\n", static_cast<double>(mAperture)));
  Report(platform::FormatText("Center of Aperture [H]\t\t%.2f\n", static_cast<double>(mApertureCenterH)));
  Report(platform::FormatText("Center of Aperture [K]\t\t%.2f\n", static_cast<double>(mApertureCenterK)));
  Report(platform::FormatText("Center of Optic Axis [H]\t\t%.2f\n", static_cast<double>(mOpticAxisH)));
  Report(platform::FormatText("Center of Optic Axis [K]\t\t%.2f\n", static_cast<double>(mOpticAxisK)));
  if (mPhasePlate) {
    Report(platform::FormatText("Phase Plate Active:\t\t%s\n", mPhasePlate->mActive ? "YES" : "NO"));
    Report(platform::FormatText("Inner Phase Shift [units of Pi] \t\t%.4f\n",
                                static_cast<double>(mPhasePlate->mPhaseShift)));
    Report(platform::FormatText("Inner Radius of Phase Plate\t\t%.4f 1/A\n",
                                static_cast<double>(mPhasePlate->mInnerRadius)));
    Report(platform::FormatText("Outer Radius of Phase Plate\t\t%.4f 1/A\n",
                                static_cast<double>(mPhasePlate->mOuterRadius)));
  }
}

}  // namespace qrvs::script
