// The structure dialog driven by its fields: the live rules while the user types, the
// verification with one row per failure, a failed OK that stores nothing, the thicknesses in
// whole slices and the notice of an incomplete repeat, and the dialog of a new structure.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <tuple>

#include "app/UserMessages.h"
#include "app/ui/TUserMicroscope.h"
#include "crystal/TCrystal.h"
#include "specimen/TMicroscope.h"
#include "specimen/TSpecimen.h"
#include "platform/ui/ModalQuestions.h"
#include "platform/ui/PlatformWindow.h"
#include "document/TQuorvalisDataObject.h"
#include "multislice/TSimulation.h"
#include "document/ui/TStructureDialog.h"
#include "tests/app/ui/AppTestSupport.h"
#include "tests/support/TestSupport.h"
#include "platform/ui/SyntheticEvents.h"
#include "platform/FormatText.h"

namespace {

namespace fs = std::filesystem;
using platform::FourChar;

using TCapturedMessages = qrvs::test_support::CapturedMessages;

class StructureDialog : public ::testing::Test {
protected:
  // A document of one atom in the group and cell given, along the zone, at 300 kV.
  std::unique_ptr<TQuorvalisDataObject> Document(const std::string& group, const std::string& cell,
                                                 const std::string& zone, const std::string& slices = "1") {
    const fs::path file = mHome.Folder() / "doc.at";
    std::ofstream(file) << "T\n" << group << "\n" << cell << "\n2.0\n" << zone << "\n1 " << slices
                        << "\n1 1\n1 Cu 0 0 0\nLAB6 1.2 60 0.5\n300\n0 0\n100\nNO\n-600\n1.5\n 0 0 0 0\nx,y,z\n";
    auto document = std::make_unique<TQuorvalisDataObject>(file, nullptr);
    EXPECT_TRUE(document->IsOpen()) << (mMessages.messages.empty() ? "" : mMessages.messages.front());
    return document;
  }
  static std::string Text(const TStructureDialog& d, int id) { return d.GetDialogItemText(id).value_or("?"); }
  static void Type(TStructureDialog& d, int id, const std::string& text) {
    d.SetDialogItemText(id, text);
    d.FieldTyped(id);
  }

