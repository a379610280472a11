#pragma once
// The beam amplitudes of a multislice run as the amplitude window shows them: per thickness step
// and beam the amplitude and the phase (in units of π), the beams' indices and the specimen
// thickness after each step; the phases made continuous along the thickness, the largest values
// for the axes, and the table the window writes as text.

#include <array>
#include <optional>
#include <string>
#include <vector>

struct TStoredAmplitudes;

struct TAmplitudeDataRecord {
  int thicknessCount = 0;  // N_t
  int beamCount = 0;       // N_b
  float sliceThickness = 0;  // [Å]
  // Element i·N_b + j: step i, beam j.
  std::vector<float> amplitude;
  std::vector<float> phase;  // [π]
  std::vector<std::array<short, 3>> beams;
  std::vector<float> thicknesses;  // [Å], the specimen's thickness after each step

  float Amplitude(int step, int beam) const { return amplitude[std::size_t(step * beamCount + beam)]; }
  float Phase(int step, int beam) const { return phase[std::size_t(step * beamCount + beam)]; }
};

// The record of a stored-amplitudes file; the thickness after step i is the sum of the slice
// thicknesses up to it. Nothing for a file without beams or slices.
std::optional<TAmplitudeDataRecord> AmplitudeRecordOf(const TStoredAmplitudes& stored);

// Along the steps of each beam: a jump of 1 or more from the previous step's phase is taken back
// by 2 (added when the previous phase is positive, subtracted otherwise), once more when the jump
// is then still above 1. So 0.9, −0.9 becomes 0.9, 1.1.
void UnwrapPhases(TAmplitudeDataRecord& record);

// 1.2 times the beam's largest amplitude (at least 0) and largest absolute phase.
float BeamAmplitudeLimit(const TAmplitudeDataRecord& record, int beam);
float BeamPhaseLimit(const TAmplitudeDataRecord& record, int beam);

// The tab-separated table of the selected beams: a line of column names ("Thickness", then per
// beam "Intensity" or "Amplitude" and with `phase` "Phase[pi]"), a line of units and indices
// ("T[A]", then "[h,k,l]" per beam), and a line per step: the thickness ("%.2f"), the intensity
// or amplitude ("%f") and the phase ("%9.5f") of each selected beam, every value followed by a tab.
std::string AmplitudeTableText(const TAmplitudeDataRecord& record, const std::vector<bool>& selected, bool intensity,
                               bool phase);
