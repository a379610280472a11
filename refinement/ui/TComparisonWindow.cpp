/*
 * Runs a dialog whose numbered items hold the choices until the user confirms. The constructor
 * fills them from the matching globals, and DoDialogCommand keeps dependent items consistent as
 * the method, tool or area changes. A mouse press is tried on the tool buttons first and then
 * handed to the current tool, which alters mArea or mView and redraws. Draw records in
 * mExperimentalRect where the image landed, and DragRectangle needs that to turn window points
 * into an area. CollectDialogInput then writes the globals.
 */
#include "refinement/ui/TComparisonWindow.h"

#include "refinement/ui/ComparisonPane.h"

#include "app/FieldNumber.h"
#include "app/UserMessages.h"
#include "image/ImageMatching.h"
#include "image/ImageServices.h"
#include "image/TImage.h"
#include "multislice/TSimulation.h"
#include "platform/ui/Events.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"
#include "platform/FormatText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <optional>
#include <string>

using platform::FourChar;
using platform::QrvsId;

namespace {

constexpr double kDegree = std::numbers::pi / 180.0;
constexpr FRect kEntire{0, 0, 1, 1};

}  // namespace

TComparisonWindow::TComparisonWindow(bool exitWave, ExitWaveMode /*mode*/)
    : TNibDialog("Quantitative", "CompareImages"),
      mExperimental(gExperimentalImage),
      mSigma(gStandardDeviationImage),
      mExitWave(exitWave),
      mArea(gComparisonRect) {
  if (PlatformWindow() != nullptr) {
    mExperimentalFrame = PlatformWindow()->ControlBounds(QrvsId(7));
    mSigmaFrame = PlatformWindow()->ControlBounds(QrvsId(29));
  }
  const std::string name = mExperimental != nullptr ? mExperimental->mName : std::string();
  SetDialogItemText(9, name.empty() ? "None Loaded" : name);
  SetDialogItemText(11, mExperimental != nullptr ? std::to_string(mExperimental->mWidth) : "0");
  SetDialogItemText(13, mExperimental != nullptr ? std::to_string(mExperimental->mHeight) : "0");
  SetControlValue(26, gCalculateExactFTXCF ? 1 : 0);
  SetControlValue(27, gCalculateExactFTXCF ? 0 : 1);
  SetControlValue(28, gEstimateImageShift ? 1 : 0);
  SelectTool(0);
  // Method n is item 20 + n, so a stored 2 checks item 22; the clamp turns a stored 7 into item 25
  // rather than a control outside the group.
  mMethodItem = 20 + static_cast<int>(std::clamp<long>(gComparisonMethod, 0, 5));
  SetControlValue(mMethodItem, 1);
  // Items 26 to 28 apply to item 25 alone, and 28 also needs 27 on. DoDialogCommand keeps to the
  // same rule later.
  if (mMethodItem != 25) {
    for (int item : {26, 27, 28}) DisableControlByID(QrvsId(item));
  } else if (GetControlValue(27) == 0) {
    DisableControlByID(QrvsId(28));
  }
  if (gCompareEntireImage) {
    SetControlValue(43, 1);
    DisableControlByID(QrvsId(43));
    DisableControlByID(QrvsId(44));
  } else {
    SetControlValue(44, 1);
  }
  DisableControlByID(QrvsId(45));
  if (!mExitWave) {
    HideControlByID(QrvsId(80));
    HideControlByID(QrvsId(81));
  } else {
    SetControlValue(80, gExitWFResolutionLimited ? 1 : 0);
    // The global holds a spatial frequency while the item shows its inverse in Å: 0.5 appears as
    // 2.00. Zero or less has no usable inverse, so the item is left empty.
    SetDialogItemText(81, gExitWFResolution > 0 ? platform::FormatText("%.2f", 1.0 / gExitWFResolution) : "");
  }
  Draw();
}

void TComparisonWindow::SelectTool(int tool) {
  // Tool n is item 39 + n; one pass over the four items leaves exactly one of them on.
  for (int item = 39; item <= 42; ++item) SetControlValue(item, item == 39 + tool ? 1 : 0);
  mTool = tool;
}

void TComparisonWindow::EntireImage() {
  SetControlValue(43, 1);
  // Both area items end up disabled: the entire image is already chosen, and no rectangle remains
  // to go back to. DragRectangle enables them again once one is drawn, unless the method is item
  // 25.
  DisableControlByID(QrvsId(43));
  SetControlValue(44, 0);
  DisableControlByID(QrvsId(44));
  mSelection.reset();
  mArea = kEntire;
  Draw();
}