  TScratchHome mHome{"StructureDialog"};
  TCapturedMessages mMessages;
};

TEST_F(StructureDialog, TiedLengthsFollowTheLattice) {
  struct TCase {
    const char* group;
    int typed;
    std::string a, b, c;
  };
  for (const auto& k : {TCase{"75", 3, "3.905", "3.905", "4.0000"}, TCase{"225", 4, "3.905", "3.905", "3.905"},
                        TCase{"225", 5, "3.905", "3.905", "3.905"}, TCase{"166-2", 3, "3.905", "3.905", "3.905"},
                        TCase{"166", 3, "3.905", "3.905", "4.0000"}, TCase{"14", 3, "3.905", "4.0000", "4.0000"}}) {
    const std::string cell = std::string(k.group) == "166-2" ? "4 4 4 80 80 80"
                             : std::string(k.group).starts_with("166") ? "4 4 4 90 90 120" : "4 4 4 90 90 90";
    auto document = Document(k.group, cell, "0 0 1");
    TStructureDialog dialog(*document);
    Type(dialog, k.typed, "3.905");
    EXPECT_EQ(Text(dialog, 3), k.a) << k.group << " item " << k.typed;
    EXPECT_EQ(Text(dialog, 4), k.b) << k.group << " item " << k.typed;
    EXPECT_EQ(Text(dialog, 5), k.c) << k.group << " item " << k.typed;
  }
}

TEST_F(StructureDialog, ThreeAndFourIndexZonesFollowEachOther) {
  auto hexagonal = Document("194", "3.21 3.21 5.21 90 90 120", "0 0 0 1");
  TStructureDialog dialog(*hexagonal);
  Type(dialog, 122, "1"), Type(dialog, 123, "0"), Type(dialog, 124, "0");
  EXPECT_EQ((std::vector<std::string>{Text(dialog, 29), Text(dialog, 30), Text(dialog, 31), Text(dialog, 32)}),
            (std::vector<std::string>{"2", "-1", "0", "-1"}));
  Type(dialog, 29, "1"), Type(dialog, 30, "0");
  EXPECT_EQ(Text(dialog, 32), "-1");
  EXPECT_EQ((std::vector<std::string>{Text(dialog, 122), Text(dialog, 123), Text(dialog, 124)}),
            (std::vector<std::string>{"2", "1", "0"}));
  // [2 1 0] of a = 3.21 Å with gamma 120°: a√3.
  EXPECT_EQ(Text(dialog, 133), "5.56");
  // An index on its way to a number, or no number at all, converts nothing.
  for (const char* text : {"-", "2,", "1e", "2 x"}) {
    Type(dialog, 29, text);
    EXPECT_EQ((std::vector<std::string>{Text(dialog, 122), Text(dialog, 123), Text(dialog, 124), Text(dialog, 32)}),
              (std::vector<std::string>{"2", "1", "0", "-1"}))
        << text;
    EXPECT_EQ(Text(dialog, 133), "5.56") << text;
  }

  auto cubic = Document("1", "4 4 4 90 90 90", "0 0 1");
  TStructureDialog plain(*cubic);
  Type(plain, 29, "1"), Type(plain, 30, "1"), Type(plain, 31, "0");
  EXPECT_EQ(Text(plain, 122), "1");
  EXPECT_EQ(Text(plain, 123), "1");
  EXPECT_FALSE(plain.PlatformWindow()->IsControlEnabled(platform::QrvsId(122)));
  EXPECT_EQ(Text(plain, 133), "5.66");
}

TEST_F(StructureDialog, TheSuggestedSlicesFollowWavelengthRepeatAndGMax) {
  struct TCase {
    const char* edge;
    const char* gMax;
    const char* slices;
  };
  // 4 λ L gmax² at 300 kV (λ = 0.019687 Å): 1.71 for L = 5.43 Å and 2/Å, 0.43 for 1/Å, 6.3 for 20 Å.
  for (const auto& k : {TCase{"5.43", "2.0", "2"}, TCase{"5.43", "1.0", "1"}, TCase{"20", "2.0", "6"}}) {
    auto document = Document("1", std::string(k.edge) + " " + k.edge + " " + k.edge + " 90 90 90", "0 0 1");
    TStructureDialog dialog(*document);
    Type(dialog, 36, k.gMax);
    EXPECT_EQ(Text(dialog, 34), k.slices) << k.edge << " " << k.gMax;
    // A g-max or a cell edge that is no number leaves the suggestion as it is.
    Type(dialog, 36, "2,0");
    Type(dialog, 3, "5.43 A");
    EXPECT_EQ(Text(dialog, 34), k.slices) << k.edge << " " << k.gMax;
  }
}

// A Laue-circle centre shows its tilt, asin(λ|g|), and its direction from the a axis, when the
// dialog opens and while the user types it: on the a axis of a right-angled cell the direction
// is 0.0 (not "-0.0"), and 180.0 for h < 0. At 300 kV, (0.5, 0) of a 4 Å cell tilts by 2.46 mrad.
TEST_F(StructureDialog, ALaueCentreOnTheAAxisShowsItsTiltAndDirection) {
  auto document = Document("1", "4 4 4 90 90 90", "0 0 1");
  document->GetSpecimen()->mBeamTilt = TVector(0.5f, 0, 0, 0);
  TStructureDialog dialog(*document);
  EXPECT_EQ(Text(dialog, 116), "2.46");
  EXPECT_EQ(Text(dialog, 117), "0.0");
  for (const auto& [h, tilt, direction] : {std::tuple{"-0.5", "2.46", "180.0"}, {"2", "9.84", "0.0"}}) {
    Type(dialog, 46, h);
    EXPECT_EQ(Text(dialog, 116), tilt) << h;
    EXPECT_EQ(Text(dialog, 117), direction) << h;
  }
}

// A tilt typed is kept as typed: the centre it gives is stored whole (not as the two decimals the
// field shows), so the dialog opened again shows the tilt typed, and the centre is the one of
// that tilt, sin θ / λ along a (λ = 0.019687 Å at 300 kV).
TEST_F(StructureDialog, ATypedTiltShowsAsTypedWhenTheDialogOpensAgain) {
  for (const char* typed : {"50", "1500", "12.34"}) {
    SCOPED_TRACE(typed);
    auto document = Document("1", "5.43 5.43 5.43 90 90 90", "0 0 1");
    {
      TStructureDialog dialog(*document);
      Type(dialog, 116, typed);
      Type(dialog, 117, "0");
      mMessages.messages.clear();
      ASSERT_EQ(dialog.VerifyInput(), 0) << (mMessages.messages.empty() ? "" : mMessages.messages.front());
    }
    const double theta = std::atof(typed) * 1e-3;
    EXPECT_NEAR(document->GetSpecimen()->mBeamTilt.x, std::sin(theta) / 0.0196875 * 5.43, 5e-4);
    TStructureDialog again(*document);
    EXPECT_EQ(Text(again, 116), platform::FormatText("%.2f", std::atof(typed)));
  }
}

TEST_F(StructureDialog, EachFailedVerificationNamesItsFieldAndStoresNothing) {
  struct TCase {
    int item;
    const char* value;
    std::string message;
    int returned;
  };
  const std::vector<TCase> cases = {
      {3, "0", "Improper Value for A", 3},
      {5, "10001", "Improper Value for C", 5},
      {6, "181", "Improper Value for Alpha", 6},
      {7, "180", "Improper Value for Beta", 7},
      {8, "0", "Improper Value for Gamma", 8},
      {36, "20.01", "Improper Value for G-max", 36},
      {34, "5001", "Improper Value for number of sub-slices", 34},
      {34, "abc", "Improper Value for number of sub-slices", 34},
      {59, "0", "Improper Value for the Voltage", 59},
      {61, "101", "Improper Value for Cs", 61},
      {65, "-1", "Improper Value for Spread of Defocus", 65},
      {63, "51", "Improper Value for Divergence", 63},
      {30, "101", "Improper Value for the Zone Axis", 30},
      {31, "0", "The Zone Axis [000] is not allowed", 31},
      {38, "0", "Improper Value - 0.00 - for Beg. Thickness", 38},
      {39, "300", "Improper Value - 300.00 - for Incremental Thickness", 39},
      {154, "2.5", "Please Use Min Aperture Size of 0.0\x81-1", 154},
      {71, "-1", "Use Positive Value for Aperture Size", 71},
      {71, "2.5", "Please Use Max Aperture Size between 0.00 and  2.00\x81-1", 71},
      {68, "-50", "Improper Value for Defocus Increment", 68},
      {48, "1001", "Improper Value for Center of Ewald Sphere", 48},
      {74, "-1001", "Improper Value for Center of Aperture", 74},
      {77, "1001", "Improper Value for Center of Optic Axis", 77},
      {88, "11", "Improper Value for Vibration", 88},
      {82, "400", "Improper Value for 2-fold astigmatism", 82},
      {151, "400", "Improper Value Coma", 151},
      {156, "0.05", "Improper Value for min intensity", 156},
      {156, "17", "Improper Value for min intensity", 156},
  };
  for (const auto& k : cases) {
    auto document = Document("1", "4 4 4 90 90 90", "0 1 0");
    const std::string before = document->StructureFileText();
    TStructureDialog dialog(*document);
    // Values before the bad one change too: none of them may be stored.
    dialog.SetDialogItemText(3, "4.5");
    if (k.item == 31) dialog.SetDialogItemText(29, "0"), dialog.SetDialogItemText(30, "0");
    if (k.item == 68) dialog.SetDialogItemText(69, "-100");
    dialog.SetDialogItemText(k.item, k.value);
    mMessages.messages.clear();
    EXPECT_EQ(dialog.VerifyInput(), k.returned) << k.item << " " << k.value;
    EXPECT_EQ(mMessages.messages, std::vector<std::string>{k.message}) << k.item << " " << k.value;
    EXPECT_EQ(document->StructureFileText(), before) << k.item << " " << k.value;
    EXPECT_FALSE(document->IsDirty());
  }
}

// A cell its operators do not keep (a three-fold axis on a cell made right-angled) is refused: a
// file saved with it could not be read again.
TEST_F(StructureDialog, ACellItsOperatorsDoNotKeepIsRefused) {
  const fs::path file = mHome.Folder() / "three.at";
  std::ofstream(file) << "T\n1\n4 4 5 90 90 120\n2.0\n0 0 1\n2 1\n1 1\n1 Cu 0.1 0.2 0\nLAB6 1.2 60 0.5\n300\n0 0\n100\n"
                         "NO\n-600\n1.5\n 0 0 0 0\nx,y,z\n-y,x-y,z\n";
  TQuorvalisDataObject document(file, nullptr);
  ASSERT_TRUE(document.IsOpen()) << (mMessages.messages.empty() ? "" : mMessages.messages.front());
  const std::string before = document.StructureFileText();
  TStructureDialog dialog(document);
  dialog.SetDialogItemText(8, "90");
  mMessages.messages.clear();
  EXPECT_EQ(dialog.VerifyInput(), 3);
  EXPECT_EQ(mMessages.messages, std::vector<std::string>{"Symmetry operator #2 '-y,x-y,z' is no symmetry operation of "
                                                         "this cell: its rotation does not keep the lengths and angles "
                                                         "of the cell"});
  EXPECT_EQ(document.StructureFileText(), before);
  dialog.SetDialogItemText(8, "120");
  EXPECT_EQ(dialog.VerifyInput(), 0) << (mMessages.messages.empty() ? "" : mMessages.messages.back());
}

TEST_F(StructureDialog, AFailedOkThenCancelChangesNothing) {
  auto document = Document("1", "4 4 4 90 90 90", "0 0 1");
  document->SetCalculationState(15);
  const std::string before = document->StructureFileText();
  int round = 0;
  auto previous = platform::InstallModalResponder([&round](const platform::TModalQuestion& q) {
    platform::TModalAnswer answer;
    if (q.kind != platform::QuestionKind::Dialog) return answer;
    if (round == 0) {
      q.window->SetControlText(platform::QrvsId(59), "250");  // typed voltage
      q.window->SetControlText(platform::QrvsId(29), "0");
      q.window->SetControlText(platform::QrvsId(30), "0");
      q.window->SetControlText(platform::QrvsId(31), "0");      // the [000] zone fails
    }
    answer.command = FourChar(round++ == 0 ? "ok  " : "not!");
    return answer;
  });
  EXPECT_FALSE(RunStructureDialog(*document));
  platform::InstallModalResponder(std::move(previous));
  EXPECT_EQ(mMessages.messages, std::vector<std::string>{"The Zone Axis [000] is not allowed"});
  EXPECT_EQ(document->StructureFileText(), before);
  EXPECT_FLOAT_EQ(document->GetMicroscope()->mVoltage, 300);
  EXPECT_EQ(document->mCalculationState, 15);
  EXPECT_FALSE(document->IsDirty());
}

// OK with a new zone puts the mono-layer bounds back to the middle of the cell, unless their sizes
// were given; the same zone keeps them.
TEST_F(StructureDialog, ANewZoneResetsTheMonoLayerBounds) {
  struct TCase {
    const char* zone;
    bool customSizes;
    float expected;
  };
  for (const TCase& k : {TCase{"1", false, 0.5f}, TCase{"0", false, 0.2f}, TCase{"1", true, 0.2f}}) {
    auto document = Document("1", "4 4 4 90 90 90", "0 0 1");
    TSpecimen& specimen = *document->GetSpecimen();
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) specimen.mMonoLayerBounds.m[i][j] = 0.2f;
    specimen.mCustomBoundsSize = k.customSizes;
    auto previous = platform::InstallModalResponder([&k](const platform::TModalQuestion& q) {
      platform::TModalAnswer answer;
      if (q.kind != platform::QuestionKind::Dialog) return answer;
      q.window->SetControlText(platform::QrvsId(30), k.zone);  // [0 1 1], or [0 0 1] as it was
      answer.command = FourChar("ok  ");
      return answer;
    });
    EXPECT_TRUE(RunStructureDialog(*document)) << (mMessages.messages.empty() ? "" : mMessages.messages.front());
    platform::InstallModalResponder(std::move(previous));
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        EXPECT_EQ(specimen.mMonoLayerBounds.m[i][j], k.expected) << k.zone << k.customSizes << " " << i << j;
  }
}

