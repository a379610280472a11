/*
 * Edits two lists of element symbols, available and active, and writes the active one back to the
 * globals as atomic numbers. SymbolOf converts on the way in and atomno on the way out. A click
 * selects a row in a TTextList and is passed on as a dialog command, so DoDialogCommand handles
 * both selection and the move buttons and ends each time in UpdateButtons. Moves change only the
 * lists until CollectDialogInput runs.
 */
#include "refinement/ui/TActiveElementsDialog.h"

#include "crystal/ElementData.h"
#include "crystal/TCrystal.h"
#include "platform/ui/PlatformWindow.h"
#include "refinement/ConstraintRows.h"
#include "refinement/TRefinementSimulation.h"
#include "refinement/ui/TTextList.h"

#include <algorithm>

using platform::FourChar;
using platform::QrvsId;

TActiveElementsDialog::TActiveElementsDialog(const std::vector<int>& elements)
    : TNibDialog("Quantitative", "ActiveElements") {
  mAvailable = std::make_unique<TTextList>(*this, 3);
  mActive = std::make_unique<TTextList>(*this, 4);
  // The count is held between 0 and the vector's size, so the end iterator stays in range: a count
  // of 5 with 3 stored numbers gives 3.
  const std::size_t n = std::min<std::size_t>(std::size_t(std::max<int>(gNumActiveElements, 0)), gActiveElementNumber.size());
  const auto activeEnd = gActiveElementNumber.begin() + static_cast<long>(n);
  for (int z : elements)
    if (std::find(gActiveElementNumber.begin(), activeEnd, z) == activeEnd) mAvailable->Add(SymbolOf(z));
  if (!mAvailable->Rows().empty()) mAvailable->Select(0);
  // Active elements are listed even when `elements` lacks them, so one kept from another specimen
  // can still be moved out.
  for (auto it = gActiveElementNumber.begin(); it != activeEnd; ++it) mActive->Add(SymbolOf(*it));
  mActive->Select(-1);
  UpdateButtons();
}

TActiveElementsDialog::~TActiveElementsDialog() = default;

void TActiveElementsDialog::UpdateButtons() {
  if (mAvailable->Selected() >= 0) EnableControlByID(QrvsId(7));
  else DisableControlByID(QrvsId(7));
  if (mActive->Selected() >= 0) EnableControlByID(QrvsId(8));
  else DisableControlByID(QrvsId(8));
}

void TActiveElementsDialog::Draw() {
  TNibDialog::Draw();
  if (mAvailable) mAvailable->Draw();
  if (mActive) mActive->Draw();
}

bool TActiveElementsDialog::DoMouseDownInContent(const platform::TMouseEvent& event) {
  if (mAvailable->Contains(event.where)) {
    if (mAvailable->Click(event)) DoDialogCommand(FourChar("dg03"));
    return true;
  }
  if (mActive->Contains(event.where)) {
    if (mActive->Click(event)) DoDialogCommand(FourChar("dg04"));
    return true;
  }
  return TNibDialog::DoMouseDownInContent(event);
}

bool TActiveElementsDialog::DoDialogCommand(std::uint32_t cmd) {
  if (cmd == FourChar("dg03") || cmd == FourChar("dg04")) {
    UpdateButtons();
    return true;
  }
  const bool toActive = cmd == FourChar("dg07");
  if (!toActive && cmd != FourChar("dg08")) return false;
  TTextList& from = toActive ? *mAvailable : *mActive;
  TTextList& to = toActive ? *mActive : *mAvailable;
  const int row = from.Selected();
  if (row >= 0) {
    // The text is copied because Delete removes the row it comes from.
    const std::string text = from.Rows()[std::size_t(row)];
    from.Delete(row);
    // With no row selected after a move, UpdateButtons disables the button until another row is
    // picked.
    from.Select(-1);
    if (to.Find(text) < 0) to.Add(text);
  }
  UpdateButtons();
  return true;
}

void TActiveElementsDialog::CollectDialogInput() {
  gActiveElementNumber.clear();
  for (const std::string& row : mActive->Rows()) {
    const int z = atomno(row.c_str());
    // A symbol without a positive atomic number is dropped, so the count is taken from the vector
    // afterwards.
    if (z > 0) gActiveElementNumber.push_back(static_cast<std::int16_t>(z));
  }
  gNumActiveElements = static_cast<std::int16_t>(gActiveElementNumber.size());
}

void SetActiveElements() {
  std::vector<int> elements;
  if (gRefinementSimulation != nullptr) elements = AtomTypeElements(gRefinementSimulation->mSpecimen);
  TActiveElementsDialog dialog(elements);
  dialog.DoModal();
}
