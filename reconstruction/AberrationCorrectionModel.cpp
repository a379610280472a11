/*
 * Corrects the remaining aberrations of an exit wave by multiplying its transform with a phase
 * plate and transforming back. SetArea keeps the uncorrected spectrum of a square cut from the
 * wave; each change of a correction value ends in Recompute, which applies a fresh plate to a copy
 * of that spectrum and renews the amplitude and phase. BuildTransferData prepares the microscope's
 * coefficients, which PropagatedImage needs, and must run again whenever the side, the sampling or
 * the microscope changes. CorrectedWave applies the same correction to the whole wave, while the
 * text functions carry the state to and from a file read by line position.
 */
#include "reconstruction/AberrationCorrectionModel.h"

#include "app/FileSaving.h"
#include "app/UserMessages.h"
#include "image/TImage.h"
#include "multislice/PhasePlate.h"
#include "multislice/TSimulationSpecimen.h"
#include "numeric/ElectronConstants.h"
#include "reconstruction/ImagingModel.h"
#include "reconstruction/TIERecord.h"
#include "reconstruction/TransferKernels.h"
#include "specimen/TPhasePlate.h"
#include "platform/FormatText.h"
#include "platform/NumberText.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <numbers>

namespace aberration_correction {

using Complex = std::complex<float>;
// A complex TArray holds real and imaginary floats in turn, the layout std::complex<float>
// guarantees. Use this only on arrays made complex: on a real one the index would run past the
// end.
Complex* AcValues(TArray& a) { return reinterpret_cast<Complex*>(a.mData); }
const Complex* AcValues(const TArray& a) { return reinterpret_cast<const Complex*>(a.mData); }

// Cs and C5 are in millimetres in the file and in Å in the microscope: 1.2 mm is 1.2e7 Å.
constexpr float AckMillimetre = 1.0e7f;  // [Å]
constexpr float AckMilliradian = 0.001f;
// This limits only the default square; a selection may give a larger area.
constexpr long AckLargestArea = 256;
constexpr long AckSmallestArea = 32;

// Both tables are indexed by AberrationTerm, so their order must follow the enum: the focus offset
// starts with a step of 5 Å, the coma with 200 Å, each angle with 10 degrees.
constexpr std::array<float, kAberrationTermCount> AckInitialSteps{5, 10, 10, 100, 10, 200, 10, 1000, 1000};
constexpr std::array<float, kAberrationTermCount> AckStepChanges{1, 1, 1, 10, 1, 20, 1, 100, 100};

// Replaces the array whole (TArray's assignment keeps the target's size).
void AcReplace(TArray& target, TArray&& source) {
  // The target is destroyed before the source is moved in, so the two must be different arrays.
  target.~TArray();
  new (&target) TArray(std::move(source));
}

// A copy of the rectangle of the complex wave.
TArray AcCut(const TArray& wave, const numeric::Rect& r) {
  // The wave must be complex and the rectangle must lie inside it, as the ones from SquareArea do.
  const long w = r.right - r.left, h = r.bottom - r.top;
  TArray out(w, h, kComplexArray);
  for (long y = 0; y < h; ++y)
    for (long x = 0; x < w; ++x) AcValues(out)[x + y * w] = AcValues(wave)[(r.left + x) + (r.top + y) * wave.mWidth];
  return out;
}

// The lines of the text: leading blanks skipped, empty lines left out, at most 255 characters.
std::vector<std::string_view> AcLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    // Either character ends a line, so a CR LF pair yields an extra empty piece, which the blank
    // test below drops.
    std::size_t end = text.find_first_of("\r\n", at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos) continue;
    line = line.substr(first, 255);
    lines.push_back(line);
  }
  return lines;
}

// The numbers after the line's first colon; nothing without one.
std::optional<std::vector<float>> AcNumbersAfterColon(std::string_view line, int count) {
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  // The view need not end in a zero byte, which reading through a C pointer relies on, so the rest
  // of the line is copied.
  std::string rest(line.substr(colon + 1));
  std::vector<float> numbers;
  const char* p = rest.c_str();
  for (int k = 0; k < count; ++k) {
    char* end = nullptr;
    const float v = platform::ReadFloat(p, &end);
    // Where no number can be read the value is 0 and the position stays put. A line that should
    // hold a value and an angle but has only 12.5 gives 12.5 and 0.
    numbers.push_back(end == p ? 0.0f : v);
    p = end;
  }
  return numbers;
}

}  // namespace aberration_correction

