// The CBED parameter dialog and the 'cbed' command: the values it opens with, what it refuses at
// OK, what Cancel leaves, the Weiss zone law for a typed tilt, both kinds of pattern of silicon
// along [111] made from the menu, whose 220 discs lie at 2θ = λ/d, and the Bloch-wave pattern at
// the dialog's defaults against the converged one of silicon along [110] and [111].

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <memory>
#include <string>
#include <vector>

#include "app/ui/TDisplayWindow.h"
#include "app/ui/TQuorvalisApp.h"
#include "crystal/TCrystal.h"
#include "image/ImageDisplayHooks.h"
#include "image/TImage.h"
#include "numeric/ElectronConstants.h"
#include "platform/ui/ModalQuestions.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/SyntheticEvents.h"
#include "platform/TickClock.h"
#include "app/UserMessages.h"
#include "multislice/CBEDCommand.h"
#include "diffraction/CBEDRecord.h"
#include "document/TQuorvalisDataObject.h"
#include "diffraction/TRecipLattice.h"
#include "diffraction/ui/TPatternOptionDialog.h"
#include "multislice/TSimulation.h"
#include "document/ui/SimulationDocumentHooks.h"
#include "multislice/ui/TCBEDParameterDialog.h"
#include "tests/app/ui/AppTestSupport.h"
#include "tests/crystal/CrystalTestSupport.h"

namespace {

namespace fs = std::filesystem;
using platform::FourChar;
using platform::QrvsId;

const fs::path kSilicon111 = fs::path(QRVS_TEST_DATA_DIR) / ".." / ".." / "examples" / "Si111.at";

struct TShownCBEDPattern {
  std::string title;
  long width = 0, height = 0;
  std::vector<float> pixels;
};

class CBEDCommand : public ::testing::Test {
protected:
  void SetUp() override {
    gCBEDRecord = CBEDRecord();
    mApplication = std::make_unique<TQuorvalisApp>();
    gTheApp = mApplication.get();
    gDisplayWindow = new TDisplayWindow(platform::MakeRect(200, 120, 712, 632), nullptr);
    InstallSimulationDocumentHooks();
    TCBEDCommandHooks hooks;
    hooks.runParameterDialog = [](TCrystal& crystal, CBEDRecord& record) { return RunCBEDParameterDialog(crystal, record); };
    hooks.optionKeyDown = [this] { return mOption; };
    mPreviousHooks = InstallCBEDCommandHooks(std::move(hooks));
    mPreviousSinks = ImageDisplayHooks();
    TImageDisplayHooks sinks = mPreviousSinks;
    sinks.openWindow = [this](TImage& image, ImageDisplayMode, const std::string& title) -> TObjectWindow* {
      TShownCBEDPattern shown;
      shown.title = title;
      shown.width = image.mWidth, shown.height = image.mHeight;
      shown.pixels.assign(image.Pixels(), image.Pixels() + image.mWidth * image.mHeight);
      mShown.push_back(std::move(shown));
      return nullptr;
    };
    InstallImageDisplayHooks(std::move(sinks));
    // The document opens from a scratch copy, so that its work files stay out of the sources.
    fs::copy_file(kSilicon111, mHome.Folder() / "Si111.at", fs::copy_options::overwrite_existing);
    TQuestionRecorder quiet;
    mApplication->OpenStructureFile(mHome.Folder() / "Si111.at");
  }
  void TearDown() override {
    mApplication.reset();
    gTheApp = nullptr;
    delete gDisplayWindow;
    gDisplayWindow = nullptr;
    InstallImageDisplayHooks(std::move(mPreviousSinks));
    InstallCBEDCommandHooks(std::move(mPreviousHooks));
    gCBEDRecord = CBEDRecord();
  }
  TQuorvalisDataObject* Document() const { return dynamic_cast<TQuorvalisDataObject*>(mApplication->Document()); }

