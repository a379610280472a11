/*
 * Edits the list of bond-distance constraints, each held in the dialog only as the text of its
 * row. ChemicalBondRowText writes such a row and ParseChemicalBondRow reads it back, so the two
 * must agree on the format. Clicking a row loads it into the controls, Edited turns the controls
 * into a record, and the add and replace buttons write that record as a row. CollectDialogInput
 * parses the rows into gChemicalBondData.
 */
#include "refinement/ui/TChemicalBondDialog.h"

#include "app/UserMessages.h"
#include "crystal/ElementData.h"
#include "refinement/ConstraintRows.h"
#include "platform/FormatText.h"
#include "refinement/TRefinementSimulation.h"
#include "refinement/TRelaxationParamRecord.h"
#include "refinement/ui/TTextList.h"
#include "specimen/RefinementState.h"

#include <limits>
#include <optional>
#include <string>
#include <tuple>

#include "app/FieldNumber.h"

using platform::FourChar;

TChemicalBondDialog::TChemicalBondDialog(const std::vector<int>& elements)
    : TNibDialog("Quantitative", "ChemicalConstraints") {
  mFirst = std::make_unique<TTextList>(*this, 3);
  mSecond = std::make_unique<TTextList>(*this, 4);
  mConstraints = std::make_unique<TTextList>(*this, 14);
  for (int z : elements) {
    mFirst->Add(SymbolOf(z));
    mSecond->Add(SymbolOf(z));
  }
  for (const TChemicalBondRecord& r : gChemicalBondData) mConstraints->Add(ChemicalBondRowText(r));
  // The first stored constraint supplies the starting length and weight. Without one the length is
  // 2.00, and the weight depends on the figure of merit: 0.010 for method 0, 0.100 otherwise.
  if (!gChemicalBondData.empty()) {
    SetDialogItemText(8, platform::FormatText("%.2f", gChemicalBondData.front().d0));
    SetDialogItemText(10, platform::FormatText("%.3f", gChemicalBondData.front().strength));
  } else {
    SetDialogItemText(8, "2.00");
    SetDialogItemText(10, gRelaxationParamRecord.comparisonMethod == 0 ? "0.010" : "0.100");
  }
  SetControlValue(18, 1);
  SelectDialogItemText(8);
}

TChemicalBondDialog::~TChemicalBondDialog() = default;

void TChemicalBondDialog::Draw() {
  TNibDialog::Draw();
  for (TTextList* list : {mFirst.get(), mSecond.get(), mConstraints.get()})
    if (list != nullptr) list->Draw();
}

bool TChemicalBondDialog::DoMouseDownInContent(const platform::TMouseEvent& event) {
  // A click in an element list only selects, since Edited reads the selection when a button needs
  // it. A click in the constraint list also raises dg14, which loads the row.
  for (TTextList* list : {mFirst.get(), mSecond.get()})
    if (list->Contains(event.where)) {
      list->Click(event);
      return true;
    }
  if (mConstraints->Contains(event.where)) {
    if (mConstraints->Click(event)) DoDialogCommand(FourChar("dg14"));
    return true;
  }
  return TNibDialog::DoMouseDownInContent(event);
}

