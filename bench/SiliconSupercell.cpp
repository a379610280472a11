/*
 * Cuts one [110] cell from the cubic diamond cell, then tiles its atoms across the beam and
 * rescales the cell to match.
 */
#include "SiliconSupercell.h"

#include "specimen/SpecimenCell.h"

TSimulationSpecimen SiliconSupercell(int na, int nb, float gMax, int slices) {
  std::vector<TCellAtom> parent;
  const double fcc[4][3] = {{0, 0, 0}, {0, 0.5, 0.5}, {0.5, 0, 0.5}, {0.5, 0.5, 0}};
  for (const auto& f : fcc)
    for (double shift : {0.0, 0.25}) parent.push_back({f[0] + shift, f[1] + shift, f[2] + shift, 14, 0.5f, 1, "Si"});
  TSpecimenCell cell;
  const TVector zone(1, 1, 0, 0);
  BuildSpecimenCell({5.431, 5.431, 5.431, 90, 90, 90}, parent, {1, 1, 0}, {}, cell);
  TSimulationSpecimen s;
  SimulationSpecimenOf(cell, zone, gMax, true, s);
  const std::vector<TPotentialAtom> one = s.atoms;
  s.atoms.clear();
  for (int i = 0; i < na; ++i)
    for (int j = 0; j < nb; ++j)
      for (TPotentialAtom atom : one) {
        // Fractions of the enlarged cell: with na = 7, x = 0.5 in tile i = 3 stays 0.5.
        atom.x = (atom.x + i) / na, atom.y = (atom.y + j) / nb;
        s.atoms.push_back(atom);
      }
  s.a *= na, s.b *= nb;
  s.aStar /= na, s.bStar /= nb;
  // The potential's cell holds its own reciprocal lengths and volume, so they must scale with the
  // tiling too.
  s.potentialCell.aStar /= na, s.potentialCell.bStar /= nb, s.potentialCell.volume *= na * nb;
  s.slicesPerCell = 2;
  s.subSlicing = true;
  // Float division keeps a half repeat: 5 slices give 2.5.
  const float repeats = float(slices) / 2;
  s.thicknessRange = TVector(float(s.c * repeats / 3), float(s.c * repeats), float(s.c * repeats / 3), 0);
  return s;
}