  TScratchHome mHome{"CBEDCommand"};
  std::unique_ptr<TQuorvalisApp> mApplication;
  TCBEDCommandHooks mPreviousHooks;
  TImageDisplayHooks mPreviousSinks;
  std::vector<TShownCBEDPattern> mShown;
  bool mOption = false;
};

TEST_F(CBEDCommand, OpensOnTheDocumentAndCancelKeepsTheRecord) {
  ASSERT_NE(Document(), nullptr);
  bool enabled = false, checked = false;
  gDisplayWindow->GetCommandStatus(FourChar("cbed"), &enabled, &checked);
  EXPECT_TRUE(enabled);
  std::vector<std::string> fields;
  std::vector<int> boxes;
  TQuestionRecorder recorder([&](const platform::TModalQuestion& q) {
    platform::TModalAnswer a;
    if (q.kind != platform::QuestionKind::Dialog || q.window == nullptr) return a;
    for (int id : {1, 2, 3, 4, 5, 6, 7, 8, 9, 60, 61, 10, 12, 13, 28, 31, 32})
      fields.push_back(q.window->GetControlText(QrvsId(id)));
    for (int id : {23, 24, 25}) boxes.push_back(q.window->GetControlValue(QrvsId(id)));
    q.window->SetControlText(QrvsId(10), "77");
    q.window->SetControlText(QrvsId(13), "9");
    a.command = FourChar("not!");
    return a;
  });
  EXPECT_TRUE(gDisplayWindow->HandleCommand(FourChar("cbed")));
  // The document's zone as zone and foil normal, no tilt (no "-0.000" either), its microscope's
  // voltage, the record's defaults.
  EXPECT_EQ(fields, (std::vector<std::string>{"1", "1", "1", "1", "1", "1", "0.000", "0.000", "0.000", "0.000", "0.000",
                                              "1500", "2.00", "16", "1.0", "200", "2000"}));
  EXPECT_EQ(boxes, (std::vector<int>{0, 1, 1}));
  // Cancelled: nothing runs, the typed values are not taken, the disc now comes from the dialog.
  EXPECT_TRUE(mShown.empty());
  EXPECT_EQ(gCBEDRecord.thickness, 1500);
  EXPECT_EQ(gCBEDRecord.discSamples, 16);
  EXPECT_GT(gCBEDRecord.discRadius, 0);
  EXPECT_EQ(gCBEDRecord.zoneAxis, TVector(1, 1, 1, 0));
  EXPECT_EQ(gCBEDRecord.voltage, 200);
}

// A zone typed "3" on its way to "3,615" turns the pattern at once; OK refuses the comma, and
// Cancel then gives the record back as the dialog opened with it.
TEST_F(CBEDCommand, CancelAfterARefusedZoneKeepsTheZoneItOpenedWith) {
  ASSERT_NE(Document(), nullptr);
  std::vector<std::string> alerts;
  int asked = 0;
  TVector shownWhileTyping;
  TQuestionRecorder recorder([&](const platform::TModalQuestion& q) {
    platform::TModalAnswer a;
    if (q.kind != platform::QuestionKind::Dialog || q.window == nullptr) {
      alerts.push_back(q.text);
      return a;
    }
    TWindow* dialog = TWindow::FromPlatformWindow(q.window);
    if (dialog == nullptr) return a;
    if (asked++ == 0) {
      q.window->SetControlText(QrvsId(1), "3");
      dialog->DoKeyDownInControl(1, platform::TKeyEvent{'3', "3", {}, false});
      shownWhileTyping = gCBEDRecord.zoneAxis;
      q.window->SetControlText(QrvsId(1), "3,615");
      a.command = FourChar("ok  ");
    } else {
      a.command = FourChar("not!");
    }
    return a;
  });
  EXPECT_TRUE(gDisplayWindow->HandleCommand(FourChar("cbed")));
  EXPECT_EQ(shownWhileTyping, TVector(3, 1, 1, 0));
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(alerts.size(), 1u);
  EXPECT_TRUE(mShown.empty());
  EXPECT_EQ(gCBEDRecord.zoneAxis, TVector(1, 1, 1, 0));
}

TEST_F(CBEDCommand, OkRefusesValuesNoRunCanUse) {
  ASSERT_NE(Document(), nullptr);
  TQuestionRecorder quiet;
  struct Case {
    int field;
    const char* text;
  };
  for (const Case c : {Case{13, "0"}, Case{32, "0"}, Case{12, "0"}, Case{10, "-5"}, Case{31, "10"}}) {
    SCOPED_TRACE(c.field);
    CBEDRecord record;
    TCBEDParameterDialog dialog(Document()->Crystal(), &record);
    dialog.SetDialogItemText(c.field, c.text);
    dialog.HandleCommand(FourChar("ok  "));
    EXPECT_FALSE(dialog.Done());
    EXPECT_EQ(dialog.Result(), c.field);
    EXPECT_EQ(record.thickness, 1500);
  }
  CBEDRecord record;
  TCBEDParameterDialog dialog(Document()->Crystal(), &record);
  dialog.SetDialogItemText(13, "16");
  dialog.HandleCommand(FourChar("ok  "));
  EXPECT_TRUE(dialog.Done());
  EXPECT_EQ(record.discSamples, 16);
  // The reference reflection lies in the zone, and the image area becomes the record's corners.
  const TVector& g = record.referenceG;
  EXPECT_EQ(g.x + g.y + g.z, 0);
  EXPECT_GT(g.x * g.x + g.y * g.y + g.z * g.z, 0);
  EXPECT_LT(record.imageCorners[0], record.imageCorners[2]);
  EXPECT_GT(record.imageCorners[1], record.imageCorners[5]);
}

TEST_F(CBEDCommand, HalfWidthStepsNeverReachZeroAndTypedTiltsKeepTheZoneLaw) {
  ASSERT_NE(Document(), nullptr);
  TQuestionRecorder quiet;
  CBEDRecord record;
  record.zoneAxis = TVector(1, 1, 1, 0);
  TCBEDParameterDialog dialog(Document()->Crystal(), &record);
  dialog.SetDialogItemText(28, "0.02");
  EXPECT_TRUE(dialog.DoDialogCommand(FourChar("dg26")));
  EXPECT_EQ(dialog.GetDialogItemText(28).value_or(""), "0.01");
  EXPECT_TRUE(dialog.DoDialogCommand(FourChar("dg26")));
  EXPECT_EQ(dialog.GetDialogItemText(28).value_or(""), "0.01");
  EXPECT_NEAR(record.dialogHalfWidth, 0.01f, 1e-6);
  EXPECT_GT(dialog.Pattern().mPixelSize, 0);

  // [1 -1 0] lies in the zero-order plane of [111]: taken, with angles; [1 0 0] does not.
  for (const auto& [x, y, z, taken] : {std::tuple{"1", "-1", "0", true}, std::tuple{"1", "0", "0", false}}) {
    SCOPED_TRACE(std::string(x) + y + z);
    record.laueCentre = TVector(0, 0, 0, 0);
    dialog.SetDialogItemText(7, x);
    dialog.SetDialogItemText(8, y);
    dialog.SetDialogItemText(9, z);
    dialog.DoKeyDownInControl(9, platform::TKeyEvent{'0', "0", {}, false});
    EXPECT_EQ(record.laueCentre == TVector(1, -1, 0, 0), taken);
  }
  // The angles shown give the centre back.
  TVector back;
  dialog.CalculateTiltDirection(float(std::atof(dialog.GetDialogItemText(60).value_or("").c_str())),
                                float(std::atof(dialog.GetDialogItemText(61).value_or("").c_str())), back);
  EXPECT_NEAR(back.x, 1, 2e-3);
  EXPECT_NEAR(back.y, -1, 2e-3);
  EXPECT_NEAR(back.z, 0, 2e-3);

  // A typed zone is taken unless it is [0 0 0] or unchanged; its foil normal follows.
  struct Typed {
    int field;
    const char* text;
    TVector zone;
  };
  for (const Typed& t : {Typed{3, "0", TVector(1, 1, 0, 0)}, Typed{1, "0", TVector(0, 1, 0, 0)},
                         Typed{2, "0", TVector(0, 1, 0, 0)}, Typed{2, "1", TVector(0, 1, 0, 0)}}) {
    SCOPED_TRACE(t.field);
    dialog.SetDialogItemText(t.field, t.text);
    dialog.DoKeyDownInControl(t.field, platform::TKeyEvent{'0', "0", {}, false});
    EXPECT_EQ(record.zoneAxis, t.zone);
  }
  EXPECT_EQ(dialog.GetDialogItemText(4).value_or(""), "0");
  EXPECT_EQ(dialog.GetDialogItemText(6).value_or(""), "0");
  EXPECT_EQ(dialog.Pattern().mZoneAxis, TVector(0, 1, 0, 0));
}

// G* of a cell from its edges [Å] and angles [degrees]: G_ij = a_i·a_j written out and inverted
// by its cofactors.
std::array<double, 9> ReciprocalMetricOfCell(double a, double b, double c, double alpha, double beta, double gamma) {
  const double d = std::numbers::pi / 180;
  const double ca = std::cos(alpha * d), cb = std::cos(beta * d), cg = std::cos(gamma * d);
  const double g[9] = {a * a, a * b * cg, a * c * cb, a * b * cg, b * b, b * c * ca, a * c * cb, b * c * ca, c * c};
  const double det =
      g[0] * (g[4] * g[8] - g[5] * g[7]) - g[1] * (g[3] * g[8] - g[5] * g[6]) + g[2] * (g[3] * g[7] - g[4] * g[6]);
  return {(g[4] * g[8] - g[5] * g[7]) / det, (g[2] * g[7] - g[1] * g[8]) / det, (g[1] * g[5] - g[2] * g[4]) / det,
          (g[5] * g[6] - g[3] * g[8]) / det, (g[0] * g[8] - g[2] * g[6]) / det, (g[2] * g[3] - g[0] * g[5]) / det,
          (g[3] * g[7] - g[4] * g[6]) / det, (g[1] * g[6] - g[0] * g[7]) / det, (g[0] * g[4] - g[1] * g[3]) / det};
}

// A cell (Å, degrees) and a zone of it.
struct TZoneCell {
  const char* name;
  double a, b, c, alpha, beta, gamma;
  TVector zone;
};

// A P1 crystal of the cell with one atom of element Z at the origin.
bool MakeOneAtomCrystal(TCrystal& crystal, const TZoneCell& cell, int Z) {
  SetCell(crystal, float(cell.a), float(cell.b), float(cell.c), float(cell.alpha), float(cell.beta), float(cell.gamma));
  SetOperators(crystal, ReferenceGroup(1).operators);
  SetBasis(crystal, {MakeAtom(Z, 0, 0, 0, 0.5f)});
  if (!crystal.ApplySymmops()) return false;
  crystal.SetAtomTypes();
  return true;
}

// The dialog's two tilt angles tilt about perpendicular axes on any zone: typed key by key into
// 60 and 61 of the dialog on the screen, they make a Laue-circle centre T in the zero-order plane
// whose angle to the reference reflection g1 (in the cell's metric) is atan(tan θ1 / tan θ2) and
// whose length is √(tan²θ1 + tan²θ2)/λ; typed back as the centre (7, 8, 9), it shows the same
// angles.
TEST_F(CBEDCommand, TiltAnglesTiltAboutPerpendicularAxesOnObliqueZones) {
  if (!KeysCanBeTyped()) GTEST_SKIP() << "xdotool is needed";
  TQuestionRecorder quiet;
  const TZoneCell cells[] = {{"cubic [001]", 5.431, 5.431, 5.431, 90, 90, 90, TVector(0, 0, 1, 0)},
                             {"hexagonal [001]", 3.21, 3.21, 5.21, 90, 90, 120, TVector(0, 0, 1, 0)},
                             {"monoclinic [010]", 5.1, 6.3, 7.4, 90, 99.2, 90, TVector(0, 1, 0, 0)}};
  for (const TZoneCell& cell : cells) {
    TCrystal crystal;
    ASSERT_TRUE(MakeOneAtomCrystal(crystal, cell, 14));
    const std::array<double, 9> gStar =
        ReciprocalMetricOfCell(cell.a, cell.b, cell.c, cell.alpha, cell.beta, cell.gamma);
    auto dot = [&gStar](const TVector& u, const TVector& v) {
      const double p[3] = {u.x, u.y, u.z}, q[3] = {v.x, v.y, v.z};
      double sum = 0;
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) sum += p[i] * gStar[std::size_t(3 * i + j)] * q[j];
      return sum;
    };
    for (const std::pair<double, double>& angles : {std::pair{5.0, 0.0}, std::pair{0.0, 5.0}, std::pair{3.0, 4.0}}) {
      const double theta1 = angles.first, theta2 = angles.second;
      SCOPED_TRACE(testing::Message() << cell.name << ", angles " << theta1 << " " << theta2);
      CBEDRecord record;
      record.zoneAxis = record.foilNormal = cell.zone;
      record.voltage = 200;
      TCBEDParameterDialog dialog(&crystal, &record);
      RunShownDialog(dialog, [&](platform::TPlatformWindow& w) {
        const double lambda = ElectronWavelength(200);
        ASSERT_NEAR(dialog.Pattern().mWavelength, lambda, 1e-7);
        const TVector g1 = dialog.Pattern().mXDirection;
        ASSERT_NEAR(g1.x * cell.zone.x + g1.y * cell.zone.y + g1.z * cell.zone.z, 0, 1e-6);
        char typed[2][32];
        std::snprintf(typed[0], sizeof typed[0], "%.1f", theta1);
        std::snprintf(typed[1], sizeof typed[1], "%.1f", theta2);
        EXPECT_TRUE(TypeOverField(w, 60, typed[0]));
        EXPECT_TRUE(TypeOverField(w, 61, typed[1]));
        const TVector t = record.laueCentre;
        EXPECT_NEAR(t.x * cell.zone.x + t.y * cell.zone.y + t.z * cell.zone.z, 0, 1e-5);
        const double d = std::numbers::pi / 180;
        const double length = std::hypot(std::tan(theta1 * d), std::tan(theta2 * d)) / lambda;
        EXPECT_NEAR(std::sqrt(dot(t, t)), length, 1e-5 * length);
        const double angle = std::acos(std::clamp(dot(t, g1) / std::sqrt(dot(t, t) * dot(g1, g1)), -1.0, 1.0)) / d;
        EXPECT_NEAR(angle, std::atan2(std::tan(theta1 * d), std::tan(theta2 * d)) / d, 1e-3);
        // Read back: the conversion, and the centre typed into the dialog's fields.
        float back1 = 0, back2 = 0;
        dialog.CalculateTiltAngles(t, back1, back2);
        EXPECT_NEAR(back1, theta1, 1e-4);
        EXPECT_NEAR(back2, theta2, 1e-4);
        EXPECT_TRUE(TypeOverField(w, 60, "0"));
        EXPECT_TRUE(TypeOverField(w, 61, "0"));
        char text[3][32];
        std::snprintf(text[0], sizeof text[0], "%.6f", double(t.x));
        std::snprintf(text[1], sizeof text[1], "%.6f", double(t.y));
        std::snprintf(text[2], sizeof text[2], "%.6f", double(t.z));
        for (int field = 7; field <= 9; ++field) EXPECT_TRUE(TypeOverField(w, field, text[field - 7]));
        EXPECT_NEAR(std::atof(dialog.GetDialogItemText(60).value_or("").c_str()), theta1, 1.5e-3);
        EXPECT_NEAR(std::atof(dialog.GetDialogItemText(61).value_or("").c_str()), theta2, 1.5e-3);
      });
    }
  }
}