// The record may be partly filled when the result is false, so callers use it only on true.
bool TChemicalBondDialog::Edited(TChemicalBondRecord& record) {
  if (mFirst->Selected() < 0 || mSecond->Selected() < 0) return false;
  record.z1 = atomno(mFirst->Rows()[std::size_t(mFirst->Selected())].c_str());
  record.z2 = atomno(mSecond->Rows()[std::size_t(mSecond->Selected())].c_str());
  constexpr double kHuge = std::numeric_limits<float>::max();
  // An empty field gives the usual length and weight.
  const TNumberField length{8,     std::numeric_limits<float>::min(),        kHuge,
                            false, "The bond length must be above 0 \u00c5", TBlankField::kKeepsValue};
  const TNumberField weight{10, 0, kHuge, false, "The weight must be 0 or more", TBlankField::kKeepsValue};
  platform::TPlatformWindow* window = PlatformWindow();
  if (window == nullptr) return false;
  // The length is checked before the weight, and the first refused field ends the edit, so one
  // message appears at a time.
  for (const TNumberField* field : {&length, &weight})
    if (RefuseNumberField(*window, platform::QrvsId(field->item), *field, [](std::string_view t) { PutMessage(t); }))
      return false;
  // An empty length counts as 2.0 and an empty weight as 0.01. The length must be above 0, whereas
  // a weight of 0 is accepted.
  const double d0 = NumberFieldValue(length, GetDialogItemText(8).value_or("")).value_or(2.0);
  const double strength = NumberFieldValue(weight, GetDialogItemText(10).value_or("")).value_or(0.01);
  record.d0 = static_cast<float>(d0);
  record.strength = static_cast<float>(strength);
  record.threeD = GetControlValue(18) != 0 ? 1 : 0;
  // Both symbols must give a positive atomic number, or no constraint is made.
  return record.z1 > 0 && record.z2 > 0;
}

bool TChemicalBondDialog::DoDialogCommand(std::uint32_t cmd) {
  TChemicalBondRecord record;
  if (cmd == FourChar("dg14")) {
    const int row = mConstraints->Selected();
    // Without a selected row, or with one that can't be parsed, the controls stay as they are.
    if (row < 0 || !ParseChemicalBondRow(mConstraints->Rows()[std::size_t(row)], record)) return true;
    SetDialogItemText(8, platform::FormatText("%.2f", record.d0));
    SetDialogItemText(10, platform::FormatText("%.3f", record.strength));
    SelectDialogItemText(8);
    SetControlValue(18, record.threeD != 0 ? 1 : 0);
    // An element missing from the specimen's list gives a negative row, which clears the
    // selection; Edited then refuses until an element is chosen.
    mFirst->Select(mFirst->Find(SymbolOf(record.z1)));
    mSecond->Select(mSecond->Find(SymbolOf(record.z2)));
    mFirst->Draw();
    mSecond->Draw();
    return true;
  }
  if (cmd == FourChar("dg15")) {
    if (!Edited(record)) return true;
    // The limit is tested only when adding, because replacing a row leaves their number unchanged.
    if (static_cast<int>(mConstraints->Rows().size()) >= kMaxChemicalBonds) {
      PutMessage("At most 20 bond-distance constraints can be defined");
      return true;
    }
    mConstraints->Add(ChemicalBondRowText(record));
    // The switch is set on adding, not on OK. The annealing dialog reads it after this dialog
    // closes and ticks its box accordingly.
    gIncludeBondDistances = true;
    return true;
  }
  if (cmd == FourChar("dg16")) {
    mConstraints->Delete(mConstraints->Selected());
    return true;
  }
  if (cmd == FourChar("dg17")) {
    // The selection is tested first, so that Edited can't put up a message about a field when
    // there is no row to replace.
    if (mConstraints->Selected() >= 0 && Edited(record))
      mConstraints->Replace(mConstraints->Selected(), ChemicalBondRowText(record));
    return true;
  }
  return false;
}

void TChemicalBondDialog::CollectDialogInput() {
  // The global list is rebuilt in row order, leaving out rows that can't be parsed. Its first
  // entry supplies the fields at the next opening.
  gChemicalBondData.clear();
  for (const std::string& row : mConstraints->Rows()) {
    TChemicalBondRecord record;
    if (ParseChemicalBondRow(row, record)) gChemicalBondData.push_back(record);
  }
}

void GetChemicalBondData() {
  std::vector<int> elements;
  if (gRefinementSimulation != nullptr) elements = AtomTypeElements(gRefinementSimulation->mSpecimen);
  TChemicalBondDialog dialog(elements);
  dialog.DoModal();
}
