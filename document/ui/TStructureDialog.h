#pragma once
// The structure dialog ("Parameters" / "Parameters"): every parameter of a plain document -
// cell, zone, slicing, thicknesses, tilt and absorption, the microscope, the linear-imaging
// switch and the calculation steps to force or skip. While the user types it keeps the tied cell
// lengths, the three- and four-index forms of a hexagonal zone, the repeat distance, the
// suggested slice count and the pairs of tilt coordinates up to date from the fields alone; on OK
// every field is verified before anything is stored, so that a failed OK followed by Cancel
// leaves the document as it was.

#include <initializer_list>
#include <string>

#include "document/ui/TParameterFieldsDialog.h"
#include "document/StructureParameters.h"

class TQuorvalisDataObject;

class TStructureDialog : public TParameterFieldsDialog {
public:
  explicit TStructureDialog(TQuorvalisDataObject& document);

  bool DoDialogCommand(std::uint32_t cmd) override;
  void DoKeyDownInControl(int controlId, const platform::TKeyEvent& key) override;
  // Verifies every field; on success stores them all and answers 0, else says why and answers the
  // field to correct, having stored nothing.
  short VerifyInput() override;

  // The entries the fields hold now.
  TStructureEntries Entries() const;
  // The length of the lattice vector along the zone of items 122-124, from the cell of items 3-8,
  // shown in item 133.
  void SetRepeatDistance();
  // The suggested slices per repeat distance, 4 λ L gmax² to the nearest whole number (at least
  // 1), shown in item 34.
  void SetNumSubSlices();
  // The crystal rebuilt for the group the picker gave, and the cell fields filled by its lattice.
  void ApplySpaceGroup(short number, bool secondSetting);
  // Runs the live rule of a field after it was typed into (the dialog's key handler).
  void FieldTyped(int id);

private:
  // Whether every one of the fields holds a number.
  bool AllNumbers(std::initializer_list<int> ids) const;

  // Where a pop-up of the box `id` opens: its top-left corner on the screen.
  platform::Point PopUpPoint(int id) const;
  void SetZoneValue(int id, double value);
  void ShowAbsorption();
  bool mHexagonalAxes = false;
};

// Runs the dialog on the document; on OK a structure edit rebuilds crystal, microscope, specimen
// and simulation. Cancel leaves the document as it was. True on OK.
bool RunStructureDialog(TQuorvalisDataObject& document);
