// The specimen's dialogs that reach the simulation, run offscreen through their layouts: the
// tilt-series dialog and the tilt-series command around it, the mono layer's bounds dialog with
// its export and its menu command, and the microscope pop-up of the structure dialog.

#include <gtest/gtest.h>

#include <array>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "app/UserMessages.h"
#include "tests/support/TestSupport.h"
#include "app/ui/TUserMicroscope.h"
#include "specimen/SpecimenUserHooks.h"
#include "crystal/ElementData.h"
#include "crystal/StructureFileReaders.h"
#include "crystal/TCrystal.h"
#include "specimen/TMicroscope.h"
#include "specimen/TSpecimen.h"
#include "platform/ui/ModalQuestions.h"
#include "platform/ui/PlatformWindow.h"
#include "numeric/TArray.h"
#include "multislice/CalculationRecords.h"
#include "multislice/STEMImage.h"
#include "multislice/STEMRecord.h"
#include "multislice/SpecimenDialogRules.h"
#include "document/TQuorvalisDataObject.h"
#include "multislice/TSimulation.h"
#include "multislice/TiltSeries.h"
#include "app/ui/TDisplayWindow.h"
#include "document/ui/SimulationDocumentCommands.h"
#include "document/ui/SpecimenSimulationDialogs.h"
#include "crystal/ui/TBoundsCrystal.h"
#include "document/ui/TChangeSpecimenBoundsWindow.h"
#include "document/ui/TNewDefineTiltSeriesWindow.h"
#include "document/ui/TStructureDialog.h"
#include "multislice/ui/TSTEMParameterDialog.h"
#include "tests/app/ui/AppTestSupport.h"
#include "platform/ui/Port.h"

namespace {

namespace fs = std::filesystem;
using platform::FourChar;
using platform::QrvsId;

using TSpecimenDialogMessages = qrvs::test_support::CapturedMessages;

// Answers dialogs by filling them and pressing a command, save panels with a file and pop-up
// menus with an item; keeps what was asked.
class TSpecimenAnswers {
public:
  using Fill = std::function<void(platform::TPlatformWindow&)>;
  TSpecimenAnswers(const char* command, Fill fill, fs::path saveAs = {}, int popUpItem = 0)
      : mCommand(command), mFill(std::move(fill)), mSaveAs(std::move(saveAs)), mPopUpItem(popUpItem) {
    mPrevious = platform::InstallModalResponder([this](const platform::TModalQuestion& q) {
      asked.push_back(q);
      platform::TModalAnswer answer;
      if (q.kind == platform::QuestionKind::Dialog) {
        if (mFill) mFill(*q.window);
        answer.command = FourChar(mCommand);
      } else if (q.kind == platform::QuestionKind::SavePanel) {
        if (!mSaveAs.empty()) answer.file = mSaveAs;
      } else if (q.kind == platform::QuestionKind::PopUpMenu) {
        answer.button = mPopUpItem;
      }
      return answer;
    });
  }
  ~TSpecimenAnswers() { platform::InstallModalResponder(mPrevious); }
  std::vector<platform::TModalQuestion> asked;

private:
  const char* mCommand;
  Fill mFill;
  fs::path mSaveAs;
  int mPopUpItem;
  platform::ModalResponder mPrevious;
};

// The specimen dialogs connected for one test.
class TSpecimenDialogHooks {
public:
  TSpecimenDialogHooks() {
    mPrevious = InstallSpecimenUserHooks({});
    InstallSpecimenSimulationDialogs();
  }
  ~TSpecimenDialogHooks() { InstallSpecimenUserHooks(mPrevious); }

private:
  TSpecimenUserHooks mPrevious;
};

class SpecimenSimulationDialogs : public ::testing::Test {
protected:
  // A P1 document of copper at the origin and oxygen at the centre of a 4 × 5 × 6 Å cell, seen
  // along [001]; a mono layer when asked.
  std::unique_ptr<TQuorvalisDataObject> Document(bool monoLayer) {
    const fs::path file = mHome.Folder() / "box.at";
    std::ofstream(file) << "T\n1\n4 5 6 90 90 90\n2.0\n0 0 1\n1 1\n2 2\n1 Cu 0 0 0\n2 O 0.5 0.5 0.5\n"
                        << "LAB6 1.2 60 0.5\n300\n0 0\n6\nNO\n-600\n1.5\n 0 0 0 0\nx,y,z\n";
    auto document = std::make_unique<TQuorvalisDataObject>(file, nullptr);
    EXPECT_TRUE(document->IsOpen()) << (mMessages.messages.empty() ? "" : mMessages.messages.front());
    if (monoLayer && document->IsOpen()) {
      TSpecimen& s = *document->GetSpecimen();
      s.mMonoLayer = true;
      s.Update(s.mParentCrystal);
    }
    return document;
  }
  static std::string Text(const TNibDialog& d, int id) { return d.GetDialogItemText(id).value_or("?"); }

