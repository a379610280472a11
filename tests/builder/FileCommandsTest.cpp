// The structure open dialog's filter, the view toggles, the perspective answer and the default
// file parameters with their radii sets.

#include <gtest/gtest.h>

#include <cstring>

#include "builder/FileCommands.h"
#include "tests/builder/BuilderTestSupport.h"

namespace qrvs::builder::test {
namespace {

TEST(BuilderFileCommands, StructureFilter) {
  const struct {
    const char* name;
    bool listed;
  } rows[] = {{"si.at", true},   {"cell.CEL", true}, {"si.cif", true}, {"si.atom", true},
              {"si.AT", true},   {"w.xyz", true},    {"x.EMS", true},  {"si.txt", false},
              {"README", false}, {"NaCl.Cif", true}, {"si.Xyz", true}, {"a.b.at", true},
              {"at", false},     {"si.ce", false},   {"q.At", true},   {"si.cIf2", true}};
  for (const auto& row : rows) EXPECT_EQ(StructureFileFilter(row.name), row.listed) << row.name;
  EXPECT_NE(StructureFilePatterns().find("*.[cC][iI][fF]*"), std::string::npos) << StructureFilePatterns();
}

TEST(BuilderFileCommands, TogglesAndPerspective) {
  TCapturedState s;
  s.state.view.drawOutline = false;
  EXPECT_TRUE(ToggleDrawOutline(s.state));
  EXPECT_FALSE(ToggleDrawOutline(s.state));
  const bool rotate = s.state.view.realTimeRotate;
  EXPECT_EQ(ToggleRealTimeRotate(s.state), !rotate);
  // Typing 0.5 with the box off turns perspective on.
  s.state.view.perspective = false;
  ApplyPerspective(s.state, "0.5", false, true);
  EXPECT_TRUE(s.state.view.perspective);
  EXPECT_FLOAT_EQ(s.state.view.amountPerspective, 0.5f);
  // An amount that is no viewing distance (the drawing divides by it) keeps the one there was.
  for (const char* none : {"abc", "0", "-3", ""}) {
    ApplyPerspective(s.state, none, false, false);
    EXPECT_FALSE(s.state.view.perspective);
    EXPECT_FLOAT_EQ(s.state.view.amountPerspective, 0.5f) << none;
  }
}

TEST(BuilderFileCommands, RadiiSetsHoldPublishedRadii) {
  const auto covalent = RadiiSet(1);
  const auto vdw = RadiiSet(2);
  ASSERT_TRUE(covalent && vdw);
  // Covalent radii of Cordero et al. (2008): C (sp3) 0.76, Si 1.11, Cu 1.32 Å; van der Waals radii
  // of Alvarez (2013): C 1.77, O 1.50, Si 2.19 Å.
  EXPECT_FLOAT_EQ((*covalent)[5], 0.76f);
  EXPECT_FLOAT_EQ((*covalent)[13], 1.11f);
  EXPECT_FLOAT_EQ((*covalent)[28], 1.32f);
  EXPECT_FLOAT_EQ((*vdw)[5], 1.77f);
  EXPECT_FLOAT_EQ((*vdw)[7], 1.50f);
  EXPECT_FLOAT_EQ((*vdw)[13], 2.19f);
  EXPECT_FALSE(RadiiSet(3));
}

TEST(BuilderFileCommands, DefaultFileParametersScaleTheScreenAtoms) {
  TCapturedState s;
  s.state.covRad.fill(1.0f);
  ScreenAtomRec atom;
  atom.atomicNumber = 14;
  atom.radius = 20;
  s.state.screenAtoms = {atom};
  aPreference record = s.state.preference;
  std::strcpy(record.microscopeName.data(), "TEM");
  const std::int32_t capacity = s.state.maxAtoms;
  record.maxAtoms = capacity * 2;
  record = ApplyDefaultFileParameters(s.state, record, 2);
  EXPECT_EQ(s.state.screenAtoms[0].radius, 44);  // 20 × 2.19 / 1.0, rounded
  EXPECT_FLOAT_EQ(s.state.covRad[13], 2.19f);
  EXPECT_EQ(s.state.maxAtoms, capacity);  // the new capacity waits for the next start
  EXPECT_EQ(s.state.preference.maxAtoms, capacity * 2);
  // No set chosen: the radii stay.
  ApplyDefaultFileParameters(s.state, s.state.preference, 0);
  EXPECT_FLOAT_EQ(s.state.covRad[13], 2.19f);
  EXPECT_EQ(s.state.screenAtoms[0].radius, 44);
  EXPECT_EQ(CutOnCharacter("\xC3\x85" + std::string(14, 'x'), 15), "\xC3\x85" + std::string(13, 'x'));
  EXPECT_EQ(CutOnCharacter(std::string(14, 'x') + "\xC3\x85", 15), std::string(14, 'x'));
}

}  // namespace
}  // namespace qrvs::builder::test
