// The Fourier masks on an image window, driven as a person drives them: the mask tools, drags,
// Option- and Control-clicks, the option windows' fields and boxes, the info texts; the
// parameter dialog; the annular detector's ring.

#include "ImageMenuTestSupport.h"
#include "tests/support/TestSupport.h"

#include "app/TListener.h"
#include "app/TMessage.h"
#include "app/TMessageList.h"
#include "app/ui/ApplicationFunctions.h"
#include "app/ui/TWindowList.h"
#include "app/ui/ToolPalette.h"
#include "image/FourierMaskArrays.h"
#include "imagewindow/ObjectPixels.h"
#include "imagewindow/TAnnularDetector.h"
#include "imagewindow/TCircleMask.h"
#include "imagewindow/TEditMaskDialog.h"
#include "imagewindow/TLatticeMask.h"
#include "imagewindow/TLineMask.h"
#include "imagewindow/TMaskOptionsWindow.h"
#include "platform/ui/LayoutCheck.h"
#include "imagewindow/TSpotMask.h"
#include "imagewindow/TWedgeMask.h"
#include "app/TDisplayObjectList.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace imagewindow_test {
namespace {

// Counts the messages of one id that reach it, and keeps the last data as two floats.
class TMessageSpy : public TListener {
public:
  TMessageSpy(TCommander* commander, long id) : mId(id) {
    Messages().AddMessage(id);
    AttachToCommander(commander);
  }
  bool ListenToMessage(TMessage& message) override {
    if (message.mId != mId) return false;
    ++count;
    if (message.mData != nullptr) {
      const auto* f = static_cast<const float*>(message.mData);
      last[0] = f[0], last[1] = f[1];
    }
    return false;
  }
  using TListener::ListenToMessage;
  int count = 0;
  float last[2] = {0, 0};

private:
  long mId;
};

class FourierMasks : public ImageMenu {
protected:
  TImageWindow* Spectrum(long size = 256) {
    return Open(size, size, [](long x, long y) { return static_cast<float>((x * 7 + y * 3) % 11); }, "spectrum");
  }
  // The mask the tool makes with a click into the window.
  template <typename M>
  M* MakeWith(TImageWindow& window, ToolType tool) {
    SetCurrentTool(tool);
    window.Select();  // an option window may lie in front
    platform::DeliverPostedEvents();
    const int before = window.DisplayObjects().Count();
    Click(window, WindowPointOf(window, {40, 50}));
    EXPECT_EQ(window.DisplayObjects().Count(), before + 1);
    EXPECT_EQ(GetCurrentTool(), kPointerTool);
    auto* mask = dynamic_cast<M*>(window.DisplayObjects().GetObject(0));
    for (int i = 0; mask == nullptr && i < window.DisplayObjects().Count(); ++i)
      mask = dynamic_cast<M*>(window.DisplayObjects().GetObject(i));
    return mask;
  }
  void Press(TImageWindow& w, Point image, const std::vector<Point>& imagePath, platform::TModifiers keys = {}) {
    std::vector<Point> path;
    for (Point p : imagePath) path.push_back(WindowPointOf(w, p));
    Drag(w, WindowPointOf(w, image), path, keys);
  }
  static void Type(TWindow& window, int field, const std::string& text) {
    window.PlatformWindow()->FocusControl(platform::QrvsId(field));
    window.SetDialogItemText(field, text.substr(0, text.size() - 1));
    platform::PostKey(*window.PlatformWindow(), static_cast<std::uint32_t>(text.back()));
    platform::DeliverPostedEvents();
  }
};

TEST_F(FourierMasks, EachToolMakesOneSelectedMaskAndReturnsToThePointer) {
  TImageWindow& w = *Spectrum();
  MakeWith<TSpotMask>(w, kSpotMaskTool);
  MakeWith<TLatticeMask>(w, kLatticeMaskTool);
  MakeWith<TCircleMask>(w, kCircleMaskTool);
  MakeWith<TWedgeMask>(w, kWedgeMaskTool);
  auto* line = MakeWith<TLineMask>(w, kLineMaskTool);
  ASSERT_NE(line, nullptr);
  EXPECT_TRUE(line->IsSelected());
  int selected = 0;
  for (int i = 0; i < w.DisplayObjects().Count(); ++i) selected += w.DisplayObjects().GetObject(i)->IsSelected();
  EXPECT_EQ(selected, 1);
  EXPECT_TRUE(w.Messages().SupportsMessage(TMask::kMasksChanged));
  EXPECT_EQ(w.CurrentObject(), line);
  // The defaults, centred on the image whatever the click.
  EXPECT_EQ(line->centerX, 128);
  EXPECT_FLOAT_EQ(line->spacing, 128.0f / 5);
}

TEST_F(FourierMasks, TheSpotMovesWithItsCentreAndTheMateTheOtherWay) {
  TImageWindow& w = *Spectrum();
  auto* spot = MakeWith<TSpotMask>(w, kSpotMaskTool);
  ASSERT_NE(spot, nullptr);
  TMessageSpy spy(spot, TMask::kMasksChanged);
  // Within 9 pixels of the spot centre (144, 112): a move, one 'cMsk' after the release.
  Press(w, {147, 114}, {{150, 116}, {157, 119}});
  EXPECT_FLOAT_EQ(spot->vectorU.x, 26);
  EXPECT_FLOAT_EQ(spot->vectorU.y, -11);
  EXPECT_EQ(spy.count, 1);
  // The mate at (102, 139) drags the spot the other way.
  Press(w, {102, 139}, {{112, 144}});
  EXPECT_FLOAT_EQ(spot->vectorU.x, 16);
  EXPECT_FLOAT_EQ(spot->vectorU.y, -16);
  EXPECT_EQ(spy.count, 2);
  // A rim beyond 9 pixels of the centres resizes.
  spot->radius = 20;
  Press(w, {164, 112}, {{169, 112}});
  EXPECT_NEAR(spot->radius, 25, 1e-4);
  EXPECT_FLOAT_EQ(spot->vectorU.x, 16);
  // A double click changes nothing and sends nothing; a click outside only deselects.
  const int sent = spy.count;
  Click(w, WindowPointOf(w, {144, 112}));
  Click(w, WindowPointOf(w, {144, 112}), {}, true);
  EXPECT_EQ(spy.count, sent + 1);
  Click(w, WindowPointOf(w, {20, 230}));
  EXPECT_FALSE(spot->IsSelected());
  EXPECT_EQ(spy.count, sent + 1);
}

TEST_F(FourierMasks, TheCircleDraggedPastTheOtherTradesPlacesOnRelease) {
  TImageWindow& w = *Spectrum();
  auto* circle = MakeWith<TCircleMask>(w, kCircleMaskTool);
  ASSERT_NE(circle, nullptr);
  EXPECT_FLOAT_EQ(circle->innerRadius, 32);
  EXPECT_FLOAT_EQ(circle->outerRadius, 64);
  TMessageSpy spy(circle, TMask::kMasksChanged);
  Press(w, {160, 128}, {{180, 128}, {208, 128}});
  EXPECT_FLOAT_EQ(circle->innerRadius, 64);
  EXPECT_FLOAT_EQ(circle->outerRadius, 80);
  EXPECT_EQ(spy.count, 1);
  // 3 to 6 pixels from a circle: selected and told, but no drag.
  Press(w, {128 + 68, 128}, {{128 + 100, 128}});
  EXPECT_FLOAT_EQ(circle->outerRadius, 80);
  EXPECT_FLOAT_EQ(circle->innerRadius, 64);
  EXPECT_EQ(spy.count, 2);
  // An inner radius dragged below 3 becomes 0.
  Press(w, {128 + 64, 128}, {{129, 128}});
  EXPECT_EQ(circle->innerRadius, 0);
}

TEST_F(FourierMasks, OptionClicksChangeLatticeCellsAndLineCounts) {
  TImageWindow& w = *Spectrum();
  auto* lattice = MakeWith<TLatticeMask>(w, kLatticeMaskTool);
  ASSERT_NE(lattice, nullptr);
  const Point tipU{128 + 64, 128}, tipV{128, 128 - 64};
  struct Case {
    Point at;
    bool shift;
    int cellsU, cellsV;
  };
  for (const Case& c : {Case{tipU, false, 2, 1}, Case{tipV, false, 2, 2}, Case{tipV, true, 2, 1},
                        Case{tipV, true, 2, 1}, Case{tipU, true, 1, 1}}) {
    Click(w, WindowPointOf(w, c.at), Keys(c.shift, true));
    EXPECT_EQ(lattice->cellsU, c.cellsU);
    EXPECT_EQ(lattice->cellsV, c.cellsV);
  }
  EXPECT_FLOAT_EQ(lattice->vectorU.x, 64);  // the vectors stay
  auto* line = MakeWith<TLineMask>(w, kLineMaskTool);
  ASSERT_NE(line, nullptr);
  const Point plus{NearPixel(128 + line->spacingVector.x), NearPixel(128 + line->spacingVector.y)};
  const Point dir{128 + 64, 128 - 32};
  line->lineWidth = 1.5f;
  struct LineCase {
    Point at;
    bool shift;
    int count;
    float width;
  };
  for (const LineCase& c : {LineCase{plus, true, 1, 1.5f}, LineCase{plus, false, 2, 1.5f},
                            LineCase{dir, true, 2, 1.0f}, LineCase{dir, true, 2, 1.0f}, LineCase{dir, false, 2, 2.0f}}) {
    Click(w, WindowPointOf(w, c.at), Keys(c.shift, true));
    EXPECT_EQ(line->lineCount, c.count);
    EXPECT_FLOAT_EQ(line->lineWidth, c.width);
  }
  EXPECT_NEAR(line->spacing, 128.0f / 5 / 2, 1e-4);
}

TEST_F(FourierMasks, WedgeHitTestsOfItsTwoLines) {
  TImageWindow& w = *Spectrum();
  auto* wedge = MakeWith<TWedgeMask>(w, kWedgeMaskTool);
  ASSERT_NE(wedge, nullptr);
  wedge->arm1 = {100, 0};
  wedge->arm2 = {0, -100};
  EXPECT_TRUE(wedge->InMask({128 + 50, 128 + 3}));   // 9 < 10
  EXPECT_FALSE(wedge->InMask({128 + 50, 128 + 4}));  // 16: not below 10
  EXPECT_TRUE(wedge->InMask({128 + 4, 128 - 50}));   // 16 ≤ 16 on the second line
  EXPECT_FALSE(wedge->InMask({128 + 5, 128 - 50}));
  // Dragging the first tip turns the first arm.
  Press(w, {228, 128}, {{228, 118}});
  EXPECT_FLOAT_EQ(wedge->arm1.x, 100);
  EXPECT_FLOAT_EQ(wedge->arm1.y, -10);
}

TEST_F(FourierMasks, InfoTextsFollowTheCalibration) {
  TImageWindow& w = *Spectrum(512);
  auto* spot = MakeWith<TSpotMask>(w, kSpotMaskTool);
  ASSERT_NE(spot, nullptr);
  EXPECT_EQ(spot->GetObjectInfoText(), "Spot Mask: \nU = 22.63 Px \nGa = 45.00 Deg");
  TImage& image = *w.Image();
  image.mCalibrationUnit = CalibrationUnit::kReciprocalPixels;
  image.mXScale = 1.0f / 512;
  EXPECT_EQ(spot->GetObjectInfoText(), "Spot Mask: \nU = 0.0442 1/Px \nGa = 45.00 Deg");
  const std::vector<std::pair<CalibrationUnit, std::string>> units = {
      {CalibrationUnit::kPixels, "Px"},        {CalibrationUnit::kAngstrom, "Å"},
      {CalibrationUnit::kNanometre, "nm"},     {CalibrationUnit::kReciprocalPixels, "1/Px"},
      {CalibrationUnit::kReciprocalAngstrom, "1/Å"}, {CalibrationUnit::kReciprocalNanometre, "1/nm"}};
  auto* circle = MakeWith<TCircleMask>(w, kCircleMaskTool);
  ASSERT_NE(circle, nullptr);
  circle->innerRadius = 0;
  image.mXScale = 1;
  for (const auto& [unit, text] : units) {
    image.mCalibrationUnit = unit;
    EXPECT_EQ(circle->GetObjectInfoText(), "Circular Mask: \nR1 = 0 " + text + " \nR2 = 128.0 " + text);
  }
  // Another unit leaves the text as it was.
  const std::string before = circle->TObject::GetObjectInfoText();
  image.mCalibrationUnit = static_cast<CalibrationUnit>(7);
  EXPECT_EQ(circle->GetObjectInfoText(), before);
  EXPECT_EQ(TMask::InfoDecimals(0.0123), 4);
  EXPECT_EQ(TMask::InfoDecimals(0.154), 3);
  EXPECT_EQ(TMask::InfoDecimals(1234), 0);
  EXPECT_EQ(TMask::InfoDecimals(0), 0);
  EXPECT_EQ(TMask::InfoDecimals(-2), 0);
  image.mCalibrationUnit = CalibrationUnit::kPixels;
  auto* lattice = MakeWith<TLatticeMask>(w, kLatticeMaskTool);
  ASSERT_NE(lattice, nullptr);
  EXPECT_EQ(lattice->GetObjectInfoText(), "Lattice Mask: \nU=128.0Px V=128.0Px\nGa=90.00 Deg");
  auto* wedge = MakeWith<TWedgeMask>(w, kWedgeMaskTool);
  ASSERT_NE(wedge, nullptr);
  EXPECT_EQ(wedge->GetObjectInfoText(), "Wedge Mask: \nGa1 = 26.57 Deg \nGa2 = 63.43 Deg");
  auto* line = MakeWith<TLineMask>(w, kLineMaskTool);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->GetObjectInfoText(), "Line Mask: \nSpacing = 51.20 Px \nGa = 26.57 Deg");
}