  TScratchHome mHome{"SpecimenSimulationDialogs"};
  TSpecimenDialogMessages mMessages;
};

// ---- Tilt series ------------------------------------------------------------------------------

TEST_F(SpecimenSimulationDialogs, TiltDialogOpensOnImagesWithTheRecord) {
  auto document = Document(false);
  TTiltSeriesRecord record;
  record.Initialize(*document->GetSimulation());
  record.outputKind = 5;  // STEM images chosen last time
  record.startAngle = -60;
  record.outputDataType = 3;
  TNewDefineTiltSeriesWindow dialog(document->GetSpecimen(), record);
  EXPECT_EQ(record.outputKind, 4);
  for (int k = 0; k < 6; ++k) EXPECT_EQ(dialog.GetControlValue(30 + k), k == 4 ? 1 : 0) << k;
  EXPECT_EQ(dialog.GetControlValue(5), 2);  // about y after a structure was opened
  EXPECT_EQ(Text(dialog, 6), "-60");
  EXPECT_EQ(Text(dialog, 11), "box_");
  EXPECT_EQ(Text(dialog, 23), "-600");
  EXPECT_EQ(Text(dialog, 26), "-600");
  EXPECT_EQ(Text(dialog, 21), "0");
  EXPECT_EQ(dialog.GetControlValue(15), 3);
}

TEST_F(SpecimenSimulationDialogs, OutputKindsChooseScaleAndDataTypes) {
  auto document = Document(false);
  struct TCase {
    const char* radio;
    bool singleStack;
    int dataType;
    bool menu;
    const char* scale;
    std::vector<int> offered;  // items that may be chosen
  };
  const std::vector<TCase> cases = {
      {"dg30", false, 7, true, "1", {1, 2, 3, 4, 5, 6, 7}},
      {"dg30", true, 7, true, "1", {1, 3, 7}},
      {"dg31", false, 9, false, "1", {9}},
      {"dg32", true, 7, true, "5000", {1, 3, 7}},
      {"dg33", false, 7, false, "1", {9}},
      {"dg34", false, 7, true, "5000", {1, 2, 3, 4, 5, 6, 7}},
      {"dg35", false, 7, true, "1", {7}},
  };
  for (const auto& c : cases) {
    TTiltSeriesRecord record;
    TNewDefineTiltSeriesWindow dialog(document->GetSpecimen(), record);
    dialog.DoDialogCommand(FourChar(c.singleStack ? "dg28" : "dg29"));
    dialog.DoDialogCommand(FourChar(c.radio));
    EXPECT_EQ(dialog.GetControlValue(15), c.dataType) << c.radio;
    EXPECT_EQ(dialog.DataTypeMenuEnabled(), c.menu) << c.radio;
    EXPECT_EQ(Text(dialog, 16), c.scale) << c.radio;
    std::vector<int> offered;
    for (int i = 0; i < kTiltDataTypeCount; ++i)
      if (dialog.DataTypeStates()[std::size_t(i)]) offered.push_back(i + 1);
    EXPECT_EQ(offered, c.offered) << c.radio << " single stack " << c.singleStack;
  }
  // STEM images: one stack, no focal series.
  TTiltSeriesRecord record;
  record.focusSeries = true;
  TNewDefineTiltSeriesWindow dialog(document->GetSpecimen(), record);
  dialog.DoDialogCommand(FourChar("dg35"));
  EXPECT_EQ(dialog.GetControlValue(24), 0);
  EXPECT_EQ(dialog.GetControlValue(28), 1);
  EXPECT_EQ(dialog.GetControlValue(29), 0);
}

TEST_F(SpecimenSimulationDialogs, HandRotationsTurnTheMonoLayerAndRedefinitionStartsAgain) {
  if (!KeysCanBeTyped()) GTEST_SKIP() << "xdotool is needed";
  auto document = Document(true);
  TSpecimen& s = *document->GetSpecimen();
  ASSERT_TRUE(s.mMonoLayer);
  const std::vector<TAtom> before(s.mGeneratedAtoms.begin(), s.mGeneratedAtoms.begin() + s.mNumAtoms);
  TTiltSeriesRecord record;
  TNewDefineTiltSeriesWindow dialog(&s, record);
  // On the screen: the step typed, then "x +" five times, "y -" and "y +" pressed.
  RunShownDialog(dialog, [&](platform::TPlatformWindow& w) {
    const auto shows = [&](int id, const std::string& text) {
      return [&, id, text] { return Text(dialog, id) == text; };
    };
    EXPECT_TRUE(TypeOverField(w, 9, "5"));
    for (int i = 1; i <= 5; ++i) EXPECT_TRUE(PressButtonByKey(w, 101, shows(21, std::to_string(-5 * i))));
    EXPECT_TRUE(PressButtonByKey(w, 104, shows(22, "5")));
    EXPECT_TRUE(PressButtonByKey(w, 103, shows(22, "0")));
    // Five steps of 5° about x are one turn of 25° about the box centre: y and z of each atom
    // turn in the plane normal to x, measured in Å.
    const double t = 25 * std::numbers::pi / 180;
    for (std::size_t i = 0; i < before.size(); ++i) {
      const double y = (before[i].y - 0.5) * s.mB, z = (before[i].z - 0.5) * s.mC;
      EXPECT_NEAR(s.mGeneratedAtoms[i].x, before[i].x, 1e-5);
      EXPECT_NEAR(s.mGeneratedAtoms[i].y, (std::cos(t) * y + std::sin(t) * z) / s.mB + 0.5, 1e-5) << i;
      EXPECT_NEAR(s.mGeneratedAtoms[i].z, (-std::sin(t) * y + std::cos(t) * z) / s.mC + 0.5, 1e-5) << i;
    }
    // A redefinition (Redefine) builds the box again and shows no rotation.
    EXPECT_TRUE(TypeOverField(w, 12, "0"));
    EXPECT_TRUE(TypeOverField(w, 13, "0"));
    EXPECT_TRUE(TypeOverField(w, 14, "1"));
    EXPECT_TRUE(PressButtonByKey(w, 121, shows(21, "0")));
    EXPECT_EQ(Text(dialog, 22), "0");
    for (std::size_t i = 0; i < before.size(); ++i) {
      EXPECT_NEAR(s.mGeneratedAtoms[i].y, before[i].y, 1e-5);
      EXPECT_NEAR(s.mGeneratedAtoms[i].z, before[i].z, 1e-5);
    }
  });
}

TEST_F(SpecimenSimulationDialogs, OkWritesTheRecordAndCancelLeavesIt) {
  auto document = Document(false);
  TTiltSeriesRecord record;
  record.Initialize(*document->GetSimulation());
  {
    TTiltSeriesRecord untouched = record;
    TSpecimenAnswers cancel("not!", [](platform::TPlatformWindow& w) { w.SetControlText(QrvsId(6), "12"); });
    TNewDefineTiltSeriesWindow dialog(document->GetSpecimen(), record);
    EXPECT_EQ(dialog.DoModal(), 0);
    EXPECT_EQ(record.startAngle, untouched.startAngle);
  }
  TSpecimenAnswers ok("ok  ", [](platform::TPlatformWindow& w) {
    w.SetControlValue(QrvsId(5), 1);
    w.SetControlText(QrvsId(6), "30");
    w.SetControlText(QrvsId(7), "-30");
    w.SetControlText(QrvsId(8), "2");
    w.ClickControl(QrvsId(28));  // one stack ...
    w.SetControlValue(QrvsId(15), 2);  // ... which holds no unsigned bytes
    w.SetControlText(QrvsId(11), "series");
    w.SetControlText(QrvsId(18), "3");
    w.SetControlValue(QrvsId(19), 1);
  });
  TNewDefineTiltSeriesWindow dialog(document->GetSpecimen(), record);
  ASSERT_EQ(dialog.DoModal(), 1);
  EXPECT_EQ(record.rotationAxis, 1);
  EXPECT_EQ(record.startAngle, 30);
  EXPECT_EQ(record.endAngle, -30);
  EXPECT_EQ(record.stepAngle, 2);
  EXPECT_EQ(record.oneMRCFile, 1);
  EXPECT_EQ(record.outputDataType, 7);
  EXPECT_EQ(record.outputKind, 4);
  EXPECT_EQ(record.fileBase, "series");
  EXPECT_EQ(record.sliceCount, 3);
  EXPECT_TRUE(record.useSliceCount);
  // The run steps towards the end by the step's size.
  const TTiltSeriesGeometry g = TiltSeriesGeometryOf(30, -30, 10);
  EXPECT_EQ(g.count, 7);
  EXPECT_EQ(g.step, -10);
}

TEST_F(SpecimenSimulationDialogs, TiltDialogRefusesAStepOfZeroAndAnglesThatAreNoNumbers) {
  auto document = Document(false);
  TTiltSeriesRecord record;
  EXPECT_EQ(record.stepAngle, 1);
  EXPECT_EQ(record.rotationAxis, 1);
  EXPECT_EQ(record.fileBase, "tiltseries_");
  EXPECT_EQ(record.focusStart, -600);
  EXPECT_EQ(TiltSeriesGeometryOf(record.startAngle, record.endAngle, record.stepAngle).count, 181);
  const struct {
    const char *start, *end, *step;
    short refused;
  } cases[] = {{"-90", "90", "1", 0}, {"-90", "90", "0", 8}, {"-90", "90", "abc", 8}, {"x", "90", "1", 6},
               {"-90", "nan", "1", 7}, {"-90", "90", "inf", 8}};
  for (const auto& c : cases) {
    TNewDefineTiltSeriesWindow dialog(document->GetSpecimen(), record);
    dialog.SetDialogItemText(6, c.start), dialog.SetDialogItemText(7, c.end), dialog.SetDialogItemText(8, c.step);
    const std::size_t said = mMessages.messages.size();
    EXPECT_EQ(dialog.VerifyInput(), c.refused) << c.start << " " << c.end << " " << c.step;
    EXPECT_EQ(mMessages.messages.size(), said + (c.refused != 0 ? 1u : 0u));
  }
  // OK with a step of 0 keeps the dialog open; the record is not written.
  TSpecimenAnswers ok("ok  ", [](platform::TPlatformWindow& w) { w.SetControlText(QrvsId(8), "0"); });
  TNewDefineTiltSeriesWindow dialog(document->GetSpecimen(), record);
  EXPECT_NE(dialog.DoModal(), 1);
  EXPECT_EQ(record.stepAngle, 1);
}

TEST_F(SpecimenSimulationDialogs, StemButtonOpensTheTomographyDialogForStemImagesOnly) {
  auto document = Document(false);
  TTiltSeriesRecord record;
  TNewDefineTiltSeriesWindow dialog(document->GetSpecimen(), record);
  platform::TPlatformWindow& w = *dialog.PlatformWindow();
  EXPECT_FALSE(w.IsControlEnabled(QrvsId(36)));
  dialog.DoDialogCommand(FourChar("dg35"));
  EXPECT_TRUE(w.IsControlEnabled(QrvsId(36)));
  EXPECT_FALSE(w.IsControlEnabled(QrvsId(111)));
  const STEMRecord kept = gSTEMRecord;
  {
    // The STEM-tomography dialog: 64 slices asked for, then OK.
    TSpecimenAnswers answers("ok  ", [](platform::TPlatformWindow& stem) {
      stem.SetControlText(QrvsId(138), "64");
      stem.SetControlValue(QrvsId(137), 1);
    });
    dialog.DoDialogCommand(FourChar("dg36"));
    ASSERT_FALSE(answers.asked.empty());
  }
  EXPECT_TRUE(dialog.STEMSetUp());
  EXPECT_EQ(gSTEMRecord.sliceCount, 64);
  EXPECT_EQ(Text(dialog, 18), "64");
  EXPECT_EQ(dialog.GetControlValue(19), 1);
  EXPECT_TRUE(w.IsControlEnabled(QrvsId(111)));
  dialog.DoDialogCommand(FourChar("dg34"));
  EXPECT_FALSE(w.IsControlEnabled(QrvsId(36)));
  gSTEMRecord = kept;
}

TEST_F(SpecimenSimulationDialogs, TiltSeriesCommandRunsTheSeriesAndPutsTheViewBack) {
  TSpecimenDialogHooks hooks;
  auto document = Document(false);
  TSpecimen& s = *document->GetSpecimen();
  TSimulation& sim = *document->GetSimulation();
  s.mPercentWindowSize = 0.4f;
  s.mPanX = 7;
  const TVector view = s.mZoneAxis;
  const std::size_t atoms = std::size_t(s.mNumAtoms);
  {
    TSpecimenAnswers cancel("not!", {});
    EXPECT_FALSE(s.SetTiltSeries(&sim));
  }
  bool seenAlongBeam = false;
  std::string slices;
  TSpecimenAnswers ok("ok  ", [&](platform::TPlatformWindow& w) {
    seenAlongBeam = s.mZoneAxis.x == 0 && s.mZoneAxis.y == 0 && s.mZoneAxis.z == 1;
    slices = w.GetControlText(QrvsId(18));
    w.SetControlText(QrvsId(6), "0");
    w.SetControlText(QrvsId(7), "20");
    w.SetControlText(QrvsId(8), "10");
    w.ClickControl(QrvsId(30));  // potentials
    w.ClickControl(QrvsId(28));  // in one MRC stack
    w.SetControlText(QrvsId(11), "tilts");
  });
  // The command: slices of at most 1/(4 λ g²) = 3.17 Å (300 kV, 2 1/Å) along the 6 Å repeat.
  bool handled = false;
  sim.DoCommand(FourChar("tilt"), &handled);
  EXPECT_TRUE(handled);
  EXPECT_TRUE(seenAlongBeam);
  EXPECT_EQ(slices, "1");
  // Three tilts: 0°, 10° and 20°, one section each, in floating point.
  const fs::path stack = sim.mFolder / "tilts.mrc";
  ASSERT_TRUE(fs::exists(stack));
  std::ifstream in(stack, std::ios::binary);
  std::int32_t header[4] = {};
  in.read(reinterpret_cast<char*>(header), sizeof header);
  EXPECT_EQ(header[2], 3);
  EXPECT_EQ(header[3], 2);
  EXPECT_EQ(fs::file_size(stack), 1024u + std::uintmax_t(header[0]) * header[1] * 3 * 4);
  // The view the user had, and the specimen's atoms, are back.
  EXPECT_EQ(s.mZoneAxis, view);
  EXPECT_FLOAT_EQ(s.mPercentWindowSize, 0.4f);
  EXPECT_FLOAT_EQ(s.mPanX, 7);
  EXPECT_EQ(std::size_t(s.mNumAtoms), atoms);
}

// STEM images run the dark-field scan of the STEM record at every tilt.
TEST_F(SpecimenSimulationDialogs, StemTiltSeriesScanAtEveryTilt) {
  auto document = Document(false);
  const STEMRecord saved = gSTEMRecord;
  gSTEMRecord = STEMRecord();
  gSTEMRecord.probePixels = 32;
  gSTEMRecord.probeSampling = 0.25f;
  gSTEMRecord.probeExtent = 8;
  gSTEMRecord.scanStep = 6;
  gSTEMRecord.sourceSize = 0;
  // A detector within the 26 mrad the sampling keeps.
  gSTEMRecord.detectorInnerAngle = 5, gSTEMRecord.detectorOuterAngle = 25;
  TTiltSeriesRecord record;
  record.Initialize(*document->GetSimulation());
  record.outputKind = 5;
  record.startAngle = 0, record.endAngle = 10, record.stepAngle = 10;
  record.oneMRCFile = 0;
  TTiltSeriesResult result;
  const bool ok = RunTiltSeries(*document->GetSimulation(), record, result);
  // The same series with the six slices per layer the STEM-tomography dialog may ask for.
  const auto slices = document->GetSimulation()->mSlicesPerCell;
  gSTEMRecord.useSliceCount = true;
  gSTEMRecord.sliceCount = 6;
  TTiltSeriesResult sliced;
  const bool slicedOk = RunTiltSeries(*document->GetSimulation(), record, sliced);
  const bool subSlices = gSTEMRecord.useSubSlices;
  gSTEMRecord = saved;
  ASSERT_TRUE(ok) << (mMessages.messages.empty() ? "" : mMessages.messages.back());
  EXPECT_EQ(result.stackName, "STEM Tilt Series");
  ASSERT_EQ(result.images.size(), 2u);
  // A 4 × 5 Å cell at 0.25 Å in steps of 6 pixels: 3 × 4 scan points.
  EXPECT_EQ(result.images[0]->mWidth, 3);
  EXPECT_EQ(result.images[0]->mHeight, 4);
  ASSERT_TRUE(slicedOk);
  ASSERT_EQ(sliced.images.size(), 2u);
  double difference = 0;
  for (long i = 0; i < sliced.images[0]->mCount; ++i)
    difference += std::fabs(double(sliced.images[0]->mData[i]) - double(result.images[0]->mData[i]));
  EXPECT_GT(difference, 0);
  EXPECT_EQ(document->GetSimulation()->mSlicesPerCell, slices);
  EXPECT_FALSE(subSlices);
}

TEST_F(SpecimenSimulationDialogs, StemDialogShowsTheSpecimenWithShadedBallsUnderTheScan) {
  LoadAtomDataFile();
  auto document = Document(false);
  STEMRecord record = gSTEMRecord;
  record.probePixels = 64;
  TSTEMParameterDialog dialog(*document->GetSimulation(), record);
  platform::TPlatformWindow& w = *dialog.PlatformWindow();
  dialog.Draw();
  const platform::Rect pane = w.ControlBounds(QrvsId(3));
  // The scan geometry stands on the cell as drawn: a to the right, b upwards, 80 % of the pane.
  const TProjectedCell cell = dialog.CellOnScreen();
  EXPECT_NEAR(cell.right - cell.left, 0.8 * std::min(pane.Width() * 1.0, pane.Height() * 4.0 / 5.0), 2);
  // The oxygen atom in the middle of the cell is a shaded ball, not the pane's white.
  const platform::Point middle{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2};
  EXPECT_NE(w.Port().GetPixel(middle), platform::kWhite);
}

// ---- Mono-layer bounds --------------------------------------------------------------------------

TEST_F(SpecimenSimulationDialogs, BoundsDialogShowsTheBoxAndTheSlab) {
  auto document = Document(true);
  TSpecimen& s = *document->GetSpecimen();
  TChangeSpecimenBoundsWindow dialog(&s);
  EXPECT_EQ(std::stof(Text(dialog, 10)) * std::stof(Text(dialog, 11)), 20.0f);
  EXPECT_FLOAT_EQ(std::stof(Text(dialog, 12)), 6);
  EXPECT_FLOAT_EQ(std::stof(Text(dialog, 32)), 6);
  EXPECT_EQ(dialog.GetControlValue(34), 0);
  EXPECT_EQ(dialog.MouseTool(), 3);
  // Sizes that are not positive are refused and change nothing.
  dialog.SetDialogItemText(10, "0");
  dialog.DoDialogCommand(FourChar("dg20"));
  ASSERT_FALSE(mMessages.messages.empty());
  EXPECT_EQ(dialog.Bounds().lower[0], 0.5f);
}

TEST_F(SpecimenSimulationDialogs, BoundsDialogShowsTheSlabWithItsToolsAndDirections) {
  auto document = Document(true);
  TSpecimen& s = *document->GetSpecimen();
  TChangeSpecimenBoundsWindow dialog(&s);
  TBoundsCrystal* view = dialog.CrystalView();
  ASSERT_NE(view, nullptr);
  platform::TPlatformWindow& w = *dialog.PlatformWindow();
  for (int id : {21, 22, 400, 401, 402, 403, 404}) EXPECT_TRUE(w.IsControlEnabled(QrvsId(id))) << id;
  // Typed sizes: half extents X/(2a) in the view's box, the view zoomed by a/X.
  const float a = view->a, b = view->b, c = view->c;
  const float magnification = view->Magnification();
  dialog.SetDialogItemText(10, "2"), dialog.SetDialogItemText(11, "2.5"), dialog.SetDialogItemText(12, "3");
  dialog.DoDialogCommand(FourChar("dg20"));
  EXPECT_FLOAT_EQ(view->bounds.m[0][1], 2 / (2 * a));
  EXPECT_FLOAT_EQ(view->bounds.m[1][2], 2.5f / (2 * b));
  EXPECT_FLOAT_EQ(view->bounds.m[2][1], 3 / (2 * c));
  EXPECT_NEAR(view->Magnification(), magnification * a / 2, 1e-4);
  // The whole slab again: the box covers it, and OK gives the specimen the whole slab.
  dialog.DoDialogCommand(FourChar("dg23"));
  EXPECT_FLOAT_EQ(view->bounds.m[0][1] * 2 * a, std::stof(Text(dialog, 30)));
  dialog.CollectDialogInput();
  for (int r = 0; r < 3; ++r) {
    EXPECT_NEAR(s.mMonoLayerBounds.m[r][1], 0.5f, 1e-5) << r;
    EXPECT_NEAR(s.mMonoLayerBounds.m[r][2], 0.5f, 1e-5) << r;
  }
  // Along x at magnification 1.
  dialog.SetControlValue(21, 2);
  dialog.DoDialogCommand(FourChar("dg21"));
  EXPECT_EQ(view->zoneAxis.x, 1);
  EXPECT_EQ(view->zoneAxis.z, 0);
  EXPECT_FLOAT_EQ(view->Magnification(), 1);
  // The zoom tool: no key 1/1.1, Option 1.1, Shift 0.5, both 2 (a factor above 1 draws smaller).
  dialog.DoDialogCommand(FourChar("d401"));
  EXPECT_EQ(dialog.MouseTool(), 1);
  const struct {
    bool option, shift;
    float factor;
  } zooms[] = {{false, false, 1 / 1.1f}, {true, false, 1.1f}, {false, true, 0.5f}, {true, true, 2.0f}};
  const platform::Point centre{(view->VectorToPoint(TVector(0.5f, 0.5f, 0.5f, 0)))};
  for (const auto& z : zooms) {
    const float scale = view->Scale();
    platform::TModifiers keys;
    keys.option = z.option, keys.shift = z.shift;
    dialog.DoMouseDownInSpecimen(centre, keys);
    EXPECT_NEAR(view->Scale(), scale * z.factor, scale * 1e-5) << z.option << z.shift;
  }
  // The turn by -90° about the viewing axis keeps a point's distance from the middle and turns
  // its direction by a right angle.
  const platform::Point before = view->VectorToPoint(TVector(0.5f, 0, 0.5f, 0));
  const platform::Point middle = view->VectorToPoint(TVector(0.5f, 0.5f, 0.5f, 0));
  dialog.DoDialogCommand(FourChar("dg22"));
  const platform::Point after = view->VectorToPoint(TVector(0.5f, 0, 0.5f, 0));
  EXPECT_NEAR(std::hypot(after.h - middle.h, after.v - middle.v), std::hypot(before.h - middle.h, before.v - middle.v), 2);
  const double length2 = std::pow(before.h - middle.h, 2) + std::pow(before.v - middle.v, 2);
  ASSERT_GT(length2, 100);
  EXPECT_NEAR(((after.h - middle.h) * (before.h - middle.h) + (after.v - middle.v) * (before.v - middle.v)) / length2, 0,
              0.05);
}

TEST_F(SpecimenSimulationDialogs, BoundsCommandTrimsTheBoxAndStartsTheCalculationAgain) {
  TSpecimenDialogHooks hooks;
  auto document = Document(true);
  TSpecimen& s = *document->GetSpecimen();
  const TDisplayDocumentHooks commands = DocumentCommandHooks(*document);
  bool enabled = false, checked = false;
  ASSERT_TRUE(commands.status(FourChar("MsBn"), &enabled, &checked));
  EXPECT_TRUE(enabled);
  const float a = s.mA, b = s.mB, c = s.mC;
  {
    // The whole slab again: nothing changes.
    TSpecimenAnswers whole("ok  ", [](platform::TPlatformWindow& w) { w.ClickControl(QrvsId(23)); });
    document->mCalculationState = 3;
    EXPECT_FALSE(s.TrimSpecimenBoundingVolume());
    EXPECT_NEAR(s.mC, c, 1e-4);
  }
  // Half the depth, centred: the oxygen at mid-depth stays, the copper on the faces goes.
  TSpecimenAnswers half("ok  ", [&](platform::TPlatformWindow& w) {
    w.SetControlText(QrvsId(12), std::to_string(c / 2));
    w.ClickControl(QrvsId(20));
  });
  document->mCalculationState = 3;
  document->mModified = false;
  ASSERT_TRUE(commands.command(FourChar("MsBn")));
  EXPECT_EQ(document->mCalculationState, 1);
  EXPECT_TRUE(document->mModified);
  EXPECT_NEAR(s.mA, a, 1e-4);
  EXPECT_NEAR(s.mB, b, 1e-4);
  EXPECT_NEAR(s.mC, c / 2, 1e-4);
  EXPECT_NEAR(s.mMonoLayerBounds.m[2][1], 0.25f, 1e-6);
  ASSERT_EQ(s.mNumAtoms, 1);
  EXPECT_EQ(s.mGeneratedAtoms[0].atomicNumber, 8);
}

TEST_F(SpecimenSimulationDialogs, ExportWritesTheTrimmedSlabAndReturnsToTheWholeOne) {
  auto document = Document(true);
  TSpecimen& s = *document->GetSpecimen();
  const float c = s.mC;
  TChangeSpecimenBoundsWindow dialog(&s);
  dialog.SetDialogItemText(12, std::to_string(c / 2));
  dialog.DoDialogCommand(FourChar("dg20"));
  dialog.SetControlValue(34, 1);
  {
    TSpecimenAnswers save("ok  ", {}, mHome.Folder() / "trimmed");
    dialog.DoDialogCommand(FourChar("dg24"));
    ASSERT_EQ(save.asked.size(), 1u);
    EXPECT_EQ(save.asked[0].text, "Save structure file as:");
    EXPECT_EQ(save.asked[0].defaultName, "untitled.at");
  }
  const fs::path file = mHome.Folder() / "trimmed.at";
  ASSERT_TRUE(fs::exists(file));
  const auto read = ReadFromStructFile(file);
  ASSERT_TRUE(read);
  EXPECT_NEAR(read->mC, c / 2, 1e-4);
  EXPECT_EQ(read->mNumAtoms, 1);
  // The specimen keeps the sizes and switch it was given, with its fractions at the whole slab.
  EXPECT_TRUE(s.mCustomBoundsSize);
  EXPECT_NEAR(s.mBoundsSize[2], c / 2, 1e-4);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(s.mMonoLayerBounds.m[i][1], 0.5f);
    EXPECT_EQ(s.mMonoLayerBounds.m[i][2], 0.5f);
  }
  // A cancelled panel writes nothing.
  TSpecimenAnswers cancel("ok  ", {});
  EXPECT_FALSE(ExportMonoLayerAs(s));
}

