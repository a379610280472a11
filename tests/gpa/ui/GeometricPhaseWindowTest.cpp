// The geometric phase window offscreen, driven by posted mouse and key events and its commands,
// on a lattice of odd size whose two reflections sit exactly on spectrum pixels.
#include "gpa/ui/TGeometricPhaseAnalysisWindow.h"

#include "app/UserMessages.h"
#include "gpa/VectorMapArrows.h"
#include "image/ImageServices.h"
#include "image/TImage.h"
#include "imagewindow/ImageCommandTable.h"
#include "imagewindow/TImageWindow.h"
#include "platform/ui/ModalQuestions.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/SyntheticEvents.h"
#include "tests/app/ui/AppTestSupport.h"
#include "tests/support/TestSupport.h"
#include "platform/TickClock.h"
#include "platform/ui/Port.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

namespace {

using platform::FourChar;

constexpr long kW = 65, kH = 49;  // odd: the spectrum centre is (32, 24)
constexpr float kG1X = 40, kG1Y = 24, kG2X = 32, kG2Y = 36;

std::unique_ptr<TImage> Lattice() {
  std::vector<float> v(kW * kH);
  const double twoPi = 2 * std::numbers::pi;
  for (long y = 0; y < kH; ++y)
    for (long x = 0; x < kW; ++x) v[y * kW + x] = static_cast<float>(std::cos(twoPi * 8 * x / kW) + std::cos(twoPi * 12 * y / kH));
  auto image = std::make_unique<TImage>(kW, kH, v.data());
  image->SetName("lattice");
  return image;
}

class GeometricPhaseWindow : public ::testing::Test {
protected:
  void SetUp() override {
    previousMaps_ = gpa::InstallVectorMapDisplay(
        [this](std::unique_ptr<TImage> image, const std::vector<TDisplacementArrow>& arrows, platform::RGBColor) {
          mapName_ = image->mName;
          arrows_ = arrows;
        });
    image_ = Lattice();
    window_ = std::make_unique<TGeometricPhaseAnalysisWindow>(*image_, nullptr);
  }
  void TearDown() override {
    window_.reset();
    gpa::InstallVectorMapDisplay(previousMaps_);
  }

  platform::Point PortPoint(float x, float y) const {
    float h = 0, v = 0;
    window_->ImagePtToPortPt(x, y, h, v);
    return {static_cast<std::int32_t>(std::lround(h)), static_cast<std::int32_t>(std::lround(v))};
  }
  void Click(float x, float y) { Drag(x, y, x, y); }
  void Drag(float x0, float y0, float x1, float y1) {
    platform::TPlatformWindow& w = *window_->PlatformWindow();
    platform::AdvanceTicks(100);
    platform::PostMouseDown(w, PortPoint(x0, y0));
    platform::PostMouseMove(w, PortPoint(x1, y1));
    platform::PostMouseUp(w, PortPoint(x1, y1));
    platform::DeliverPostedEvents();
  }
  bool Enabled(int id) const { return window_->PlatformWindow()->IsControlEnabled(platform::QrvsId(id)); }
  bool Run(const char* command) { return window_->HandleCommand(FourChar(command)); }
  // G1 and G2 picked on their reflections and both phase images made.
  bool MakeBothPhaseImages() {
    Click(kG1X, kG1Y);
    if (!Run("d401")) return false;
    Click(kG2X, kG2Y);
    return Run("dg15") && Run("dg03") && Run("dg16") && Run("dg03") &&
           window_->FindGeometricPhaseImage("Phase Image 1") != nullptr &&
           window_->FindGeometricPhaseImage("Phase Image 2") != nullptr;
  }