TEST_F(FourierMasks, OptionWindowsOpenAtTheControlClickAndActPerKeystroke) {
  TImageWindow& w = *Spectrum();
  auto* spot = MakeWith<TSpotMask>(w, kSpotMaskTool);
  ASSERT_NE(spot, nullptr);
  TMessageSpy spy(spot, TMask::kMasksChanged);
  const Point at = WindowPointOf(w, {144, 112});
  platform::PostMouseDown(*w.PlatformWindow(), at, platform::MouseButton::Secondary);
  platform::PostMouseUp(*w.PlatformWindow(), at, platform::MouseButton::Secondary);
  platform::DeliverPostedEvents();
  TMaskOptionsWindow* options = spot->OptionWindow();
  ASSERT_NE(options, nullptr);
  ASSERT_NE(options->PlatformWindow(), nullptr);
  long left = 0, top = 0;
  options->GetWindowPosition(&left, &top);
  const Point global = w.PlatformWindow()->LocalToGlobal(at);
  EXPECT_EQ(left, global.h);
  EXPECT_EQ(top, global.v);
  // Again elsewhere: the same window, where it was.
  const Point elsewhere{5, 5};
  spot->EditMaskParameters(&elsewhere);
  EXPECT_EQ(spot->OptionWindow(), options);
  long left2 = 0, top2 = 0;
  options->GetWindowPosition(&left2, &top2);
  EXPECT_EQ(left2, left);
  EXPECT_EQ(top2, top);
  EXPECT_EQ(options->GetDialogItemText(4).value_or(""), "8");
  // Fields: accepted values are stored and sent, refused ones (out of range, or text that is no
  // number in full) neither.
  struct FieldCase {
    int field;
    std::string text;
    float radius;
    int edge;
    int sent;
  };
  for (const FieldCase& c :
       {FieldCase{4, "12", 12, 0, 1}, FieldCase{4, "-3", 12, 0, 0}, FieldCase{4, "0", 0, 0, 1},
        FieldCase{4, "7.5", 7.5f, 0, 1}, FieldCase{4, "2e9", 7.5f, 0, 0}, FieldCase{3, "4", 7.5f, 4, 1},
        FieldCase{3, "x", 7.5f, 4, 0}, FieldCase{3, "3,5", 7.5f, 4, 0}, FieldCase{4, "9,5", 7.5f, 4, 0},
        FieldCase{3, "2.9", 7.5f, 2, 1}}) {
    SCOPED_TRACE(c.text);
    const int before = spy.count;
    Type(*options, c.field, c.text);
    EXPECT_FLOAT_EQ(spot->radius, c.radius);
    EXPECT_EQ(spot->edgeWidth, c.edge);
    EXPECT_EQ(spy.count - before, c.sent);
  }
  EXPECT_EQ(options->GetControlValue(2), 1);
  // The boxes.
  options->SetControlValue(1, 1);
  EXPECT_TRUE(options->HandleCommand(platform::FourChar("dg01")));
  EXPECT_EQ(spot->maskType, 1);
  options->SetControlValue(2, 0);
  options->HandleCommand(platform::FourChar("dg02"));
  EXPECT_EQ(spot->edgeWidth, 0);
  options->SetControlValue(5, 1);
  options->HandleCommand(platform::FourChar("dg05"));
  EXPECT_TRUE(spot->oneSided);
  EXPECT_TRUE(spot->KeepsInverseComplex());
  // Deleting the mask closes its window.
  w.DisplayObjects().RemoveObject(spot);
  platform::DeliverPostedEvents();
  bool open = false;
  if (const TWindowList* list = GetApplicationWindowList())
    for (int i = 0; i < list->WindowCount(); ++i) open = open || list->GetTWindow(i) == options;
  EXPECT_FALSE(open);
}