TEST_F(StructureDialog, ThicknessesInWholeSlicesWithOneNoticeOfAnIncompleteRepeat) {
  // a = 5.43 Å along [001] in two slices: d = 2.715 Å; 100 Å is 37 slices = 100.455 Å.
  auto document = Document("1", "5.43 5.43 5.43 90 90 90", "0 0 1", "2");
  document->GetSpecimen()->mSubSlicing = 1;
  gHaveWarnedAboutIncompleteCell = false;  // as after a change of the thicknesses
  for (int run = 0; run < 2; ++run) {
    TStructureDialog dialog(*document);
    dialog.SetControlValue(134, 0);
    dialog.SetDialogItemText(38, "100");
    dialog.SetDialogItemText(40, "100");
    dialog.SetDialogItemText(39, "0");
    mMessages.messages.clear();
    ASSERT_EQ(dialog.VerifyInput(), 0) << (mMessages.messages.empty() ? "" : mMessages.messages.front());
    EXPECT_NEAR(document->GetSpecimen()->mThickness.x, 100.455, 1e-3);
    EXPECT_EQ(mMessages.messages.size(), run == 0 ? 1u : 0u) << "run " << run;
  }
  EXPECT_EQ(document->mCalculationState, 1);
}

// In whole slices (box 134 off) a step below half a slice rounds to none: the series typed would
// be lost, so OK refuses it and says why; a step of a whole slice makes the series.
TEST_F(StructureDialog, AThicknessStepBelowHalfASliceIsRefused) {
  // a = 5.43 Å along [001] in one slice: d = 5.43 Å.
  auto document = Document("1", "5.43 5.43 5.43 90 90 90", "0 0 1");
  const std::string before = document->StructureFileText();
  struct TCase {
    const char* step;
    int returned;
  };
  for (const TCase& c : {TCase{"2.5", 39}, TCase{"5.43", 0}}) {
    TStructureDialog dialog(*document);
    dialog.SetControlValue(134, 0);
    dialog.SetDialogItemText(40, "200");
    dialog.SetDialogItemText(39, c.step);
    mMessages.messages.clear();
    ASSERT_EQ(dialog.VerifyInput(), c.returned) << c.step;
    if (c.returned != 0) {
      EXPECT_EQ(mMessages.messages,
                std::vector<std::string>{"Thicknesses from 100.00 to 200.00 in steps of 2.50 make no series in whole "
                                         "slices of 5.43"});
      EXPECT_EQ(document->StructureFileText(), before);
      EXPECT_FALSE(document->IsDirty());
    } else {
      // 18, 1 and 37 slices.
      EXPECT_NEAR(document->GetSpecimen()->mThickness.x, 18 * 5.43, 1e-3);
      EXPECT_NEAR(document->GetSpecimen()->mThickness.z, 5.43, 1e-3);
      EXPECT_NEAR(document->GetSpecimen()->mThickness.y, 37 * 5.43, 1e-3);
      EXPECT_TRUE(document->IsDirty());
    }
  }
}

