// The define-layers dialog: its rows, editing through the layer dialog and deleting rows.

#include <gtest/gtest.h>

#include "platform/ui/ModalQuestions.h"
#include "platform/ui/PlatformWindow.h"
#include "multislice/TLayeredSimulation.h"
#include "document/ui/TDefineLayersDialog.h"
#include "tests/multislice/SimulationTestSupport.h"

namespace {

using platform::FourChar;

TEST(DefineLayersDialog, RowsEditAndDelete) {
  TTemporaryFolder folder;
  TSimulationMessages captured;
  TLayerList layers;
  layers.AddLayer({1.95f, "GaAs", {}});
  layers.AddLayer({2.0f, "AlAs", {}});
  layers.AddLayer({3.0f, "InAs", {}});
  TLayeredSimulation simulation(BareSpecimen(1, 1, 1, 90, 1), MicroscopeAt(200), folder / "stack.at", layers);
  EXPECT_EQ(LayerListRows(simulation.mLayers)[0], "1  GaAs  dz = 1.95\u00C5");

  TDefineLayersDialog dialog(simulation);
  EXPECT_EQ(dialog.SelectedLayer(), 0);
  // Editing the second layer through its dialog.
  auto previous = platform::InstallModalResponder([](const platform::TModalQuestion& q) {
    platform::TModalAnswer a;
    if (q.layout != "InfoLay") return a;
    q.window->SetControlText(platform::QrvsId(3), "AlGaAs");
    q.window->SetControlText(platform::QrvsId(4), "2.25");
    a.command = FourChar("ok  ");
    return a;
  });
  dialog.SelectLayer(1);
  EXPECT_TRUE(dialog.DoDialogCommand(FourChar("dg04")));
  platform::InstallModalResponder(std::move(previous));
  EXPECT_EQ(simulation.mLayers.mLayers[1].name, "AlGaAs");
  EXPECT_FLOAT_EQ(simulation.mLayers.GetSliceThickness(1), 2.25f);

  // Deleting the last of three selects the second row; deleting the only one leaves none.
  dialog.SelectLayer(2);
  EXPECT_TRUE(dialog.DoDialogCommand(FourChar("dg03")));
  EXPECT_EQ(simulation.mLayers.NumberOfLayers(), 2);
  EXPECT_EQ(dialog.SelectedLayer(), 1);
  dialog.DoDialogCommand(FourChar("dg03"));
  dialog.DoDialogCommand(FourChar("dg03"));
  EXPECT_EQ(simulation.mLayers.NumberOfLayers(), 0);
  EXPECT_EQ(dialog.SelectedLayer(), -1);
  EXPECT_TRUE(dialog.DoDialogCommand(FourChar("dg04")));  // nothing selected: ignored
  EXPECT_TRUE(captured.messages.empty());
}

}  // namespace