std::string FormatAberrationFile(const TAberrationFile& f) {
  // ParseAberrationFile finds these values by line number and by the first colon, so the order
  // here must match its indices and no label may contain a second colon.
  std::string text;
  text += platform::FormatText("Sampling [Angstrom]:\t\t%.4f\n", f.sampling);
  text += platform::FormatText("Microscope Voltage [kV]:\t%.0f\n", f.voltage);
  text += platform::FormatText("Microscope Cs [mm]:\t\t%.4f\n", f.csMm);
  text += platform::FormatText("Microscope Cs5 [mm]:\t\t%.4f\n", f.cs5Mm);
  text += platform::FormatText("Microscope Spread of focus [Angstrom]:\t\t%.1f\n", f.focusSpread);
  text += platform::FormatText("Microscope Convergence angle [mrad]:\t\t%.4f\n", f.convergenceMrad);
  text += platform::FormatText("Microscope Aperture [1/Angstrom]:\t\t%.4f\n", f.aperture);
  text += platform::FormatText("Corrected Offset of Focus Plane [Angstrom]:\t\t%.2f\n", f.focusOffset);
  text += platform::FormatText("Corrected 2-fold Astigmatism, Value [Angstrom] and Angle [Deg.]:\t\t%.2f\t%.2f\n",
                               f.astigmatism2, f.astigmatism2Angle);
  text += platform::FormatText("Corrected 3-fold Astigmatism, Value [Angstrom] and Angle [Deg.]:\t\t%.2f\t%.2f\n",
                               f.astigmatism3, f.astigmatism3Angle);
  text +=
      platform::FormatText("Corrected Coma, Value [Angstrom] and Angle [Deg.]:\t\t%.2f\t%.2f\n", f.coma, f.comaAngle);
  // An absent correction is written as 0 and so reads back as a present 0, no longer as absent.
  text += platform::FormatText("Corrected Cs [Angstrom]:\t\t%.2f\n", f.csCorrectionA.value_or(0));
  text += platform::FormatText("Corrected Cs5 [Angstrom]:\t\t%.2f\n", f.cs5CorrectionA.value_or(0));
  return text;
}

std::optional<TAberrationFile> ParseAberrationFile(std::string_view text, const std::string& name, std::string* error) {
  const std::vector<std::string_view> lines = aberration_correction::AcLines(text);
  std::vector<std::vector<float>> values;
  // Eleven lines or thirteen are accepted. With twelve, the loop passes k = 11 and fails at k =
  // 12, because the C3 and C5 lines come as a pair.
  for (int k = 0; k < 13; ++k) {
    if (std::size_t(k) >= lines.size()) {
      if (k == 11) break;  // files without the lines of C3 and C5
      if (error != nullptr) *error = "Error reading " + name;
      return std::nullopt;
    }
    auto numbers = aberration_correction::AcNumbersAfterColon(lines[std::size_t(k)], k >= 8 && k <= 10 ? 2 : 1);
    if (!numbers) {
      if (error != nullptr) *error = "Missing : at the end of descriptive text";
      return std::nullopt;
    }
    values.push_back(std::move(*numbers));
  }
  TAberrationFile f;
  f.sampling = values[0][0];
  f.voltage = values[1][0];
  f.csMm = values[2][0];
  f.cs5Mm = values[3][0];
  f.focusSpread = values[4][0];
  f.convergenceMrad = values[5][0];
  f.aperture = values[6][0];
  f.focusOffset = values[7][0];
  f.astigmatism2 = values[8][0], f.astigmatism2Angle = values[8][1];
  f.astigmatism3 = values[9][0], f.astigmatism3Angle = values[9][1];
  f.coma = values[10][0], f.comaAngle = values[10][1];
  // Otherwise both optionals stay empty, which tells Apply to keep the corrections it has.
  if (values.size() == 13) {
    f.csCorrectionA = values[11][0];
    f.cs5CorrectionA = values[12][0];
  }
  return f;
}

