/*
 * Lets the user choose the part of the experimental image that is compared, with tools to draw a
 * rectangle, zoom and pan. Draw records in mDrawn where the image lies, and DragRectangle uses
 * that to turn a screen selection into an image area. Zooming and panning change only mView, not
 * the area. CollectDialogInput stores the choice in the globals.
 */
#include "refinement/ui/TComparisonAreaWindow.h"

#include "image/ImageMatching.h"
#include "image/ImageServices.h"
#include "platform/ui/Events.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"
#include "refinement/ui/ComparisonPane.h"

#include <algorithm>
#include <string>

using platform::FourChar;
using platform::QrvsId;

namespace {

// The area is given in fractions of the image, so 0 to 1 both ways covers it whole.
constexpr FRect kWholeImage{0, 0, 1, 1};

std::uint32_t ItemCommand(int item) {
  return FourChar(std::string("dg") + char('0' + item / 10) + char('0' + item % 10));
}

}  // namespace

TComparisonAreaWindow::TComparisonAreaWindow()
    : TNibDialog("Quantitative", "ImageCompArea"), mImage(gExperimentalImage), mArea(gComparisonRect) {
  if (PlatformWindow() != nullptr) mFrame = PlatformWindow()->ControlBounds(QrvsId(3));
  // While the entire image is compared, both choices are disabled, as there is no smaller area to
  // switch to until a rectangle is drawn.
  if (gCompareEntireImage) {
    SetControlValue(6, 1);
    DisableControlByID(QrvsId(5));
    DisableControlByID(QrvsId(6));
  } else {
    SetControlValue(5, 1);
  }
  DisableControlByID(QrvsId(13));
  SelectTool(0);
  Draw();
}

// Tools 0 to 3 belong to buttons 7 to 10, and only the chosen one is lit.
void TComparisonAreaWindow::SelectTool(int tool) {
  for (int n = 0; n < 4; ++n) SetControlValue(7 + n, n == tool ? 1 : 0);
  mTool = tool;
}

void TComparisonAreaWindow::Draw() {
  if (PlatformWindow() == nullptr) return;
  // Button 6 decides what is outlined; mArea is kept, so going back to button 5 shows the
  // rectangle again.
  const FRect shown = GetControlValue(6) != 0 ? kWholeImage : mArea;
  mDrawn = DrawComparisonPane(PlatformWindow()->Port(), mImage, mFrame, mView, shown);
  PlatformWindow()->Port().Flush();
}

void TComparisonAreaWindow::DragRectangle(platform::Point from, platform::Point to) {
  // Until an image has been drawn there is nothing to convert the selection against.
  if (mDrawn.IsEmpty()) return;
  // Sorting the corners lets the drag run in any direction: from h 80, v 60 to h 20, v 10 gives
  // top 10, left 20, bottom 60, right 80.
  const platform::Rect selection{std::min(from.v, to.v), std::min(from.h, to.h), std::max(from.v, to.v),
                                 std::max(from.h, to.h)};
  // A click without a drag gives an empty rectangle and leaves mArea unchanged.
  mHasSelection = !selection.IsEmpty();
  if (mHasSelection) {
    mArea = AreaOfSelection(mDrawn, selection);
    EnableControlByID(QrvsId(5));
    EnableControlByID(QrvsId(6));
    SetControlValue(5, 1);
    SetControlValue(6, 0);
  } else {
    DisableControlByID(QrvsId(5));
  }
  Draw();
}

void TComparisonAreaWindow::ZoomBy(bool shift, bool option) {
  mView.ZoomBy(shift, option);
  EnableControlByID(QrvsId(13));
  Draw();
}

bool TComparisonAreaWindow::DoMouseDownInContent(const platform::TMouseEvent& event) {
  // Tool 0 and clicks outside the image frame go to the base class, which also keeps the other
  // controls working.
  if (PlatformWindow() == nullptr || !mFrame.Contains(event.where) || mTool == 0)
    return TNibDialog::DoMouseDownInContent(event);
  if (mTool == 2) {
    ZoomBy(event.modifiers.shift, event.modifiers.option);
    return true;
  }
  const std::vector<platform::Point> path = platform::TrackMouse(*PlatformWindow());
  // An empty path counts as no movement, giving an empty rectangle or no pan.
  const platform::Point end = path.empty() ? event.where : path.back();
  if (mTool == 1) {
    // Panning by nothing is skipped, so button 13 isn't enabled for an unchanged view.
    DragRectangle(event.where, end);
  } else if (end.h != event.where.h || end.v != event.where.v) {
    mView.PanBy(end.h - event.where.h, end.v - event.where.v);
    EnableControlByID(QrvsId(13));
    Draw();
  }
  return true;
}

bool TComparisonAreaWindow::DoDialogCommand(std::uint32_t cmd) {
  for (int n = 0; n < 4; ++n)
    if (cmd == ItemCommand(7 + n)) {
      SelectTool(n);
      return true;
    }
  if (cmd == FourChar("dg05") || cmd == FourChar("dg06")) {
    const bool whole = cmd == FourChar("dg06");
    SetControlValue(5, whole ? 0 : 1);
    SetControlValue(6, whole ? 1 : 0);
    Draw();
    return true;
  }
  if (cmd == FourChar("dg13")) {
    DisableControlByID(QrvsId(13));
    mView.Reset();
    Draw();
    return true;
  }
  return false;
}

void TComparisonAreaWindow::CollectDialogInput() {
  gCompareEntireImage = GetControlValue(6) != 0;
  // The rectangle is stored as the whole image too, so that the two globals agree.
  gComparisonRect = gCompareEntireImage ? kWholeImage : mArea;
}