  qrvs::test_support::CapturedMessages captured_;
  std::unique_ptr<TImage> image_;
  std::unique_ptr<TGeometricPhaseAnalysisWindow> window_;
  std::vector<std::string>& messages_ = captured_.messages;
  std::vector<std::string>& status_ = captured_.statuses;
  std::string mapName_;
  std::vector<TDisplacementArrow> arrows_;
  gpa::VectorMapDisplay previousMaps_;
};

// Every dialog is confirmed as it opens; prompts keep their defaults.
platform::TModalAnswer ConfirmDialogs(const platform::TModalQuestion& q) {
  platform::TModalAnswer a;
  if (q.kind == platform::QuestionKind::Dialog) a.command = FourChar("ok  ");
  return a;
}

TEST_F(GeometricPhaseWindow, PickReflectionsAndMakeEveryMap) {
  TQuestionRecorder recorder(ConfirmDialogs);
  EXPECT_EQ(window_->EntryCount(), 2);
  EXPECT_EQ(window_->CurrentEntry()->Name(), "PowerSpectrum");
  EXPECT_EQ(window_->CurrentItem(), 2);
  for (int id : {3, 4, 5, 6, 7, 8, 9, 10, 250}) EXPECT_FALSE(Enabled(id)) << id;

  // G1 clicked a pixel off its spot: refined onto it, radius half its length; G2 takes G1's radius.
  Click(kG1X + 1, kG1Y + 1);
  ASSERT_NE(window_->GCircle(0), nullptr);
  EXPECT_NEAR(window_->G1X(), kG1X, 0.05);
  EXPECT_NEAR(window_->G1Y(), kG1Y, 0.05);
  EXPECT_EQ(window_->GCircle(0)->mRadius, 4.0f);
  EXPECT_EQ(window_->CurrentTool(), 2);
  EXPECT_TRUE(Enabled(3));
  ASSERT_TRUE(Run("d401"));
  Click(kG2X, kG2Y - 1);
  ASSERT_NE(window_->GCircle(1), nullptr);
  EXPECT_NEAR(window_->G2X(), kG2X, 0.05);
  EXPECT_NEAR(window_->G2Y(), kG2Y, 0.05);
  EXPECT_EQ(window_->GCircle(1)->mRadius, 4.0f);
  // Their components from the centre, y upward: a component that rounds to zero reads 0.00, not
  // -0.00.
  for (const auto& [field, text] : {std::pair{21, "8.00"}, {22, "0.00"}, {31, "0.00"}, {32, "-12.00"}})
    EXPECT_EQ(window_->GetDialogItemText(field).value_or(""), text) << field;

  // Phase images: flat, since both lattices sit on their reflections; the picked centre of mass lies
  // within a few thousandths of a pixel of the reflection, which tilts the phase by as little.
  ASSERT_TRUE(Run("dg15"));
  ASSERT_TRUE(Run("dg03"));
  ASSERT_EQ(window_->CurrentEntry()->Name(), "Phase Image 1");
  EXPECT_EQ(window_->CurrentTool(), 4);
  const TImage& p1 = window_->CurrentEntry()->Image();
  for (long i = 0; i < kW * kH; ++i) ASSERT_NEAR(p1.Pixels()[i], 0.0f, 0.01) << i;
  ASSERT_TRUE(Run("dg16"));  // from a phase image: back to the spectrum, G2 working
  EXPECT_EQ(window_->CurrentEntry()->Name(), "PowerSpectrum");
  ASSERT_TRUE(Run("dg03"));
  EXPECT_EQ(window_->CurrentEntry()->Name(), "Phase Image 2");
  for (int id : {5, 6, 7, 8, 9, 10}) EXPECT_TRUE(Enabled(id)) << id;
  const int entries = window_->EntryCount();
  ASSERT_TRUE(Run("dg16"));
  ASSERT_TRUE(Run("dg03"));  // again: the pixels are replaced, no entry added
  EXPECT_EQ(window_->EntryCount(), entries);

  ASSERT_TRUE(Run("dg06"));
  EXPECT_EQ(window_->CurrentEntry()->Name(), "ux");
  EXPECT_NEAR(window_->CurrentEntry()->Image().Pixels()[100], 0.0f, 0.01);  // pixels
  EXPECT_TRUE(Enabled(203));
  {
    // The Image Control palette shows the strain map now in view, not the image before it.
    std::vector<const TImage*> shown;
    TImageHooks sinks = InstallImageHooks({});
    const TImageHooks previous = sinks;
    sinks.drawDisplaySettings = [&shown](TImage* image, bool) { shown.push_back(image); };
    InstallImageHooks(sinks);
    ASSERT_TRUE(Run("dg07"));
    InstallImageHooks(previous);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), &window_->CurrentEntry()->Image());
  }
  EXPECT_EQ(window_->EntryCount(), entries + 2 + 5);
  EXPECT_EQ(window_->CurrentEntry()->Name(), "e2");
  ASSERT_TRUE(Run("dg08"));
  EXPECT_EQ(window_->CurrentEntry()->Name(), "ax");
  EXPECT_NEAR(window_->CurrentEntry()->Image().Pixels()[100], kW / 8.0f, 1e-3);
  EXPECT_NEAR(window_->FindGeometricPhaseImage("by")->Image().Pixels()[100], -kH / 12.0f, 1e-3);

  ASSERT_TRUE(Run("d203"));  // steps 16: columns 16, 32, 48 and rows 16, 32
  EXPECT_EQ(mapName_, "VectorMap");
  EXPECT_EQ(arrows_.size(), 6u);
  EXPECT_TRUE(messages_.empty()) << messages_.front();

  // A magnification that throws every arrow a billion images away leaves the arrows out and says
  // so once in the status line.
  status_.clear();
  arrows_.assign(1, TDisplacementArrow{});
  window_->SetDialogItemText(202, "1e30");
  ASSERT_TRUE(Run("d203"));
  EXPECT_TRUE(arrows_.empty());
  ASSERT_EQ(status_.size(), 1u);
  EXPECT_EQ(status_[0], "Vector map: 6 arrows left out, not finite or reaching far outside the image");
  EXPECT_TRUE(messages_.empty()) << messages_.front();

  // Text that is not wholly a number, in the steps or the magnification, draws no map and says so.
  const struct {
    int item;
    const char* text;
    const char* message;
  } mistyped[] = {{202, "nan", "\"nan\" is not a number"},
                  {202, "-inf", "\"-inf\" is not a number"},
                  {202, "2,5", "\"2,5\" is not a number: type a decimal point (2.5)"},
                  {200, "16 px", "\"16 px\" is not a number"},
                  {201, "1e3x", "\"1e3x\" is not a number"}};
  for (const auto& [item, text, message] : mistyped) {
    SCOPED_TRACE(text);
    window_->SetDialogItemText(200, "16");
    window_->SetDialogItemText(201, "16");
    window_->SetDialogItemText(202, "1");
    window_->SetDialogItemText(item, text);
    mapName_.clear();
    messages_.clear();
    ASSERT_TRUE(Run("d203"));
    EXPECT_TRUE(mapName_.empty());
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0], message);
  }
}