TAberrationCorrectionModel::TAberrationCorrectionModel(const TArray& wave, float sampling, const TMicroscope& microscope)
    : mWave(wave.mIsComplex ? wave : TArray::ComplexCopy(wave)), mSampling(sampling), mMicroscope(microscope),
      mWavelength(float(ElectronWavelength(microscope.mVoltage))), mSpectrum(1, 1), mQSquared(1, 1),
      mAperture(1, 1), mDefocusPhase(1, 1), mConstantPhase(1, 1), mTemporal(1, 1), mB2(1, 1), mB1(1, 1),
      mB0(1, 1), mAmplitude(1, 1), mPhase(1, 1) {
  // The correction values themselves start at zero, so the first preview shows the wave as it
  // came.
  mSteps.value = aberration_correction::AckInitialSteps;
  // mSide is still 0 here, so this first call also builds the transfer data that the 1 × 1 arrays
  // stand in for.
  SetArea(SquareArea(nullptr, mWave.mWidth, mWave.mHeight));
}

numeric::Rect TAberrationCorrectionModel::SquareArea(const numeric::Rect* selection, long w, long h) {
  using namespace aberration_correction;
  if (selection == nullptr) {
    // On an image 300 wide and 400 high the side is 256, with left 22, top 72, right 278 and
    // bottom 328.
    const long side = std::min({w, h, AckLargestArea});
    return numeric::Rect{int32_t((h - side) / 2), int32_t((w - side) / 2), int32_t((h + side) / 2),
                         int32_t((w + side) / 2)};
  }
  numeric::Rect r = *selection;
  // The minimum is applied before the image's size, so an image narrower than 32 pixels gives its
  // own width.
  const long width = std::min<long>(std::max<long>(r.right - r.left, AckSmallestArea), w);
  const long height = std::min<long>(std::max<long>(r.bottom - r.top, AckSmallestArea), h);
  long left = r.left, top = r.top;
  if (left < 0) left = 0;
  if (top < 0) top = 0;
  // A selection from 290 to 300 on an image 300 wide is widened to 32 pixels and then moved left
  // to start at 268.
  if (left + width > w) left = w - width;
  if (top + height > h) top = h - height;
  const long side = std::min(width, height);
  return numeric::Rect{int32_t(top), int32_t(left), int32_t(top + side), int32_t(left + side)};
}

void TAberrationCorrectionModel::BuildTransferData() {
  using namespace aberration_correction;
  const long n = mSide;
  AcReplace(mQSquared, QSquaredImage(n, n, mSampling));
  const TMicroscope& m = mMicroscope;
  TArray aperture(n, n, kComplexArray);
  // The squared radii are compared with q² directly; both edges of the ring count as open.
  const double r0 = double(m.mInnerAperture) * m.mInnerAperture, r1 = double(m.mAperture) * m.mAperture;
  for (long i = 0; i < n * n; ++i) AcValues(aperture)[i] = (r0 <= mQSquared.mData[i] && mQSquared.mData[i] <= r1) ? 1.0f : 0.0f;
  // An active phase plate multiplies its complex values into the aperture, which is why the
  // aperture is a complex array.
  if (m.mPhasePlate && m.mPhasePlate->mActive) {
    const float dg = 1.0f / (float(n) * mSampling);
    if (const auto plate = PhasePlate(n, n, dg, dg, 90.0f, PhasePlateShapeOf(*m.mPhasePlate)))
      for (long i = 0; i < n * n; ++i) AcValues(aperture)[i] *= AcValues(*plate)[i];
  }
  AcReplace(mAperture, std::move(aperture));
  FillTransferCoefficients(mQSquared, mWavelength, m.mCsA, m.mCs5A, m.mFocusSpread, m.mConvergenceRad, mDefocusPhase,
                           mConstantPhase, mTemporal, mB2, mB1, mB0);
}

