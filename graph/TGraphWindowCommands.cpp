/*
 * Carries out the menu commands of a graph window, with its copy, paste, print and text saving.
 * HandleCommand offers a code to the peak hooks, the image processing and the statistics report in
 * turn, then to its own switch, and last to TWindow. UpdateCommandStatus walks a similar chain to
 * set the menu items. Results either replace the curves held in mGraph or go to a new window,
 * which leaves this graph as it was.
 */
#include "graph/TGraphWindow.h"

#include "app/FileSaving.h"
#include "app/UserMessages.h"
#include "app/ui/ClipboardTransfer.h"
#include "app/ui/TClipBoard.h"
#include "app/ui/TCursorWindow.h"
#include "graph/GraphImageCommands.h"
#include "graph/TGraphOptionsWindow.h"
#include "image/ImageDisplayHooks.h"
#include "image/TImage.h"
#include "image/TImageStack.h"
#include "image/TStackImage.h"
#include "imagewindow/TImageWindow.h"
#include "numeric/TArray.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/Menus.h"
#include "platform/ui/ModalQuestions.h"
#include "platform/ui/OffscreenWorld.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Printing.h"
#include "platform/ui/SystemBeep.h"

#include <cstdio>
#include <fstream>

using platform::FourChar;

namespace {

// Images of these kinds can join a graph as curves; PasteGraph ignores other kinds without a beep.
bool IsGraphKind(ImageDisplayMode kind) {
  return kind == ImageDisplayMode::kLineGraphDisplay || kind == ImageDisplayMode::kXYGraphDisplay ||
         kind == ImageDisplayMode::kComplexGraphDisplay;
}
}  // namespace

// True means the code was recognised, even when the operation changed nothing, so HandleCommand
// stops there. False, for an unknown code or no image, lets it try its other handlers.
bool TGraphWindow::ProcessImage(std::uint32_t cmd) {
  const std::optional<TGraphImageCommand> command = GraphImageCommand(cmd);
  TImage* image = mGraph.mGraphImage.get();
  if (!command || image == nullptr) return false;
  if (TImageWindow::mProcessInPlace && !command->alwaysCopy) {
    // The marker reads the curves that the rebuild replaces.
    DeleteMarker();
    // When the operation reports false, the curves and the view stay as they were; only the marker
    // is gone.
    if (!command->apply(*image)) return true;
    // The curves must be rebuilt before DoUpdate(true), which takes the view from the data
    // extents; in the other order the axes would fit the old curves.
    UpdateData();
    DoUpdate(true);
    return true;
  }
  ShowProcessedCopy(*image, *command);
  return true;
}

bool TGraphWindow::UpdateCommandStatus(std::uint32_t cmd) {
  bool enabled = false;
  // The hook may be unset, so it is tested before the call. When it takes the code, it also
  // decides the enabled state.
  if (const auto& peaks = GraphPeakCommands(); peaks.status && peaks.status(*this, cmd, enabled)) {
    platform::EnableMenuCommand(cmd, enabled);
    return true;
  }
  if (!GraphImageCommandStatus(cmd, mGraph.mGraphImage.get(), enabled) &&
      !GraphCommonCommandStatus(cmd, mDisplayObjects.Count(), enabled)) {
    if (cmd == FourChar("clos")) {
      enabled = true;
      // The text follows AttemptClose: while the options window is open, a close request closes
      // that window and keeps the graph.
      platform::SetMenuCommandText(cmd, mOptionsWindow != nullptr ? "Close Graph Options Window" : "Close");
    } else if (cmd == FourChar("obin")) {
      enabled = true;
      platform::SetMenuCommandText(cmd, "Edit Graph Properties...");
    } else {
      return TWindow::UpdateCommandStatus(cmd);
    }
  }
  platform::EnableMenuCommand(cmd, enabled);
  return true;
}