TEST_F(StructureDialog, OkStoresTheFieldsAndDecidesWhatRunsAgain) {
  auto document = Document("1", "4 4 4 90 90 90", "0 0 1");
  document->SetCalculationState(15);
  {
    // Within one percent nothing changes.
    TStructureDialog dialog(*document);
    dialog.SetDialogItemText(3, "4.030");
    ASSERT_EQ(dialog.VerifyInput(), 0);
    EXPECT_FLOAT_EQ(document->mCrystal->mA, 4.0f);
    EXPECT_EQ(document->mCalculationState, 15);
  }
  {
    // Cs changes the images only.
    TStructureDialog dialog(*document);
    dialog.SetDialogItemText(61, "0.5");
    ASSERT_EQ(dialog.VerifyInput(), 0);
    EXPECT_FLOAT_EQ(document->GetMicroscope()->mCsA, 5e6f);
    EXPECT_EQ(document->mCalculationState, 7);
    EXPECT_TRUE(document->IsDirty());
  }
  {
    TStructureDialog dialog(*document);
    dialog.SetDialogItemText(3, "4.05");
    ASSERT_EQ(dialog.VerifyInput(), 0);
    EXPECT_FLOAT_EQ(document->mCrystal->mA, 4.05f);
    EXPECT_TRUE(document->mCrystal->mModified);
    EXPECT_EQ(document->mCalculationState, 1);
    EXPECT_EQ(document->GetSimulation()->mCalculationState, 1);
  }
}

}  // namespace

