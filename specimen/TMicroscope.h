#pragma once
// The imaging microscope: accelerating voltage with the relativistic electron wavelength and the
// interaction constant sigma derived from it (numeric/ElectronConstants), the round and non-round aberrations, spread of
// focus, beam convergence, the objective aperture, the optic axis, mechanical vibration, the
// focus series, the minimum beam intensity kept in imaging and an optional phase plate.
//
// Units: lengths [Å], reciprocal lengths [1/Å], angles of aberrations [degrees], convergence
// [rad]. Files, dialogs and the user microscope list give Cs and Cs5 in mm and the convergence
// in mrad; the constructors convert.

#include <cstdint>
#include <memory>
#include <string>

#include "app/TListener.h"
#include "specimen/TPhasePlate.h"
#include "numeric/TVector.h"

struct TAberrations;
struct TQuorvalisDataRec;

// The values one entry of the user's microscope list gives (the list itself belongs to the
// application).
struct TMicroscopeListValues {
  std::string mName;
  float mVoltage = 0;      // [kV]; 0 means 400
  float mCsMm = 0;
  float mFocusSpread = 0;  // [Å]
  float mConvergenceMrad = 0;
};

class TMicroscope : public TListener {
public:
  // 'lint' and its older numeric id: the dialog of the minimum beam intensity.
  static constexpr long kLensIntensityCommand = ('l' << 24) | ('i' << 16) | ('n' << 8) | 't';
  static constexpr long kLensIntensityLegacyCommand = 310;

  // Every field at its default (300 kV, Cs 0.6 mm, no plate).
  TMicroscope();
  // From an entry of the user list: voltage (0 gives 400 kV), Cs, focus spread, convergence;
  // aperture 0.7 1/Å; everything else at its default.
  explicit TMicroscope(const TMicroscopeListValues& entry);
  // From the document's parameter record, field by field, with the phase plate it describes.
  // A voltage that is not a positive finite number is refused with a message; 300 kV is kept.
  explicit TMicroscope(const TQuorvalisDataRec& record);
  // Deep copies (the phase plate included), attached to no commander.
  TMicroscope(const TMicroscope& source);
  TMicroscope& operator=(const TMicroscope& source);
  ~TMicroscope() override = default;

  void DoCommand(long id, bool* handled) override;
  bool GetCommandStatus(long id, bool* enabled, bool* checked) override;
  using TListener::GetCommandStatus;

  // Stores the voltage and recomputes wavelength and sigma. A voltage that is not a positive
  // finite number is refused with a message and the old values are kept.
  virtual bool SetVoltage(float kilovolts);
  // Does nothing here; a script's microscope may show itself.
  virtual void Edit() {}
  // Recomputes wavelength and sigma from the stored voltage.
  void Update();
  // Stores a new minimum beam intensity exponent; a changed value clears the image bits of the
  // current simulation's calculation state. Values outside 0.1 to 16 are refused with a message.
  bool SetLensIntensity(float exponent);
  // The focus and aberrations as the aberration model takes them (azimuths in radians).
  TAberrations Aberrations() const;

  std::string mName;
  float mVoltage = 300;                        // [kV]
  float mWavelength = 0.019687489f;            // [Å]
  float mFocusSpread = 20;                     // [Å]
  float mAstigmatism2 = 0, mAstigmatism2Angle = 0;
  float mComa = 0, mComaAngle = 0;
  float mAstigmatism3 = 0, mAstigmatism3Angle = 0;
  float mCsA = 6.0e6f;  // [Å]
  // Kept in the structure file and copied; no phase term uses it.
  float mOtherAberration = 0, mOtherAberrationAngle = 0;
  float mCs5A = 0;                  // [Å]
  float mConvergenceRad = 1.5e-4f;  // semi-angle [rad]
  float mInnerAperture = 0;    // [1/Å]
  float mAperture = 1.5f;      // [1/Å]
  float mVibrationX = 0, mVibrationY = 0;  // standard deviations [Å]
  float mVibrationAngle = 0;               // [degrees]
  float mApertureCenterH = 0, mApertureCenterK = 0;  // [reciprocal pixels]
  float mOpticAxisH = 0, mOpticAxisK = 0;            // [reciprocal pixels]
  // The plate's values when there is no plate object; the central beam alone is then shifted.
  float mPhaseShift = 0;  // [units of π]
  float mPhasePlateInnerRadius = 0.001f, mPhasePlateOuterRadius = 0.001f;  // [1/Å]
  std::unique_ptr<TPhasePlate> mPhasePlate;
  // Beams whose intensity is not above 10^-mLensIntensity are left out of the images.
  float mLensIntensity = 8.0f;
  float mInteractionConstant = 0.000652616145f;  // [1/(V Å)]
  float mFocus = -600, mFocusEnd = -600, mFocusStep = 0;  // [Å]
  TVector mApertureCenter;  // h, k, tilt [rad], direction [degrees]
  TVector mOpticAxis;       // h, k, tilt [rad], direction [degrees]
};

// The microscope of the current simulation, whose voltage and wavelength the potentials read.
// Until one is installed a default 300 kV microscope answers. Installing returns the previous
// one; the caller keeps ownership.
const TMicroscope& CurrentMicroscope();
const TMicroscope* InstallCurrentMicroscope(const TMicroscope* microscope);