TEST_F(GeometricPhaseWindow, SelectionIsSharedAndRefinementMovesG) {
  TQuestionRecorder recorder(ConfirmDialogs);
  // G1 one pixel beside its reflection, taken as given by moving it after the pick.
  ASSERT_TRUE(MakeBothPhaseImages());
  window_->SetCurrentImage("Phase Image 1");
  ASSERT_TRUE(Run("d404"));
  Drag(10, 10, 50, 40);
  TGeometricPhaseImage* p1 = window_->FindGeometricPhaseImage("Phase Image 1");
  TGeometricPhaseImage* p2 = window_->FindGeometricPhaseImage("Phase Image 2");
  ASSERT_NE(p1->GetSelection(), nullptr);
  ASSERT_NE(p2->GetSelection(), nullptr);
  EXPECT_EQ(p2->GetSelection()->rect.left, p1->GetSelection()->rect.left);
  EXPECT_EQ(window_->CurrentTool(), 2);
  EXPECT_TRUE(Enabled(4));
  // The arrow drags the rectangle; the other phase image's follows.
  const numeric::Rect before = p1->GetSelection()->rect;
  Drag(20, 20, 23, 18);
  EXPECT_EQ(p1->GetSelection()->rect.left - before.left, 3);
  EXPECT_EQ(p1->GetSelection()->rect.top - before.top, -2);
  EXPECT_EQ(p2->GetSelection()->rect.left, p1->GetSelection()->rect.left);
  EXPECT_EQ(p2->GetSelection()->rect.bottom, p1->GetSelection()->rect.bottom);
  ASSERT_TRUE(Run("dg04"));  // both refined; flat phases leave both reflections where they are
  EXPECT_NEAR(window_->G1X(), kG1X, 1e-3);
  EXPECT_NEAR(window_->G2Y(), kG2Y, 1e-3);
  EXPECT_TRUE(messages_.empty()) << messages_.front();
}

