/*
 * Keeps a graph in a window of its own, with a tag, a title, an optional options window and an
 * optional line trace. The public constructors fill mGraph first and then call FinishWindow, which
 * settles the tag, links the image, sets the title and shows the window. Later data changes go
 * through mGraph, link the image to the window again, refresh or drop the marker, and redraw at
 * once. The destructor cuts the links from the calculator, trace, image and options window before
 * the tag is given back.
 */
#include "graph/TGraphWindow.h"

#include "platform/ui/Menus.h"

#include "app/ui/TPrinter.h"
#include "app/UserMessages.h"
#include "app/WindowTags.h"
#include "graph/GraphPlotDrawing.h"
#include "graph/TGraphMarker.h"
#include "graph/TGraphOptionsWindow.h"
#include "image/TImage.h"
#include "imagewindow/TImageCalculator.h"
#include "imagewindow/TLineTrace.h"
#include "numeric/TArray.h"
#include "platform/ui/OffscreenWorld.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"
#include "platform/ui/Printing.h"

#include <algorithm>
#include <cmath>

// Does not own the window. FinishWindow sets it unless told otherwise, and the destructor clears
// it only if it still names the window being destroyed.
TGraphWindow* gCurrentFrontGraphWindow = nullptr;

namespace {

// Where the next graph window's top-left goes; each new window moves it 10 right and 10 down.
platform::Point gGraphWindowPosition{150, 90};

// Gives 0 for a null image or one without data, which GraphWindowSpec then raises to its minimum
// of 500.
long ImageWidthOf(const TImage* image) { return image != nullptr && image->mData ? image->mData->mWidth : 0; }

std::string TraceName(const TLineTrace& trace) {
  return trace.image != nullptr ? "LineTrace " + trace.image->mName : std::string("LineTrace");
}

std::string TraceUnit(const TLineTrace& trace) {
  return trace.image != nullptr ? trace.image->mXUnit : std::string("Pixels");
}

}  // namespace

// ---- Construction ---------------------------------------------------------------------------------

platform::TWindowSpec TGraphWindow::GraphWindowSpec(long graphWidth) {
  // At least as wide as the menu bar, so that no menu's title is folded behind its button.
  auto width =
      static_cast<std::int32_t>(std::max<long>(std::clamp<long>(graphWidth, 500, 1600), platform::MenuBarWidth()));
  // The position is read before it is advanced, so the first window opens at 150, 90 and the next
  // starts from 160, 100.
  platform::Point at = gGraphWindowPosition;
  gGraphWindowPosition.h += 10;
  gGraphWindowPosition.v += 10;
  // A long graph never opens wider than the screen, nor past its right edge (with room for the
  // frame's border).
  constexpr std::int32_t kBorder = 16;
  const platform::Rect screen = platform::MainScreenBounds();
  // On a screen from 0 to 1280, a width of 1600 shrinks to 1248. Starting at 150 it would end at
  // 1398, beyond 1264, so the left edge moves back to 16. The test skips a screen too narrow to
  // leave any width between the borders.
  if (screen.Width() > 2 * kBorder) {
    width = std::min(width, screen.Width() - 2 * kBorder);
    if (at.h + width > screen.right - kBorder) at.h = std::max(screen.left + kBorder, screen.right - kBorder - width);
  }
  return platform::TWindowSpec{platform::WindowLayer::Document, std::string(),
                               platform::MakeRect(at.h, at.v, at.h + width, at.v + 300), true, true, true};
}

TGraphWindow::TGraphWindow(const platform::TWindowSpec& spec, TCommander* commander) : TWindow(spec, commander) {
  SetWindowType(kWindowType);
}

TGraphWindow::TGraphWindow(TImage* image, TCommander* commander)
    : TGraphWindow(GraphWindowSpec(ImageWidthOf(image)), commander) {
  // The requested tag is read before ownership of the image moves into mGraph, and is then put on
  // the graph's image, where FinishWindow looks for it.
  const std::int16_t requested = image != nullptr ? image->mWindowTag : -1;
  mGraph.BuildFromImage(std::unique_ptr<TImage>(image));
  if (mGraph.mGraphImage) mGraph.mGraphImage->mWindowTag = requested;
  FinishWindow(image != nullptr && !image->mName.empty() ? image->mName : std::string("Untitled"));
}

