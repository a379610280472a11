/*
 * Buffers the dialog's edits per crystal in one of two places: a whole slot once a file has been
 * read for it, or else a copy of the lattice the state's crystal has. Lookups prefer the slot that
 * was read and fall back to the state, so the checks run on what the dialog shows before it is
 * stored. Read fills the first buffer and empties the second; Take moves both into the state,
 * stores the record and then has the frames computed from there.
 */
#include "builder/MatrixPrecipitateEdit.h"

#include "builder/CellGeometry.h"
#include "builder/CrystalView.h"
#include "numeric/ElectronConstants.h"
#include "numeric/Rounding.h"
#include "builder/OrientationEntry.h"
#include "builder/OrientationRelation.h"

namespace qrvs::builder {

namespace {

TCrystalId IdOf(int k) { return static_cast<TCrystalId>(k); }

void ShowWith(TBuilderRecipLattice& lattice, const MatrixPrecipitateStruct& record) {
  lattice.scale = record.patternScale;
  lattice.excitationTolerance = record.excitationTolerance;
}

}  // namespace

// A crystal that is undefined or has no lattice gets no copy: its colour stays 255 and Lattice
// returns null until Read supplies one.
TMatrixPrecipitateEdit::TMatrixPrecipitateEdit(TBuilderState& state)
    : record(state.matrixPrecipitate), mState(state) {
  for (int k = 0; k < 4; ++k) {
    const Xtal& x = state.Slot(IdOf(k)).xtal;
    if (!x.defined || !x.recipLattice) continue;
    colors[static_cast<std::size_t>(k)] = x.recipLattice->spotColor;
    mLattices[static_cast<std::size_t>(k)].emplace(*x.recipLattice);
    ShowWith(*mLattices[static_cast<std::size_t>(k)], record);
  }
}

const TCrystalSlot& TMatrixPrecipitateEdit::Crystal(int k) const {
  const auto& read = mRead[static_cast<std::size_t>(k)];
  return read ? *read : mState.Slot(IdOf(k));
}

TPatternCrystals TMatrixPrecipitateEdit::Crystals() const {
  return {&Crystal(0), &Crystal(1), &Crystal(2), &Crystal(3)};
}

// The pointer leads into one of the two buffers, so ask again after a Read for the same crystal,
// which destroys the lattice it pointed to.
TBuilderRecipLattice* TMatrixPrecipitateEdit::Lattice(int k) {
  auto& read = mRead[static_cast<std::size_t>(k)];
  if (read) return read->xtal.recipLattice.get();
  auto& copy = mLattices[static_cast<std::size_t>(k)];
  return copy ? &*copy : nullptr;
}

TOpenResult TMatrixPrecipitateEdit::Read(int k, const std::filesystem::path& file) {
  if (!SettleUnsavedCrystal(mState, IdOf(k))) return TOpenResult::kCancelled;
  std::optional<Xtal> crystal = ReadCrystalFile(mState, file);
  if (!crystal) return TOpenResult::kFailed;
  // Built in a local slot, so that a cell whose matrix cannot be made leaves the earlier buffers
  // as they were.
  TCrystalSlot slot;
  slot.xtal = std::move(*crystal);
  if (!SetTMatrix(slot.T, slot.xtal)) {
    mState.PutMessage("Error reading the input structure file");
    return TOpenResult::kFailed;
  }
  SetSMatrix(slot.S, slot.xtal);
  slot.name = CrystalNameForFile(file, BuilderFileFormatForName(file.filename().string()));
  if (!slot.xtal.recipLattice) slot.xtal.recipLattice = std::make_unique<TBuilderRecipLattice>(record);
  slot.xtal.recipLattice->spotColor = colors[static_cast<std::size_t>(k)];
  ShowWith(*slot.xtal.recipLattice, record);
  mRead[static_cast<std::size_t>(k)] = std::move(slot);
  // The copied options belonged to the crystal now replaced; dropped, they cannot be applied to
  // the new one.
  mLattices[static_cast<std::size_t>(k)].reset();
  reload[static_cast<std::size_t>(k)] = true;
  record.showPattern[static_cast<std::size_t>(k)] = 1;
  if (k == 0)
    record.rotationAngle.fill(0.0f);
  else
    record.rotationAngle[static_cast<std::size_t>(k)] = 0.0f;
  return TOpenResult::kOpened;
}

bool TMatrixPrecipitateEdit::Verify() const {
  return VerifyMatrixPrecipitateRelationShips(mState, Crystals(), record);
}

void TMatrixPrecipitateEdit::Take() {
  bool interfaceCrystal = false;
  for (int k = 0; k < 4; ++k) {
    const std::size_t i = static_cast<std::size_t>(k);
    TCrystalSlot& slot = mState.Slot(IdOf(k));
    if (mRead[i]) {
      slot = std::move(*mRead[i]);
      slot.needsToBeSaved = false;
      mRead[i].reset();
      interfaceCrystal = interfaceCrystal || k < 2;
    } else if (mLattices[i] && slot.xtal.recipLattice) {
      slot.xtal.recipLattice->TakeOptions(*mLattices[i]);
    }
    if (slot.xtal.defined && slot.xtal.recipLattice) slot.xtal.recipLattice->spotColor = colors[i];
  }
  // Done once, after the loop, so that A and B are both in place.
  if (interfaceCrystal) {
    ResetInterfaceAfterCrystalChange(mState);
  }
  // The wavelength follows the voltage as typed.
  record.wavelength = static_cast<float>(ElectronWavelength(record.voltage));
  // Stored before the frames are computed, because SetMatrixPrecipitateRotationMatrices works on
  // the state's record. If it fails, the crystals and settings taken so far remain in the state
  // and the in-plane turns are skipped.
  mState.matrixPrecipitate = record;
  MatrixPrecipitateStruct& r = mState.matrixPrecipitate;
  if (!SetMatrixPrecipitateRotationMatrices(mState)) return;
  // The patterns start unturned, then each defined crystal turns by its angle about the viewing
  // direction.
  for (int k = 0; k < 4; ++k) {
    const std::size_t i = static_cast<std::size_t>(k);
    r.displayMatrix[i] = TMatrix(1.0f);
    Xtal& x = mState.Slot(IdOf(k)).xtal;
    // A zero angle needs no work, since the transform was just set to the unturned matrix.
    // Otherwise the turn stands on the left of the product and so acts last, in the viewing frame
    // whose z is the zone axis.
    if (r.rotationAngle[i] == 0 || !x.defined) continue;
    SetDisRotMatrix(r.displayMatrix[i], TypeRotAxis::kZAxis, DegreeToRad(r.rotationAngle[i]));
    MultiplyMatrix(r.displayMatrix[i], r.transfMatrix[i], x.transform);
  }
}

}  // namespace qrvs::builder
