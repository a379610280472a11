/*
 * Fills the image model's hook tables with functions that open, redraw and query real windows, so
 * that the model can reach the user interface without depending on it. The display hooks are
 * collected in one structure and handed over in a single move; menu commands, tools, the graph's
 * kernel chooser and the image hooks follow. Most hooks find their window through the image, or
 * get it as an argument, and do nothing or return an empty result when it is missing. Several run
 * a modal dialog, where a result of 1 means accepted.
 */
#include "image/ui/ImageWindowHooks.h"

#include "image/ImageDisplayHooks.h"
#include "image/ImageServices.h"
#include "graph/GraphImageCommands.h"
#include "graph/TGraphWindow.h"
#include "image/TImage.h"
#include "image/ui/ImageMenuDialogCommands.h"
#include "image/ui/TConvolutionDialog.h"
#include "image/ui/TCreateNewImageDialog.h"
#include "image/ui/TExtractStackDialog.h"
#include "image/ui/TImageEditDialog.h"
#include "image/ui/TImagestackProcessModeDialog.h"
#include "imagewindow/TImageWindow.h"
#include "imagewindow/TLineTrace.h"
#include "imagewindow/TTextObject.h"
#include "app/TDisplayObjectList.h"
#include "app/ui/TImageControlWindow.h"
#include "app/ui/TSelection.h"
#include "app/ui/ApplicationCommands.h"
#include "app/ui/ApplicationFunctions.h"
#include "app/ui/TProgressDialog.h"
#include "app/ui/TTable.h"
#include "app/ui/TTextWindow.h"
#include "app/ui/FilePanels.h"
#include "platform/ui/Events.h"
#include "platform/ui/Menus.h"
#include "platform/ui/OffscreenWorld.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"


namespace {

// Null when the image has no window or its window is not a TWindow, so one test in the caller
// covers both cases.
TWindow* WindowOf(const TImage& image) { return dynamic_cast<TWindow*>(image.GetWindow()); }

// The pixels are indices that take their colours from the table passed in, so the same picture can
// be drawn in other colours without touching its data.
void CopyPicture(const TIndexedPicture& picture, const platform::ColorTable& colors,
                 platform::TPort& port, const platform::Rect& source, const platform::Rect& target) {
  platform::CopyIndexedPixels(picture.mPixels.data(), picture.mWidth, picture.mHeight, picture.mWidth,
                              colors, port, source, target);
}

// Draws the line in an offscreen world of width by height and copies it to the target in one step,
// which also scales it when the sizes differ. The offscreen port is given the foreground colour of
// the destination port. No points leave the target as it was; a single point draws no line, but
// the empty background is still copied.
void DrawProfile(platform::TPort& port, const std::vector<platform::Point>& points,
                 std::int32_t width, std::int32_t height, const platform::Rect& target) {
  if (points.empty()) return;
  platform::TOffscreenWorld world(platform::MakeRect(0, 0, width, height), port.Depth());
  platform::TPort& p = world.Port();
  p.ForeColor(port.GetForeColor());
  p.MoveTo(points.front().h, points.front().v);
  for (std::size_t i = 1; i < points.size(); ++i) p.LineTo(points[i].h, points[i].v);
  platform::CopyBits(p, port, world.Bounds(), target, platform::TransferMode::Copy);
}

// A red frame with a green handle on each corner. A handle reaches 3 pixels to either side, so a
// corner at (100, 50) gets the square from (97, 47) to (103, 53). The foreground colour ends up
// black, whatever it was before.
void DrawSelectionFrame(platform::TPort& port, const platform::Rect& r) {
  port.ForeColor({65535, 0, 0});
  port.FrameRect(r);
  port.ForeColor({0, 65535, 0});
  for (const platform::Point c : {platform::Point{r.left, r.top}, platform::Point{r.right, r.top},
                                  platform::Point{r.left, r.bottom}, platform::Point{r.right, r.bottom}})
    port.PaintRect(platform::MakeRect(c.h - 3, c.v - 3, c.h + 3, c.v + 3));
  port.ForeColor(platform::kBlack);
}

// Returns a new window that suits the display mode. The title is used only for image windows;
// graph and table windows are built from the image alone.
TObjectWindow* OpenWindow(TImage& image, ImageDisplayMode mode, const std::string& title) {
  switch (mode) {
    case ImageDisplayMode::kImageDisplay:
      return new TImageWindow(image.GetImageDisplayRect(), title, &image);
    // All three graph modes open the same kind of window, and the mode itself is not passed on.
    case ImageDisplayMode::kLineGraphDisplay:
    case ImageDisplayMode::kXYGraphDisplay:
    case ImageDisplayMode::kComplexGraphDisplay: {
      auto* window = new TGraphWindow(&image);
      window->DoUpdate(false);
      return window;
    }
    case ImageDisplayMode::kTableDisplay: {
      // The unique_ptr takes ownership of an image that came in by reference. In this mode the
      // image must therefore have been created with new, and the caller must not delete it.
      auto* window = new TTableWindow(std::unique_ptr<TImage>(&image));
      window->DoUpdate();
      return window;
    }
  }
  // Reached only by a mode value outside the cases above.
  return nullptr;
}

}  // namespace

