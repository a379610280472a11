#pragma once
// The computations of the interactive aberration correction of an exit wave, without the
// window: a square working area cut from the wave, the correction phase plate exp(+iχc) made
// from nine correction values, the corrected area's amplitude and phase, the image the
// microscope would record of it at a defocus, the width of the amplitude peaks, the corrected
// whole wave, a focal series of the wave written to raw files, and the aberration file.
//
// Frequencies: on an n × n area with c = ⌊n/2⌋ and dg = 1/(n s), centred pixel (row i, column j)
// stands for kx = (j − c) dg, ky = (c − i) dg (the y axis points up), g² = kx² + ky²,
// φ = atan2(ky, kx). Correction angles are in degrees, lengths in Å.
//
// χc is the aberration phase of specimen/Aberrations.h with the corrections for its aberrations
// (the focus offset C1 as Δf, C3 as Cs); zero terms are skipped.

#include "numeric/Rect.h"
#include "numeric/TArray.h"
#include "specimen/Aberrations.h"
#include "specimen/TMicroscope.h"
#include "platform/WholeFile.h"

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct TIERecord;

// The nine corrections in the order of their radio buttons 2, 5, 8, 11, 14, 17, 20, 40, 43.
enum class AberrationTerm {
  kFocusOffset,
  kAstigmatism2,
  kAstigmatism2Angle,
  kAstigmatism3,
  kAstigmatism3Angle,
  kComa,
  kComaAngle,
  kCs,
  kCs5
};
inline constexpr int kAberrationTermCount = 9;

struct TAberrationValues {
  std::array<float, kAberrationTermCount> value{};  // by AberrationTerm
  float& operator[](AberrationTerm t) { return value[std::size_t(t)]; }
  float operator[](AberrationTerm t) const { return value[std::size_t(t)]; }
};

// What an aberration file holds: the sampling [Å], the microscope (voltage [kV], focus spread
// [Å], aperture [1/Å]) and the corrections [Å, degrees]; C3 and C5 corrections [Å] only in files
// that have their lines.
struct TAberrationFile {
  float sampling = 0;
  float voltage = 0, csMm = 0, cs5Mm = 0, focusSpread = 0, convergenceMrad = 0, aperture = 0;
  float focusOffset = 0;
  float astigmatism2 = 0, astigmatism2Angle = 0, astigmatism3 = 0, astigmatism3Angle = 0, coma = 0, comaAngle = 0;
  std::optional<float> csCorrectionA, cs5CorrectionA;
};

// The file's lines: eleven labelled lines (values with two decimals), then the corrections of
// C3 and C5 on two more.
std::string FormatAberrationFile(const TAberrationFile& file);
// Reads the lines by position (labels are not compared; leading blanks and empty lines are
// skipped). Nothing when a line is missing ("Error reading %s" with the name) or has no colon
// ("Missing : at the end of descriptive text"); the message goes to `error`.
std::optional<TAberrationFile> ParseAberrationFile(std::string_view text, const std::string& name, std::string* error);
// Aberration files hold a few dozen labelled values.
inline constexpr platform::TFileKind kAberrationFileKind{"an aberration file", std::uint64_t{64} << 10};

class TAberrationCorrectionModel {
public:
  // wave: the complex exit wave (copied); sampling: its pixel size [Å]; microscope in its own
  // units. The working area is the centred square of at most 256 pixels.
  TAberrationCorrectionModel(const TArray& wave, float sampling, const TMicroscope& microscope);

  // The working area a selection (null: none) gives on a w × h image: at least 32 and at most
  // the image wide and high, moved inside the image, squared at its top-left corner; without a
  // selection the centred square of side min(w, h, 256).
  static numeric::Rect SquareArea(const numeric::Rect* selection, long w, long h);

  // Cuts the working area from the wave (rebuilding the frequency data when its side changed)
  // and recomputes the corrected area.
  void SetArea(const numeric::Rect& area);
  long Side() const { return mSide; }

  float Value(AberrationTerm t) const { return mValues[t]; }
  float Step(AberrationTerm t) const { return mSteps[t]; }
  void SetValue(AberrationTerm t, float value);
  void SetStep(AberrationTerm t, float step) { mSteps[t] = step; }
  // The left arrow (-1 … towards) raises the focus offset and lowers the others by their step;
  // the right arrow the reverse. Recomputes the corrected area.
  void Nudge(AberrationTerm t, bool leftArrow);
  // The up arrow grows the step by 1, 10, 20 or 100 (by term); the down arrow shrinks it, not
  // below 1.
  void ChangeStep(AberrationTerm t, bool up);

  // |ψc| and arg ψc ∈ (−π, π] of the corrected area, real side × side arrays.
  const TArray& Amplitude() const { return mAmplitude; }
  const TArray& Phase() const { return mPhase; }
  // The intensity the microscope records of the corrected area at the defocus [Å].
  TArray PropagatedImage(float defocus) const;
  // Twice the 1/e half-width of the amplitude's autocorrelation along x [pixels], 128 when it
  // keeps falling for 64 steps.
  float AmplitudePeakWidth() const;
  // The whole wave corrected by the χc of the preview (all nine corrections).
  TArray CorrectedWave() const;
  // The images of the wave at the record's found foci (numberOfImagesToUse of them, at most one
  // per entry), written as raw float files base + number + ".raw" in the folder, numbered from
  // firstNumber by numberDigits. False when a file could not be written (said).
  bool WriteFocalSeries(const TIERecord& record, const std::filesystem::path& folder, const std::string& base,
                        bool linear) const;

  const TMicroscope& Microscope() const { return mMicroscope; }
  float Sampling() const { return mSampling; }
  float Wavelength() const { return mWavelength; }
  // The file of the present state.
  TAberrationFile FileContents() const;
  // Takes the file's sampling, microscope and corrections and recomputes everything.
  void Apply(const TAberrationFile& file);

  // The correction phase χc at the frequency (kx, ky) [1/Å].
  double CorrectionPhase(double kx, double ky) const;
  // The corrections as the aberration model takes them (the focus offset as Δf).
  TAberrations Corrections() const;

private:
  void BuildTransferData();
  void Recompute();
  TArray Plate(long w, long h, double dkx, double dky) const;

  TArray mWave;  // the whole wave, complex
  float mSampling;
  TMicroscope mMicroscope;
  float mWavelength;
  numeric::Rect mArea;
  long mSide = 0;
  TArray mSpectrum;  // transform of the working area, FFT order
  // Per area side: q² and the transfer coefficients of the microscope, centred.
  TArray mQSquared, mAperture, mDefocusPhase, mConstantPhase, mTemporal, mB2, mB1, mB0;
  TArray mAmplitude, mPhase;
  TAberrationValues mValues, mSteps;
};