TGraphWindow::TGraphWindow(const std::string& title, const TArray* array, TCommander* commander)
    : TGraphWindow(GraphWindowSpec(array != nullptr ? array->mWidth : 0), commander) {
  if (array != nullptr) mGraph.BuildFromArray(title, *array);
  FinishWindow(title);
}

TGraphWindow::TGraphWindow(const std::string& title, const TArray* x, const TArray* y, const char* xLabel,
                           const char* yLabel, TCommander* commander)
    : TGraphWindow(GraphWindowSpec(x != nullptr ? x->mWidth : 0), commander) {
  if (x != nullptr && y != nullptr) mGraph.BuildFromXY(*x, *y, xLabel, yLabel);
  // The false keeps gCurrentFrontGraphWindow on the window it named before, although this one is
  // shown as well.
  FinishWindow(title, false);
}

TGraphWindow::TGraphWindow(const std::string& title, const TImage* x, const TImage* y, const char* xLabel,
                           const char* yLabel, TCommander* commander)
    : TGraphWindow(GraphWindowSpec(ImageWidthOf(x)), commander) {
  if (x != nullptr && y != nullptr && x->mData && y->mData) mGraph.BuildFromXY(*x->mData, *y->mData, xLabel, yLabel);
  FinishWindow(title, false);
}

TGraphWindow::TGraphWindow(TLineTrace* trace, TCommander* commander)
    : TGraphWindow(GraphWindowSpec(trace != nullptr && trace->profile ? trace->profile->mWidth : 0), commander) {
  mLineTrace = trace;
  std::string name = "LineTrace";
  if (trace != nullptr) {
    // A trace without a profile still gives the window its name, but leaves it without curves. A
    // null trace gives an empty window called LineTrace.
    name = TraceName(*trace);
    if (trace->profile) mGraph.BuildFromProfile(*trace->profile, trace->calibrationScale, TraceUnit(*trace), name);
  }
  FinishWindow(name);
}

// The source must not be null, as its width is needed before the window exists. If it has no
// platform window, its mName takes the place of the title.
TGraphWindow::TGraphWindow(const TGraphWindow* source)
    : TGraphWindow(GraphWindowSpec(source->mGraph.Width()), nullptr) {
  mGraph = TGraphData(source->mGraph);
  const std::string sourceTitle =
      source->PlatformWindow() != nullptr ? source->PlatformWindow()->Title() : source->mName;
  FinishWindow("Copy of " + sourceTitle);
}

// Runs last in construction, because it reads the requested tag from the image that the
// constructor has just put in mGraph.
void TGraphWindow::FinishWindow(const std::string& name, bool makeFront) {
  mName = name;
  // Here -1 asks for no particular tag. The tag actually given may differ from the request, which
  // is why it is written back to the image below.
  const int requested = mGraph.mGraphImage ? mGraph.mGraphImage->mWindowTag : -1;
  if (std::optional<int> tag = AssignWindowTag(requested)) mWindowTag = *tag;
  AdoptGraphImage();
  if (mGraph.mGraphImage) {
    mGraph.mGraphImage->mWindowTag = static_cast<std::int16_t>(mWindowTag);
    // The image takes the window's name, so that later renames start from the same text in both.
    if (mGraph.mGraphImage->mName != name) mGraph.mGraphImage->SetName(name);
  }
  if (PlatformWindow() != nullptr) PlatformWindow()->SetTitle(WindowTagText() + " : " + name);
  if (makeFront) gCurrentFrontGraphWindow = this;
  Show();
  // Announced only once the window has its tag, title and image. The destructor sends the opposite
  // message before it takes anything apart.
  TellImageCalculator(this, true);
}