// ---- Microscope pop-up ----------------------------------------------------------------------------

TEST_F(SpecimenSimulationDialogs, MicroscopePopUpFillsTheLensFromTheChosenEntry) {
  const std::vector<std::uint8_t> table = [] {
    std::vector<std::uint8_t> bytes = {0, 2};
    for (const char* text : {"LAB6", "300.00", "1.20", "30.00", "0.50", "FEG", "200.00", "0.50", "40.00", "0.20"})
      bytes.insert(bytes.end(), text, text + std::strlen(text) + 1);
    return bytes;
  }();
  ReadUserMicroscopes(table);
  gWhichMicroscope = 1;
  auto document = Document(false);
  TMicroscope& m = *document->GetMicroscope();
  TStructureDialog dialog(*document);
  {
    TSpecimenAnswers choose("ok  ", {}, {}, 2);
    dialog.DoDialogCommand(FourChar("dg57"));
    ASSERT_EQ(choose.asked.size(), 1u);
    EXPECT_EQ(choose.asked[0].buttons, (std::vector<std::string>{"LAB6", "FEG", "Unknown"}));
    EXPECT_EQ(choose.asked[0].format, 1);  // the entry chosen last is checked
  }
  EXPECT_EQ(m.mName, "FEG");
  EXPECT_EQ(gWhichMicroscope, 2);
  EXPECT_EQ(Text(dialog, 61), "0.500");
  EXPECT_EQ(Text(dialog, 65), "40.00");
  EXPECT_EQ(Text(dialog, 63), "0.20");
  EXPECT_EQ(Text(dialog, 59), "200.00");
  // 200 kV electrons: λ = 0.025079 Å (relativistic).
  EXPECT_NEAR(m.mWavelength, 0.025079, 2e-6);
  {
    TSpecimenAnswers unknown("ok  ", {}, {}, 3);
    dialog.DoDialogCommand(FourChar("dg57"));
  }
  EXPECT_EQ(gWhichMicroscope, 3);
  EXPECT_EQ(m.mName, "Unknown");
  EXPECT_EQ(Text(dialog, 61), "0.500");  // nothing filled
  ReadUserMicroscopes({});
  gWhichMicroscope = 1;
}