// A phase image made from a g that is a little off carries a ramp, shown on its range. Refine G
// flattens it; the display limits and the colour bar's labels follow the flat phase.
TEST_F(GeometricPhaseWindow, RefinedPhaseIsShownOnItsNewRange) {
  TQuestionRecorder recorder(ConfirmDialogs);
  ASSERT_TRUE(MakeBothPhaseImages());
  window_->SetCurrentImage("Phase Image 1");
  ASSERT_TRUE(Run("d404"));
  Drag(10, 10, 50, 40);
  TImage& p1 = window_->FindGeometricPhaseImage("Phase Image 1")->Image();
  const float slope = 0.05f;  // rad per column: g off by 0.05 · 65 / 2π ≈ 0.5 pixel
  for (long y = 0; y < kH; ++y)
    for (long x = 0; x < kW; ++x) p1.Pixels()[y * kW + x] = slope * static_cast<float>(x - kW / 2);
  p1.SetBlackAndWhiteLimits(-slope * kW / 2, slope * kW / 2);
  ASSERT_TRUE(Run("dg04"));
  EXPECT_NEAR(window_->G1X(), kG1X + slope * kW / (2 * std::numbers::pi), 1e-3);
  // Flat to rounding: the limits span that, not the ramp's 3.2 rad.
  EXPECT_LT(p1.mWhiteLimit - p1.mBlackLimit, 1e-3);
  EXPECT_NEAR(p1.Pixels()[20 * kW + 30], 0.0f, 1e-3);
  ASSERT_EQ(window_->CurrentEntry()->Name(), "Phase Image 1");
  EXPECT_NEAR(std::atof(window_->GetDialogItemText(601).value_or("").c_str()), p1.mBlackLimit, 1e-4);
  EXPECT_NEAR(std::atof(window_->GetDialogItemText(605).value_or("").c_str()), p1.mWhiteLimit, 1e-4);
}

// The legends beside the G fields are drawn in the colours of the circles.
TEST_F(GeometricPhaseWindow, LegendsTakeTheColoursOfTheCircles) {
  Click(kG1X, kG1Y);
  ASSERT_TRUE(Run("d401"));
  Click(kG2X, kG2Y);
  platform::TPlatformWindow& w = *window_->PlatformWindow();
  for (const int which : {0, 1}) {
    const platform::Rect swatch = w.ControlBounds(platform::QrvsId(which == 0 ? 20 : 30));
    ASSERT_FALSE(swatch.IsEmpty());
    // The leftmost point of the circle framed 2 pixels inside the swatch.
    const platform::RGBColor c = w.Port().GetPixel({swatch.left + 2, (swatch.top + swatch.bottom) / 2});
    EXPECT_EQ(c, window_->GCircle(which)->mColour) << which;
  }
}

// The window keeps its width while the selector fills with long names.
TEST_F(GeometricPhaseWindow, SelectorKeepsTheWindowWidth) {
  // Every strain map, the principal orientation's long name among them.
  TQuestionRecorder recorder([](const platform::TModalQuestion& q) {
    if (q.kind == platform::QuestionKind::Dialog && q.layout == "StrainOptions" && q.window != nullptr)
      for (int box = 3; box <= 7; ++box) q.window->SetControlValue(platform::QrvsId(box), 1);
    return ConfirmDialogs(q);
  });
  const int width = window_->PlatformWindow()->Bounds().Width();
  ASSERT_TRUE(MakeBothPhaseImages());
  ASSERT_TRUE(Run("dg07"));
  ASSERT_NE(window_->FindGeometricPhaseImage("Principal Strain Orientation Angle [rad]"), nullptr);
  platform::DeliverPostedEvents();
  EXPECT_EQ(window_->PlatformWindow()->Bounds().Width(), width);
}