void TAberrationCorrectionModel::SetArea(const numeric::Rect& area) {
  mArea = area;
  TArray cut = aberration_correction::AcCut(mWave, area);
  const long side = area.right - area.left;
  // The spectrum is kept without any correction, so later changes of the values need no new cut or
  // forward transform.
  cut.FFT();
  aberration_correction::AcReplace(mSpectrum, std::move(cut));
  // For a fixed sampling and microscope the transfer data depend on the side alone, so moving the
  // area at the same size reuses them. Apply changes the other inputs and rebuilds the data
  // itself.
  if (side != mSide) {
    mSide = side;
    BuildTransferData();
  }
  Recompute();
}

TAberrations TAberrationCorrectionModel::Corrections() const {
  const TAberrationValues& v = mValues;
  TAberrations a;
  a.focusA = v[AberrationTerm::kFocusOffset];
  a.csA = v[AberrationTerm::kCs];
  a.c5A = v[AberrationTerm::kCs5];
  a.a1A = v[AberrationTerm::kAstigmatism2];
  // The values are held in degrees, but the aberration model takes radians.
  a.a1AngleRad = DegreesToRadians(v[AberrationTerm::kAstigmatism2Angle]);
  a.a2A = v[AberrationTerm::kAstigmatism3];
  a.a2AngleRad = DegreesToRadians(v[AberrationTerm::kAstigmatism3Angle]);
  a.b2A = v[AberrationTerm::kComa];
  a.b2AngleRad = DegreesToRadians(v[AberrationTerm::kComaAngle]);
  return a;
}

double TAberrationCorrectionModel::CorrectionPhase(double kx, double ky) const {
  return AberrationPhase(Corrections(), mWavelength, kx, ky);
}

TArray TAberrationCorrectionModel::Plate(long w, long h, double dkx, double dky) const {
  TArray plate(w, h, kComplexArray);
  // The terms are worked out once, since they are the same for every pixel.
  const TAberrationTerms terms = TAberrationTerms::Of(Corrections(), mWavelength);
  for (long i = 0; i < h; ++i)
    for (long j = 0; j < w; ++j) {
      const double chi = AberrationPhase(terms, double(j - w / 2) * dkx, double(h / 2 - i) * dky);
      aberration_correction::AcValues(plate)[j + i * w] = {float(std::cos(chi)), float(std::sin(chi))};
    }
  // The loop put zero frequency at the centre. Marking that layout and converting it brings the
  // plate to FFT order, so that it can multiply a spectrum index by index.
  plate.mStorageMode = kRealSpaceStorage;
  plate.ConvertToReciprocalSpaceStorage();
  return plate;
}

void TAberrationCorrectionModel::Recompute() {
  using aberration_correction::AcValues;
  const long n = mSide;
  const double dg = 1.0 / (double(n) * mSampling);
  const TArray plate = Plate(n, n, dg, dg);
  // Working on a copy keeps corrections from piling up: setting every value back to 0 returns the
  // original area.
  TArray w(mSpectrum);
  for (long i = 0; i < n * n; ++i) AcValues(w)[i] *= AcValues(plate)[i];
  w.IFFT(true, true);
  // The side may have changed since the last call, so new arrays take the place of the old ones.
  aberration_correction::AcReplace(mAmplitude, TArray(n, n));
  aberration_correction::AcReplace(mPhase, TArray(n, n));
  for (long i = 0; i < n * n; ++i) {
    mAmplitude.mData[i] = std::abs(AcValues(w)[i]);
    mPhase.mData[i] = std::arg(AcValues(w)[i]);
  }
}

void TAberrationCorrectionModel::SetValue(AberrationTerm t, float value) {
  mValues[t] = value;
  Recompute();
}

void TAberrationCorrectionModel::Nudge(AberrationTerm t, bool leftArrow) {
  // The sign is positive when both tests agree. With the left arrow a focus step of 5 adds 5,
  // while a coma step of 200 subtracts 200.
  const float sign = (t == AberrationTerm::kFocusOffset) == leftArrow ? 1.0f : -1.0f;
  SetValue(t, mValues[t] + sign * mSteps[t]);
}

void TAberrationCorrectionModel::ChangeStep(AberrationTerm t, bool up) {
  const float change = aberration_correction::AckStepChanges[std::size_t(t)];
  // The floor can shift the sequence: a Cs step of 100 goes down to 1, and the next step up gives
  // 101.
  mSteps[t] = up ? mSteps[t] + change : std::max(1.0f, mSteps[t] - change);
}