// ---- The tilt series' sense and frame -----------------------------------------------------------

// A P1 document read from a structure file: the cell "a b c 90 90 90", its atom lines, g-max
// 4 1/Å, seen along [001] at 300 kV, a mono layer when asked.
std::unique_ptr<TQuorvalisDataObject> CellDocument(const fs::path& file, const std::string& cell,
                                                   const std::vector<std::string>& atoms, int types, bool monoLayer) {
  std::ofstream out(file);
  out << "T\n1\n" << cell << "\n4.0\n0 0 1\n1 1\n" << atoms.size() << " " << types << "\n";
  for (const std::string& atom : atoms) out << atom << "\n";
  out << "LAB6 1.2 60 0.5\n300\n0 0\n5\nNO\n-600\n1.5\n 0 0 0 0\nx,y,z\n";
  out.close();
  auto document = std::make_unique<TQuorvalisDataObject>(file, nullptr);
  if (monoLayer && document->IsOpen()) {
    TSpecimen& s = *document->GetSpecimen();
    s.mMonoLayer = true;
    s.Update(s.mParentCrystal);
  }
  return document;
}

// The centroid [pixels] of the brightest spot of a real image: the pixels within `radius` of the
// largest value, weighted by how far they rise above the middle of that window's range.
std::array<double, 2> SpotCentre(const TArray& image, long radius) {
  long best = 0;
  for (long i = 1; i < image.mCount; ++i)
    if (image.mData[i] > image.mData[best]) best = i;
  const long bx = best % image.mWidth, by = best / image.mWidth;
  auto at = [&](long x, long y) {
    x = (x % image.mWidth + image.mWidth) % image.mWidth, y = (y % image.mHeight + image.mHeight) % image.mHeight;
    return double(image.mData[y * image.mWidth + x]);
  };
  double low = at(bx, by);
  for (long dy = -radius; dy <= radius; ++dy)
    for (long dx = -radius; dx <= radius; ++dx) low = std::min(low, at(bx + dx, by + dy));
  const double half = 0.5 * (low + at(bx, by));
  double sum = 0, sx = 0, sy = 0;
  for (long dy = -radius; dy <= radius; ++dy)
    for (long dx = -radius; dx <= radius; ++dx) {
      const double w = std::max(0.0, at(bx + dx, by + dy) - half);
      sum += w, sx += w * double(bx + dx), sy += w * double(by + dy);
    }
  return {sx / sum, sy / sum};
}