namespace {

TEST_F(StructureDialog, AChosenSpaceGroupFillsTheCellByItsLattice) {
  struct TCase {
    const char* group;
    const char* cell;
    short number;
    bool second;
    const char* typedAlpha;
    std::vector<std::string> fields;  // a b c alpha beta gamma
    bool hexagonal;
  };
  const std::vector<TCase> cases = {
      {"1", "5.43 4 3 80 85 95", 225, false, nullptr, {"5.4300", "5.4300", "5.4300", "90.00", "90.00", "90.00"}, false},
      {"1", "3.2 4 5.2 80 85 95", 194, false, nullptr, {"3.2000", "3.2000", "5.2000", "90.00", "90.00", "120.00"}, true},
      {"1", "4 5 6 80 85 95", 166, true, "60", {"4.0000", "4.0000", "4.0000", "60", "60.00", "60.00"}, false},
      {"1", "4 5 6 80 85 95", 14, false, nullptr, {"4.0000", "5.0000", "6.0000", "90.00", "85.00", "95.00"}, false},
  };
  for (const auto& k : cases) {
    auto document = Document(k.group, k.cell, "0 0 1");
    TStructureDialog dialog(*document);
    if (k.typedAlpha != nullptr) dialog.SetDialogItemText(6, k.typedAlpha);
    dialog.ApplySpaceGroup(k.number, k.second);
    std::vector<std::string> fields;
    for (const int id : {3, 4, 5, 6, 7, 8}) fields.push_back(Text(dialog, id));
    EXPECT_EQ(fields, k.fields) << k.number;
    EXPECT_EQ(document->mCrystal->mSpaceGroup, k.number);
    EXPECT_EQ(document->mCrystal->mHexagonalAxes != 0, k.hexagonal) << k.number;
  }
}

TEST_F(StructureDialog, CancelPutsBackTheSpaceGroupThePickerGave) {
  auto document = Document("1", "4 4 4 90 90 90", "0 0 1");
  const std::string before = document->StructureFileText();
  int round = 0;
  std::vector<std::string> asked;
  short chosen = 0;
  auto previous = platform::InstallModalResponder([&](const platform::TModalQuestion& q) {
    platform::TModalAnswer answer;
    asked.push_back(q.layout);
    if (q.kind == platform::QuestionKind::PopUpMenu) {
      answer.button = 6;  // the cubic groups
    } else if (q.layout == "Parameters") {
      if (round == 1) chosen = document->mCrystal->mSpaceGroup;
      answer.command = FourChar(round++ == 0 ? "dg16" : "not!");
    } else {
      q.window->ClickControl(platform::ItemId(1));  // OK in the chart: its first group, 195
    }
    return answer;
  });
  EXPECT_FALSE(RunStructureDialog(*document));
  EXPECT_EQ(chosen, 195);
  platform::InstallModalResponder(std::move(previous));
  ASSERT_GE(asked.size(), 3u);
  EXPECT_EQ(asked[1], "SpaceGroupMenu");
  EXPECT_EQ(document->mCrystal->mSpaceGroup, 1);
  EXPECT_EQ(document->mCrystal->mNumSymops, 1);
  EXPECT_EQ(document->StructureFileText(), before);
}

}  // namespace