// Pixel and value follow the mouse moving over the pane, also while another window is in front.
TEST_F(GeometricPhaseWindow, ReadoutFollowsTheMovingMouse) {
  window_->SetCurrentImage("HRTEM Image");
  window_->Draw();
  struct TCase {
    int x, y;
    bool otherInFront;
  };
  std::unique_ptr<TGeometricPhaseAnalysisWindow> other;
  for (const TCase c : {TCase{5, 7, false}, TCase{30, 20, false}, TCase{12, 40, true}}) {
    if (c.otherInFront && !other) other = std::make_unique<TGeometricPhaseAnalysisWindow>(*image_, nullptr);
    platform::PostMouseMove(*window_->PlatformWindow(), PortPoint(static_cast<float>(c.x), static_cast<float>(c.y)));
    platform::DeliverPostedEvents();
    EXPECT_EQ(window_->GetDialogItemText(34).value_or(""), std::to_string(c.x) + "," + std::to_string(c.y));
    EXPECT_NEAR(std::atof(window_->GetDialogItemText(35).value_or("").c_str()), image_->Pixels()[c.y * kW + c.x], 1e-4);
  }
}

TEST_F(GeometricPhaseWindow, DeletedCircleIsForgotten) {
  Click(kG1X, kG1Y);
  ASSERT_NE(window_->GCircle(0), nullptr);
  Click(kG1X, kG1Y);  // the arrow tool selects the circle
  ASSERT_TRUE(window_->GCircle(0)->mSelected);
  platform::PostKey(*window_->PlatformWindow(), 8);
  platform::DeliverPostedEvents();
  EXPECT_EQ(window_->GCircle(0), nullptr);
  window_->SetDialogItemText(36, "5");
  EXPECT_TRUE(Run("dg38"));  // no circle to resize, nothing to touch
  EXPECT_FALSE(Enabled(3));
}

TEST_F(GeometricPhaseWindow, ZoomKeepsThePaneCentreAndRadiusIsBounded) {
  Click(kG1X, kG1Y);
  const platform::Point centre = window_->ZoomCentre();
  ASSERT_TRUE(Run("d403"));
  Click(kG1X - 10, kG1Y - 10);
  EXPECT_NEAR(window_->Zoom(), 1.1f, 1e-5);
  EXPECT_EQ(window_->ZoomCentre().h, centre.h);
  EXPECT_EQ(window_->ZoomCentre().v, centre.v);
  for (const char* text : {"2", "300", "abc"}) {
    window_->SetDialogItemText(36, text);
    ASSERT_TRUE(Run("dg38"));
    EXPECT_EQ(window_->GCircle(0)->mRadius, 4.0f) << text;
  }
  window_->SetDialogItemText(36, "6.5");
  ASSERT_TRUE(Run("dg38"));
  EXPECT_EQ(window_->GCircle(0)->mRadius, 6.5f);
}

TEST_F(GeometricPhaseWindow, HandDragsTheImageByTheMouseMove) {
  ASSERT_TRUE(Run("d405"));
  const platform::Point centre = window_->ZoomCentre();
  const platform::Point from = PortPoint(20, 20), to = PortPoint(30, 24);
  Drag(20, 20, 30, 24);
  EXPECT_EQ(window_->ZoomCentre().h, centre.h + to.h - from.h);
  EXPECT_EQ(window_->ZoomCentre().v, centre.v + to.v - from.v);
  EXPECT_NE(to.h, from.h);
}

TEST_F(GeometricPhaseWindow, SelectorChoosesTheEntry) {
  window_->SetControlValue(1, 1);
  ASSERT_TRUE(Run("dg01"));
  EXPECT_EQ(window_->CurrentEntry()->Name(), "HRTEM Image");
  EXPECT_EQ(window_->CurrentItem(), 1);
  EXPECT_FALSE(Enabled(400));  // the G tools work on the spectrum only
  window_->SetControlValue(1, 2);
  ASSERT_TRUE(Run("dg01"));
  EXPECT_EQ(window_->CurrentEntry()->Name(), "PowerSpectrum");
  EXPECT_TRUE(Enabled(400));
}

