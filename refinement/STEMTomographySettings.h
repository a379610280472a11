#pragma once
// What the STEM-tomography dialog does to the STEM record, apart from its controls: the values
// it sets on opening (field of view, defocus and aperture matched to Cs, inner detector angle,
// slices per layer), the steps of the left and right arrow keys, the accepted ranges of typed
// values, and the scan points of the whole cell.
//
// Lengths [Å], angles [mrad] (aberration azimuths [degrees]). The record is edited in place.

#include <cstdint>

struct STEMRecord;

// The radio buttons whose parameter the arrow keys step.
enum class TSTEMArrowTarget : int {
  kDefocus = 5,
  kSampling = 7,
  kProbeSize = 9,
  kAperture = 11,
  kTwoFold = 13,
  kTwoFoldAngle = 15,
  kThreeFold = 17,
  kThreeFoldAngle = 19,
  kComa = 21,
  kComaAngle = 23
};

class TSTEMTomographySettings {
public:
  static constexpr long kMinProbeSize = 32, kMaxProbeSize = 2048;

  // The record as the dialog opens it, for a cell a × b [Å] seen along c [Å] (the extent along
  // the beam): field of view N × sampling; defocus −√|Cs λ| (0 for a negative Cs); with Cs the
  // aperture 1.41 (λ/|Cs|)^¼; inner detector angle λ/0.45; the slice count; the scan the whole
  // cell with no offset.
  TSTEMTomographySettings(STEMRecord& record, float a, float b, float c);

  // trunc(c / (0.25 / (k² λ))) with k = N / (3 L), the largest frequency the probe grid keeps.
  int SliceCount() const;
  // The largest scattering angle the sampling allows, near(1000 λ / (3 sampling)) [mrad].
  long LargestAngle() const;
  // The inner detector angle lies within the largest angle.
  bool InnerAngleAllowed() const;

  // One arrow-key step of the target's parameter (right: as the table of the dialog); false,
  // nothing changed, when the step would leave the parameter's range.
  bool Step(TSTEMArrowTarget target, bool right);
  // Typed values; false, nothing changed, when out of range (sampling, aperture > 0; N 32 to
  // 2048; 0 < inner < outer; a scan step or multiplier of at least 1).
  bool SetSampling(float sampling);
  bool SetProbeSize(long n);
  bool SetAperture(float aperture);
  bool SetInnerAngle(float angle);
  bool SetOuterAngle(float angle);
  // The scan step, which also becomes the multiplier.
  bool SetScanStep(long step);
  bool SetScanMultiplier(long multiplier);

  // The scan of the whole cell: the scan area (0, 0, 1, 1), offset 0, and the steps needed to
  // reach or pass near(a / sampling) and near(b / sampling), times the multiplier when
  // `multiplied`.
  void ScanPoints(bool multiplied, long& nx, long& ny);
  // The counts shown on opening: near(a / sampling / step), near(b / sampling / step), times the
  // multiplier when its switch is on and it exceeds 1.
  void OpeningScanPoints(long& nx, long& ny) const;

private:
  void FollowSampling();

  STEMRecord& mRecord;
  float mA, mB, mC;
};