// A tilt typed into the dialog is the tilt its pane's HOLZ lines show, on oblique zones. For a
// reflection g of the first-order Laue zone and a beam tilted by θ towards the zone-plane
// direction û, the Ewald sphere is centred at (1/λ)(sin θ û + cos θ ẑ); θ is chosen here, from
// the cell's Cartesian axes, so that the sphere passes through g, and g's HOLZ line then crosses
// the middle of the central disc. û is x̂ (the reference reflection) for the angle in 61 and −ŷ,
// ŷ = ẑ × x̂ the zone-plane direction at right angles to it, for the angle in 60.
TEST_F(CBEDCommand, TypedTiltsBringTheHOLZLineOfAReflectionAtBraggThroughTheDiscCentre) {
  if (!KeysCanBeTyped()) GTEST_SKIP() << "xdotool is needed";
  TQuestionRecorder quiet;
  const TZoneCell cells[] = {{"hexagonal [001]", 3.21, 3.21, 13.0, 90, 90, 120, TVector(0, 0, 1, 0)},
                             {"monoclinic [010]", 5.1, 15.0, 7.4, 90, 118, 90, TVector(0, 1, 0, 0)}};
  for (const TZoneCell& cell : cells) {
    TCrystal crystal;
    ASSERT_TRUE(MakeOneAtomCrystal(crystal, cell, 79));
    const TCartesianCell axes = CartesianCellOf(cell.a, cell.b, cell.c, cell.alpha, cell.beta, cell.gamma);
    for (const int field : {61, 60}) {
      SCOPED_TRACE(testing::Message() << cell.name << ", field " << field);
      CBEDRecord record;
      record.zoneAxis = record.foilNormal = cell.zone;
      record.voltage = 200;
      TCBEDParameterDialog dialog(&crystal, &record);
      RunShownDialog(dialog, [&](platform::TPlatformWindow& w) {
        TRecipLattice& pattern = dialog.Pattern();
        const double k = 1 / double(pattern.mWavelength);
        const TCartesian xHat = CartesianUnit(OnAxes(axes.reciprocal, pattern.mXDirection));
        const TCartesian zHat = CartesianUnit(OnAxes(axes.direct, cell.zone));
        const TCartesian yHat = CartesianCross(zHat, xHat);
        const TCartesian u = field == 61 ? xHat : TCartesian{-yHat[0], -yHat[1], -yHat[2]};
        // The reflection of the first-order zone that the smallest tilt along û brings to its Bragg
        // condition for the central beam: g·(sin θ û + cos θ ẑ) = g²/(2k).
        const TReflection* chosen = nullptr;
        double theta = 0;
        for (const TReflection& r : pattern.mReflections) {
          if (r.h * cell.zone.x + r.k * cell.zone.y + r.l * cell.zone.z != 1) continue;
          if (!(r.g < 0.9f * pattern.mGMax) || !(r.amplitude > 2 * pattern.mMinAmplitude)) continue;
          const TCartesian g = OnAxes(axes.reciprocal, TVector(r.h, r.k, r.l, 0));
          const double along = CartesianDot(g, u), up = CartesianDot(g, zHat);
          const double reach = std::hypot(along, up), phase = std::atan2(up, along);
          const double s = CartesianDot(g, g) / (2 * k) / reach;
          for (const double t : {std::asin(s) - phase, std::numbers::pi - std::asin(s) - phase}) {
            const double wrapped = std::remainder(t, 2 * std::numbers::pi);
            if (std::fabs(wrapped) < 0.15 && (chosen == nullptr || std::fabs(wrapped) < std::fabs(theta))) {
              chosen = &r;
              theta = wrapped;
            }
          }
        }
        ASSERT_NE(chosen, nullptr);
        char typed[32];
        std::snprintf(typed, sizeof typed, "%.5f", theta * 180 / std::numbers::pi);
        EXPECT_TRUE(TypeOverField(w, field, typed));
        const TPatternGeometry shown = pattern.LayoutCBEDSpotPattern(dialog.PatternPane());
        const auto line = std::find_if(shown.shapes.begin(), shown.shapes.end(), [&](const TPatternShape& s) {
          return s.kind == TPatternShape::Kind::kSegment && s.layer == 2 && s.h == chosen->h && s.k == chosen->k &&
                 s.l == chosen->l;
        });
        ASSERT_NE(line, shown.shapes.end()) << chosen->h << " " << chosen->k << " " << chosen->l << ", θ " << typed;
        // The distance of the disc centre from the drawn line [pixels].
        const double dx = line->x2 - line->x, dy = line->y2 - line->y;
        const double across =
            std::fabs(dx * (pattern.mCenter.v - line->y) - dy * (pattern.mCenter.h - line->x)) / std::hypot(dx, dy);
        EXPECT_LT(across, 1.5) << chosen->h << " " << chosen->k << " " << chosen->l << ", θ " << typed;
      });
    }
  }
}

