/*
 * Lists the layers of a simulation and turns the delete, edit and add commands into calls on it.
 * These calls act on the simulation at once, so DefinePhasegratings ignores how the dialog ended
 * and returns the mChanged flag. After a change the rows are rebuilt from mSimulation.mLayers and
 * a row is selected again. RunLayerInfoDialog is handed to ShowLayer and DefineLayer as a callback
 * that asks for the name and thickness.
 */
#include "document/ui/TDefineLayersDialog.h"

#include <cstdio>

#include "app/UserMessages.h"
#include "app/ui/FilePanels.h"
#include "image/ui/DialogFields.h"
#include "platform/Geometry.h"
#include "platform/ui/PlatformWindow.h"
#include "multislice/TLayeredSimulation.h"
#include "platform/FormatText.h"

namespace {

constexpr int kLayerListItem = 7;

// The name and slice thickness of one layer ("layers" / "InfoLay").
class TLayerInfoDialog : public TNibDialog {
public:
  TLayerInfoDialog(const std::string& name, float sliceThickness, int decimals) : TNibDialog("layers", "InfoLay") {
    SetDialogItemText(3, name);
    // The precision comes from `decimals`, and the answer is read back from this text: with 2
    // decimals, 1.9573 is shown as 1.96, and accepting it untouched returns 1.96.
    SetDialogItemText(4, platform::FormatText("%.*f", decimals, double(sliceThickness)));
    SelectDialogItemText(3);
    RequireNumber(4, 0.01, 1000, "The slice thickness of a layer must lie from 0.01 to 1000 \u00C5");
  }
  void CollectDialogInput() override {
    mName = GetDialogItemText(3).value_or("");
    mSliceThickness = float(FieldNumber(*this, 4));
  }
  std::string mName;
  float mSliceThickness = 0;
};

}  // namespace

std::vector<std::string> LayerListRows(const TLayerList& layers) {
  std::vector<std::string> rows;
  for (int i = 0; i < layers.NumberOfLayers(); ++i) {
    char text[96];
    // A row reads like "2  GaAs  dz = 2.83Å". It is cut at 95 bytes, so a very long name loses the
    // end of its row instead of overrunning the buffer.
    std::snprintf(text, sizeof text, "%d  %s  dz = %.2f\u00C5", i + 1, layers.mLayers[std::size_t(i)].name.c_str(),
                  double(layers.GetSliceThickness(i)));
    rows.emplace_back(text);
  }
  return rows;
}

bool RunLayerInfoDialog(std::string& name, float& sliceThickness, int thicknessDecimals) {
  TLayerInfoDialog dialog(name, sliceThickness, thicknessDecimals);
  // The caller's name and thickness are written only after OK; any other ending leaves both
  // untouched.
  if (dialog.DoModal() != 1) return false;
  name = dialog.mName;
  sliceThickness = dialog.mSliceThickness;
  return true;
}

TDefineLayersDialog::TDefineLayersDialog(TLayeredSimulation& simulation)
    : TNibDialog("layers", "NewStackPG"), mSimulation(simulation) {
  RefreshPhasegratingList(0);
}

void TDefineLayersDialog::RefreshPhasegratingList(int selected) {
  if (PlatformWindow() == nullptr) return;
  PlatformWindow()->SetPopupItems(platform::QrvsId(kLayerListItem), LayerListRows(mSimulation.mLayers));
  SelectLayer(selected);
}

int TDefineLayersDialog::SelectedLayer() const {
  // Control values count from 1 and rows from 0, so value 3 is row 2. The range check turns a
  // value without a layer, as in an empty list, into −1.
  const int row = GetControlValue(kLayerListItem) - 1;
  return row >= 0 && row < mSimulation.mLayers.NumberOfLayers() ? row : -1;
}

void TDefineLayersDialog::SelectLayer(int row) {
  if (row >= 0 && row < mSimulation.mLayers.NumberOfLayers()) SetControlValue(kLayerListItem, row + 1);
}

bool TDefineLayersDialog::DoDialogCommand(std::uint32_t cmd) {
  const int row = SelectedLayer();
  switch (cmd) {
    case platform::FourChar("dg03"):
      if (row < 0) return true;
      // The row to select is worked out from the count after the deletion: removing row 2 of 3
      // leaves 2 layers, so row 1 is selected. Removing the only layer asks for row −1, which
      // SelectLayer ignores.
      mSimulation.DeleteLayer(row);
      mChanged = true;
      // The same row, or the one before when the last went.
      RefreshPhasegratingList(row < mSimulation.mLayers.NumberOfLayers() ? row : row - 1);
      return true;
    case platform::FourChar("dg04"):
      if (row < 0) return true;
      // Only an accepted edit sets mChanged, but the rows are rebuilt either way.
      if (mSimulation.ShowLayer(
              row, [](std::string& name, float& thickness) { return RunLayerInfoDialog(name, thickness, 2); }))
        mChanged = true;
      RefreshPhasegratingList(row);
      return true;
    case platform::FourChar("dg05"): {
      const auto file = ChooseOpenFile("Choose the potential file of the layer");
      if (!file) return true;
      // The check looks at the file name alone and comes before DefineLayer, so a file of another
      // kind never reaches the name and thickness prompt.
      if (!IsLayerPotentialFileName(file->filename().string())) {
        PutMessage("A layer is the potential file (.pout) of a simulation");
        return true;
      }
      if (mSimulation.DefineLayer(
              *file, [](std::string& name, float& thickness) { return RunLayerInfoDialog(name, thickness, 4); })) {
        mChanged = true;
        RefreshPhasegratingList(mSimulation.mLayers.NumberOfLayers() - 1);
      }
      return true;
    }
    default:
      return false;
  }
}

bool DefinePhasegratings(TLayeredSimulation& simulation) {
  TDefineLayersDialog dialog(simulation);
  dialog.DoModal();
  return dialog.LayersChanged();
}