TEST_F(GeometricPhaseWindow, PickingOffTheSpectrumIsRefused) {
  window_->SetCurrentImage("HRTEM Image");
  Click(10, 10);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0], "Trying to set G1 or G2 only works on the Power Spectrum of the HRTEM Image");
  EXPECT_EQ(window_->GCircle(0), nullptr);
}

// A phase image with a 2π jump along x: unwrapping from the window (default start and tolerance)
// stores "Unwrapped Phase Image 1", replaces it when run again, and it can go back as the phase.
TEST_F(GeometricPhaseWindow, UnwrapMoireAndBackToPhase) {
  TQuestionRecorder recorder(ConfirmDialogs);
  Click(kG1X, kG1Y);
  ASSERT_TRUE(Run("dg03"));
  TGeometricPhaseImage* p1 = window_->FindGeometricPhaseImage("Phase Image 1");
  ASSERT_NE(p1, nullptr);
  const float step = 0.2f;  // rad per column, wrapped: each wrap a jump of 2π − 0.2, above 2π − 0.4
  for (long y = 0; y < kH; ++y)
    for (long x = 0; x < kW; ++x) p1->Image().Pixels()[y * kW + x] = std::remainder(step * static_cast<float>(x), 2 * std::numbers::pi_v<float>);
  for (int run = 0; run < 2; ++run) {
    window_->SetCurrentImage("Phase Image 1");
    ASSERT_TRUE(Run("dg09"));
    ASSERT_EQ(window_->CurrentEntry()->Name(), "Unwrapped Phase Image 1");
  }
  short item = 0;
  TGeometricPhaseImage* u = window_->FindGeometricPhaseImage("Unwrapped Phase Image 1", &item);
  EXPECT_EQ(item, window_->EntryCount());  // made once
  const float* v = u->Image().Pixels();
  for (long x = 1; x < kW; ++x) ASSERT_NEAR(v[10 * kW + x] - v[10 * kW + x - 1], step, 1e-4) << x;
  EXPECT_TRUE(Enabled(250));
  EXPECT_EQ(window_->PlatformWindow()->GetControlTitle(platform::QrvsId(250)), "Set As Phase Image 1");
  ASSERT_TRUE(Run("d250"));
  EXPECT_EQ(window_->CurrentEntry()->Name(), "Phase Image 1");
  EXPECT_FLOAT_EQ(window_->CurrentEntry()->Image().Pixels()[10 * kW + 64], v[10 * kW + 64]);

  ASSERT_TRUE(Run("dg05"));  // Moiré of the flat reference fringe, magnification 10
  EXPECT_EQ(window_->CurrentEntry()->Name(), "Moire Image-G1");
  EXPECT_TRUE(messages_.empty()) << messages_.front();
}

TEST_F(GeometricPhaseWindow, CursorReadoutKeepsOffTheBorder) {
  window_->SetCurrentImage("HRTEM Image");
  const platform::Point inside{5, 7};
  window_->DrawCursorInfo(&inside);
  EXPECT_EQ(window_->GetDialogItemText(34).value_or(""), "5,7");
  const float expected = image_->Pixels()[7 * kW + 5];
  EXPECT_NEAR(std::atof(window_->GetDialogItemText(35).value_or("").c_str()), expected, 1e-4);
  for (const platform::Point border : {platform::Point{0, 7}, platform::Point{kW - 1, 7}, platform::Point{5, 0}, platform::Point{5, kH - 1}}) {
    window_->DrawCursorInfo(&border);
    EXPECT_EQ(window_->GetDialogItemText(34).value_or(""), "5,7");
  }
}

