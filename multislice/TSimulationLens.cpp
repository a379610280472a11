// The lens: beam selection, the linear and non-linear transfer, the image step and the
// image-plane waves.

#include <algorithm>
#include <cmath>
#include <numbers>
#include <cstdio>

#include "app/FileSaving.h"
#include "app/UserMessages.h"
#include "numeric/TReciprocalCell2D.h"
#include "numeric/Rounding.h"
#include "numeric/TArray.h"
#include "multislice/PhasePlate.h"
#include "multislice/STEMProbe.h"
#include "multislice/STEMRecord.h"
#include "specimen/Aberrations.h"
#include "multislice/TSimulation.h"
#include "app/StopRequests.h"
#include "platform/NumberText.h"

namespace {

// Turns exit-wave spectra into images or image-plane waves. SetImageReflections picks the beams of
// mWave that pass the aperture and threshold and stores their indices and amplitudes;
// ApplyKinematicalLens then transfers them beam by beam, or ApplyLens pair by pair, into the
// spectrum held in mImage. CalculateImages and CalculateImagePlaneWaveFunctions drive this over
// thickness and focus and transform the result back. The wave must be transformed before the beams
// are picked, and mCurrentFocus must be set before a lens is applied, because the aberration phase
// reads it.
constexpr double kZeroBeamRadius = 0.0001;  // 1/Å


// Zero-beam phase p [rad]: the plate's when the microscope has one, else the microscope's own.
double ZeroBeamPhase(const TSimulationMicroscope& m) {
  // A plate that is present but inactive gives 0 and does not fall back on the microscope's own
  // phase. Both phases are stored in units of π, so 0.5 means π/2.
  if (m.phasePlate) return m.phasePlateActive ? std::numbers::pi * m.phasePlate->phase : 0.0;
  return std::numbers::pi * m.zeroBeamPhase;
}

struct TLensBeamGeometry {
  double g2 = 0, g = 0, phi = 0;
};

// |g|², |g| and the azimuth of g = h′a* + k′b*. The azimuth is taken in the image's frame, from
// a (the image's x axis) towards b, as the beam tilt's direction and the vibration's axis are:
// b* lies along y and a* at γ* from it, so that an aberration typed at φ has its axis at φ from
// a on every cell (on an oblique cell a* itself lies at 90° − γ* from a).
TLensBeamGeometry BeamGeometry(const TSimulationSpecimen& s, double hp, double kp) {
  TLensBeamGeometry b;
  b.g2 = s.Metric().G2<G2Order::kComponentSquares>(hp, kp);
  // Rounding could leave a tiny negative g², which would make the root NaN.
  b.g = std::sqrt(std::max(0.0, b.g2));
  const std::array<double, 2> v = s.Metric().ImageVector(hp, kp);
  b.phi = std::atan2(v[1], v[0]);
  return b;
}

void WriteLensStatus(long beams) {
  char text[96];
  std::snprintf(text, sizeof text, "Calc. Image %ld of %ld (%ld beams)", long(gThisImageNumber),
                long(gNumImagesToCalculate), beams);
  WriteStatus(text);
}

}  // namespace

// Takes indices as they are listed and subtracts the optic axis itself, so callers must not do it
// beforehand. The focus is mCurrentFocus and not the one stored among the aberrations, which lets
// a focus series run without changing the microscope.
double TSimulation::AberrationPhase(double h, double k) const {
  const TSimulationMicroscope& m = mMicroscope;
  const double hp = h - m.opticAxisH, kp = k - m.opticAxisK;
  const TLensBeamGeometry b = BeamGeometry(mSpecimen, hp, kp);
  TAberrations aberrations = m.aberrations;
  aberrations.focusA = mCurrentFocus;
  const TAberrationTerms terms = TAberrationTerms::Of(aberrations, m.wavelength);
  double chi = AberrationPhasePolar(terms, b.g2, b.phi);
  // A small radius is used instead of a test for zero, because a tilted optic axis has fractional
  // indices. With a plate the phase is left out here, as the plate acts through
  // mPhasePlateTransfer.
  if (!m.phasePlate && b.g < kZeroBeamRadius) chi += ZeroBeamPhase(m);
  return chi;
}