namespace {

TEST_F(StructureDialog, ThePopUpsOfAbsorptionAndPhasePlateState) {
  const fs::path file = mHome.Folder() / "abs.at";
  std::ofstream(file) << "T\n1\n4 4 4 90 90 90\n2.0\n0 0 1\n1 1\n1 1\n1 Cu 0 0 0\n"
                         "P 1.2 60 0.5 0 0 0 0 0 0 0 0 0.5 0.05 0 0 0.1 0 0.01 0 90 180 270 1\n"
                         "300\n0 0\n100\nNO\n-600\n1.5\n 0 0 0 0\nx,y,z\n15\n0 0 0\n2 10 0\n";
  TQuorvalisDataObject document(file, nullptr);
  ASSERT_TRUE(document.IsOpen());
  ASSERT_NE(document.GetMicroscope()->mPhasePlate, nullptr);
  int choice = 0;
  std::vector<std::string> menus;
  auto previous = platform::InstallModalResponder([&](const platform::TModalQuestion& q) {
    platform::TModalAnswer a;
    if (q.kind == platform::QuestionKind::PopUpMenu) {
      menus.push_back(q.layout);
      a.button = choice;
    }
    return a;
  });
  TStructureDialog dialog(document);
  // "None" from a percentage: the potentials held the absorption, so everything runs again.
  choice = 1;
  dialog.DoDialogCommand(FourChar("dg50"));
  EXPECT_EQ(document.GetSpecimen()->mAbsorptionType, 1);
  EXPECT_FLOAT_EQ(document.GetSpecimen()->mAbsorptionPercent, 10);
  EXPECT_EQ(document.mCalculationState, 1);
  EXPECT_TRUE(document.IsDirty());
  // The plate's state: the same state changes nothing, the other clears the image bits.
  document.SetCalculationState(31);
  document.SetDirty(false);
  choice = 2;
  dialog.DoDialogCommand(FourChar("d157"));
  EXPECT_FALSE(document.IsDirty());
  choice = 1;
  dialog.DoDialogCommand(FourChar("d157"));
  EXPECT_FALSE(document.GetMicroscope()->mPhasePlate->mActive);
  EXPECT_EQ(document.mCalculationState, 7);
  EXPECT_TRUE(document.IsDirty());
  platform::InstallModalResponder(std::move(previous));
  EXPECT_EQ(menus, (std::vector<std::string>{"AbsorptionMenu", "PhasePlateStateMenu", "PhasePlateStateMenu"}));
}

}  // namespace