// One pair of tilt angles typed into the CBED dialog (60, 61) and into the kinematical CBED
// pattern's options (its tilts about x and y, 23 and 24) puts the Laue-circle centre at one place
// of the pattern: in the dialog the typed centre T itself, in the kinematical pattern the centre
// of the circle its turned crystal excites, −(Z_x, Z_y)/(λ Z_z) for the zone axis Z as the
// pattern shows it (the Ewald sphere through the origin, its centre at 1/λ along the view).
TEST_F(CBEDCommand, OneTypedTiltPutsTheLaueCentreAtOnePlaceInTheCBEDDialogAndTheKinematicalPattern) {
  if (!KeysCanBeTyped()) GTEST_SKIP() << "xdotool is needed";
  TQuestionRecorder quiet;
  const TZoneCell cell{"hexagonal [001]", 3.21, 3.21, 5.21, 90, 90, 120, TVector(0, 0, 1, 0)};
  TCrystal crystal;
  ASSERT_TRUE(MakeOneAtomCrystal(crystal, cell, 79));
  for (const auto& [theta1, theta2] : {std::pair{"2", "0"}, std::pair{"0", "2"}, std::pair{"1.5", "-2.5"}}) {
    SCOPED_TRACE(testing::Message() << "angles " << theta1 << " " << theta2);
    CBEDRecord record;
    record.zoneAxis = record.foilNormal = cell.zone;
    record.voltage = 200;
    TCBEDParameterDialog dialog(&crystal, &record);
    TVector shown, xDirection;
    RunShownDialog(dialog, [&](platform::TPlatformWindow& w) {
      EXPECT_TRUE(TypeOverField(w, 60, theta1));
      EXPECT_TRUE(TypeOverField(w, 61, theta2));
      const TVector t = record.laueCentre;
      shown = dialog.Pattern().DisplayVector(t.x, t.y, t.z);
      xDirection = dialog.Pattern().mXDirection;
      // The lattice's own angles of the centre are those typed.
      float angleY = 0, angleX = 0;
      dialog.Pattern().CalculateTiltAngles(t, angleY, angleX);
      EXPECT_NEAR(angleY, std::atof(theta1), 1e-4);
      EXPECT_NEAR(angleX, std::atof(theta2), 1e-4);
    });
    TRecipLattice kinematical(&crystal, kKCBEDPattern);
    TKCBEDPatternOptionDialog options(&kinematical);
    RunShownDialog(options, [&](platform::TPlatformWindow& w) {
      const char* zone[3] = {"0", "0", "1"};
      for (int i = 0; i < 3; ++i) EXPECT_TRUE(TypeOverField(w, 20 + i, zone[i]));
      const float x[3] = {xDirection.x, xDirection.y, xDirection.z};
      for (int i = 0; i < 3; ++i) EXPECT_TRUE(TypeOverField(w, 25 + i, std::to_string(std::lround(x[i]))));
      EXPECT_TRUE(TypeOverField(w, 13, "200"));
      EXPECT_TRUE(TypeOverField(w, 23, theta1));
      EXPECT_TRUE(TypeOverField(w, 24, theta2));
      options.CollectDialogInput();
    });
    const TVector z = kinematical.mOrientation * TVector(0, 0, 1, 0);
    const double lambda = kinematical.mWavelength;
    ASSERT_NEAR(lambda, ElectronWavelength(200), 1e-7);
    const double length = std::hypot(shown.x, shown.y);
    ASSERT_GT(length, 0.5);
    // The turns about x and then y and the frame's tangents agree to second order in the angles.
    EXPECT_NEAR(-z.x / (lambda * z.z), shown.x, 5e-3 * length);
    EXPECT_NEAR(-z.y / (lambda * z.z), shown.y, 5e-3 * length);
  }
}

