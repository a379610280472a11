#pragma once
// Convergent-beam patterns by Bloch waves and by multislice: what they read of the crystal and
// what they produce.
//
// A pattern is a real W × H array of the record's image area at Δ = discRadius / discSamples [1/Å]
// per pixel, x to the right along the reference reflection, y upwards (row 0 at the top). Every
// reflection disc holds the intensities of that reflection for the incident tilts of the disc.

#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "crystal/TUnitCell.h"

#include "specimen/ScatteringFactors.h"
#include "numeric/TVector.h"
#include "multislice/CBEDBeams.h"

class TArray;
struct CBEDRecord;

struct TBlochAtom {
  std::string symbol;
  short z = 0;
  short type = 1;      // from 1, into the scattering factors
  double x = 0, y = 0, zf = 0;  // fractional position
  float thermal = 0;   // B [Å²]
  float occupancy = 1;
};

// The crystal as the Bloch-wave method reads it.
struct TBlochCBEDCrystal {
  TUnitCell cell{0, 0, 0, std::numbers::pi_v<float> / 2, std::numbers::pi_v<float> / 2, std::numbers::pi_v<float> / 2};
  std::vector<TBlochAtom> atoms;
  std::vector<float> typeZ;              // per type
  TScatteringParameters factors;         // per type
  // Two reciprocal vectors perpendicular to the zone that, with the zone, generate the lattice.
  TVector g1, g2;
};

struct TCBEDPattern {
  std::unique_ptr<TArray> pattern;
  std::string name;
  long beams = 0;  // beams of the structure matrix
  long tilts = 0;
  std::vector<TBeamIndices> discs;  // the reflections drawn
  TCBEDPattern();
  ~TCBEDPattern();
  TCBEDPattern(TCBEDPattern&&) noexcept;
  TCBEDPattern& operator=(TCBEDPattern&&) noexcept;
};

// The tilts (ix, iy) of a disc of radius r samples: ix² + iy² ≤ r², iy outer from −r, ix inner.
std::vector<std::pair<long, long>> CBEDDiscTilts(long radius);

// Whether the record's pattern can be made: at most 2048 samples per disc radius, 8192 beams and
// 16384 pixels a side (said when not).
bool CBEDPatternSizeFits(const CBEDRecord& record);

// The Bloch-wave pattern of the record (zone, foil normal, Laue centre, reference reflection,
// voltage, thickness, disc, beam limits, image area); tilts on worker threads. True when the
// pattern was made; false (said) for too many beams, a failed diagonalisation or solve, or a stop.
bool CalculateBlochWaveCBEDPattern(const TBlochCBEDCrystal& crystal, const CBEDRecord& record, TCBEDPattern& out,
                                   int maxThreads = 0);

class TCrystal;
// The crystal's cell, atoms of the unit cell and their types with the built-in scattering
// factors, and the in-zone generators of the record's zone (the reference reflection and a second
// one perpendicular to the zone). False (said) when a type has no scattering factors or the zone
// has no two in-zone reflections.
bool BlochCBEDCrystalOf(TCrystal& crystal, const CBEDRecord& record, TBlochCBEDCrystal& out);