namespace {

// The microscope pop-up lists the user's microscopes and "Unknown"; a pick names the microscope
// at once and puts its values into the fields, which OK stores and Cancel forgets.
TEST_F(StructureDialog, TheMicroscopePopUpFillsTheFieldsFromTheUserList) {
  const std::int16_t keptCount = TUserMicroscope::mNumUserMicroscopes;
  const std::int16_t keptWhich = gWhichMicroscope;
  TUserMicroscope::mNumUserMicroscopes = 0;
  ASSERT_TRUE(AddUserMicroscope("LAB6", 300, 1.2f, 60, 0.5f));
  ASSERT_TRUE(AddUserMicroscope("FEG 200", 200, 0.5f, 30, 0.1f));
  gWhichMicroscope = 1;
  auto document = Document("1", "4 4 4 90 90 90", "0 0 1");
  std::vector<std::vector<std::string>> lists;
  int round = 0;
  auto previous = platform::InstallModalResponder([&](const platform::TModalQuestion& q) {
    platform::TModalAnswer a;
    if (q.kind == platform::QuestionKind::PopUpMenu) {
      lists.push_back(q.buttons);
      a.button = 2;
    } else if (q.layout == "Parameters") {
      a.command = FourChar(round++ == 0 ? "dg57" : "not!");
    }
    return a;
  });
  // Cancel: the name and the selection go back.
  EXPECT_FALSE(RunStructureDialog(*document));
  EXPECT_EQ(document->GetMicroscope()->mName, "LAB6");
  EXPECT_EQ(gWhichMicroscope, 1);
  ASSERT_EQ(lists.size(), 1u);
  EXPECT_EQ(lists[0], (std::vector<std::string>{"LAB6", "FEG 200", "Unknown"}));

  TStructureDialog dialog(*document);
  ASSERT_TRUE(dialog.DoDialogCommand(FourChar("dg57")));
  EXPECT_EQ(Text(dialog, 59), "200.00");
  EXPECT_EQ(Text(dialog, 61), "0.500");
  EXPECT_EQ(Text(dialog, 65), "30.00");
  EXPECT_EQ(Text(dialog, 63), "0.10");
  EXPECT_EQ(gWhichMicroscope, 2);
  EXPECT_EQ(dialog.VerifyInput(), 0);
  const TMicroscope& m = *document->GetMicroscope();
  EXPECT_EQ(m.mName, "FEG 200");
  EXPECT_FLOAT_EQ(m.mVoltage, 200);
  EXPECT_NEAR(m.mCsA * 1e-7, 0.5, 1e-6);
  platform::InstallModalResponder(std::move(previous));
  TUserMicroscope::mNumUserMicroscopes = keptCount;
  gWhichMicroscope = keptWhich;
}

}  // namespace