TEST_F(CBEDCommand, DraggingTheDiscSetsItsRadius) {
  ASSERT_NE(Document(), nullptr);
  TQuestionRecorder quiet;
  CBEDRecord record;
  record.zoneAxis = TVector(1, 1, 1, 0);
  TCBEDParameterDialog dialog(Document()->Crystal(), &record);
  const platform::Rect pane = dialog.PatternPane();
  const platform::Point centre{(pane.left + pane.right) / 2, (pane.top + pane.bottom) / 2};
  ASSERT_GT(dialog.DiscPixels(), 10);
  // Pressed inside the disc, away from the arrow along +x, released 40 pixels above the centre.
  platform::TPlatformWindow& w = *dialog.PlatformWindow();
  platform::AdvanceTicks(platform::DoubleClickTicks() + 1);
  platform::PostMouseDown(w, {centre.h, centre.v - dialog.DiscPixels() / 2});
  platform::PostMouseMove(w, {centre.h, centre.v - 30});
  platform::PostMouseUp(w, {centre.h, centre.v - 40});
  platform::DeliverPostedEvents();
  EXPECT_EQ(dialog.DiscPixels(), 40);
  dialog.HandleCommand(FourChar("ok  "));
  ASSERT_TRUE(dialog.Done());
  // 40 pixels of a 320-pixel pane of half-width 1 1/Å.
  EXPECT_NEAR(record.discRadius, 40 * 2.0 / (pane.right - pane.left), 1e-5);
  EXPECT_NEAR(record.dialogScale, 2.0 / (pane.right - pane.left), 1e-7);
}

TEST_F(CBEDCommand, DraggingTheArrowTurnsThePatternOntoTheReflectionNearItsTip) {
  ASSERT_NE(Document(), nullptr);
  TQuestionRecorder quiet;
  CBEDRecord record;
  record.zoneAxis = TVector(1, 1, 1, 0);
  TCBEDParameterDialog dialog(Document()->Crystal(), &record);
  dialog.Draw();
  const platform::Rect pane = dialog.PatternPane();
  const platform::Point tip = dialog.ArrowTip();
  // A 220 reflection of the zone above the x axis (60° or 120° from it).
  const TReflection* target = nullptr;
  for (const TReflection& r : dialog.Pattern().mReflections)
    if (r.visible && r.h + r.k + r.l == 0 && r.h * r.h + r.k * r.k + r.l * r.l == 8 && r.y < tip.v - 20) target = &r;
  ASSERT_NE(target, nullptr);
  const TVector wanted(target->h, target->k, target->l, 0);
  platform::TPlatformWindow& w = *dialog.PlatformWindow();
  platform::AdvanceTicks(platform::DoubleClickTicks() + 1);
  platform::PostMouseDown(w, tip);
  platform::PostMouseMove(w, {(tip.h + target->x) / 2, (tip.v + target->y) / 2});
  platform::PostMouseUp(w, {target->x, target->y});
  platform::DeliverPostedEvents();
  // The arrow is back along x, and the pattern turned so that the reflection lies there.
  EXPECT_EQ(dialog.ArrowTip().h, pane.right - 16);
  EXPECT_EQ(dialog.ArrowTip().v, tip.v);
  dialog.HandleCommand(FourChar("ok  "));
  ASSERT_TRUE(dialog.Done());
  EXPECT_EQ(record.referenceG, wanted);
  EXPECT_EQ(record.laueCentre, TVector(0, 0, 0, 0));  // both angles 0: the tilt stays
}

