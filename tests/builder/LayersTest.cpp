// Layers of a cross-section from depth-sorted screen atoms, their pop-up texts and the layer bar.

#include <gtest/gtest.h>

#include "builder/Layers.h"
#include "tests/builder/BuilderTestSupport.h"

namespace qrvs::builder::test {
namespace {

// Cuts atoms that carry just a depth into layers and checks the index ranges, the menu texts and
// the resets of the bar and the current layer. SetDepths stores depths in the order given without
// sorting, so the tests list them ascending. Calling CreateLayers again replaces the former
// layers.
void SetDepths(TBuilderState& state, std::initializer_list<float> depths) {
  state.screenAtoms.clear();
  for (float d : depths) {
    ScreenAtomRec a;
    a.rz = d;
    state.screenAtoms.push_back(a);
  }
}

TEST(BuilderLayers, SplitAtHalfAnAngstromFromTheFirstAtom) {
  TCapturedState s;
  // 0.5 lies exactly on the limit and opens the second layer; 1.2 is 0.7 beyond that layer's first
  // atom and opens the third.
  SetDepths(s.state, {0.0f, 0.2f, 0.49f, 0.5f, 0.9f, 1.2f});
  s.state.layers.currentLayer = 2;
  CreateLayers(s.state);
  const auto& layers = s.state.layers.layers;
  ASSERT_EQ(layers.size(), 3u);
  EXPECT_EQ(layers[0].firstAtom, 0);
  EXPECT_EQ(layers[0].lastAtom, 2);
  EXPECT_EQ(layers[1].firstAtom, 3);
  EXPECT_EQ(layers[1].lastAtom, 4);
  EXPECT_EQ(layers[2].firstAtom, 5);
  EXPECT_EQ(layers[2].lastAtom, 5);
  EXPECT_EQ(LayerMenuItems(s.state),
            (std::vector<std::string>{"All Layers", "0.00-0.49", "0.50-0.90", "1.20-1.20"}));
  // Three layers plus the "All Layers" entry make 4; without layers the maximum is 1.
  EXPECT_EQ(s.state.layers.barMaximum, 4);
  EXPECT_EQ(s.state.layers.barValue, 1);
  EXPECT_EQ(s.state.layers.currentLayer, -1);
}

TEST(BuilderLayers, ChainOfCloseAtomsStillSplits) {
  TCapturedState s;
  // Each atom within 0.3 of the previous one; the fourth lies 0.6 beyond the first.
  SetDepths(s.state, {-1.25f, -1.0f, -0.8f, -0.65f});
  CreateLayers(s.state);
  // -0.80 is 0.45 from the first atom and stays. In the text, the second hyphen is a minus sign.
  EXPECT_EQ(LayerMenuItems(s.state), (std::vector<std::string>{"All Layers", "-1.25--0.80", "-0.65--0.65"}));
}

TEST(BuilderLayers, NoScreenAtomsNoLayerAndDeleteResets) {
  TCapturedState s;
  SetDepths(s.state, {1.0f});
  CreateLayers(s.state);
  ASSERT_EQ(s.state.layers.layers.size(), 1u);
  s.state.screenAtoms.clear();
  CreateLayers(s.state);
  EXPECT_TRUE(s.state.layers.layers.empty());
  EXPECT_EQ(LayerMenuItems(s.state), std::vector<std::string>{"All Layers"});
  EXPECT_EQ(s.state.layers.barMaximum, 1);
  s.state.layers.currentLayer = 0;
  DeleteLayers(s.state);
  EXPECT_EQ(s.state.layers.currentLayer, -1);
}

}  // namespace
}  // namespace qrvs::builder::test