TArray TAberrationCorrectionModel::PropagatedImage(float defocus) const {
  using aberration_correction::AcValues;
  const long n = mSide;
  const double dg = 1.0 / (double(n) * mSampling);
  const TArray plate = Plate(n, n, dg, dg);
  TArray ctf(1, 1);
  const TTransferCoefficients c{&mDefocusPhase, &mConstantPhase, &mTemporal, &mB2, &mB1, &mB0, &mAperture};
  ComputeTIECTF(c, defocus, ctf);
  TArray w(mSpectrum);
  // The correction and the microscope's transfer at this defocus are applied together in one pass
  // over the spectrum.
  for (long i = 0; i < n * n; ++i) AcValues(w)[i] *= AcValues(plate)[i] * AcValues(ctf)[i];
  w.IFFT(true, true);
  TArray intensity(n, n);
  // std::norm is the squared modulus, hence the intensity and not the amplitude.
  for (long i = 0; i < n * n; ++i) intensity.mData[i] = std::norm(AcValues(w)[i]);
  return intensity;
}

float TAberrationCorrectionModel::AmplitudePeakWidth() const {
  TArray a(mAmplitude);
  // The autocorrelation replaces the array's contents, so it is made on a copy of the displayed
  // amplitude.
  a.AutoCorrelation();
  const float* v = a.mData;
  const long count = std::min<long>(a.mWidth * a.mHeight, 65);
  long j = 0;
  // Looks for the first rise after the central peak; the value just before it is the minimum that
  // serves as the peak's base.
  for (long k = 1; k < count; ++k)
    if (v[k] > v[k - 1]) {
      j = k;
      break;
    }
  if (j == 0 || j >= 64) return 128.0f;
  const float m = v[j - 1];
  // The level lies 1/e of the way up from the minimum to the peak: for a peak of 10 over a minimum
  // of 0 it is about 3.68.
  const float level = v[0] - (v[0] - m) * 0.36787945f;
  // Interpolates linearly between the two samples around the level. If v[2] = 5 and v[3] = 3, the
  // level 3.68 is crossed at 2.66 and the width is 5.32. When the very first step rises, j is 1,
  // the loop is empty and 128 is returned.
  for (long l = 1; l < j; ++l)
    if (v[l] <= level) return 2.0f * (float(l - 1) + (level - v[l - 1]) / (v[l] - v[l - 1]));
  return 128.0f;
}

TArray TAberrationCorrectionModel::CorrectedWave() const {
  using aberration_correction::AcValues;
  const long w = mWave.mWidth, h = mWave.mHeight;
  TArray wave(mWave);
  wave.FFT();
  // The frequency steps differ along the two axes when the wave is not square, so each pixel still
  // gets the phase of its true frequency and the result agrees with the preview's correction.
  const TArray plate = Plate(w, h, 1.0 / (double(w) * mSampling), 1.0 / (double(h) * mSampling));
  for (long i = 0; i < w * h; ++i) AcValues(wave)[i] *= AcValues(plate)[i];
  wave.IFFT(true, true);
  return wave;
}

bool TAberrationCorrectionModel::WriteFocalSeries(const TIERecord& record, const std::filesystem::path& folder,
                                             const std::string& base, bool linear) const {
  const long entries = long(record.perImage.size());
  // A count of zero or less means all entries; a larger count than there are entries is cut to
  // their number.
  const long n = record.numberOfImagesToUse > 0 ? std::min<long>(record.numberOfImagesToUse, entries) : entries;
  // The microscope and sampling come from the record, not from this model, and the images are made
  // from the uncorrected wave.
  TMicroscope scope = record.microscope;
  // For number 7 and base "wave", one digit gives wave07.raw, two give wave007.raw, and other
  // settings give wave7.raw.
  const char* format = record.numberDigits == 1 ? "%s%02ld%s" : record.numberDigits == 2 ? "%s%03ld%s" : "%s%ld%s";
  for (long k = 0; k < n; ++k) {
    scope.mFocus = record.perImage[std::size_t(k)].startingFocus;
    TArray image(mWave.mWidth, mWave.mHeight);
    CalculateImageFromWaveFunction(mWave, scope, record.sampling, image, linear);
    TArray real(mWave.mWidth, mWave.mHeight);
    // A complex result stores its real parts at the even positions, and only those are written.
    for (long i = 0; i < real.mWidth * real.mHeight; ++i)
      real.mData[i] = image.mIsComplex ? image.mData[2 * i] : image.mData[i];
    const std::string name = platform::FormatText(format, base.c_str(), k + record.firstNumber, ".raw");
    // The file is the bare floats row by row in the machine's byte order, with no header, so a
    // reader must be told the size.
    const std::string_view bytes(reinterpret_cast<const char*>(real.mData), std::size_t(real.mWidth * real.mHeight) * sizeof(float));
    // The first failure ends the series; files already written stay in the folder.
    if (!SaveWholeFile(folder / name, bytes, "Unable to write the file: " + name)) return false;
  }
  return true;
}