TEST_F(FourierMasks, FieldsOfTheOtherKindsAcceptAndRefuse) {
  TImageWindow& w = *Spectrum();
  auto* circle = MakeWith<TCircleMask>(w, kCircleMaskTool);
  circle->EditMaskParameters();
  TMaskOptionsWindow& c = *circle->OptionWindow();
  Type(c, 4, "70");  // not below R2 = 64
  EXPECT_FLOAT_EQ(circle->innerRadius, 32);
  Type(c, 4, "2");  // below 3: a disc
  EXPECT_FLOAT_EQ(circle->innerRadius, 0);
  Type(c, 5, "90");
  EXPECT_FLOAT_EQ(circle->outerRadius, 90);
  auto* lattice = MakeWith<TLatticeMask>(w, kLatticeMaskTool);
  lattice->EditMaskParameters();
  TMaskOptionsWindow& l = *lattice->OptionWindow();
  for (const auto& [text, cells] : {std::pair{"3", 3}, std::pair{"0", 3}, std::pair{"40000", 3}, std::pair{"1", 1}}) {
    Type(l, 6, text);
    EXPECT_EQ(lattice->cellsU, cells) << text;
  }
  Type(l, 8, "9");
  EXPECT_FLOAT_EQ(lattice->radius, 9);
  auto* line = MakeWith<TLineMask>(w, kLineMaskTool);
  line->spacingVector = {36, 48};  // length 60
  line->EditMaskParameters();
  TMaskOptionsWindow& n = *line->OptionWindow();
  Type(n, 6, "3");
  EXPECT_EQ(line->lineCount, 3);
  EXPECT_FLOAT_EQ(line->spacing, 20);
  EXPECT_EQ(n.GetDialogItemText(7).value_or(""), "20");
  for (const char* refused : {"0", "40000"}) {
    Type(n, 6, refused);
    EXPECT_EQ(line->lineCount, 3) << refused;
  }
  Type(n, 4, "0");
  EXPECT_FLOAT_EQ(line->lineWidth, 1);
  Type(n, 4, "3");
  EXPECT_FLOAT_EQ(line->lineWidth, 3);
}