bool TComparisonWindow::DoDialogCommand(std::uint32_t cmd) {
  for (int item = 20; item <= 25; ++item) {
    // A command is four characters, dg and the item number, so item 20 answers to dg20.
    if (cmd != FourChar(platform::FormatText("dg%02.0f", double(item)).c_str())) continue;
    if (mMethodItem != item) SetControlValue(mMethodItem, 0);
    SetControlValue(item, 1);
    if (item == 25) {
      EnableControlByID(QrvsId(26));
      EnableControlByID(QrvsId(27));
      if (GetControlValue(27) != 0) EnableControlByID(QrvsId(28));
      // The Fourier-space figure always compares the entire image.
      if (GetControlValue(43) == 0) EntireImage();
    } else if (mMethodItem == 25) {
      for (int dependent : {26, 27, 28}) DisableControlByID(QrvsId(dependent));
    }
    // Updated last, since the steps above compare with the previous method to uncheck it and to
    // decide whether the dependent items need disabling.
    mMethodItem = item;
    return true;
  }
  if (cmd == FourChar("dg26")) {
    SetControlValue(26, 1);
    SetControlValue(27, 0);
    DisableControlByID(QrvsId(28));
    return true;
  }
  if (cmd == FourChar("dg27")) {
    SetControlValue(27, 1);
    SetControlValue(26, 0);
    EnableControlByID(QrvsId(28));
    return true;
  }
  for (int item = 39; item <= 42; ++item)
    if (cmd == FourChar(platform::FormatText("dg%02.0f", double(item)).c_str())) {
      SelectTool(item - 39);
      return true;
    }
  if (cmd == FourChar("dg43")) {
    EntireImage();
    return true;
  }
  if (cmd == FourChar("dg44")) {
    SetControlValue(43, 0);
    SetControlValue(44, 1);
    EnableControlByID(QrvsId(43));
    Draw();
    return true;
  }
  if (cmd == FourChar("dg45")) {
    DisableControlByID(QrvsId(45));
    mView.Reset();
    Draw();
    return true;
  }
  if (cmd == FourChar("dg81")) {
    SetControlValue(80, 1);
    return true;
  }
  return false;
}

short TComparisonWindow::VerifyInput() {
  if (!mExitWave) return 0;
  // Its inverse, a spatial frequency, must stay a finite float.
  if (!TypedNumber(*this, {81, 1.0 / std::numeric_limits<float>::max(), std::numeric_limits<float>::max(), false,
                           "The resolution limit must be a positive number of \u00c5"}))
    return 81;
  return 0;
}

void TComparisonWindow::CollectDialogInput() {
  gComparisonMethod = mMethodItem - 20;
  if (gComparisonMethod == 5) {
    gCalculateExactFTXCF = GetControlValue(26) != 0;
    // With the exact calculation on, the stored shift choice keeps its earlier value.
    if (!gCalculateExactFTXCF) gEstimateImageShift = GetControlValue(28) != 0;
  }
  gCompareEntireImage = GetControlValue(43) != 0;
  gComparisonRect = gCompareEntireImage ? kEntire : mArea;
  if (mExitWave) {
    gExitWFResolutionLimited = GetControlValue(80) != 0;
    // Reverses the constructor's conversion: 2.00 Å is stored as 0.5. Text that gives no number
    // counts as 1, which keeps the division defined.
    gExitWFResolution = static_cast<float>(1.0 / ReadFieldNumber(GetDialogItemText(81).value_or("")).value_or(1));
  }
}

void TComparisonWindow::DragRectangle(platform::Point from, platform::Point to) {
  const platform::Rect& r = mExperimentalRect;
  if (r.IsEmpty()) return;
  // Sorting the corners lets the drag run in any direction. One without width or height drops the
  // selection below but leaves mArea as it was.
  const platform::Rect selection{std::min(from.v, to.v), std::min(from.h, to.h), std::max(from.v, to.v),
                                 std::max(from.h, to.h)};
  if (selection.IsEmpty()) {
    mSelection.reset();
  } else {
    mSelection = selection;
    mArea = AreaOfSelection(r, selection);
  }
  if (mSelection && mMethodItem != 25) {
    EnableControlByID(QrvsId(43));
    EnableControlByID(QrvsId(44));
    SetControlValue(43, 0);
    SetControlValue(44, 1);
  } else if (!mSelection) {
    DisableControlByID(QrvsId(44));
  }
  Draw();
}

bool TComparisonWindow::DoMouseDownInContent(const platform::TMouseEvent& event) {
  for (int item = 39; item <= 42; ++item)
    if (PlatformWindow() != nullptr && PlatformWindow()->ControlBounds(QrvsId(item)).Contains(event.where))
      return DoDialogCommand(FourChar(platform::FormatText("dg%02.0f", double(item)).c_str()));
  if (!mExperimentalFrame.Contains(event.where) || mTool == 0 || PlatformWindow() == nullptr)
    return TNibDialog::DoMouseDownInContent(event);
  if (mTool == 2) {
    ZoomBy(event.modifiers.shift, event.modifiers.option);
    return true;
  }
  const std::vector<platform::Point> path = platform::TrackMouse(*PlatformWindow());
  // An empty path makes the end equal the press point: PanBy then does nothing, and DragRectangle
  // clears the selection.
  const platform::Point end = path.empty() ? event.where : path.back();
  if (mTool == 1) DragRectangle(event.where, end);
  else PanBy(end.h - event.where.h, end.v - event.where.v);
  return true;
}

void TComparisonWindow::ZoomBy(bool shift, bool option) {
  mView.ZoomBy(shift, option);
  EnableControlByID(QrvsId(45));
  Draw();
}

void TComparisonWindow::PanBy(int dh, int dv) {
  // A click without movement must not enable the reset item 45.
  if (dh == 0 && dv == 0) return;
  mView.PanBy(dh, dv);
  EnableControlByID(QrvsId(45));
  Draw();
}

void TComparisonWindow::DrawPane(const TImage* image, const platform::Rect& frame, platform::Rect& drawn) {
  // Needs a window, which Draw checks beforehand. The returned rectangle is where the image was
  // drawn under the current zoom and pan.
  drawn = DrawComparisonPane(PlatformWindow()->Port(), image, frame, mView, mArea);
}

void TComparisonWindow::Draw() {
  if (PlatformWindow() == nullptr) return;
  DrawPane(mExperimental, mExperimentalFrame, mExperimentalRect);
  DrawPane(mSigma, mSigmaFrame, mSigmaRect);
  PlatformWindow()->Port().Flush();
}
