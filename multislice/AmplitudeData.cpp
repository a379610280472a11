/*
 * Turns the flat value list of a stored run into a record indexed by step and beam, and reads axis
 * limits and a text table back out of it. AmplitudeRecordOf leaves the phases as stored;
 * UnwrapPhases is a separate step that rewrites them in place. BeamPhaseLimit and
 * AmplitudeTableText read whatever phases the record then holds, so unwrap first if they are to
 * show the unwrapped values.
 */
#include "multislice/AmplitudeData.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "multislice/StoredAmplitudesFile.h"
#include "platform/NumberText.h"

std::optional<TAmplitudeDataRecord> AmplitudeRecordOf(const TStoredAmplitudes& stored) {
  const int beams = int(stored.reflections.size()), steps = stored.slices;
  // Each step and beam needs two floats; a shorter list is refused here, so the copy loop below
  // cannot read past its end.
  if (beams < 1 || steps < 1 || stored.values.size() < std::size_t(2) * std::size_t(beams) * std::size_t(steps))
    return std::nullopt;
  TAmplitudeDataRecord r;
  r.thicknessCount = steps;
  r.beamCount = beams;
  r.sliceThickness = stored.sliceThickness;
  r.beams = stored.reflections;
  r.amplitude.resize(std::size_t(steps) * std::size_t(beams));
  r.phase.resize(r.amplitude.size());
  for (std::size_t k = 0; k < r.amplitude.size(); ++k) {
    r.amplitude[k] = stored.values[2 * k];
    r.phase[k] = stored.values[2 * k + 1];
  }
  double total = 0;
  for (int i = 0; i < steps; ++i) {
    // Steps without a thickness of their own count as sliceThickness: 2 and 3 stored for three
    // steps with a sliceThickness of 4 give 2, 5, 9.
    total += std::size_t(i) < stored.thicknesses.size() ? stored.thicknesses[std::size_t(i)] : stored.sliceThickness;
    r.thicknesses.push_back(float(total));
  }
  return r;
}

void UnwrapPhases(TAmplitudeDataRecord& r) {
  for (int j = 0; j < r.beamCount; ++j)
    for (int i = 1; i < r.thicknessCount; ++i) {
      // Already unwrapped, so turns carry along the steps: 0.9, −0.9, −0.7 becomes 0.9, 1.1, 1.3.
      const float previous = r.Phase(i - 1, j);
      float& p = r.phase[std::size_t(i * r.beamCount + j)];
      if (std::fabs(p - previous) >= 1) {
        const float turn = previous > 0 ? 2.0f : -2.0f;
        p += turn;
        // After 2.5, a phase of −0.9 becomes 1.1, still 1.4 away, and then 3.1.
        if (std::fabs(p - previous) > 1) p += turn;
      }
    }
}

float BeamAmplitudeLimit(const TAmplitudeDataRecord& r, int beam) {
  float largest = 0;
  for (int i = 0; i < r.thicknessCount; ++i) largest = std::max(largest, r.Amplitude(i, beam));
  return 1.2f * largest;
}

float BeamPhaseLimit(const TAmplitudeDataRecord& r, int beam) {
  float largest = 0;
  for (int i = 0; i < r.thicknessCount; ++i) largest = std::max(largest, std::fabs(r.Phase(i, beam)));
  return 1.2f * largest;
}

std::string AmplitudeTableText(const TAmplitudeDataRecord& r, const std::vector<bool>& selected, bool intensity,
                               bool phase) {
  // Beams beyond the end of a short selection list count as not selected.
  auto chosen = [&selected](int j) { return std::size_t(j) < selected.size() && selected[std::size_t(j)]; };
  std::string out = "Thickness\t";
  for (int j = 0; j < r.beamCount; ++j)
    if (chosen(j)) {
      out += intensity ? "Intensity\t" : "Amplitude\t";
      if (phase) out += "Phase[pi]\t";
    }
  out += "\nT[A]\t";
  char text[96];
  for (int j = 0; j < r.beamCount; ++j)
    if (chosen(j)) {
      const auto& b = r.beams[std::size_t(j)];
      std::snprintf(text, sizeof text, "[%ld,%ld,%ld]\t", long(b[0]), long(b[1]), long(b[2]));
      out += text;
    }
  out += "\n";
  for (int i = 0; i < r.thicknessCount; ++i) {
    platform::FormatInto(text, sizeof text, "%.2f\t", double(r.thicknesses[std::size_t(i)]));
    out += text;
    for (int j = 0; j < r.beamCount; ++j) {
      if (!chosen(j)) continue;
      const double a = r.Amplitude(i, j);
      platform::FormatInto(text, sizeof text, "%f\t", intensity ? a * a : a);
      out += text;
      if (phase) {
        platform::FormatInto(text, sizeof text, "%9.5f\t", double(r.Phase(i, j)));
        out += text;
      }
    }
    out += "\n";
  }
  return out;
}
