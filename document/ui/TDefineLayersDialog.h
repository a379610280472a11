#pragma once
// The define-layers dialog ("layers" / "NewStackPG"): the layers of a layered simulation, one row
// each with its number, name and slice thickness in the list (control 7), and the buttons that
// delete (3), edit (4) and add (5) a layer. Adding asks for a potential file and then, like
// editing, for the layer's name and slice thickness ("layers" / "InfoLay": items 3 and 4).

#include <string>
#include <vector>

#include "app/ui/TNibDialog.h"

class TLayeredSimulation;
class TLayerList;

class TDefineLayersDialog : public TNibDialog {
public:
  explicit TDefineLayersDialog(TLayeredSimulation& simulation);
  bool DoDialogCommand(std::uint32_t cmd) override;
  // The selected row (from 0), or −1 when there is none.
  int SelectedLayer() const;
  void SelectLayer(int row);
  // Whether a layer was added, edited or deleted.
  bool LayersChanged() const { return mChanged; }

private:
  void RefreshPhasegratingList(int selected);
  TLayeredSimulation& mSimulation;
  bool mChanged = false;
};

// The rows of the list: "<n>  <name>  dz = <thickness>Å".
std::vector<std::string> LayerListRows(const TLayerList& layers);
// The name and slice-thickness dialog of a layer; true on OK with the answers.
bool RunLayerInfoDialog(std::string& name, float& sliceThickness, int thicknessDecimals);
// Runs the dialog on the simulation; true when the layers changed (the structure file holds them).
bool DefinePhasegratings(TLayeredSimulation& simulation);
