#pragma once
// The parameters of a convergent-beam calculation that the CBED dialog edits and the
// calculations read; one record, gCBEDRecord, lives for the whole run. Reciprocal lengths in
// 1/Å, lengths in Å.

#include <cstdint>

#include "numeric/TMatrix.h"
#include "numeric/TVector.h"
#include "platform/Geometry.h"

struct CBEDRecord {
  bool useBlochWaves = true;
  // The disc radius follows half the shortest in-zone reflection of the dialog's pattern.
  bool fixedDiscRadius = false;
  bool includePartialDiscs = false;
  TVector zoneAxis{1, 1, 1, 1};
  TVector foilNormal{1, 1, 1, 1};
  TVector laueCentre{0, 0, 0, 0};
  TVector referenceG{2, 2, 2, 2};
  float voltage = 100;         // kV
  float thickness = 1500;      // Å
  float discRadius = -1;       // -1: never through the dialog
  // 16 samples per disc radius draw a disc 32 pixels across, as many tilts as let the defaults
  // finish in about a minute on four cores.
  std::int32_t discSamples = 16;
  // Beams to g-max whose least excitation error over the disc is within maxExcitation, or whose
  // coupling to the incident beam against that error exceeds minStrength. The beams within
  // perturbationLimit of their Bragg condition are diagonalised, the others folded in by Bethe's
  // second-order potentials. On silicon along [110], [111] and [001] at 200 kV and 1500 Å the
  // discs then lie within 2.5 % of the brightest disc of the pattern of every beam to 3.5 1/Å
  // within 25 1/Å² diagonalised (about 950 beams).
  float maxExcitation = 6.0f;  // 1/Å²
  float gMax = 2.0f;
  float minStrength = 0.1f;
  float perturbationLimit = 6.0f;      // strong-beam limit of the beam selection
  float perturbationStrength = 20.0f;  // coupling ratio of the beam selection
  // An absorption of every Bloch wave alike, as a share of U0, on top of the thermal diffuse one
  // (the mean of the absorptive potential, which the calculation always takes).
  float meanAbsorption = 0;
  float dialogScale = 1.0f;  // 1/Å per pixel of the dialog's pattern
  float spare[3] = {1.0f, 1.0f, 0};
  // Top-left, top-right, bottom-left, bottom-right (x, y) of the area to compute.
  // ±0.8 1/Å: an ordinary crystal's first-order discs (copper's 200 at 0.55 1/Å) lie inside.
  float imageCorners[8] = {-0.8f, 0.8f, 0.8f, 0.8f, -0.8f, -0.8f, 0.8f, -0.8f};
  TMatrix crystalToPattern{1.0f};
  TMatrix crystalToDialog{1.0f};
  platform::Rect imageRect;
  // The largest beam set: beyond it the beams most strongly coupled to the incident beam are kept.
  std::int32_t maxBeams = 2000;
  float dialogHalfWidth = 1.0f;  // half-width of the dialog's pattern [1/Å]
};

extern CBEDRecord gCBEDRecord;

// Whether the disc of reflection g falls inside imageRect: its dialog pixel (crystalToDialog × g)
// must lie in imageRect inset by the disc radius in pixels (grown by it with
// includePartialDiscs), left and top edges included, right and bottom excluded.
bool IsWithinImage(const CBEDRecord& record, const TVector& g);
