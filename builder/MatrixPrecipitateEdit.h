#pragma once
// What the matrix/precipitate dialog changes, held apart from the program until OK: a copy of the
// settings record, the crystals read while it is open (each read through the structure readers
// into a crystal of its own, after the question about unsaved changes of the crystal it will
// replace), the spot colours and the options of each crystal's lattice. Cancel drops all of it;
// Take puts it into the program at once, with the wavelength of the voltage typed, and computes
// the frames of the pattern.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>

#include "builder/MatrixPrecipitateStruct.h"
#include "builder/StructureReading.h"
#include "builder/TBuilderState.h"
#include "builder/TBuilderRecipLattice.h"

namespace qrvs::builder {

class TMatrixPrecipitateEdit {
public:
  // Copies of the record, the colours and the lattice options of the state's crystals; the
  // scale and tolerance of the record are given to those lattices.
  explicit TMatrixPrecipitateEdit(TBuilderState& state);

  // Crystal k (0 the matrix, 1 to 3 the precipitates) as the dialog sees it.
  const TCrystalSlot& Crystal(int k) const;
  bool Defined(int k) const { return Crystal(k).xtal.defined != 0; }
  TPatternCrystals Crystals() const;
  // The lattice of crystal k whose options the dialog edits; null when it has none.
  TBuilderRecipLattice* Lattice(int k);

  // Reads the file for crystal k. The question about unsaved changes of the crystal it replaces
  // comes first (Cancel, or a save that failed: kCancelled, nothing read). A file that makes no
  // crystal is said by the readers (kFailed) and changes nothing. A crystal read keeps the colour
  // of the one it replaces, gets the record's scale and tolerance, its pattern shown and its
  // in-plane angle set to 0 (all four for the matrix).
  TOpenResult Read(int k, const std::filesystem::path& file);

  // The checks of the relations against the crystals here.
  bool Verify() const;
  // Puts everything into the state: the crystals read (the interface, zone and orientation
  // relation recomputed when defined and A or B changed), colours, lattice options, the record
  // with the wavelength of its voltage, then the frames, each defined crystal's pattern turned
  // by its angle about the viewing direction.
  void Take();

  MatrixPrecipitateStruct record;
  std::array<std::int16_t, 4> colors{255, 255, 255, 255};
  std::array<bool, 4> reload{};  // a file was read for the crystal

private:
  TBuilderState& mState;
  std::array<std::optional<TCrystalSlot>, 4> mRead;
  std::array<std::optional<TBuilderRecipLattice>, 4> mLattices;
};

}  // namespace qrvs::builder