TEST(GeometricPhaseWindowOpening, ImageWindowCommandOpensTheAnalysis) {
  InstallGeometricPhaseCommand();
  auto imageWindow = std::make_unique<TImageWindow>(Lattice().release());
  ASSERT_TRUE(imageWindow->HandleCommand(FourChar("GphA")));
  std::unique_ptr<TGeometricPhaseAnalysisWindow> analysis(dynamic_cast<TGeometricPhaseAnalysisWindow*>(TWindow::FrontWindow()));
  ASSERT_TRUE(analysis);
  EXPECT_EQ(analysis->FindGeometricPhaseImage("HRTEM Image")->Image().mData->mWidth, kW);
  EXPECT_EQ(analysis->CurrentEntry()->Name(), "PowerSpectrum");
  // The spectrum's zero frequency lies at the integer half of the odd size.
  const TImage& ps = analysis->CurrentEntry()->Image();
  long brightest = 0;
  for (long i = 1; i < kW * kH; ++i)
    if (ps.Pixels()[i] > ps.Pixels()[brightest]) brightest = i;
  const long bx = brightest % kW, by = brightest / kW;
  EXPECT_TRUE(((bx == 40 || bx == 24) && by == 24) || ((by == 36 || by == 12) && bx == 32)) << bx << "," << by;
}

TEST(GeometricPhaseWindowArea, SelectionAreaIsAnalysed) {
  std::unique_ptr<TImage> image = Lattice();
  const numeric::Rect area{4, 6, 36, 46};
  TGeometricPhaseAnalysisWindow w(*image, &area);
  EXPECT_EQ(w.FindGeometricPhaseImage("HRTEM Image")->Image().mData->mWidth, 40);
  EXPECT_EQ(w.FindGeometricPhaseImage("PowerSpectrum")->Image().mData->mHeight, 32);
  short index = -1;
  EXPECT_EQ(w.FindGeometricPhaseImage("nothing", &index), nullptr);
  EXPECT_EQ(index, 0);
  w.FindGeometricPhaseImage("HRTEM Image", &index);
  EXPECT_EQ(index, 1);
}

TEST(GeometricPhaseWindowCursor, ResourcesMapToShapes) {
  EXPECT_EQ(GpaCursorShape(2011), platform::CursorShape::MarkSpot);
  EXPECT_EQ(GpaCursorShape(2004), platform::CursorShape::ZoomIn);
  EXPECT_EQ(GpaCursorShape(3004), platform::CursorShape::ZoomOut);
  EXPECT_EQ(GpaCursorShape(2009), platform::CursorShape::OpenHand);
  EXPECT_EQ(GpaCursorShape(2001), platform::CursorShape::Cross);
  EXPECT_EQ(GpaCursorShape(2000), platform::CursorShape::Arrow);
}

}  // namespace

// On an image calibrated in Å whose pixel axes meet at 120°, the g-vectors are taken on the
// spectrum's own axes (a* and b* at 60°, each 1/(extent × sin γ)), so that the local lattice is
// the image's: a of W/8 pixels along x and b of H/12 pixels at 120° from it, in Å.
TEST_F(GeometricPhaseWindow, LatticeOfAnObliqueImageIsTheImagesOwn) {
  TQuestionRecorder recorder(ConfirmDialogs);
  image_->mCalibrationUnit = CalibrationUnit::kAngstrom;
  image_->mXScale = image_->mYScale = 0.5f;
  image_->mGamma = 120;
  window_ = std::make_unique<TGeometricPhaseAnalysisWindow>(*image_, nullptr);
  ASSERT_TRUE(MakeBothPhaseImages());
  ASSERT_TRUE(Run("dg08"));
  const auto at = [this](const char* name) {
    return double(window_->FindGeometricPhaseImage(name)->Image().Pixels()[100]);
  };
  const double ax = at("ax"), ay = at("ay"), bx = at("bx"), by = at("by");
  // y upward, as the maps of a right-angled image have it (b along −y there).
  const double a = kW / 8.0 * 0.5, b = kH / 12.0 * 0.5;
  EXPECT_NEAR(ax, a, 2e-3);
  EXPECT_NEAR(ay, 0, 2e-3);
  EXPECT_NEAR(bx, b * std::cos(120 * std::numbers::pi / 180), 2e-3);
  EXPECT_NEAR(by, -b * std::sin(120 * std::numbers::pi / 180), 2e-3);
  EXPECT_TRUE(messages_.empty()) << messages_.front();
}