TEST_F(CBEDCommand, TheDraggedImageAreaSnapsToReflectionsAndBecomesTheRecords) {
  ASSERT_NE(Document(), nullptr);
  TQuestionRecorder quiet;
  CBEDRecord record;
  record.zoneAxis = TVector(1, 1, 1, 0);
  TCBEDParameterDialog dialog(Document()->Crystal(), &record);
  dialog.Draw();
  const platform::Rect pane = dialog.PatternPane();
  const platform::Point centre{(pane.left + pane.right) / 2, (pane.top + pane.bottom) / 2};
  const platform::Rect before = dialog.ImageRect();
  ASSERT_TRUE(before.Contains({centre.h - 60, centre.v - 60}));
  platform::TPlatformWindow& w = *dialog.PlatformWindow();
  platform::AdvanceTicks(platform::DoubleClickTicks() + 1);
  platform::PostMouseDown(w, {centre.h - 60, centre.v - 60});
  platform::PostMouseMove(w, {centre.h - 40, centre.v - 55});
  platform::PostMouseUp(w, {centre.h - 23, centre.v - 49});
  platform::DeliverPostedEvents();
  const platform::Rect after = dialog.ImageRect();
  EXPECT_EQ(after.Width(), before.Width());
  EXPECT_EQ(after.Height(), before.Height());
  // Its centre moved onto a spot or half way between the two spots nearest it.
  const platform::Point c{(after.left + after.right) / 2, (after.top + after.bottom) / 2};
  EXPECT_NE(c, centre);
  std::vector<platform::Point> spots;
  for (const TReflection& r : dialog.Pattern().mReflections)
    if (r.visible) spots.push_back({r.x, r.y});
  bool snapped = false;
  for (const platform::Point& a : spots)
    for (const platform::Point& b : spots)
      snapped |= std::abs((a.h + b.h) / 2 - c.h) <= 1 && std::abs((a.v + b.v) / 2 - c.v) <= 1;
  EXPECT_TRUE(snapped);
  dialog.HandleCommand(FourChar("ok  "));
  ASSERT_TRUE(dialog.Done());
  // The record's corners [1/Å], y upwards, at 160 pixels per 1/Å.
  const double k = (pane.right - pane.left) / 2.0;
  EXPECT_NEAR(record.imageCorners[0], (after.left - centre.h) / k, 1e-5);
  EXPECT_NEAR(record.imageCorners[1], (centre.v - after.top) / k, 1e-5);
  EXPECT_NEAR(record.imageCorners[7], (centre.v - after.bottom) / k, 1e-5);
  EXPECT_EQ(record.imageRect, after);
}

// The image area is a selection with handles: a press inside moves it, a corner or edge handle
// resizes it, about its centre while "snap" (24) is on. The area opens centred on the 000 disc in
// the pane's centre, so a rectangle resized about its centre stays where the snap puts it.
TEST_F(CBEDCommand, TheImageAreaMovesFromInsideAndResizesByItsHandles) {
  ASSERT_NE(Document(), nullptr);
  TQuestionRecorder quiet;
  enum class Grab { kInside, kCorner, kEdge };
  struct Case {
    Grab grab;
    bool snap;
    int dh, dv;          // the drag
    int dl, dt, dr, db;  // the expected change of the edges (the inside drag with snap aside)
  };
  const Case cases[] = {
      {Grab::kInside, false, 37, 11, 37, 11, 37, 11},
      {Grab::kInside, true, 37, 11, 0, 0, 0, 0},
      {Grab::kCorner, false, 20, 10, 0, 0, 20, 10},
      {Grab::kCorner, true, 20, 10, -20, -10, 20, 10},
      // Centred, an edge moved by d grows the rectangle by d, half on each side (160 + 15 = 175).
      {Grab::kEdge, false, -15, 7, -15, 0, 0, 0},
      {Grab::kEdge, true, -15, 7, -7, 0, 8, 0},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(testing::Message() << "grab " << int(t.grab) << " snap " << t.snap);
    CBEDRecord record;
    record.zoneAxis = TVector(1, 1, 1, 0);
    // An area of ±0.5 1/Å, well inside the pane of ±1 1/Å, so that no drag meets its edge.
    const float area[8] = {-0.5f, 0.5f, 0.5f, 0.5f, -0.5f, -0.5f, 0.5f, -0.5f};
    std::copy(area, area + 8, record.imageCorners);
    TCBEDParameterDialog dialog(Document()->Crystal(), &record);
    dialog.Draw();
    platform::TPlatformWindow& w = *dialog.PlatformWindow();
    if (!t.snap) w.ClickControl(QrvsId(24));
    ASSERT_EQ(dialog.GetControlValue(24), t.snap ? 1 : 0);
    const platform::Rect pane = dialog.PatternPane();
    const platform::Point centre{(pane.left + pane.right) / 2, (pane.top + pane.bottom) / 2};
    const platform::Rect b = dialog.ImageRect();
    // The handles lie clear of the arrow (along +x from the centre) and of the disc.
    ASSERT_LT(dialog.DiscPixels() + 3, b.Width() / 2);
    const platform::Point from = t.grab == Grab::kInside   ? platform::Point{b.left + 20, b.top + 20}
                                 : t.grab == Grab::kCorner ? platform::Point{b.right, b.bottom}
                                                           : platform::Point{b.left, (b.top + b.bottom) / 2};
    platform::AdvanceTicks(platform::DoubleClickTicks() + 1);
    platform::PostMouseDown(w, from);
    platform::PostMouseMove(w, {from.h + t.dh / 2, from.v + t.dv / 2});
    platform::PostMouseMove(w, {from.h + t.dh, from.v + t.dv});
    platform::PostMouseUp(w, {from.h + t.dh, from.v + t.dv});
    platform::DeliverPostedEvents();
    const platform::Rect after = dialog.ImageRect();
    if (t.grab == Grab::kInside && t.snap) {
      // Moved, then its centre on a spot or half way between two: the size stays.
      EXPECT_EQ(after.Width(), b.Width());
      EXPECT_EQ(after.Height(), b.Height());
      EXPECT_NE(after, b);
    } else {
      EXPECT_EQ(after, platform::MakeRect(b.left + t.dl, b.top + t.dt, b.right + t.dr, b.bottom + t.db));
    }
    dialog.HandleCommand(FourChar("ok  "));
    ASSERT_TRUE(dialog.Done());
    EXPECT_EQ(record.imageRect, after);
    // The corners [1/Å], y upwards: left top, right top, left bottom, right bottom.
    const double k = (pane.right - pane.left) / 2.0;
    const double x0 = (after.left - centre.h) / k, x1 = (after.right - centre.h) / k;
    const double y0 = (centre.v - after.top) / k, y1 = (centre.v - after.bottom) / k;
    const double corners[8] = {x0, y0, x1, y0, x0, y1, x1, y1};
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(record.imageCorners[i], corners[i], 1e-5) << i;
  }
}