void TGraphWindow::SetWindowTag(int tag) {
  const int old = mWindowTag;
  // The old tag is given up before the new one is requested. Asking for the tag the window already
  // has can then succeed, and if the request fails the old one is free to be taken back.
  if (old >= 0) ReleaseWindowTag(old);
  if (std::optional<int> given = AssignWindowTag(tag < 0 ? -1 : tag))
    mWindowTag = *given;
  else if (old >= 0)
    mWindowTag = *AssignWindowTag(old);  // no free tag: the window keeps its own
  if (mGraph.mGraphImage) {
    mGraph.mGraphImage->mWindowTag = static_cast<std::int16_t>(mWindowTag);
    // An image without a name leaves the window's present name in the title.
    if (!mGraph.mGraphImage->mName.empty()) mName = mGraph.mGraphImage->mName;
  }
  if (PlatformWindow() != nullptr) PlatformWindow()->SetTitle(WindowTagText() + " : " + mName);
}

// The leading colons reach the free function; without them the name would mean this member, which
// takes no argument. A negative tag gives an empty text.
std::string TGraphWindow::WindowTagText() const { return mWindowTag >= 0 ? ::WindowTagText(mWindowTag) : std::string(); }

void TGraphWindow::AdoptGraphImage() {
  // Needed after each step that may replace the graph image, since a new image does not yet know
  // this window.
  if (mGraph.mGraphImage) mGraph.mGraphImage->SetWindow(this);
}

TGraphWindow::~TGraphWindow() {
  TellImageCalculator(this, false);
  mMarker.reset();
  if (mGraph.mGraphImage) {
    // Unhooked first, so the image does not point to a window in destruction while it is itself
    // destroyed.
    mGraph.mGraphImage->SetWindow(nullptr);
    mGraph.mGraphImage.reset();
  }
  // The trace outlives this window and would otherwise keep a dangling pointer to it.
  if (mLineTrace != nullptr) mLineTrace->graphWindow = nullptr;
  mDisplayObjects.RemoveAllObjects();
  if (mOptionsWindow != nullptr) {
    TGraphOptionsWindow* options = mOptionsWindow;
    // The window drops its own pointer and the options window forgets its graph before the
    // deletion, so neither can reach the other while both are being taken down.
    mOptionsWindow = nullptr;
    options->ForgetGraphWindow();
    DeleteWindow(options);
  }
  if (mWindowTag >= 0) ReleaseWindowTag(mWindowTag);
  if (gCurrentFrontGraphWindow == this) gCurrentFrontGraphWindow = nullptr;
}

// ---- Data -----------------------------------------------------------------------------------------

bool TGraphWindow::AddGraph(const TImage* added) {
  if (added == nullptr) return false;
  // The marker reads the curves: it goes before they are replaced.
  DeleteMarker();
  TImage* old = mGraph.mGraphImage.get();
  if (old != nullptr) old->SetWindow(nullptr);
  const bool done = mGraph.AddGraph(*added);
  // Done before the result is tested, so the image is linked to the window again even when the new
  // graph was refused.
  AdoptGraphImage();
  if (!done) return false;
  if (mOptionsWindow != nullptr) mOptionsWindow->Update();
  Redraw();
  return true;
}

// The marker is refreshed here instead of deleted. The order matters: the curves are rebuilt and
// the image linked first, so the options window and the marker read the new data, and the redraw
// comes last.
void TGraphWindow::UpdateData() {
  if (!mGraph.mGraphImage) return;
  if (!mGraph.UpdateData()) return;
  AdoptGraphImage();
  if (mOptionsWindow != nullptr) mOptionsWindow->Update();
  if (mMarker) mMarker->Update();
  Redraw();
}

void TGraphWindow::SetOffsetAndCalibrationX(float offset, float calibration) {
  if (mGraph.SetOffsetAndCalibrationX(offset, calibration)) {
    if (mMarker) mMarker->Update();
    Redraw();
  }
}

