/*
 * Joins the reconstruction code, which opens no windows itself, to the application's user
 * interface. One function fills a table of callbacks that show images, stacks, text and graphs or
 * ask the user, and hands it over as a whole. It then registers six menu commands by their
 * four-character codes, each opening the selection step of one kind of run. Last, it connects the
 * aberration correction and the align item of a stack to their windows.
 */
#include "reconstruction/ui/ReconstructionWindows.h"

#include "app/ui/ApplicationCommands.h"
#include "app/ui/Prompts.h"
#include "app/ui/TTextWindow.h"
#include "graph/TGraphWindow.h"
#include "image/ImageDisplayHooks.h"
#include "image/TImage.h"
#include "image/TImageStack.h"
#include "imagewindow/TImageWindow.h"
#include "platform/ui/Commands.h"
#include "platform/ui/Menus.h"
#include "platform/ui/PlatformWindow.h"
#include "reconstruction/ReconstructionHooks.h"
#include "reconstruction/ui/TAberrationCorrectionWindow.h"
#include "reconstruction/ui/TAlignedImagesWindow.h"
#include "reconstruction/ui/TIterationImageWindow.h"
#include "reconstruction/ui/TRunAlignImageSeriesDialog.h"
#include "reconstruction/ui/TRunAlignImageStackDialog.h"
#include "reconstruction/ui/TRunCreateImageStackDialog.h"
#include "reconstruction/ui/TRunFocalSeriesDialog.h"
#include "reconstruction/ui/TRunGerchbergSaxtonSeriesDialog.h"
#include "reconstruction/ui/TRunShiskeFilterDialog.h"
#include "reconstruction/ui/TRunTIESeriesDialog.h"

#include <algorithm>

void InstallReconstructionWindows() {
  TReconstructionHooks host;
  host.showAligned = ShowAlignedImages;
  // An empty pointer opens nothing, so a run may pass on a result it did not produce.
  host.showImage = [](std::unique_ptr<TImage> image) {
    if (!image) return;
    TImage* shown = image.release();
    new TImageWindow(shown);  // the window owns the image
  };
  host.showStack = [](std::unique_ptr<TImageStack> stack) {
    if (stack) TImageStack::Display(stack);
  };
  host.ask = [](std::string_view question) { return OkCancelDialog(std::string(question)); };
  host.askContinue = [](std::string_view question) { return ContinueCancelDialog(std::string(question)); };
  host.showText = [](std::string_view title, std::string_view text) {
    auto* window = new TTextWindow(std::string(title));  // the window list owns it
    window->PrintText(text);
    // 800 × 400, and as wide as its menu bar, within the room the palettes leave: placed where it
    // hides least of the windows the run opened, their title and menu bars above all.
    const platform::Point room = platform::NewWindowLargestContent();
    // The room caps both sides last. With a menu bar of 1000 and a room of 900 × 700 the window
    // becomes 900 × 400; with a menu bar of 600 in the same room it stays 800 × 400.
    const platform::Rect place =
        platform::PlaceNewWindow(std::min(std::max(800, platform::MenuBarWidth()), room.h), std::min(400, room.v));
    window->SetWindowSize(place.Width(), place.Height());
    window->MoveTopLeftOfContentTo(place.left, place.top);
    window->Show();
  };
  host.showGraph = [](std::string_view title, const std::vector<float>& x, const std::vector<float>& y,
                      std::string_view xLabel) {
    // Each vector becomes an array of one row. Both arrays end with this callback, so the pointers
    // given to the graph window must not be used after its constructor.
    const TArray xs(long(x.size()), 1, kRealArray, x.data()), ys(long(y.size()), 1, kRealArray, y.data());
    new TGraphWindow(std::string(title), &xs, &ys, std::string(xLabel).c_str(), "");  // the window list owns it
  };
  host.showIterationImage = ShowIterationImage;
  host.screenSize = [] {
    const platform::Rect screen = platform::MainScreenBounds();
    return std::pair<int, int>(screen.right - screen.left, screen.bottom - screen.top);
  };
  // The table is moved away here, so a new callback has to be set above this line.
  InstallReconstructionHooks(std::move(host));

  InstallApplicationCommand(platform::FourChar("algN"), [] { SelectAlignImageSeries(); });
  InstallApplicationCommand(platform::FourChar("cStk"), [] { SelectImageStackSeries(); });
  InstallApplicationCommand(platform::FourChar("gsex"), [] { SelectGerchbergSaxtonSeries(); });
  InstallApplicationCommand(platform::FourChar("fsex"), [] { SelectFocalSeries(); });
  InstallApplicationCommand(platform::FourChar("tiex"), [] { SelectTIESeries(); });
  InstallApplicationCommand(platform::FourChar("shfl"), [] { SelectShiskeFilterSeries(); });

  InstallAberrationCorrection([](TImageWindow& window, const TMicroscope& microscope) {
    ApplyAberrationCorrectionPhasePlate(&window, microscope);
  });

  // The display hooks in force are fetched, one entry is changed and the whole set is put back.
  // Installing a fresh set instead would drop the entries already set elsewhere.
  TImageDisplayHooks sinks = ImageDisplayHooks();
  sinks.alignStack = [](TImageStack& stack) { return RunAlignImageStack(stack); };
  InstallImageDisplayHooks(std::move(sinks));
}