bool TGraphWindow::HandleCommand(std::uint32_t cmd) {
  if (const auto& peaks = GraphPeakCommands(); peaks.handle && peaks.handle(*this, cmd)) return true;
  // Runs before the switch, so a code that is taken as a processing command does not reach the
  // cases below.
  if (ProcessImage(cmd)) return true;
  if (ReportGraphStatistics(cmd, mGraph)) return true;
  switch (cmd) {
    case FourChar("clos"): OnCommandClose(); return true;
    case FourChar("conv"): return true;  // the kernel dialog was cancelled
    case FourChar("copy"): OnCommandCopy(); return true;
    case FourChar("past"): OnCommandPaste(); return true;
    case FourChar("pwsp"): {
      if (!mGraph.mGraphImage) return true;
      std::unique_ptr<TImage> spectrum = mGraph.mGraphImage->PowerSpectrum();
      if (!spectrum) return true;
      spectrum->SetName("Power Spectrum of " + mGraph.mGraphImage->mName);
      spectrum->mDisplayType = ImageDisplayMode::kLineGraphDisplay;
      spectrum->mWindowTag = -1;
      // The new window takes over the image, hence the release.
      auto* window = new TGraphWindow(spectrum.release());
      window->DoUpdate(false);
      return true;
    }
    case FourChar("obin"): {
      // Searches from the last object back, so of several selected editable objects the one with
      // the highest index is edited, and only that one. Without such an object the command opens
      // the options window.
      for (int i = mDisplayObjects.Count() - 1; i >= 0; --i) {
        TObject* object = mDisplayObjects.GetObject(i);
        if (object->IsEditable() && object->IsSelected()) {
          object->Edit();
          DoUpdate(false);
          return true;
        }
      }
      OpenOptionsWindow();
      DoUpdate(false);
      return true;
    }
    case FourChar("avST"): {
      // The mean of the graphs of every image of the stack shown, in a window of its own.
      auto* view = dynamic_cast<TStackImage*>(mGraph.mGraphImage.get());
      if (view == nullptr || view->Stack() == nullptr) return true;
      TImageStack& stack = *view->Stack();
      std::unique_ptr<TImage> average = stack.Average();
      if (!average) return true;
      // Reading every image moved the view's pixels: it shows the current one again.
      ShowStackStep(true);
      average->SetName("Average Graph From " + stack.mName);
      // A graph of the stack's graphs, as the stack is shown.
      average->SetDisplayType(view->mDisplayType);
      average->mWindowTag = -1;
      DisplayInNewWindow(std::move(average));
      return true;
    }
    case FourChar("prnt"): OnCommandPrint(); return true;
    case FourChar("sall"): OnCommandSelectAll(); return true;
    case FourChar("save"): OnCommandSave(); return true;
    default: break;
  }
  return TWindow::HandleCommand(cmd);
}

// Puts two forms on the clipboard: a copy of the graph image, which OnCommandPaste can read back,
// and a picture of the plot. The converted flag turns true only after the picture has been put
// there.
void TGraphWindow::OnCommandCopy() {
  if (!mGraph.mGraphImage) return;
  AddObjectToClipBoard(mGraph.mGraphImage->Copy());
  SetClipBoardIsConverted(false);
  // Other programs get the plot itself as a PNG picture.
  const platform::Rect bounds = PortBounds();
  platform::TOffscreenWorld world(bounds, 32);
  DrawPlot(world.Port(), bounds);
  platform::PutClipboardImage(world);
  SetClipBoardIsConverted(true);
}

void TGraphWindow::PasteGraph(const TImage* image) {
  if (!IsGraphKind(image->mDisplayType)) return;
  // A graph that follows a trace has its curves renewed from the profile, so foreign curves are
  // refused.
  if (mLineTrace != nullptr) {
    WriteStatus("Cannot Paste Graph into an active line trace");
    platform::Beep();
    return;
  }
  // All curves share one x axis, so real-space and reciprocal-space data cannot be mixed in a
  // graph.
  if (mGraph.mGraphImage && image->mIsRealSpace == mGraph.mGraphImage->mIsRealSpace)
    AddGraph(image);
  else
    platform::Beep();
}

void TGraphWindow::OnCommandPaste() {
  TObject* object = GetClipBoardObject(0);
  if (object == nullptr || object->GetObjectType() != TImage::kImageType) return;
  const auto* image = static_cast<const TImage*>(object);
  if (platform::OptionKeyDown() && IsGraphKind(image->mDisplayType)) {
    PasteGraph(image);
    return;
  }
  // The new window gets its own copy, so the clipboard object stays available for another paste.
  std::unique_ptr<TImage> copy(image->Copy());
  copy->SetName("untitled");
  DisplayInNewWindow(std::move(copy));
}

void TGraphWindow::OnCommandPrint() {
  // Print takes the page first and the port second, the reverse of the callback's order.
  platform::PrintPage(mName, [this](platform::TPort& port, const platform::Rect& page) { Print(page, port); });
}

void TGraphWindow::OnCommandSave() {
  platform::TSavePanel panel;
  panel.prompt = "Save Graph Data as Text File:";
  panel.defaultName = "graph_data.txt";
  const std::optional<platform::TSaveChoice> choice = platform::ChooseSaveFile(panel);
  // A cancelled panel writes nothing. The result of the save below needs no check here, because
  // SaveGraphData reports its own failure.
  if (!choice) return;
  SaveGraphData(choice->file);
}

bool TGraphWindow::SaveGraphData(const std::filesystem::path& file) {
  return SaveWholeFile(file, mGraph.SaveText(), "Unable to create " + file.filename().string());
}

bool TGraphWindow::SaveContent(const std::filesystem::path& file) {
  return SaveWholeFile(file, mGraph.SaveContentText(), "Failed to create the file");
}