void TGraphWindow::SetGraphColors(const TArray* colors) {
  if (colors == nullptr) return;
  mGraph.SetGraphColors(*colors);
  // New colours leave the data and view range alone, so a repaint without recomputing is enough.
  DoUpdate(false);
}

void TGraphWindow::OverlayFittedGaussians(const TArray* peaks, bool sum) {
  if (peaks == nullptr) return;
  DeleteMarker();
  if (mGraph.mGraphImage) mGraph.mGraphImage->SetWindow(nullptr);
  const bool done = mGraph.OverlayFittedGaussians(*peaks, sum);
  AdoptGraphImage();
  if (!done) return;
  if (mOptionsWindow != nullptr) mOptionsWindow->Update();
  Redraw();
}

// ---- Line trace -------------------------------------------------------------------------------------

void TGraphWindow::Update(TLineTrace* trace) {
  DeleteMarker();
  // Stored before the test, so a null trace detaches the window from its old one while the last
  // curve stays visible.
  mLineTrace = trace;
  if (trace == nullptr || !trace->profile) return;
  const std::string name = mGraph.mGraphImage ? mGraph.mGraphImage->mName : TraceName(*trace);
  if (mGraph.mGraphImage) mGraph.mGraphImage->SetWindow(nullptr);
  const bool lengthChanged = mGraph.UpdateProfile(*trace->profile, trace->calibrationScale, TraceUnit(*trace));
  if (mGraph.mGraphImage) {
    mGraph.mGraphImage->mName = name;
    // UpdateProfile may have made a new image, which has to be given the window's tag and the
    // saved name again.
    mGraph.mGraphImage->mWindowTag = static_cast<std::int16_t>(mWindowTag);
  }
  AdoptGraphImage();
  // A profile of the same length keeps the user's zoom and pan; a new length starts again with the
  // whole data in view.
  if (lengthChanged) {
    SetZoomAndPan(1.0, 0.0, 0.0);
    mGraph.SetViewToData();
  }
  Redraw();
}

void TGraphWindow::ForgetLineTrace(TLineTrace* trace) {
  if (mLineTrace == trace) mLineTrace = nullptr;
}

// Turns a marker position in calibrated units into an index along the trace. With a scale of 0.5,
// position 10 and width 5 become index 20 and width 10. A width of -1 means a marker without
// width. Positions from the graph's width upwards, or below 0, remove the marker from the trace.
void TGraphWindow::ShowMarkerPositionOnLineTrace(float position, float width) {
  if (mLineTrace == nullptr) return;
  const float s = mLineTrace->calibrationScale;
  // A zero scale cannot be divided by; the -1 fails the range tests below and so leads to removal.
  const float p = s != 0 ? position / s : -1.0f;
  const float w = s != 0 ? width / s : -1.0f;
  const auto n = static_cast<float>(mGraph.Width());
  if (width == -1.0f && p >= 0 && p < n)
    mLineTrace->ShowMarkerPosition(p, -1.0f);
  else if (width != -1.0f && p >= 0 && p < n && w >= 0 && w < n)
    mLineTrace->ShowMarkerPosition(p, w);
  else
    mLineTrace->RemoveMarkerPosition();
}

// ---- Drawing ----------------------------------------------------------------------------------------

platform::Rect TGraphWindow::PlotRect() const { return GraphPlotRect(PortBounds()); }

TGraphFrame TGraphWindow::Frame() const {
  TGraphFrame frame;
  frame.plot = PlotRect();
  frame.magnification = Zoom();
  frame.panX = PanX();
  frame.panY = PanY();
  return frame;
}

void TGraphWindow::GetGraphXYFromWindowPosition(std::int32_t h, std::int32_t v, float& x, float& y) const {
  mGraph.PixelToGraph(Frame(), h, v, x, y);
}

void TGraphWindow::GetWindowPositionFromGraphXY(float x, float y, std::int16_t& h, std::int16_t& v) const {
  mGraph.GraphToPixel(Frame(), x, y, h, v);
}