// Has to run before the image model can show anything through these hooks. The hooks look up
// windows and globals when they are called, not here, so none of the windows need to exist yet.
void InstallImageWindowHooks() {
  TImageDisplayHooks sinks;
  sinks.appColorTable = [] { return GetAppColorTable(); };
  sinks.copyPicture = CopyPicture;
  sinks.drawProfile = DrawProfile;
  sinks.drawSelectionFrame = DrawSelectionFrame;
  sinks.updateWindow = [](TImage& image) {
    if (TWindow* window = WindowOf(image)) window->DoUpdate();
  };
  // Graph windows step to the new data and can keep their axes; any other window is simply redrawn
  // and keepAxes has no effect. The cast of a null window gives null too, so an image without a
  // window falls through both branches.
  sinks.updateWindowData = [](TImage& image, bool keepAxes) {
    TWindow* window = WindowOf(image);
    if (auto* graph = dynamic_cast<TGraphWindow*>(window))
      graph->ShowStackStep(keepAxes);
    else if (window != nullptr)
      window->DoUpdate();
  };
  sinks.openWindow = OpenWindow;
  sinks.selectWindow = [](TImage& image) {
    if (TWindow* window = WindowOf(image)) window->Select();
  };
  // The modifier keys are read afresh for every mouse position, so pressing or releasing a key
  // during the drag reaches the callback.
  sinks.trackMouse = [](TObjectWindow* objectWindow,
                        const std::function<void(platform::Point, const platform::TModifiers&)>& onMove) {
    auto* window = dynamic_cast<TWindow*>(objectWindow);
    if (window == nullptr || window->PlatformWindow() == nullptr) return;
    platform::TrackMouse(*window->PlatformWindow(),
                         [&](platform::Point p) { onMove(p, platform::ModifiersNow()); });
  };
  sinks.modifiers = [] { return platform::ModifiersNow(); };
  sinks.popUpMenu = [](const std::string& nib, const std::string& menu, int checked,
                       platform::Point where) {
    return platform::PopUpMenu(nib, menu, checked, where);
  };
  sinks.popUpMenuItems = [](const std::string& nib, const std::string& menu,
                            const std::vector<TMenuItemState>& items, int underItem, platform::Point where) {
    // Translates the model's item states into the platform's own type. The order is kept, as an
    // item is known only by its position.
    std::vector<platform::TPopUpItemState> states;
    states.reserve(items.size());
    for (const TMenuItemState& item : items) states.push_back({item.enabled, item.checked});
    return platform::PopUpMenu(nib, menu, states, underItem, where);
  };
  // Each arm is 3 pixels long: a centre at (10, 20) gives a line from (7, 20) to (13, 20) and one
  // from (10, 17) to (10, 23). The port is left with black as its foreground colour.
  sinks.drawCrosses = [](platform::TPort& port, const std::vector<platform::Point>& centres,
                         platform::RGBColor color) {
    port.ForeColor(color);
    for (const platform::Point c : centres) {
      port.MoveTo(c.h - 3, c.v);
      port.LineTo(c.h + 3, c.v);
      port.MoveTo(c.h, c.v - 3);
      port.LineTo(c.h, c.v + 3);
    }
    port.ForeColor(platform::kBlack);
  };
  sinks.showTable = [](const TImage& image, const std::string& title, const std::vector<std::string>& rowLabels,
                       const std::vector<std::string>& columnLabels) {
    auto* table = new TTable(image, 60, 16);
    table->SetTableTitle(title);
    // The table counts its rows and columns from 1 and the vectors from 0, so rowLabels[0] goes to
    // row 1.
    for (std::size_t i = 0; i < rowLabels.size(); ++i) table->SetRowLabel(static_cast<long>(i + 1), rowLabels[i]);
    for (std::size_t i = 0; i < columnLabels.size(); ++i)
      table->SetColLabel(static_cast<long>(i + 1), columnLabels[i]);
    table->Show();
  };
  // Volumes are saved as MRC files; the panel offers that format.
  sinks.askSavePath = [](const std::string& prompt, const std::string& defaultName) {
    return ChooseSaveFile(prompt, defaultName, platform::FourChar("MRC "), platform::FourChar("IMOD"));
  };
  // The dialog works directly on the caller's record, so its contents should be used only when
  // this returns true.
  sinks.askExtractStack = [](TExtractStackRecord& record) {
    TExtractStackDialog dialog(&record);
    return dialog.DoModal() == 1;
  };
  sinks.moveWindowAside = [](TImage& image) {
    TWindow* window = WindowOf(image);
    if (window == nullptr) return;
    long left = 0, top = 0;
    window->GetWindowPosition(&left, &top);
    // Each direction is tested by itself. With the reference position at h = 50, a window at left
    // 60 lies below 90 and moves to 150, while one at left 95 stays where it is.
    if (left < gImageWindowPosition.h + 40) left = gImageWindowPosition.h + 100;
    if (top < gImageWindowPosition.v + 40) top = gImageWindowPosition.v + 100;
    window->SetWindowPosition(left, top);
  };
  sinks.openProgress = [](const std::string& title) -> TImageDisplayHooks::ProgressStep {
    // The returned function shares ownership of the dialog, which stays alive until the last copy
    // of that function is gone. It is a shared_ptr because a std::function must be copyable, which
    // a captured unique_ptr would prevent.
    auto dialog = std::make_shared<TProgressDialog>(title);
    return [dialog](float percent, const std::string& text, double secondsLeft) {
      dialog->ShowProgress(percent, text, secondsLeft);
    };
  };
  sinks.setMenuCommand = [](platform::FourCharCode command, const std::string& text, bool enabled) {
    platform::SetMenuCommandText(command, text);
    platform::EnableMenuCommand(command, enabled);
    // A command whose text changes also loses its check mark, so the caller has to set it again if
    // it is wanted.
    platform::CheckMenuCommand(command, false);
  };
  // An empty result means that there is no window or no selection, which differs from a selection
  // of zero size.
  sinks.selectionRect = [](const TImage& image) -> std::optional<platform::Rect> {
    const TWindow* window = WindowOf(image);
    if (window == nullptr || window->Selection() == nullptr) return std::nullopt;
    return window->Selection()->mSelectionRect;
  };
  sinks.invalidate = [](TObjectWindow* objectWindow, const platform::Rect& area) {
    if (auto* window = dynamic_cast<TWindow*>(objectWindow)) window->InvalidateArea(area);
  };
  sinks.drawLineTrace = [](TImage& image, platform::Point where) -> std::unique_ptr<TObject> {
    TWindow* window = WindowOf(image);
    if (window == nullptr) return nullptr;
    // Converts the point to the window's object coordinates before the trace is built. The point
    // came in by value, so the caller's own copy stays in screen coordinates.
    window->ScreenToObject(where);
    auto trace = std::make_unique<TLineTrace>(where, &image, nullptr, true);
    // A trace that did not come out valid is destroyed here, and the caller sees null as if there
    // had been no window.
    if (!trace->isValid) return nullptr;
    return trace;
  };
  // The structure is moved away, so every display hook must be set above this line.
  InstallImageDisplayHooks(std::move(sinks));

  // Commands on an image of a stack on disk ask whether they are meant for the whole stack.
  InstallStackProcessModeQuestion([](bool& wholeStack) { return continueProcessImageStack(wholeStack); });

  // The image menu's commands that need the dialogs and graphs of this layer.
  InstallImageMenuDialogCommands();
  // File > New Image..., whatever window is in front.
  InstallApplicationCommand(platform::FourChar("nwim"), CreateNewImage);
  // The display window's text tool makes text objects.
  InstallTextObjectTool();
  InstallLineObjectTool();

  // A line trace plots its profile in a graph window.
  InstallLineTraceGraphMaker([](TLineTrace* trace) -> TLineTraceGraph* { return new TGraphWindow(trace); });
  // Graphs convolve with the one-row kernels of the convolution dialog.
  InstallGraphKernelChooser([]() -> std::unique_ptr<TKernel> {
    // The kernel is fetched while the dialog still exists and belongs to the caller afterwards.
    // Cancelling gives null.
    TConvolutionDialog dialog(1);
    if (dialog.DoModal() != 1) return nullptr;
    return std::unique_ptr<TKernel>(dialog.GetKernel());
  });

  // Installing an empty set hands back a set of hooks. The four below are replaced in it and the
  // whole is installed again, so its other members are carried along. Between the two calls the
  // empty set is the installed one.
  TImageHooks imageSinks = InstallImageHooks({});
  imageSinks.imageRemoved = [](TImage* image) {
    // The control window is looked up at each call because it may be absent; the notice is then
    // dropped.
    if (gImageControlWindow != nullptr) gImageControlWindow->NotifyImageRemoved(image);
  };
  imageSinks.drawDisplaySettings = [](TImage* image, bool force) {
    if (gImageControlWindow != nullptr) gImageControlWindow->DrawImageDisplaySettings(image, force);
  };
  // The pointer leads to the window's own list, so it must not be kept beyond the life of the
  // window. Null stands for no image, no window, or a window that is not an image window.
  imageSinks.displayObjects = [](const TImage* image) -> const TObjectList* {
    const auto* window = image != nullptr ? dynamic_cast<const TImageWindow*>(image->GetWindow()) : nullptr;
    return window != nullptr ? &window->DisplayObjects() : nullptr;
  };
  imageSinks.editImage = [](TImage* image) {
    if (image == nullptr) return;
    TImageEditDialog dialog(image);
    // The window is redrawn only after the dialog was accepted.
    if (dialog.DoModal() == 1)
      if (TWindow* window = WindowOf(*image)) window->DoUpdate();
  };
  InstallImageHooks(std::move(imageSinks));
}