// Call this once per loaded spectrum: the plate is multiplied into mWave in place, and a second
// call would apply it twice. The index lists, the amplitudes in mLensWork and the count belong
// together, entry i of each describing the same beam.
bool TSimulation::SetImageReflections() {
  mNumImageReflections = 0;
  mImageReflectionH.clear();
  mImageReflectionK.clear();
  if (!mWave) return false;
  if (mPhasePlateTransfer) *mWave *= *mPhasePlateTransfer;
  const TSimulationMicroscope& m = mMicroscope;
  // The threshold is a negative power of ten on intensity, not amplitude: a setting of 4 keeps
  // beams above 1e-4, that is, amplitudes above 0.01.
  const double threshold = std::pow(10.0, -double(m.beamThreshold));
  const double e = 1.0 / (double(mNx) * double(mNy));
  const double gi2 = double(m.innerAperture) * m.innerAperture, go2 = double(m.outerAperture) * m.outerAperture;
  std::vector<float> amplitudes;
  // Each stored coefficient once: h over −⌊nx/2⌋ … ⌈nx/2⌉−1, so a Nyquist beam is listed once.
  for (long h = -(mNx / 2); h < mNx - mNx / 2; ++h) {
    for (long k = -(mNy / 2); k < mNy - mNy / 2; ++k) {
      // The aperture has its own centre, apart from the optic axis used for the aberrations, so
      // tilting the axis does not move the aperture.
      const double dh = h - m.apertureH, dk = k - m.apertureK;
      const double d2 = mSpecimen.Metric().G2<G2Order::kComponentSquares>(dh, dk);
      // Squares are compared, which saves a root per beam. A beam exactly on either edge passes.
      if (d2 < gi2 || d2 > go2) continue;
      const float re = static_cast<float>(e * *mWave->GetRealHK(h, k));
      const float im = static_cast<float>(e * *mWave->GetImagHK(h, k));
      // Written as a negated comparison so that a NaN amplitude is rejected too.
      if (!(double(re) * re + double(im) * im > threshold)) continue;
      amplitudes.push_back(re);
      amplitudes.push_back(im);
      mImageReflectionH.push_back(static_cast<std::int16_t>(h));
      mImageReflectionK.push_back(static_cast<std::int16_t>(k));
    }
  }
  mNumImageReflections = static_cast<std::int32_t>(mImageReflectionH.size());
  try {
    // At least one element is allocated, even when no beam passes; the lens loops then run zero
    // times and leave a blank spectrum.
    mLensWork = std::make_unique<TArray>(std::max<long>(1, mNumImageReflections), kComplexArray);
  } catch (const TOutOfMemory&) {
    // The lens loops run up to this count, so zero keeps them from pairing the new index lists
    // with older amplitudes.
    mNumImageReflections = 0;
    return false;
  }
  std::copy(amplitudes.begin(), amplitudes.end(), mLensWork->mData);
  return true;
}

// Linear transfer: each beam is multiplied by exp(−iχ) and by the temporal and spatial envelopes,
// and the result is a wave, not an intensity. Without showStatus neither events nor the stop
// request are looked at, which suits calls from worker threads. After a stop the spectrum is only
// partly filled, so callers that pass true must check for a stop before using mImage.
void TSimulation::ApplyKinematicalLens(bool showStatus) {
  const std::stop_token runStop = CurrentStop();
  *mImage = 0.0f;
  mImage->MakeComplex();
  const TSimulationMicroscope& m = mMicroscope;
  const long n = mNumImageReflections;
  if (showStatus) WriteLensStatus(n);
  const double lambda = m.wavelength;
  const double spread = EffectiveSpread(m.focusSpread, EnvelopeConvention::kHalfWidth);
  const double conv = EffectiveConvergence(m.convergenceRad, EnvelopeConvention::kHalfWidth);
  for (long i = 0; i < n; ++i) {
    if (showStatus) {
      ProcessEvents();
      if (runStop.stop_requested()) return;
    }
    const long h = mImageReflectionH[std::size_t(i)], k = mImageReflectionK[std::size_t(i)];
    // The envelopes depend on the distance from the optic axis, so it is subtracted here, whereas
    // AberrationPhase below gets the plain indices.
    const TLensBeamGeometry b = BeamGeometry(mSpecimen, h - m.opticAxisH, k - m.opticAxisK);
    const double chi = AberrationPhase(double(h), double(k));
    const double et = TemporalEnvelope(spread, lambda, b.g2);
    const double es = SpatialEnvelope(conv, mCurrentFocus, m.aberrations.csA, lambda, b.g2);
    const float cr = static_cast<float>(std::cos(chi)), sr = static_cast<float>(std::sin(chi));
    const float re = mLensWork->mData[2 * i], im = mLensWork->mData[2 * i + 1];
    const float env = static_cast<float>(et * es);
    *mImage->GetRealHK(h, k) = (cr * re + sr * im) * env;
    *mImage->GetImagHK(h, k) = (cr * im - sr * re) * env;
    // The test for n > 1000 must come first: it also keeps n / 10 from being zero in the
    // remainder. With 2500 beams the status changes every 250.
    if (n > 1000 && showStatus && i % (n / 10) == 0) {
      char text[96];
      std::snprintf(text, sizeof text, "IMAGE: image #%ld of %ld (%ld  Percent)", long(gThisImageNumber),
                    long(gNumImagesToCalculate), 100 * i / n);
      WriteStatus(text);
    }
  }
  // The loop has filled the array by reciprocal index, and it is marked so before a caller
  // transforms it back.
  mImage->mStorageMode = kReciprocalSpaceStorage;
  mImage->ResetStatistics();
}

