// The symmetry transformation dialog answered through the platform's modal responder: the
// crystal's lists, a transformation to the primitive cell of silicon, a singular one refused
// with the lists kept, and the crystal unchanged after OK.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "builder/SpaceGroupCoding.h"
#include "builder/SymmetryExpansion.h"
#include "builder/TBuilderState.h"
#include "builder/ui/SymTransformDialog.h"
#include "crystal/ElementData.h"
#include "numeric/Rounding.h"
#include "platform/ui/PlatformWindow.h"
#include "tests/builder/ui/ViewWindowTestSupport.h"

namespace qrvs::builder::test {
namespace {

void SetAxes(platform::TPlatformWindow& w, const std::vector<const char*>& values) {
  for (int k = 0; k < 12; ++k) w.SetControlText(platform::ItemId(7 + k), values[static_cast<std::size_t>(k)]);
}

TEST(BuilderSymTransformDialog, ComputesTheNewSettingOnACopy) {
  TScratchHome home("builder-symtransform");
  TBuilderState state;
  std::vector<std::string> messages;
  state.hooks.putMessage = [&](std::string_view text) { messages.emplace_back(text); };
  Xtal& si = state.CurrentXtal();
  si.a = si.b = si.c = 5.4307f;
  si.alpha = si.beta = si.gamma = DegreeToRad(90.0f);
  si.defined = 1;
  si.spaceGroup = 227;
  ASSERT_TRUE(AssembleSpacegroup(state, si, 227));
  AtomRec atom;
  atom.type = 1, atom.atomicNumber = 14, atom.symbol = ElementSymbol(14);
  si.basis = {atom};
  ASSERT_TRUE(ApplySymops(state, si));
  RebuildTypeList(&si);
  const Xtal before = si;

  TSymTransformDialog dialog(state, si);
  std::vector<std::string> asked;
  TQuestionRecorder questions(Answer(
      {[&](platform::TPlatformWindow& w) {
         EXPECT_EQ(w.GetControlText(platform::ItemId(7)), "1.000");
         EXPECT_EQ(w.GetControlText(platform::ItemId(8)), "0.000");
         EXPECT_EQ(dialog.ListRows(0).size(), si.symopText.size());
         EXPECT_EQ(dialog.ListRows(2), std::vector<std::string>{"Si 0.000,0.000,0.000"});
         EXPECT_EQ(dialog.ListRows(4).size(), 8u);
         EXPECT_TRUE(dialog.ListRows(5).empty());
         // The primitive cell: a′ = (0 ½ ½), b′ = (½ 0 ½), c′ = (½ ½ 0).
         SetAxes(w, {"0", "0.5", "0.5", "0.5", "0", "0.5", "0.5", "0.5", "0", "0", "0", "0"});
         Click(w, TSymTransformDialog::kComputeItem);
       },
       [&](platform::TPlatformWindow& w) {
         EXPECT_EQ(dialog.ListRows(1).size(), 48u);
         EXPECT_EQ(dialog.ListRows(5),
                   (std::vector<std::string>{"Si 0.000,0.000,0.000", "Si 0.250,0.250,0.250"}));
         SetAxes(w, {"1", "0", "0", "2", "0", "0", "0", "0", "1", "0", "0", "0"});
         Click(w, TSymTransformDialog::kComputeItem);
       },
       [&](platform::TPlatformWindow& w) {
         EXPECT_EQ(dialog.ListRows(5).size(), 2u);  // a refused transformation keeps the lists
         // An entry with a decimal comma, and one beyond any change of setting: refused, the
         // lists kept.
         SetAxes(w, {"0", "0,5", "0.5", "0.5", "0", "0.5", "0.5", "0.5", "0", "0", "0", "0"});
         Click(w, TSymTransformDialog::kComputeItem);
         SetAxes(w, {"0", "0.5", "0.5", "0.5", "0", "0.5", "0.5", "0.5", "0", "1e30", "0", "0"});
         Click(w, TSymTransformDialog::kComputeItem);
         EXPECT_EQ(dialog.ListRows(5).size(), 2u);
         Click(w, 1);
       }},
      std::nullopt, asked));
  dialog.Process();
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_NE(messages[0].find("determinant of P is 0"), std::string::npos) << messages[0];
  EXPECT_EQ(messages[1], "\"0,5\" is not a number: type a decimal point (0.5)");
  EXPECT_EQ(messages[2], "The entries of the transformation must lie between -1000000 and 1000000");
  EXPECT_EQ(si.symopText, before.symopText);
  ASSERT_EQ(si.atoms.size(), before.atoms.size());
  for (std::size_t i = 0; i < si.atoms.size(); ++i) EXPECT_EQ(si.atoms[i].x, before.atoms[i].x);
  EXPECT_EQ(si.a, before.a);
}

}  // namespace
}  // namespace qrvs::builder::test