// Only the column h decides which data point is reported; the height of the pointer is ignored.
void TGraphWindow::GetGraphXYDataFromWindowPosition(std::int32_t h, std::int32_t v, float& x, float& y) const {
  (void)v;
  mGraph.PixelToDataPoint(Frame(), h, x, y);
}

int TGraphWindow::NumGraphChosen(platform::Point p) const { return mGraph.NumGraphChosen(Frame(), p); }

void TGraphWindow::DoUpdate(bool recompute) {
  if (!mGraph.mGraphImage) return;
  if (recompute) {
    // The view range changes first, so the options window and the marker pick up the new limits
    // before the redraw.
    mGraph.SetViewWithMargins();
    if (mOptionsWindow != nullptr) mOptionsWindow->Update();
    if (mMarker) mMarker->Update();
  }
  Redraw();
}

void TGraphWindow::Redraw() { Draw(); }

void TGraphWindow::Draw() {
  if (PlatformWindow() == nullptr) return;
  platform::TPort& port = PlatformWindow()->Port();
  // Puts the port's state back when Draw returns, whatever the drawing code did to it.
  platform::TPortSaver saver(&port);
  DrawPlot(port, port.Bounds());
  const platform::Rect plot = PlotRect();
  // Objects and marker are confined to the plot, so they cannot cover the axes and labels. The
  // marker is drawn last and lies on top.
  port.ClipRect(plot);
  mDisplayObjects.DrawObjects(port);
  if (mMarker) mMarker->Draw();
  port.ClipWideOpen();
}

// Serves both the screen and the page. The frame is worked out from the window's own bounds, so
// the bounds passed in must match them, as they do in Draw and Print.
void TGraphWindow::DrawPlot(platform::TPort& port, const platform::Rect& bounds) {
  DrawGraphPlot(mGraph, port, bounds, Frame());
}

void TGraphWindow::Print(const platform::Rect& page, platform::TPort& pagePort) {
  if (PlatformWindow() == nullptr) return;
  const platform::Rect bounds = PortBounds();
  // The picture is built off screen at the window's size and then scaled to the page, so the print
  // keeps the window's proportions and view. Overlay objects are included, the marker is not.
  platform::TOffscreenWorld world(bounds, 32);
  DrawPlot(world.Port(), bounds);
  {
    platform::TPort& wp = world.Port();
    platform::TPortSaver saver(&wp);
    wp.ClipRect(PlotRect());
    mDisplayObjects.DrawObjects(wp);
    wp.ClipWideOpen();
  }
  // The whole window's picture, its axes and labels with the plot, fitted to the page.
  PrintFitted(world.Port(), bounds, pagePort, page);
}

// ---- Object window ----------------------------------------------------------------------------------

platform::Rect TGraphWindow::PortBounds() const {
  // An empty rectangle stands for a missing platform window, so callers need no test of their own.
  return PlatformWindow() != nullptr ? PlatformWindow()->Port().Bounds() : platform::Rect{};
}

void TGraphWindow::ObjectRenamed(TObject& object, std::string_view name) {
  // Overlay objects can be renamed too; only the graph's own image gives the window its name.
  if (&object != mGraph.mGraphImage.get()) return;
  mName = std::string(name);
  if (PlatformWindow() != nullptr) PlatformWindow()->SetTitle(WindowTagText() + " : " + mName);
}

void TGraphWindow::DetachAndClose(TObject& object) {
  // Release gives up ownership without deleting, so the object survives the closing of the window
  // and its lifetime is now the caller's concern. Resetting the pointer instead would destroy it.
  if (mGraph.mGraphImage.get() == &object) (void)mGraph.mGraphImage.release();
  Close();
}

void TGraphWindow::ObjectDestroyed(TObject& object) {
  // The object is already being destroyed elsewhere, so the pointer is let go without a second
  // delete. The window stays open without an image, and DoUpdate and UpdateData then return at
  // once.
  if (mGraph.mGraphImage.get() == &object) (void)mGraph.mGraphImage.release();
}