// Damping of the interference between two beams. The temporal part is exp(t·(g1² − g2²)²) with t ≤
// 0; the rest is exp(−|u1·g1 − u2·g2|²) written out through the dot product g1g2. A beam paired
// with itself makes both parts vanish from the exponent and gives 1. Swapping the beams changes
// nothing.
float TSimulation::XTransferFunction(float h1, float k1, float h2, float k2, float g1sq, float g2sq, float l, float m,
                                     float t, float aa, float bb, float ab) {
  const float g1g2 = h1 * h2 * aa + k1 * k2 * bb + (h1 * k2 + k1 * h2) * ab;
  const float u1 = m * g1sq + l, u2 = m * g2sq + l;
  const float d = g1sq - g2sq;
  return std::exp(t * d * d - (g1sq * u1 * u1 + g2sq * u2 * u2 - 2 * u1 * u2 * g1g2));
}

namespace {

// Damping of image frequency (Δh, Δk) by specimen vibration σx along an axis at ψv from a
// (turned away from b, the sense stored angles have always had) and σy across it:
// exp(−π² (σx² u² + σy² v²)), u and v the components of g = Δh a* + Δk b* along those axes. g is
// taken in the image's frame, a along x and b* along y (a* at γ* from b*), so that u² + v² = |g|²
// on every cell.
double VibrationDamping(const TSimulationSpecimen& s, const TSimulationMicroscope& m, long dh, long dk) {
  const double sx = m.vibrationX, sy = m.vibrationY;
  if (sx == 0 && sy == 0) return 1;
  double x;
  // Equal amplitudes make the damping independent of direction, so the angle is not needed and
  // |g|² is enough. For σ = 0.5 and |g|² = 1, x is about 2.47 and the factor about 0.085.
  if (sx == sy) {
    x = s.Metric().G2<G2Order::kComponentSquares>(double(dh), double(dk));
    x *= std::numbers::pi * std::numbers::pi * sx * sx;
  } else {
    const auto [gx, gy] = s.Metric().ImageVector(double(dh), double(dk));
    const double psi = DegreesToRadians(m.vibrationAngle);
    const double u = std::cos(psi) * gx - std::sin(psi) * gy, v = std::sin(psi) * gx + std::cos(psi) * gy;
    x = std::numbers::pi * std::numbers::pi * (sx * sx * u * u + sy * sy * v * v);
  }
  // Beyond x = 9 the factor would be below about 1.2e-4 and is taken as zero.
  return x < 9 ? std::exp(-x) : 0.0;
}

// Miller indices of reciprocal-cell indices (h, k).
void MillerOf(const TSimulationSpecimen& s, long h, long k, long out[3]) {
  // The matrix product is in floating point, so the indices are rounded to whole numbers.
  const TVector v = s.indexMatrix * TVector(float(h), float(k), 0, 0);
  out[0] = numeric::near(v.x), out[1] = numeric::near(v.y), out[2] = numeric::near(v.z);
}

}  // namespace

