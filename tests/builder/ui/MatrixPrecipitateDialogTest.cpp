// The matrix/precipitate diffraction dialog (144) answered through the platform's modal
// responder: Cancel after a read, a colour, lattice options and a typed zone axis changes
// nothing; OK is refused while the zone axis and the y-normal are not perpendicular and then
// takes the crystal read, the relations and the wavelength of the voltage typed.

#include <gtest/gtest.h>

#include <array>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "builder/CellGeometry.h"
#include "builder/StructureReading.h"
#include "builder/TBuilderState.h"
#include "builder/ui/MatrixPrecipitateDialog.h"
#include "builder/ui/RecipLatticeDrawing.h"
#include "platform/ui/ModalQuestions.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"
#include "platform/ui/SyntheticEvents.h"
#include "tests/builder/ui/ViewWindowTestSupport.h"

namespace qrvs::builder::test {
namespace {

std::filesystem::path BuilderFile(const std::string& name) {
  return std::filesystem::path(QRVS_TEST_DATA_DIR) / "builder" / "files" / name;
}

std::string FieldText(platform::TPlatformWindow& w, int item) { return w.GetControlText(platform::ItemId(item)); }

// A colour as a window of 8 bits a channel holds it.
std::array<int, 3> Shown(const platform::RGBColor& c) { return {c.red >> 8, c.green >> 8, c.blue >> 8}; }

// The centre of the item's rectangle is sampled, so a border or shadow at its edge does not affect
// the result. The pixel goes through Shown, and the expected colour must too, since the low 8 bits
// of each channel are dropped before comparing.
std::array<int, 3> SwatchPixel(platform::TPlatformWindow& w, int item) {
  const platform::Rect r = w.ControlBounds(platform::ItemId(item));
  return Shown(w.Port().GetPixel({(r.left + r.right) / 2, (r.top + r.bottom) / 2}));
}

// Dialog turns answered in order (each with the layout it expects), open panels with the file
// given.
struct TScript {
  // Each question that carries a window uses up one turn from the front. A dialog that stays open
  // after a fill asks again, so one showing of the dialog can take several turns with the same
  // layout.
  std::deque<std::pair<std::string, Fill>> turns;
  std::deque<std::filesystem::path> files;
  platform::ModalResponder Responder() {
    return [this](const platform::TModalQuestion& q) {
      platform::TModalAnswer answer;
      // Files are handed out in order, apart from the turns. With none left the expectation fails
      // and the panel is answered without a file.
      if (q.kind == platform::QuestionKind::OpenPanel) {
        EXPECT_FALSE(files.empty());
        if (!files.empty()) answer.file = files.front(), files.pop_front();
      } else if (q.window != nullptr && !turns.empty()) {
        // The turn is copied and removed before its fill runs, so the fill does not live in an
        // element being destroyed, and a question raised while it runs takes the following turn.
        auto [layout, fill] = turns.front();
        turns.pop_front();
        EXPECT_EQ(q.layout, layout);
        fill(*q.window);
      }
      // For a dialog the answer keeps its default values: what the fill typed and clicked in the
      // window decides the outcome.
      return answer;
    };
  }
};

struct TDialogFixture {
  TDialogFixture() : home("builder-matrix-precipitate") {
    // The hook is installed before the crystal is read, so a complaint from the reading would also
    // end up in messages. It captures this, so the fixture must stay where it was built.
    state.hooks.putMessage = [this](std::string_view text) { messages.emplace_back(text); };
    auto si = ReadCrystalFile(state, BuilderFile("Si.at"));
    EXPECT_TRUE(si.has_value());
    state.Slot(TCrystalId::A).xtal = std::move(*si);
    state.Slot(TCrystalId::A).name = "Si";
    EXPECT_TRUE(state.SetCellMatrices(TCrystalId::A));
  }
  TScratchHome home;
  TBuilderState state;
  std::vector<std::string> messages;
};

TEST(BuilderMatrixPrecipitateDialog, CancelChangesNothing) {
  TDialogFixture f;
  // A copy, not a reference, so that changes made by the dialog would show in the comparison after
  // Cancel.
  const MatrixPrecipitateStruct before = f.state.matrixPrecipitate;
  TScript script;
  script.files = {BuilderFile("Si.cel")};
  script.turns = {
      {"144",
       [](platform::TPlatformWindow& w) {
         EXPECT_EQ(FieldText(w, 8), "Si");
         // The dialog says which crystals its Read… buttons replace.
         EXPECT_NE(FieldText(w, 105).find("matrix replaces crystal A"), std::string::npos);
         EXPECT_NE(FieldText(w, 105).find("precipitate 1 crystal B"), std::string::npos);
         EXPECT_EQ(FieldText(w, 75) + FieldText(w, 76) + FieldText(w, 77), "001");
         EXPECT_EQ(FieldText(w, 81) + FieldText(w, 82) + FieldText(w, 83), "010");
         EXPECT_EQ(FieldText(w, 79), "150");
         EXPECT_EQ(FieldText(w, 95), "200");
         EXPECT_EQ(FieldText(w, 104), "0.025");
         Click(w, 16);
       }},
      {"144",
       [](platform::TPlatformWindow& w) {
         // The read has filled in the name and switched item 19 on without a click on it.
         EXPECT_EQ(FieldText(w, 21), "Si");
         EXPECT_EQ(w.GetControlValue(platform::ItemId(19)), 1);
         // The swatch of precipitate 1 shows the colour picked, over its grey shadow.
         const platform::ColorTable& colors = CanvasColorTable();
         EXPECT_EQ(SwatchPixel(w, 17), Shown(colors[255]));
         Click(w, 17);
         EXPECT_EQ(SwatchPixel(w, 17), Shown(colors[9]));
         // The matrix's own swatch, item 4, must keep colour 255: the pick applies to the
         // precipitate alone.
         EXPECT_EQ(SwatchPixel(w, 4), Shown(colors[255]));
         const platform::Rect r = w.ControlBounds(platform::ItemId(17));
         EXPECT_EQ(Shown(w.Port().GetPixel({r.right, r.bottom})), Shown(colors[250]));
       }},
      {"144", [](platform::TPlatformWindow& w) { Click(w, 5); }},
      {"167",
       [](platform::TPlatformWindow& w) {
         // This inner dialog is accepted with its own button 1, so the value 333 has to be undone
         // by the Cancel of the outer dialog.
         w.SetControlText(platform::ItemId(3), "333");
         Click(w, 1);
       }},
      {"144",
       [](platform::TPlatformWindow& w) {
         // Typing the zone axis [1 1 1] derives a shortest normal to it and resets the angles.
         w.SetControlText(platform::ItemId(98), "12.00");
         for (int item : {75, 76, 77}) {
           w.FocusControl(platform::ItemId(item));
           // Selecting the old text makes the key replace it: item 77 already holds 1 and would
           // otherwise become 11.
           w.SelectControlText(platform::ItemId(item));
           platform::PostKey(w, '1');
         }
       }},
      {"144",
       [](platform::TPlatformWindow& w) {
         const std::string n = FieldText(w, 81) + " " + FieldText(w, 82) + " " + FieldText(w, 83);
         int ones = 0, minusOnes = 0, zeros = 0;
         // The order and sign of the normal are left open. For example, 1 -1 0 gives 1 - 1 + 0 = 0
         // against [1 1 1], and so do its permutations; in a cubic cell no shorter whole-number
         // vector does.
         for (int item : {81, 82, 83}) {
           const std::string t = FieldText(w, item);
           ones += t == "1", minusOnes += t == "-1", zeros += t == "0";
         }
         EXPECT_TRUE(ones == 1 && minusOnes == 1 && zeros == 1) << n;
         EXPECT_EQ(FieldText(w, 98), "0.00");
         Click(w, 2);
       }},
  };
  TQuestionRecorder questions(script.Responder());
  // The callback stands in for the colour picker and returns index 9, which the swatch check in
  // the second turn expects.
  EXPECT_FALSE(ShowMatrixPrecipitateDiffraction(f.state, [](std::int16_t) { return std::int16_t{9}; }));
  // An empty script proves that the dialog did not close before the last turn, so the checks
  // inside the fills all ran.
  EXPECT_TRUE(script.turns.empty());
  EXPECT_FALSE(f.state.Slot(TCrystalId::B).xtal.defined);
  ASSERT_TRUE(f.state.Slot(TCrystalId::A).xtal.recipLattice);
  // The lattice keeps scale 150, not the 333 accepted in the options.
  EXPECT_EQ(f.state.Slot(TCrystalId::A).xtal.recipLattice->scale, 150.0f);
  EXPECT_EQ(f.state.Slot(TCrystalId::A).xtal.recipLattice->spotColor, 255);
  EXPECT_EQ(f.state.matrixPrecipitate.zoneAxis, before.zoneAxis);
  EXPECT_EQ(f.state.matrixPrecipitate.showPattern, before.showPattern);
  EXPECT_TRUE(f.messages.empty());
}

// Each press of OK reports one problem and leaves the dialog open. The first press has both a bad
// index and axes that are not perpendicular, yet only the index is reported; the second likewise
// reports only the voltage.
TEST(BuilderMatrixPrecipitateDialog, OkWaitsForPerpendicularAxesThenTakesAll) {
  TDialogFixture f;
  TScript script;
  script.files = {BuilderFile("Si.cel")};
  script.turns = {
      {"144", [](platform::TPlatformWindow& w) { Click(w, 16); }},
      {"144",
       [](platform::TPlatformWindow& w) {
         for (int item : {75, 76}) w.SetControlText(platform::ItemId(item), "1");
         w.SetControlText(platform::ItemId(77), "0");
         // The normal equals the zone axis [1 1 0], so their product is 1 + 1 + 0 = 2 instead of
         // 0. This stays wrong until the last turn.
         for (int item : {81, 82}) w.SetControlText(platform::ItemId(item), "1");
         w.SetControlText(platform::ItemId(83), "0");
         w.SetControlText(platform::ItemId(95), "100");
         w.SetControlText(platform::ItemId(10), "2.7");  // no index: refused, not read as 2
         Click(w, 1);
       }},
      {"144",
       [](platform::TPlatformWindow& w) {
         EXPECT_EQ(FieldText(w, 10), "2.7");
         w.SetControlText(platform::ItemId(10), "2");  // [2 0 0] in (0 0 1)
         w.SetControlText(platform::ItemId(95), "20000");  // beyond any microscope: refused
         Click(w, 1);
       }},
      {"144",
       [](platform::TPlatformWindow& w) {
         EXPECT_EQ(FieldText(w, 95), "20000");
         w.SetControlText(platform::ItemId(95), "100");
         Click(w, 1);
       }},
      {"144",
       [](platform::TPlatformWindow& w) {
         EXPECT_EQ(FieldText(w, 81), "1");  // the fields stay as typed
         // Now 0.5 - 0.5 + 0 = 0. The y-normal may have fractions, unlike the index in item 10.
         w.SetControlText(platform::ItemId(81), "0.5");
         w.SetControlText(platform::ItemId(82), "-0.5");
         Click(w, 1);
       }},
  };
  TQuestionRecorder questions(script.Responder());
  EXPECT_TRUE(ShowMatrixPrecipitateDiffraction(f.state));
  EXPECT_EQ(f.messages, (std::vector<std::string>{"Indices must be whole numbers between -999 and 999",
                                                  "The voltage must be greater than 0 kV and at most 10000 kV",
                                                  "The zone axis and the y-normal must be perpendicular"}));
  const MatrixPrecipitateStruct& r = f.state.matrixPrecipitate;
  EXPECT_EQ(r.yNormal, TVector(0.5f, -0.5f, 0, 0));
  EXPECT_EQ(r.zoneAxis, TVector(1, 1, 0, 0));
  EXPECT_EQ(r.matrixUVW[0], TVector(2, 0, 0, 0));
  EXPECT_EQ(r.showPattern[1], 1);
  // The relativistic electron wavelength in Å at 100 kV; the initial 200 kV would give about
  // 0.0251.
  EXPECT_NEAR(r.wavelength, 0.0370144f, 5e-7f);
  // Item 104 was never touched, so the value it showed at opening is taken.
  EXPECT_EQ(r.excitationTolerance, 0.025f);
  EXPECT_TRUE(f.state.Slot(TCrystalId::B).xtal.defined);
  // The matrix is viewed down [1 1 0].
  TVector z;
  builder::MultiplyMatrixVector(f.state.Slot(TCrystalId::A).xtal.transform, r.zoneAxis, z);
  EXPECT_NEAR(z.x, 0, 1e-4f);
  EXPECT_NEAR(z.y, 0, 1e-4f);
  // Only the sign is checked, as the length depends on the cell; an axis turned the opposite way
  // would fail here.
  EXPECT_GT(z.z, 0);
}

}  // namespace
}  // namespace qrvs::builder::test