TEST_F(CBEDCommand, MultisliceRefusesAZoneOtherThanTheDocuments) {
  ASSERT_NE(Document(), nullptr);
  TQuestionRecorder recorder([](const platform::TModalQuestion& q) {
    platform::TModalAnswer a;
    if (q.kind != platform::QuestionKind::Dialog || q.window == nullptr) return a;
    q.window->SetControlText(QrvsId(3), "0");  // [1 1 0]; the document looks along [1 1 1]
    q.window->SetControlText(QrvsId(13), "2");
    a.command = FourChar("ok  ");
    return a;
  });
  mOption = true;
  EXPECT_TRUE(gDisplayWindow->HandleCommand(FourChar("cbed")));
  EXPECT_TRUE(mShown.empty());
  const std::vector<std::string> alerts = recorder.AlertTexts();
  ASSERT_FALSE(alerts.empty());
  EXPECT_NE(alerts.back().find("[1 1 1]"), std::string::npos) << alerts.back();
}

// The lit columns of a pattern row: the first and last of the run that starts at or after `from`.
std::pair<long, long> LitRun(const TShownCBEDPattern& p, long row, long from) {
  long first = -1, last = -1;
  for (long c = from; c < p.width; ++c) {
    const bool lit = p.pixels[std::size_t(row * p.width + c)] > 1e-6f;
    if (lit && first < 0) first = c;
    if (!lit && first >= 0) break;
    if (lit) last = c;
  }
  return {first, last};
}

TEST_F(CBEDCommand, BothKindsOfSiliconPatternHaveThe220DiscsAtTheirBraggAngle) {
  ASSERT_NE(Document(), nullptr);
  // An image area of ±0.8 1/Å, so that the 220 discs (0.52 1/Å out) lie inside it whole.
  const float corners[8] = {-0.8f, 0.8f, 0.8f, 0.8f, -0.8f, -0.8f, 0.8f, -0.8f};
  std::copy(corners, corners + 8, gCBEDRecord.imageCorners);
  TQuestionRecorder recorder([](const platform::TModalQuestion& q) {
    platform::TModalAnswer a;
    if (q.kind != platform::QuestionKind::Dialog || q.window == nullptr) return a;
    q.window->SetControlText(QrvsId(10), "200");
    q.window->SetControlText(QrvsId(12), "1.2");
    q.window->SetControlText(QrvsId(13), "4");
    a.command = FourChar("ok  ");
    return a;
  });
  EXPECT_TRUE(gDisplayWindow->HandleCommand(FourChar("cbed")));
  mOption = true;  // Option: the multislice method, once
  EXPECT_TRUE(gDisplayWindow->HandleCommand(FourChar("cbed")));
  EXPECT_TRUE(gCBEDRecord.useBlochWaves);
  ASSERT_EQ(mShown.size(), 2u);

  // The pattern's x axis lies along a 220 reflection of the zone.
  const TVector g = gCBEDRecord.referenceG;
  EXPECT_EQ(g.x + g.y + g.z, 0);
  EXPECT_EQ(g.x * g.x + g.y * g.y + g.z * g.z, 8);
  const double a = 5.431, g220 = std::sqrt(8.0) / a;
  const double lambda = ElectronWavelength(200);
  const double delta = gCBEDRecord.discRadius / 4;  // 1/Å per pixel
  for (std::size_t k = 0; k < mShown.size(); ++k) {
    const TShownCBEDPattern& p = mShown[k];
    SCOPED_TRACE(k == 0 ? "Bloch waves" : "multislice");
    EXPECT_EQ(p.title, "Calculated CBED Pattern");
    ASSERT_EQ(p.width, std::lround(1.6 / delta));
    const long centre = p.width / 2;
    // Both draw the transmitted disc.
    EXPECT_GT(p.pixels[std::size_t(centre * p.width + centre)], 0.0f);
    // The extinct 1-10 position (half way out) is dark.
    EXPECT_EQ(p.pixels[std::size_t(centre * p.width + centre + std::lround(0.5 * g220 / delta))], 0.0f);
    // The disc along +x, beyond the transmitted one (4 samples in radius): its middle at |g220|,
    // so 2θ = λ |g| = λ / d(220) = 13.06 mrad.
    const auto [first, last] = LitRun(p, centre, centre + 4);
    ASSERT_GE(first, 0);
    const double middle = 0.5 * (first + last) - centre;
    EXPECT_NEAR(middle * delta, g220, 0.5 * delta);
    EXPECT_NEAR(lambda * middle * delta * 1000, 13.06, 0.5 * lambda * delta * 1000 + 0.01);
  }
}

}  // namespace