// Non-linear transfer: each pair of listed beams adds to the image frequency that is their
// difference, which makes the result the spectrum of the intensity itself. The work grows with the
// square of the beam count: 2000 beams make 4 million pairs. Vibration damping and the optional
// beams table are handled per pair.
void TSimulation::ApplyLens(bool showStatus, bool writeBeamsTable, float beamsTableExponent) {
  const std::stop_token runStop = CurrentStop();
  *mImage = 0.0f;
  mImage->MakeComplex();
  const TSimulationMicroscope& mi = mMicroscope;
  const long n = mNumImageReflections;
  if (showStatus) WriteLensStatus(n);
  std::FILE* beams = nullptr;
  const std::filesystem::path beamsFile = mFolder / "beams.dat";
  const std::string beamsFailure = "Error writing the file " + beamsFile.filename().string();
  double printThreshold = 0;
  if (writeBeamsTable) {
    // If this yields no stream, the image is still calculated, only without the table.
    beams = OpenSavedStream(beamsFile, "wb", beamsFailure);
    printThreshold = std::pow(10.0, -double(beamsTableExponent));
  }
  const double lambda = mi.wavelength;
  const double spread = EffectiveSpread(mi.focusSpread, EnvelopeConvention::kHalfWidth);
  const double conv = EffectiveConvergence(mi.convergenceRad, EnvelopeConvention::kHalfWidth);
  // l and mm are the focus and spherical-aberration parts of the slope of χ, scaled by the
  // convergence. XTransferFunction combines them as mm·g² + l for each beam.
  const float l = static_cast<float>(std::numbers::pi * conv * mCurrentFocus);
  const float mm = static_cast<float>(std::numbers::pi * conv * mi.aberrations.csA * lambda * lambda);
  const float t = static_cast<float>(-0.5 * std::numbers::pi * std::numbers::pi * lambda * lambda * spread * spread);
  // The products a*², b*² and a*·b* let the dot product of two beams be formed straight from their
  // indices on oblique cells too.
  const float aa = static_cast<float>(mSpecimen.aStar * mSpecimen.aStar);
  const float bb = static_cast<float>(mSpecimen.bStar * mSpecimen.bStar);
  const float ab = static_cast<float>(mSpecimen.aStar * mSpecimen.bStar * mSpecimen.cosGammaStar);
  const double p = ZeroBeamPhase(mi);
  // The transmitted amplitude and reciprocal geometry of every listed beam, made once.
  std::vector<float> tr(static_cast<std::size_t>(2 * n)), g2(static_cast<std::size_t>(n)), hp(static_cast<std::size_t>(n)),
      kp(static_cast<std::size_t>(n));
  for (long i = 0; i < n; ++i) {
    const long h = mImageReflectionH[std::size_t(i)], k = mImageReflectionK[std::size_t(i)];
    // Measured from the optic axis, as the damping needs. The differences dh and dk below use the
    // listed indices instead, since the axis cancels there.
    hp[std::size_t(i)] = static_cast<float>(h - mi.opticAxisH);
    kp[std::size_t(i)] = static_cast<float>(k - mi.opticAxisK);
    g2[std::size_t(i)] = static_cast<float>(BeamGeometry(mSpecimen, hp[std::size_t(i)], kp[std::size_t(i)]).g2);
    const float re = mLensWork->mData[2 * i], im = mLensWork->mData[2 * i + 1];
    if (hp[std::size_t(i)] == 0 && kp[std::size_t(i)] == 0 && p != 0) {
      const float c = float(std::cos(p)), s = float(std::sin(p));
      tr[std::size_t(2 * i)] = c * re - s * im;
      tr[std::size_t(2 * i + 1)] = c * im + s * re;
    } else {
      const double chi = AberrationPhase(double(h), double(k));
      const float c = float(std::cos(chi)), s = float(std::sin(chi));
      tr[std::size_t(2 * i)] = c * re + s * im;
      tr[std::size_t(2 * i + 1)] = c * im - s * re;
    }
  }
  const long hx = mNx / 2, ky = mNy / 2;
  // Without vibration and without a beams table every pair adds e (t_i t_j*) at (Δh, Δk): the
  // same float operations in the same order as the other pairs, without their calls.
  const bool plainPairs = beams == nullptr && mi.vibrationX == 0 && mi.vibrationY == 0;
  // Taken after MakeComplex, as the direct writes below count on two floats per point.
  float* const image = mImage->mData;
  const long width = mImage->mWidth, height = mImage->mHeight;
  for (long i = 0; i < n; ++i) {
    if (showStatus) {
      ProcessEvents();
      // Leaves the loop instead of the method, so that an open beams table is still closed below.
      if (runStop.stop_requested()) break;
    }
    const long hi = mImageReflectionH[std::size_t(i)], ki = mImageReflectionK[std::size_t(i)];
    const float tir = tr[std::size_t(2 * i)], tii = tr[std::size_t(2 * i + 1)];
    const float hpi = hp[std::size_t(i)], kpi = kp[std::size_t(i)], g2i = g2[std::size_t(i)];
    for (long j = 0; j < n; ++j) {
      const long dh = hi - mImageReflectionH[std::size_t(j)], dk = ki - mImageReflectionK[std::size_t(j)];
      // Differences at or beyond half the array are dropped, since they would wrap round to a
      // wrong frequency. With 256 points 127 is kept and 128 is not.
      if (!(-hx < dh && dh < hx && -ky < dk && dk < ky)) continue;
      const float tjr = tr[std::size_t(2 * j)], tji = tr[std::size_t(2 * j + 1)];
      const float e =
          XTransferFunction(hpi, kpi, hp[std::size_t(j)], kp[std::size_t(j)], g2i, g2[std::size_t(j)], l, mm, t, aa, bb, ab);
      if (plainPairs) {
        // Negative indices wrap to the far end of the row or column. In a 256 × 256 array, dh = −1
        // and dk = 2 give column 255 of row 2, so the offset is 2 · (255 + 512) = 1534 floats.
        float* const at = image + 2 * ((dh < 0 ? dh + width : dh) + (dk < 0 ? dk + height : dk) * width);
        // Real and imaginary parts of t_i times the conjugate of t_j. The pair taken the other way
        // round adds the conjugate at the opposite frequency, which is what makes the image real.
        at[0] += e * (tir * tjr + tii * tji);
        at[1] += e * (tii * tjr - tir * tji);
        continue;
      }
      const float ev = static_cast<float>(e * VibrationDamping(mSpecimen, mi, dh, dk));
      float* re = mImage->GetRealHK(dh, dk);
      float* im = mImage->GetImagHK(dh, dk);
      const float addRe = ev * (tir * tjr + tii * tji), addIm = ev * (tii * tjr - tir * tji);
      *re += addRe;
      *im += addIm;
      // The threshold is tested against the interaction factor before vibration, not against the
      // size of the term. The intensity printed is the running sum including this pair.
      if (beams && e > printThreshold) {
        long mf[3], mi3[3], mj3[3];
        MillerOf(mSpecimen, dh, dk, mf);
        MillerOf(mSpecimen, hi, ki, mi3);
        MillerOf(mSpecimen, mImageReflectionH[std::size_t(j)], mImageReflectionK[std::size_t(j)], mj3);
        platform::PrintToFile(
            beams,
            " New Value: | I[%ld,%ld,%ld] | = %6.3e (%6.3e , %6.3e) +(%6.3e,%6.3e) from [%ld,%ld,%ld]=%6.3e and "
            "[%ld,%ld,%ld]=%6.3e,  XBeamInteraction = %6.3e\n",
            mf[0], mf[1], mf[2], std::hypot(double(*re), double(*im)), double(*re), double(*im), double(addRe),
            double(addIm), mi3[0], mi3[1], mi3[2], std::hypot(double(tir), double(tii)), mj3[0], mj3[1], mj3[2],
            std::hypot(double(tjr), double(tji)), double(e));
      }
    }
    if (n > 1000 && showStatus && i % (n / 10) == 0) {
      char text[96];
      std::snprintf(text, sizeof text, "IMAGE: image #%ld of %ld (%ld Percent)", long(gThisImageNumber),
                    long(gNumImagesToCalculate), numeric::near(100.0f * float(i) / float(n)));
      WriteStatus(text);
    }
  }
  if (beams) FinishSavedStream(beams, beamsFile, beamsFailure);
  mImage->mStorageMode = kReciprocalSpaceStorage;
  mImage->ResetStatistics();
}

