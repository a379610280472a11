/*
 * Turns a crystal's operator texts and basis into its list of cell atoms. The texts are decoded
 * into a local list that reaches the crystal only when every one was readable. The basis is then
 * handed to the shared expansion, which reports doubtful sites through a callback to the state's
 * alerts, and its result is copied back over the crystal's atoms.
 */
#include "builder/SymmetryExpansion.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "builder/TBuilderState.h"
#include "builder/SpaceGroupCoding.h"
#include "crystal/CellExpansion.h"
#include "numeric/ParallelBlocks.h"
#include "platform/NumberText.h"

namespace qrvs::builder {

namespace {

// The cell of the crystal's basis under ops; false (after TooManyAtoms) when it reaches the
// atom capacity.
bool Expand(const TBuilderState& state, Xtal& crystal, const std::vector<GENERATOR>& ops) {
  // Kept index for index with the crystal's basis, so that the basis numbers in findings and in
  // expanded atoms lead back to the full records.
  std::vector<TExpansionBasisAtom> basis(crystal.basis.size());
  for (std::size_t i = 0; i < basis.size(); ++i) {
    const AtomRec& a = crystal.basis[i];
    basis[i] = {a.atomicNumber, a.x, a.y, a.z, a.occupancy, a.thermal};
  }
  TCellExpansionOptions options;
  options.imageTest = TImageTest::kImagesOfTheAtom;
  // A negative limit becomes 0; cast directly to the unsigned type it would turn into a huge
  // capacity.
  options.capacity = static_cast<std::size_t>(std::max(state.maxAtoms, 0));
  options.found = [&](const TSiteFinding& f) {
    char text[300];
    if (f.kind == TSiteFinding::Kind::kDuplicate) {
      const AtomRec& atom = crystal.basis[f.basis];
      platform::FormatInto(text, sizeof text,
                           "Atom generated from basis atom %d symbol: '%s' at position (%.4f,%.4f,%.4f) occupancy = "
                           "%.4f already exists as atom # %d in the atom list",
                           static_cast<int>(f.basis + 1), atom.symbol ? atom.symbol : "", f.x, f.y, f.z, atom.occupancy,
                           static_cast<int>(f.existing + 1));
    } else {
      platform::FormatInto(text, sizeof text, "Occupancy at (%.4f,%.4f,%.4f) is %.2f ( greater than 1)", f.x, f.y, f.z,
                           f.occupancy);
    }
    // The user's answer goes back to the expansion, which decides from it whether to go on testing
    // sites.
    return state.AlertMultipleSite(text);
  };
  const TCellExpansion cell = ExpandCell(basis, ops, crystal.a, crystal.b, crystal.c, options);
  // The new cell takes the place of the old one in its storage.
  // Every record is written whole, so those the list holds already are not cleared first.
  std::vector<AtomRec>& atoms = crystal.atoms;
  // The list is replaced before the capacity is tested, so a cell that came out full still leaves
  // the atoms it returned in the crystal, although the answer is false.
  atoms.resize(cell.atoms.size());
  numeric::ForEachBlock(static_cast<long>(atoms.size()), 1 << 13, [&](long, long first, long last) {
    for (long i = first; i < last; ++i) {
      const TExpandedAtom& c = cell.atoms[static_cast<std::size_t>(i)];
      AtomRec& atom = atoms[static_cast<std::size_t>(i)];
      // The whole basis record is copied first, for the fields the expansion does not carry, and
      // the position is set after it. The other way round, each image would end up at its basis
      // atom's position. Each block writes only its own indices, so the threads need no lock.
      atom = crystal.basis[c.basis];
      atom.x = c.x, atom.y = c.y, atom.z = c.z;
    }
  });
  if (cell.full) {
    state.TooManyAtoms();
    return false;
  }
  if (cell.duplicates > 0) {
    state.PutMessage(DuplicateAtomsText(cell.duplicates));
  }
  return true;
}

}  // namespace

bool ApplySymops(const TBuilderState& state, Xtal& crystal, std::string* refusal) {
  const auto refuse = [&](const std::string& text) {
    if (refusal != nullptr)
      *refusal = text;
    else
      state.PutMessage(text);
    return false;
  };
  const std::size_t count = crystal.symopText.size();
  // The text at index kMaxSymops is read only when count exceeds it, so that element exists.
  if (count == 0 || count > static_cast<std::size_t>(kMaxSymops))
    return refuse(count == 0 ? std::string("The crystal has no symmetry operators")
                             : "Operator " + std::to_string(kMaxSymops + 1) + " '" + crystal.symopText[kMaxSymops] +
                                   "' is one more than the 192 a crystal can hold: the atoms are not generated");
  // Decoding into a local list lets a bad text in the middle refuse without leaving the crystal
  // with half of its operators replaced.
  std::vector<GENERATOR> ops(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::string& text = crystal.symopText[i];
    if (!DecodeSymopText(text, ops[i]))
      return refuse("Symmetry operator " + std::to_string(i + 1) + " '" + text +
                    "' cannot be read: the atoms are not generated");
  }
  // From here on the new operators stay, even if the expansion then answers false for a full cell;
  // only the refusals above leave the crystal as it was.
  crystal.symop = ops;
  return Expand(state, crystal, crystal.symop);
}

}  // namespace qrvs::builder