namespace {

// Every field whose id the dialog fills.
int FieldsNotShownWhole(const platform::TPlatformWindow& window) {
  int hidden = 0;
  for (int id = 1; id < 400; ++id)
    if (window.HasControl(platform::QrvsId(id)) && !window.ControlTextFits(platform::QrvsId(id))) {
      ADD_FAILURE() << "field " << id << " shows part of \"" << window.GetControlText(platform::QrvsId(id)) << "\"";
      ++hidden;
    }
  return hidden;
}

// The dialog fits a screen of 1280 × 720 (less a panel and the title bar), and each number field
// shows its whole value: "1500", not "500".
TEST_F(StructureDialog, FitsTheScreenAndShowsWholeValues) {
  auto document = Document("227", "5.4307 5.4307 5.4307 90 90 90", "1 1 0");
  TStructureDialog dialog(*document);
  platform::TPlatformWindow& window = *dialog.PlatformWindow();
  window.SetControlText(platform::QrvsId(15), "1500");
  window.Show();
  platform::DeliverPostedEvents();
  const platform::Rect bounds = window.Bounds();
  EXPECT_LE(bounds.Width(), 1280);
  EXPECT_LE(bounds.Height(), 660);
  EXPECT_EQ(FieldsNotShownWhole(window), 0);
}

}  // namespace