// Gives null when there is no active plate, and callers take that as having nothing to multiply.
std::unique_ptr<TArray> TSimulation::PhasePlateTransfer() const {
  const TSimulation& s = *this;
  const TSimulationMicroscope& m = s.mMicroscope;
  if (!m.phasePlate || !m.phasePlateActive) return nullptr;
  // The inverse of the cell edge as seen along c, where a tilted a appears shortened by sin β. An
  // edge of 4 at a right angle gives 0.25.
  const float du = static_cast<float>(1.0 / (s.mSpecimen.a * std::sin(s.mSpecimen.beta)));
  const float dv = static_cast<float>(1.0 / (s.mSpecimen.b * std::sin(s.mSpecimen.alpha)));
  auto plate = PhasePlate(s.mNx, s.mNy, du, dv, static_cast<float>(s.mSpecimen.GammaDegrees()), *m.phasePlate);
  // SetImageReflections multiplies the plate point by point with a transformed wave, so both must
  // be stored in the same order.
  plate->ConvertToReciprocalSpaceStorage();
  return plate;
}

// Calculates and stores one image per thickness and focus, with focus running fastest. Each one
// goes one of three ways: a sum over tilts when a plate is active, else linear or pairwise
// transfer. The beams are picked once per thickness, because they do not depend on focus. The
// variants are used only by the pairwise transfer.
bool TSimulation::CalculateImages(bool showStatus, const TSimulationVariants& variants) {
  const std::stop_token runStop = CurrentStop();
  try {
    mImage = std::make_unique<TArray>(mNx, mNy, kComplexArray);
    mWave = std::make_unique<TArray>(mNx, mNy, kComplexArray);
  } catch (const TOutOfMemory&) {
    FreeWorkArrays();
    return false;
  }
  // Made once for the whole series, as it depends on neither thickness nor focus.
  mPhasePlateTransfer = PhasePlateTransfer();
  gThisImageNumber = 0;
  gNumImagesToCalculate = mNumFocus * mNumThickness;
  bool ok = OpenImageFile(FileCode::kWrite) && OpenExitWaveFunctionFile(FileCode::kRead);
  bool aborted = false;
  for (int g = 0; ok && g < mNumThickness; ++g) {
    if (showStatus) WriteStatus("Reading File...");
    if (!LoadExitWaveFunction(g)) {
      // Skipping a thickness would give every later image the label of another one.
      char text[128];
      platform::FormatInto(text, sizeof text, "The exit wave of thickness %d (%.2f \u00C5) could not be read", g + 1,
                           double(mThicknessStart + float(g) * mThicknessStep));
      PutMessage(text);
      ok = false;
      break;
    }
    if (showStatus) WriteStatus("-IMAGE- FFT on the WaveFunction..");
    mWave->FFT();
    if (showStatus) {
      char text[96];
      std::snprintf(text, sizeof text, "Image# %ld (%ld): Sorting Reflections", long(gThisImageNumber + 1),
                    long(gNumImagesToCalculate));
      WriteStatus(text);
    }
    // With a phase plate the images are sums of coherent linear images over the illumination
    // cone, each through the plate as seen from its tilt; the spectrum stays as it is.
    const bool plateSums = mPhasePlateTransfer != nullptr;
    // Skipped for plate sums because it would multiply the plate into mWave, while the sums need
    // the untouched spectrum and pick beams in their own copies.
    if (!plateSums && !SetImageReflections()) {
      ok = false;
      break;
    }
    mCurrentThickness = mThicknessStart + float(g) * mThicknessStep;
    for (int k = 0; k < mNumFocus; ++k) {
      mCurrentFocus = float(k) * mFocusStep + mFocusStart;
      ++gThisImageNumber;
      if (showStatus) {
        char text[96];
        std::snprintf(text, sizeof text, "IMAGE: image #%ld of %ld", long(gThisImageNumber), long(gNumImagesToCalculate));
        WriteStatus(text);
      }
      ProcessEvents();
      if (runStop.stop_requested()) {
        aborted = true;
        break;
      }
      if (plateSums) {
        const bool keptLinear = mLinearImaging;
        // Seven steps give 149 tilts; without convergence one untilted sample is enough. The
        // single focus sample leaves the focus spread to its envelope.
        const bool summed = CalculateIncoherentlySummedImages(mMicroscope.convergenceRad > 0 ? 7 : 1, 1);
        mLinearImaging = keptLinear;
        if (!summed) {
          aborted = runStop.stop_requested();
          ok = false;
          break;
        }
      } else if (mLinearImaging) {
        ApplyKinematicalLens(true);
        // A stop may have left the spectrum half filled, so it is checked before the image is
        // transformed and stored.
        if (runStop.stop_requested()) {
          aborted = true;
          break;
        }
        mImage->IFFT(true, false);
        mImage->Intensity(false);
      } else {
        ApplyLens(showStatus, variants.writeBeamsTable, variants.beamsTableExponent);
        if (runStop.stop_requested()) {
          aborted = true;
          break;
        }
        mImage->IFFT(true, false);
        // The pairwise spectrum is already that of an intensity, so no squaring follows, unlike in
        // the linear branch.
        mImage->ConvertToFloat();
      }
      if (!StoreImage()) {
        ok = false;
        break;
      }
      mImage->MakeComplex();
    }
    // The breaks for a stop leave only the focus loop; clearing ok ends the thickness loop as
    // well.
    if (aborted) ok = false;
  }
  CloseExitWaveFunctionFile();
  // The close call stands first so that it runs even after a failure, and its own failure still
  // counts.
  ok = CloseImageFile() && ok;
  if (ok && showStatus) WriteStatus("IDLE");
  FreeWorkArrays();
  mImageReflectionH.clear();
  mImageReflectionK.clear();
  return ok;
}