// The correlation coefficient of two real images of one size.
double Correlation(const TArray& p, const TArray& q) {
  double mp = 0, mq = 0;
  for (long i = 0; i < p.mCount; ++i) mp += p.mData[i], mq += q.mData[i];
  mp /= double(p.mCount), mq /= double(q.mCount);
  double pq = 0, pp = 0, qq = 0;
  for (long i = 0; i < p.mCount; ++i) {
    const double u = p.mData[i] - mp, v = q.mData[i] - mq;
    pq += u * v, pp += u * u, qq += v * v;
  }
  return pq / std::sqrt(pp * qq);
}

// A small dark-field scan: a 64-pixel probe at 0.1 Å, every `step`-th pixel, 30 to 60 mrad.
STEMRecord SmallDarkFieldScan(int step = 4) {
  STEMRecord r;
  r.probePixels = 64;
  r.probeSampling = 0.1f;
  r.probeExtent = 6.4f;
  r.scanStep = step;
  r.sourceSize = 0;
  r.detectorInnerAngle = 30, r.detectorOuterAngle = 60;
  r.keepRadialProfiles = false;
  return r;
}

// The tilt series turns the layer as the dialog's preview shows it: a silicon atom 2 Å above the
// centre of an 8 Å box, turned in the dialog until it shows θ about x or y, sits where the series
// at θ projects it, for the projected potentials and for the dark-field STEM images. Both move it
// by h·sin θ along x about y and by −h·sin θ along y about x, besides the cos θ of its offset
// from the centre (the box's x, y and z are a proper frame, so either is the right-handed turn
// by θ). The series' images show b upwards, as every
// simulated image does: column i is at x = i/nx of the box, row r at y = 1 − (r + 1)/ny.
TEST_F(SpecimenSimulationDialogs, TiltSeriesTurnsTheLayerAsTheDialogPreviewsIt) {
  if (!KeysCanBeTyped()) GTEST_SKIP() << "xdotool is needed";
  TSpecimenDialogHooks hooks;
  auto document = CellDocument(mHome.Folder() / "atom.at", "8 8 8 90 90 90", {"1 Si 0.375 0.625 0.75"}, 1, true);
  ASSERT_TRUE(document->IsOpen());
  TSpecimen& s = *document->GetSpecimen();
  TSimulation& sim = *document->GetSimulation();
  ASSERT_EQ(s.mNumAtoms, 1);
  const TAtom start = s.mGeneratedAtoms[0];
  EXPECT_NEAR(start.x, 0.375, 1e-5);
  EXPECT_NEAR(start.y, 0.625, 1e-5);
  const double h = (start.z - 0.5) * s.mC;
  EXPECT_NEAR(h, 2, 1e-4);

  const STEMRecord kept = gSTEMRecord;
  gSTEMRecord = SmallDarkFieldScan(2);
  // The position [Å] in the box of the atom in a series' image at θ about the axis (x: 1, y: 0).
  auto projected = [&](int kind, float theta, int aboutX) {
    TTiltSeriesRecord record;
    record.Initialize(sim);
    record.outputKind = std::int16_t(kind);
    record.startAngle = record.endAngle = theta, record.stepAngle = 1;
    record.rotationAxis = std::uint8_t(aboutX);
    record.oneMRCFile = 0;
    record.scale = 1, record.offset = 0;
    record.outputDataType = 7;
    record.fileBase = kind == 0 ? "potential_" : "stem_";
    TTiltSeriesResult result;
    EXPECT_TRUE(RunTiltSeries(sim, record, result)) << (mMessages.messages.empty() ? "" : mMessages.messages.back());
    if (result.images.size() != 1) return std::array<double, 2>{-99, -99};
    const TArray& image = *result.images[0];
    const std::array<double, 2> c = SpotCentre(image, kind == 0 ? image.mWidth / 16 : 3);
    return std::array<double, 2>{c[0] / double(image.mWidth) * s.mA, (1 - (c[1] + 1) / double(image.mHeight)) * s.mB};
  };

  struct Case {
    float theta;
    int aboutX;
  };
  for (const Case c : {Case{-30, 1}, Case{45, 1}, Case{-30, 0}, Case{45, 0}}) {
    SCOPED_TRACE(testing::Message() << c.theta << "° about " << (c.aboutX ? "x" : "y"));
    // The preview: the step typed into the dialog on the screen and its rotation button ("x +",
    // "x -", "y +", "y -") pressed until it shows θ.
    std::array<double, 2> preview{};
    {
      TTiltSeriesRecord record;
      TNewDefineTiltSeriesWindow dialog(&s, record);
      RunShownDialog(dialog, [&](platform::TPlatformWindow& w) {
        EXPECT_TRUE(TypeOverField(w, 9, std::to_string(int(std::fabs(c.theta)))));
        const int button = c.aboutX ? (c.theta < 0 ? 101 : 102) : (c.theta < 0 ? 103 : 104);
        const std::string shown = std::to_string(int(c.theta));
        EXPECT_TRUE(PressButtonByKey(w, button, [&] { return Text(dialog, c.aboutX ? 21 : 22) == shown; }));
        preview = {(s.mGeneratedAtoms[0].x - start.x) * s.mA, (s.mGeneratedAtoms[0].y - start.y) * s.mB};
      });
    }
    // The turn about the box centre of the atom 1 Å off it in x and y and h above it.
    const double t = c.theta * std::numbers::pi / 180, x = (start.x - 0.5) * s.mA, y = (start.y - 0.5) * s.mB;
    EXPECT_NEAR(preview[0], c.aboutX ? 0.0 : x * (std::cos(t) - 1) + h * std::sin(t), 1e-4);
    EXPECT_NEAR(preview[1], c.aboutX ? y * (std::cos(t) - 1) - h * std::sin(t) : 0.0, 1e-4);
    // The command builds the box again after the dialog.
    s.Update(s.mParentCrystal);
    ASSERT_NEAR(s.mGeneratedAtoms[0].x, start.x, 1e-6);

    for (const int kind : {0, 5}) {
      SCOPED_TRACE(kind == 0 ? "potentials" : "STEM images");
      const std::array<double, 2> flat = projected(kind, 0, c.aboutX);
      EXPECT_NEAR(flat[0], start.x * s.mA, 0.08);
      EXPECT_NEAR(flat[1], start.y * s.mB, 0.08);
      const std::array<double, 2> tilted = projected(kind, c.theta, c.aboutX);
      EXPECT_NEAR(tilted[0] - flat[0], preview[0], 0.08);
      EXPECT_NEAR(tilted[1] - flat[1], preview[1], 0.08);
    }
  }
  gSTEMRecord = kept;
}