// Each kind's option window opens at the size its controls need, none covering another and every
// text fitting; the lattice window shows its two vectors beside their colours (a 256-pixel
// spectrum starts with U = (64, 0) and V = (0, −64)).
TEST_F(FourierMasks, OptionWindowsFitTheirControlsAndShowTheLatticeVectors) {
  TImageWindow& w = *Spectrum();
  const std::vector<TWindowMask*> masks{MakeWith<TSpotMask>(w, kSpotMaskTool), MakeWith<TCircleMask>(w, kCircleMaskTool),
                                  MakeWith<TLatticeMask>(w, kLatticeMaskTool), MakeWith<TLineMask>(w, kLineMaskTool),
                                  MakeWith<TWedgeMask>(w, kWedgeMaskTool)};
  for (TWindowMask* mask : masks) {
    ASSERT_NE(mask, nullptr);
    mask->EditMaskParameters();
    TMaskOptionsWindow* options = mask->OptionWindow();
    ASSERT_NE(options, nullptr);
    platform::DeliverPostedEvents();
    platform::TPlatformWindow& window = *options->PlatformWindow();
    SCOPED_TRACE(window.Title());
    for (const std::string& problem : platform::LayoutProblems(window)) ADD_FAILURE() << problem;
    // No wide empty margin beyond the controls (the layout's own margins are about 10 pixels).
    int right = 0, bottom = 0;
    for (int id = 1; id <= 10; ++id) {
      const platform::Rect r = window.ControlBounds(platform::QrvsId(id));
      if (!r.IsEmpty()) right = std::max(right, r.right), bottom = std::max(bottom, r.bottom);
    }
    EXPECT_LE(window.Bounds().Width(), right + 40);
    EXPECT_LE(window.Bounds().Height(), bottom + 40);
  }
  TMaskOptionsWindow& lattice = *masks[2]->OptionWindow();
  EXPECT_EQ(lattice.GetDialogItemText(9).value_or(""), "(64.0, 0.0)");
  EXPECT_EQ(lattice.GetDialogItemText(10).value_or(""), "(0.0, -64.0)");
}