TAberrationFile TAberrationCorrectionModel::FileContents() const {
  using namespace aberration_correction;
  TAberrationFile f;
  f.sampling = mSampling;
  f.voltage = mMicroscope.mVoltage;
  // Undoes the conversions made in Apply, so the two must use the same factors.
  f.csMm = mMicroscope.mCsA / AckMillimetre;
  f.cs5Mm = mMicroscope.mCs5A / AckMillimetre;
  f.focusSpread = mMicroscope.mFocusSpread;
  f.convergenceMrad = mMicroscope.mConvergenceRad / AckMilliradian;
  f.aperture = mMicroscope.mAperture;
  f.focusOffset = mValues[AberrationTerm::kFocusOffset];
  f.astigmatism2 = mValues[AberrationTerm::kAstigmatism2];
  f.astigmatism2Angle = mValues[AberrationTerm::kAstigmatism2Angle];
  f.astigmatism3 = mValues[AberrationTerm::kAstigmatism3];
  f.astigmatism3Angle = mValues[AberrationTerm::kAstigmatism3Angle];
  f.coma = mValues[AberrationTerm::kComa];
  f.comaAngle = mValues[AberrationTerm::kComaAngle];
  f.csCorrectionA = mValues[AberrationTerm::kCs];
  f.cs5CorrectionA = mValues[AberrationTerm::kCs5];
  return f;
}

void TAberrationCorrectionModel::Apply(const TAberrationFile& f) {
  using namespace aberration_correction;
  // A sampling or voltage of 0, which is also what an unreadable number becomes, leaves the
  // present one in place. The remaining microscope values are taken as they are, zeros included.
  if (f.sampling > 0) mSampling = f.sampling;
  if (f.voltage > 0) mMicroscope.SetVoltage(f.voltage);
  // The wavelength must follow the voltage before the transfer data and the plate are made from
  // it.
  mWavelength = float(ElectronWavelength(mMicroscope.mVoltage));
  mMicroscope.mCsA = f.csMm * AckMillimetre;
  mMicroscope.mCs5A = f.cs5Mm * AckMillimetre;
  mMicroscope.mFocusSpread = f.focusSpread;
  mMicroscope.mConvergenceRad = f.convergenceMrad * AckMilliradian;
  mMicroscope.mAperture = f.aperture;
  mValues[AberrationTerm::kFocusOffset] = f.focusOffset;
  mValues[AberrationTerm::kAstigmatism2] = f.astigmatism2;
  mValues[AberrationTerm::kAstigmatism2Angle] = f.astigmatism2Angle;
  mValues[AberrationTerm::kAstigmatism3] = f.astigmatism3;
  mValues[AberrationTerm::kAstigmatism3Angle] = f.astigmatism3Angle;
  mValues[AberrationTerm::kComa] = f.coma;
  mValues[AberrationTerm::kComaAngle] = f.comaAngle;
  // A file without these lines keeps the corrections set before it was opened.
  if (f.csCorrectionA) mValues[AberrationTerm::kCs] = *f.csCorrectionA;
  if (f.cs5CorrectionA) mValues[AberrationTerm::kCs5] = *f.cs5CorrectionA;
  // The side is unchanged, so SetArea's test would not notice the new sampling and microscope. The
  // spectrum can stay, as it depends only on the wave's pixels.
  BuildTransferData();
  Recompute();
}