// Follows the linear route of CalculateImages but stores the complex wave after the back
// transform, without taking its intensity. The linear transfer is used whatever mLinearImaging
// says, since the pairwise one yields no wave.
bool TSimulation::CalculateImagePlaneWaveFunctions() {
  const std::stop_token runStop = CurrentStop();
  try {
    mImage = std::make_unique<TArray>(mNx, mNy, kComplexArray);
    mWave = std::make_unique<TArray>(mNx, mNy, kComplexArray);
  } catch (const TOutOfMemory&) {
    FreeWorkArrays();
    return false;
  }
  // Here the plate acts through SetImageReflections, once for each thickness, as seen by the
  // untilted beam.
  mPhasePlateTransfer = PhasePlateTransfer();
  WriteStatus("Calculating Image Plane XWF");
  const long images = long(mNumFocus) * mNumThickness;
  bool ok = OpenImagePlaneXWFFile(FileCode::kWrite) && OpenExitWaveFunctionFile(FileCode::kRead);
  // Counts from 1 across all thicknesses, for the status text alone.
  long c = 1;
  for (int l = 0; ok && l < mNumThickness; ++l) {
    mCurrentThickness = mThicknessStart + float(l) * mThicknessStep;
    WriteStatus("Reading File...");
    if (!LoadExitWaveFunction(l)) {
      char text[128];
      std::snprintf(text, sizeof text, "The exit wave of thickness %d could not be read", l + 1);
      PutMessage(text);
      ok = false;
      break;
    }
    WriteStatus("-IMAGE- FFT on the WaveFunction..");
    mWave->FFT();
    char text[96];
    std::snprintf(text, sizeof text, "Image# %ld (%ld): Sorting Reflections", c, images);
    WriteStatus(text);
    if (!SetImageReflections()) {
      ok = false;
      break;
    }
    for (int j = 0; ok && j < mNumFocus; ++j, ++c) {
      mCurrentFocus = float(j) * mFocusStep + mFocusStart;
      std::snprintf(text, sizeof text, "IMAGE: Calc. image #%ld of %ld", c, images);
      WriteStatus(text);
      ProcessEvents();
      if (runStop.stop_requested()) {
        ok = false;
        break;
      }
      ApplyKinematicalLens(true);
      if (runStop.stop_requested()) {
        ok = false;
        break;
      }
      mImage->IFFT(true, false);
      // A failed write ends both loops through ok.
      ok = StoreImagePlaneXWF();
    }
  }
  CloseExitWaveFunctionFile();
  ok = CloseImagePlaneXWFFile() && ok;
  if (ok) WriteStatus("IDLE");
  // Reached after failures and stops as well, so the work arrays and beam lists do not outlive the
  // run.
  FreeWorkArrays();
  mImageReflectionH.clear();
  mImageReflectionK.clear();
  return ok;
}