TEST_F(FourierMasks, ApplyMasksMakesAMaskedTransformAndTheLiveImageFollowsOnRelease) {
  TImageWindow& source = *Open(64, 64, [](long x, long y) { return static_cast<float>(std::sin(0.9 * x) + 0.2 * y); },
                               "wave");
  ASSERT_TRUE(Run(source, "Lfft"));
  TImageWindow* live = Opened(&source);
  ASSERT_NE(live, nullptr);
  const float before = source.Image()->Pixels()[5];
  auto* spot = MakeWith<TSpotMask>(*live, kSpotMaskTool);
  ASSERT_NE(spot, nullptr);
  // The live spectrum's masked inverse reached the source, real for a symmetric mask.
  EXPECT_NE(source.Image()->Pixels()[5], before);
  EXPECT_FALSE(source.Image()->mIsComplex);
  spot->oneSided = true;
  spot->SendMaskChanged();
  EXPECT_TRUE(source.Image()->mIsComplex);
  ASSERT_TRUE(Run(*live, "amsk"));
  TImageWindow* masked = Opened(live);
  ASSERT_NE(masked, nullptr);
  EXPECT_EQ(masked->Image()->mName.rfind("Masked ", 0), 0u);
  // Closing the windows with masks, option windows and a live follower.
  spot->EditMaskParameters();
  Forget(live);
  live->CloseWindow();
  platform::DeliverPostedEvents();
}