namespace {

// The dialog's defaults, but for 4 samples per disc radius, give the discs (mean and centre) of
// silicon along [110] and [111] (the example files: 200 kV, 1500 Å, B = 0.46 Å²) within 5 % of the
// brightest disc of the converged pattern: the program's own solution of every beam to 3.5 1/Å
// within 25 1/Å² of its Bragg condition diagonalised (951 and 1005 beams; the beams to 4.5 1/Å
// change it by 0.06 % of the brightest disc), at the same tilts. The Log is opened for the run's
// beam set and holds no warning; the old defaults (73 beams) missed by 16 %.
TEST_F(CBEDCommand, TheDefaultsGiveTheConvergedDiscsOfSilicon) {
  std::ifstream in(std::string(QRVS_TEST_DATA_DIR) + "/simulation/silicon_converged_cbed.txt");
  ASSERT_TRUE(in);
  struct TDisc {
    std::string file;
    TVector g;
    double mean = 0, centre = 0;
  };
  std::vector<TDisc> converged;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    TDisc d;
    float h = 0, k = 0, l = 0;
    fields >> d.file >> h >> k >> l >> d.mean >> d.centre;
    d.g = TVector(h, k, l, 0);
    converged.push_back(d);
  }
  ASSERT_GT(converged.size(), 20u);
  int opened = 0;
  std::vector<std::string> log;
  std::function<void()> previousOpener = InstallLogWindowOpener([&opened] { ++opened; });
  TMessageSinks sinks = InstallMessageSinks({});
  InstallMessageSinks(sinks);
  TMessageSinks logged = sinks;
  logged.report = [&log](std::string_view text) { log.emplace_back(text); };
  const TMessageSinks previousSinks = InstallMessageSinks(logged);
  for (const char* name : {"Si110.at", "Si111.at"}) {
    SCOPED_TRACE(name);
    fs::copy_file(kSilicon111.parent_path() / name, mHome.Folder() / name, fs::copy_options::overwrite_existing);
    gCBEDRecord = CBEDRecord();
    {
      TQuestionRecorder quiet;
      mApplication->OpenStructureFile(mHome.Folder() / name);
    }
    TQuestionRecorder recorder([](const platform::TModalQuestion& q) {
      platform::TModalAnswer a;
      if (q.kind != platform::QuestionKind::Dialog || q.window == nullptr) return a;
      q.window->SetControlText(QrvsId(13), "4");
      a.command = FourChar("ok  ");
      return a;
    });
    mShown.clear();
    log.clear();
    opened = 0;
    EXPECT_TRUE(gDisplayWindow->HandleCommand(FourChar("cbed")));
    ASSERT_EQ(mShown.size(), 1u);
    const CBEDRecord& r = gCBEDRecord;
    const CBEDRecord defaults;
    EXPECT_EQ(r.gMax, defaults.gMax);
    EXPECT_EQ(r.maxExcitation, defaults.maxExcitation);
    EXPECT_EQ(r.maxBeams, defaults.maxBeams);
    EXPECT_EQ(r.thickness, 1500);
    EXPECT_EQ(r.voltage, 200);
    ASSERT_EQ(r.discSamples, 4);
    const TShownCBEDPattern& p = mShown[0];
    const long n = 4;
    const double delta = r.discRadius / n;
    double brightest = 0;
    for (const TDisc& d : converged)
      if (d.file == name) brightest = std::max(brightest, d.mean);
    ASSERT_GT(brightest, 0.1);
    int compared = 0;
    for (const TDisc& d : converged) {
      if (d.file != name) continue;
      SCOPED_TRACE(testing::Message() << "disc " << d.g.x << " " << d.g.y << " " << d.g.z);
      const TVector at = r.crystalToPattern * d.g;
      const long c0 = std::lround((at.x - r.imageCorners[0]) / delta),
                 r0 = std::lround((r.imageCorners[1] - at.y) / delta);
      ASSERT_TRUE(c0 - n >= 0 && c0 + n < p.width && r0 - n >= 0 && r0 + n < p.height);
      double sum = 0;
      long count = 0;
      for (long dy = -n; dy <= n; ++dy)
        for (long dx = -n; dx <= n; ++dx)
          if (dx * dx + dy * dy < n * n) sum += p.pixels[std::size_t((r0 + dy) * p.width + c0 + dx)], ++count;
      EXPECT_NEAR(sum / double(count), d.mean, 0.05 * brightest);
      EXPECT_NEAR(p.pixels[std::size_t(r0 * p.width + c0)], d.centre, 0.05 * brightest);
      ++compared;
    }
    EXPECT_GT(compared, 10);
    EXPECT_GE(opened, 1);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log[0].rfind("Bloch-wave CBED: ", 0), 0u) << log[0];
    EXPECT_NE(log[0].find("1/Å"), std::string::npos) << log[0];
    for (const std::string& line : log) EXPECT_EQ(line.find("Warning"), std::string::npos) << line;
  }
  InstallMessageSinks(previousSinks);
  InstallLogWindowOpener(std::move(previousOpener));
}

// A largest g typed so large that the crystal holds far more reflections within it than the
// largest number of beams can be chosen from is refused before any beam is searched, with the
// figure; the dialog's other fields as they open.
TEST_F(CBEDCommand, AGMaxOfTooManyReflectionsIsRefusedBeforeTheSearch) {
  ASSERT_NE(Document(), nullptr);
  for (const char* gMax : {"20", "1000000"}) {
    SCOPED_TRACE(gMax);
    std::vector<std::string> messages, statuses;
    TMessageSinks sinks = InstallMessageSinks({});
    InstallMessageSinks(sinks);
    TMessageSinks watched = sinks;
    watched.putMessage = [&messages](std::string_view text) { messages.emplace_back(text); };
    watched.writeStatus = [&statuses](std::string_view text) { statuses.emplace_back(text); };
    const TMessageSinks previous = InstallMessageSinks(watched);
    TQuestionRecorder recorder([gMax](const platform::TModalQuestion& q) {
      platform::TModalAnswer a;
      if (q.kind != platform::QuestionKind::Dialog || q.window == nullptr) return a;
      q.window->SetControlText(QrvsId(12), gMax);
      a.command = FourChar("ok  ");
      return a;
    });
    mShown.clear();
    gDisplayWindow->HandleCommand(FourChar("cbed"));
    InstallMessageSinks(previous);
    EXPECT_TRUE(mShown.empty());
    ASSERT_EQ(messages.size(), 1u);
    // Silicon's cell of 160 Å³: 4π/3 20³ 160 = 5.37e6 reflections.
    EXPECT_EQ(messages[0].rfind("A largest g of ", 0), 0u) << messages[0];
    if (std::string(gMax) == "20") {
      EXPECT_NE(messages[0].find("about 5.37e+06 reflections"), std::string::npos) << messages[0];
    }
    EXPECT_EQ(std::count(statuses.begin(), statuses.end(), "Calculating initial # beams..."), 0);
  }
}

}  // namespace