// The tilt series at 0° projects what the ordinary simulation of the same crystal projects, not
// its mirror image: a P1 cell of three atoms with no mirror line, its mono layer's series (the
// projected potential and the dark-field scan) against the potential and the STEM image of the
// crystal's own document along [001], each as its window shows it (b upwards).
TEST_F(SpecimenSimulationDialogs, TiltSeriesAtZeroProjectsAsTheOrdinarySimulation) {
  TSpecimenDialogHooks hooks;
  const std::string cell = "6 7 5 90 90 90";
  const std::vector<std::string> atoms = {"1 Au 0.25 0.2 0.5", "2 Si 0.7 0.35 0.3", "3 Cu 0.4 0.8 0.7"};
  auto crystal = CellDocument(mHome.Folder() / "crystal.at", cell, atoms, 3, false);
  auto layer = CellDocument(mHome.Folder() / "layer.at", cell, atoms, 3, true);
  ASSERT_TRUE(crystal->IsOpen() && layer->IsOpen());
  TSimulation& ordinary = *crystal->GetSimulation();
  TSimulation& series = *layer->GetSimulation();

  bool handled = false;
  ordinary.DoCommand(FourChar("clpp"), &handled);
  ASSERT_TRUE(ordinary.mCalculationState & calcstate::kPotential);
  auto potential = ordinary.ImageLoadPotential(0, DataSpace::kRealSpace);
  ASSERT_TRUE(potential);
  potential->ConvertToFloat();
  potential->FlipVertical();

  const STEMRecord kept = gSTEMRecord;
  STEMRecord scan = SmallDarkFieldScan();
  scan.scanMode = STEMScanMode::kArea;
  scan.scanArea = {0, 0, 1, 1};
  TSTEMResult stem;
  const bool stemOk = ordinary.CalculateMultisliceSTEMImage(scan, stem, {});
  gSTEMRecord = SmallDarkFieldScan();
  auto run = [&](int kind) {
    TTiltSeriesRecord record;
    record.Initialize(series);
    record.outputKind = std::int16_t(kind);
    record.startAngle = record.endAngle = 0, record.stepAngle = 1;
    record.oneMRCFile = 0;
    record.scale = 1, record.offset = 0;
    record.outputDataType = 7;
    TTiltSeriesResult result;
    EXPECT_TRUE(RunTiltSeries(series, record, result));
    return result;
  };
  TTiltSeriesResult potentials = run(0), images = run(5);
  gSTEMRecord = kept;

  ASSERT_EQ(potentials.images.size(), 1u);
  const TArray& projected = *potentials.images[0];
  ASSERT_EQ(projected.mWidth, potential->mWidth);
  ASSERT_EQ(projected.mHeight, potential->mHeight);
  double largest = 0, difference = 0;
  for (long i = 0; i < projected.mCount; ++i) {
    largest = std::max(largest, std::fabs(double(potential->mData[i])));
    difference = std::max(difference, std::fabs(double(projected.mData[i]) - double(potential->mData[i])));
  }
  EXPECT_LT(difference, 1e-3 * largest);
  TArray mirror(*potential);
  mirror.FlipVertical();
  EXPECT_LT(Correlation(projected, mirror), 0.5);

  ASSERT_TRUE(stemOk) << (mMessages.messages.empty() ? "" : mMessages.messages.back());
  ASSERT_FALSE(stem.images.empty());
  ASSERT_EQ(images.images.size(), 1u);
  TArray shown(*stem.images[0]);
  shown.FlipVertical();
  const TArray& section = *images.images[0];
  ASSERT_EQ(section.mWidth, shown.mWidth);
  ASSERT_EQ(section.mHeight, shown.mHeight);
  // The series' layer sits in vacuum, the ordinary scan's cell among its neighbours: the same
  // picture up to the probe's tails.
  EXPECT_GT(Correlation(section, shown), 0.95);
  EXPECT_LT(Correlation(section, *stem.images[0]), 0.5);
}

}  // namespace
