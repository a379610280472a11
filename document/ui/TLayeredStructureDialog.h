#pragma once
// The parameter dialog of a layered document ("layers" / "Parameters"): the layers' common cell
// (a, b, gamma) and g-max, the number of layers and the stacking sequence with its total
// thickness, the thickness and defocus series, the tilts, the microscope and the calculation
// steps. Its zone is always [001] and it has no atoms and no slicing. Like the structure dialog
// it verifies every field before it stores any, and the caller puts back on Cancel what its
// buttons changed at once (sequence, absorption, stored reflections, plate, microscope).

#include <string>

#include "document/ui/TParameterFieldsDialog.h"
#include "document/StructureParameters.h"

class TQuorvalisDataObject;
class TLayerList;

class TLayeredStructureDialog : public TParameterFieldsDialog {
public:
  explicit TLayeredStructureDialog(TQuorvalisDataObject& document);

  bool DoDialogCommand(std::uint32_t cmd) override;
  void DoKeyDownInControl(int controlId, const platform::TKeyEvent& key) override;
  short VerifyInput() override;

  TStructureEntries Entries() const;
  // The live rule of a field after it was typed into.
  void FieldTyped(int id);
  // Runs the define-layers dialog on the document's simulation; with layers, shows the cell, the
  // g-max and the number of layers they gave.
  void DefineLayers();
  // Runs the stacking dialog on the document's layers and shows the new sequence and total.
  void StackLayers();
  // Whether layers were added, edited or deleted through the dialog (Cancel keeps them).
  bool LayersDefined() const { return mLayersDefined; }

private:
  void ShowSequence();
  TLayerList& mLayers;
  bool mLayersDefined = false;
};

// The sequence text as item 20 shows it: cut to 15 characters and "..." when longer than 14.
std::string ShortSequenceText(const std::string& text);

// Runs the dialog on a layered document; OK stores the fields and rebuilds what they changed,
// Cancel puts the document back as it was. True on OK.
bool RunLayeredStructureDialog(TQuorvalisDataObject& document);