TEST(EditMaskDialog, HidesTheControlsOfValuesThatDoNotApply) {
  MaskRecord record;
  record.values = {-1, 7, -1, 3, 1};
  auto* dialog = new TEditMaskDialog(&record);
  ASSERT_NE(dialog->PlatformWindow(), nullptr);
  platform::TPlatformWindow& p = *dialog->PlatformWindow();
  for (int hidden : {3, 4, 11, 7, 15}) EXPECT_FALSE(p.IsControlShown(platform::QrvsId(hidden))) << hidden;
  for (int shown : {6, 14, 8, 12, 13, 5}) EXPECT_TRUE(p.IsControlShown(platform::QrvsId(shown))) << shown;
  EXPECT_EQ(dialog->GetDialogItemText(6).value_or(""), "7");
  dialog->SetDialogItemText(6, "12");
  dialog->SetDialogItemText(8, "99999");  // beyond 16 bits: kept
  dialog->CollectDialogInput();
  EXPECT_EQ(record.values[1], 12);
  EXPECT_EQ(record.values[3], 3);
  EXPECT_EQ(record.values[0], -1);
  DeleteWindow(dialog);
}

// OK refuses a value that is no whole number within 16 bits, with the field selected, and passes
// over the fields the record hides.
TEST(EditMaskDialog, OkRefusesValuesThatAreNoWholeNumberWithin16Bits) {
  MaskRecord record;
  record.values = {-1, 7, -1, 3, 1};
  auto* dialog = new TEditMaskDialog(&record);
  qrvs::test_support::CapturedMessages captured;
  const char* const range = "The mask's values must be whole numbers from -32768 to 32767";
  const struct {
    int field;
    const char* typed;
    short refused;
    const char* message;
  } cases[] = {
      {6, "3,5", 6, "\"3,5\" is not a number: type a decimal point (3.5)"},
      {8, "12 px", 8, "\"12 px\" is not a number"},
      {8, "99999", 8, range},
      {6, "2.5", 6, range},
      {6, "", 6, range},
      {8, "-40", 0, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    dialog->SetDialogItemText(6, "7");
    dialog->SetDialogItemText(8, "3");
    dialog->SetDialogItemText(4, "3,5");  // hidden: not read
    dialog->SetDialogItemText(c.field, c.typed);
    captured.messages.clear();
    EXPECT_EQ(dialog->RefuseMistypedNumbers(), c.refused);
    EXPECT_EQ(captured.messages, c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
  }
  dialog->CollectDialogInput();
  EXPECT_EQ(record.values[3], -40);
  DeleteWindow(dialog);
}

// A window that passes the clicks on its ring to the detector, as the STEM output window does.
class TRingWindow : public TWindow {
public:
  TRingWindow() : TWindow(RingSpec()), detector(this) {
    detector.centerX = 128, detector.centerY = 128;
    detector.innerRadius = 30, detector.outerRadius = 60;
  }
  static platform::TWindowSpec RingSpec() {
    platform::TWindowSpec spec;
    spec.title = "ring";
    spec.bounds = MakeRect(0, 0, 256, 256);
    return spec;
  }
  bool DoMouseDownInContent(const platform::TMouseEvent& event) override {
    if (detector.InObject(event.where)) detector.DoMouseDown(event.where);
    return true;
  }
  TAnnularDetector detector;
};

TEST_F(FourierMasks, TheDetectorRingDragsOneCircleAndReportsBothRadii) {
  auto* ring = new TRingWindow;
  mWindows.push_back(ring);
  TAnnularDetector& detector = ring->detector;
  TMessageSpy spy(&detector, TAnnularDetector::kDetectorMoved);
  const auto drag = [&](int from, const std::vector<int>& to) {
    std::vector<Point> path;
    for (int r : to) path.push_back({128 + r, 128});
    Drag(*ring, {128 + from, 128}, path);
  };
  // A press without a move sends nothing; 5 pixels off is a hit but no drag.
  Click(*ring, {128 + 30, 128});
  EXPECT_EQ(spy.count, 0);
  EXPECT_TRUE(detector.InObject({128 + 65, 128}));
  EXPECT_EQ(detector.hitPart, 2);
  drag(65, {70});
  EXPECT_FLOAT_EQ(detector.outerRadius, 60);
  EXPECT_EQ(spy.count, 0);
  // The outer circle stops at the largest radius; the inner one follows the mouse.
  detector.maxRadius = 80;
  drag(60, {95});
  EXPECT_FLOAT_EQ(detector.outerRadius, 80);
  drag(30, {20});
  EXPECT_FLOAT_EQ(detector.innerRadius, 20);
  EXPECT_FLOAT_EQ(spy.last[0], 20);
  EXPECT_FLOAT_EQ(spy.last[1], 80);
  EXPECT_TRUE(detector.IsSelected());
  // No limit: 100 is taken. The inner circle dragged past the outer takes its place and the
  // drag follows it: the outer radius is kept, the message reports the smaller radius first.
  detector.maxRadius = -1;
  drag(20, {50, 90, 100});
  EXPECT_FLOAT_EQ(detector.innerRadius, 80);
  EXPECT_FLOAT_EQ(detector.outerRadius, 100);
  EXPECT_FLOAT_EQ(spy.last[0], 80);
  EXPECT_FLOAT_EQ(spy.last[1], 100);
  // The inner test is strict, the outer one not: 3 off the inner circle drags the outer one
  // when it lies within 3, else nothing.
  detector.innerRadius = 30, detector.outerRadius = 36;
  drag(33, {40});
  EXPECT_FLOAT_EQ(detector.innerRadius, 30);
  EXPECT_FLOAT_EQ(detector.outerRadius, 40);
  detector.outerRadius = 50;
  const int sent = spy.count;
  drag(33, {45});
  EXPECT_FLOAT_EQ(detector.innerRadius, 30);
  EXPECT_FLOAT_EQ(detector.outerRadius, 50);
  EXPECT_EQ(spy.count, sent);
}

}  // namespace
}  // namespace imagewindow_test
