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

// A slice thickness that is no number, or none a layer can have, is refused with its reason in
// the layer's dialog, which stays; the layer keeps its thickness.
TEST(DefineLayersDialog, ALayerThicknessThatIsNoNumberIsRefused) {
  TTemporaryFolder folder;
  TLayerList layers;
  layers.AddLayer({1.95f, "GaAs", {}});
  TLayeredSimulation simulation(BareSpecimen(1, 1, 1, 90, 1), MicroscopeAt(200), folder / "stack.at", layers);
  TDefineLayersDialog dialog(simulation);
  const char* const range = "The slice thickness of a layer must lie from 0.01 to 1000 \u00C5";
  const struct {
    const char *typed, *said;
  } rows[] = {{"2,25", "\"2,25\" is not a number: type a decimal point (2.25)"},
              {"2.25 A", "\"2.25 A\" is not a number"},
              {"", range},
              {"0", range},
              {"1e30", range}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.typed);
    TSimulationMessages captured;
    int asked = 0;
    auto previous = platform::InstallModalResponder([&](const platform::TModalQuestion& q) {
      platform::TModalAnswer a;
      if (q.layout != "InfoLay") return a;
      // Typed and OK the first time; the dialog that stays is cancelled.
      a.command = FourChar(asked++ == 0 ? "ok  " : "not!");
      if (asked == 1) q.window->SetControlText(platform::QrvsId(4), row.typed);
      return a;
    });
    dialog.SelectLayer(0);
    dialog.DoDialogCommand(FourChar("dg04"));
    platform::InstallModalResponder(std::move(previous));
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(captured.messages, std::vector<std::string>{row.said});
    EXPECT_FLOAT_EQ(simulation.mLayers.GetSliceThickness(0), 1.95f);
  }
}

}  // namespace
