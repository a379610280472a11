#pragma once
// Slicing a specimen's repeating cell along the beam into n slices of equal thickness t = H / n,
// each written as a structure file of its own (P1, zone [001], cell a, b, t, 90°, 90°, γ) that
// can be opened, simulated or stacked as a layer. The slice boundaries lie 0.001 Å below the
// multiples of t, so an atom on a boundary belongs to the slice above it; an atom within 0.001 Å
// below the top of the cell is the same atom as one at the bottom and goes into slice 0.

#include <filesystem>
#include <string>
#include <vector>

#include "crystal/TAtom.h"
#include "numeric/TVector.h"

class TMicroscope;
class TSpecimen;

// The atoms of the repeating cell of `cell` (its generated atoms, fractional) in slice order,
// each with z made the fraction of its slice's thickness; x and y stay.
std::vector<std::vector<TAtom>> SliceCellAtoms(const TSpecimen& cell, int slices);

struct TSliceFileRequest {
  std::filesystem::path folder;
  std::string baseName;      // files <baseName>_<i>.at
  int slices = 1;
  bool potentials = false;   // the projected potential of each slice file as well
  float endThickness = 100;  // [Å], the thickness the files carry
};

// Cuts the specimen (along `zone` from its crystal, or its mono-layer box) and writes the slice
// files; a slice without atoms is said and not written (its file would not read back). False
// after a message when the slicing stops: memory, a file that cannot be written, a potential
// that cannot be computed.
bool WriteSliceFiles(const TSpecimen& specimen, const TVector& zone, const TMicroscope& microscope,
                     const TSliceFileRequest& request);
