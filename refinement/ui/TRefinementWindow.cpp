/*
 * Runs the dialog in which atoms are marked for refinement and a part of the experimental image is
 * framed for comparison. Clicks pass through DoMouseDownInContent to the model pane, the image
 * pane or a tool icon, and what a click in a pane does depends on mTool; buttons and check boxes
 * arrive as four-character codes in DoDialogCommand. The comparison area is kept in mArea as
 * fractions of the drawn image, so zoom and pan do not change it. Atom marks live in the CCrystal
 * view and reach gRefinementList through TakeList, while StartOver asks before an existing list is
 * thrown away. CollectDialogInput copies the final choices to the globals.
 */
#include "refinement/ui/TRefinementWindow.h"

#include "app/FieldNumber.h"
#include "app/UserMessages.h"
#include "app/ui/CSelection.h"
#include "app/ui/Prompts.h"
#include "app/ui/TQuorvalisApp.h"
#include "crystal/TCrystal.h"
#include "document/TQuorvalisDataObject.h"
#include "crystal/ui/CCrystal.h"
#include "image/ImageMatching.h"
#include "image/ImageServices.h"
#include "image/TImage.h"
#include "multislice/TSimulation.h"
#include "numeric/Rounding.h"
#include "platform/ui/Events.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"
#include "refinement/TRefinementSimulation.h"
#include "refinement/TRelaxationParamRecord.h"
#include "refinement/ui/CAtomRefinementDialog.h"
#include "refinement/ui/TRefinementScope.h"
#include "specimen/RefinementState.h"
#include "specimen/TSpecimen.h"

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <optional>
#include <string>

using platform::FourChar;
using platform::QrvsId;

namespace {

// Indexed by tool number, so the order has to match the cases in DoMouseDownInModel and the cursor
// table in DoMouseMoved.
const char* const kToolText[] = {
    "Use tools to manipulate model and image",
    "Select area for image comparison (image) and select atoms to move (model)",
    "Rotate crystal. Pressing 'Shift' key rotates model around the Z-axis",
    "Click on selected atoms to get information",
    "Magnify or Demagnify (Press 'Option' key). 'Shift' key (de)magnifies in steps of 2",
    "Click on two atoms to measure their distance",
    "Click on three atoms to measure the angle between them",
    "Click on an atom to add it to the list of atoms to be refined",
    "Click on an atom to remove it from the list of atoms to be refined",
    "Use to move the crystal around in the window",
    "When clicking in the window, atoms are enlarged. To reduce, press the 'Option' key",
};
// Bounds the loops and range checks over tools; kToolText and kToolCursor need one entry for each,
// and the icons occupy items 5 to 15 because a tool's item is its number plus 5.
constexpr int kTools = 11;
constexpr const char* kStartOver =
    "This will delete the defined list of atoms to be refined so you will be starting over. Continue?";

// Exact comparison of floats works here: dg18 assigns literal 0 and 1, and the clamps in dg17 also
// give exactly 0 and 1 when the selection reaches the image's edges.
bool WholeArea(const FRect& r) { return r.top == 0 && r.left == 0 && r.bottom == 1 && r.right == 1; }

platform::Rect Inset(platform::Rect r, int d) { return platform::MakeRect(r.left + d, r.top + d, r.right - d, r.bottom - d); }

// Both digits are written even below ten, as the code must have four characters: tool 0 is item 5
// and gives "dg05", tool 10 is item 15 and gives "dg15".
std::uint32_t ToolCommand(int tool) {
  const int item = tool + 5;
  return FourChar(std::string("dg") + char('0' + item / 10) + char('0' + item % 10));
}

}  // namespace

// The crystal view needs both a platform window, for the bounds of pane 4, and a specimen. Without
// either, mCrystal stays null, which is why the other methods test it before use. Draw comes last
// so that the first picture already has the symmetry setting and the marks of an earlier list.
TRefinementWindow::TRefinementWindow(TSpecimen* specimen)
    : TNibDialog("Quantitative", "MovableAtoms"), mImage(gExperimentalImage), mArea(gComparisonRect) {
  TRelaxationParamRecord& record = gRelaxationParamRecord;
  record.comparisonArea = mArea;
  record.useComparisonArea = true;
  if (PlatformWindow() != nullptr && specimen != nullptr) {
    mCrystal = std::make_unique<CCrystal>(this, PlatformWindow()->ControlBounds(QrvsId(4)), specimen);
    if (specimen->mParentCrystal != nullptr) {
      mCrystal->SetSymmops(specimen->mParentCrystal->mSpaceGroup, specimen->mParentCrystal->mAlternateSetting != 0,
                           specimen->mCellTransform);
    }
    if (gUseSymmetryElements) mCrystal->SwitchSymmetryView(true);
    mCrystal->groupOverlappingAtoms = record.groupOverlappingAtoms;
    // A list left from an earlier session is turned back into marks, so reopening the window
    // continues from it.
    if (!gRefinementList.empty()) mCrystal->UseRefinementList(gRefinementList);
  }
  SetControlValue(35, gUseSymmetryElements ? 1 : 0);
  SetControlValue(40, record.groupOverlappingAtoms ? 1 : 0);
  // Items 19 and 20 act on a model selection and there is none yet; they are enabled when one is
  // made.
  DisableControlByID(QrvsId(19));
  DisableControlByID(QrvsId(20));
  Draw();
}

TRefinementWindow::~TRefinementWindow() {
  // The view holds a plain pointer to mModelSelection. Members are destroyed in reverse order of
  // declaration, so the selection goes before the view, and the pointer must be cleared first or
  // it would dangle while the view is destroyed.
  if (mCrystal) mCrystal->selection = nullptr;
}

void TRefinementWindow::WriteInfo(const std::string& text) { SetDialogItemText(28, text); }

void TRefinementWindow::PlotToolIcon(int tool, bool inverted) {
  if (PlatformWindow() == nullptr) return;
  platform::TPort& port = PlatformWindow()->Port();
  const platform::Rect bounds = PlatformWindow()->ControlBounds(QrvsId(tool + 5));
  mIcons.Plot(port, tool, bounds, inverted);
  if (inverted) port.FrameRect(bounds);
  port.Flush();
}

// Unlike ChooseTool, this does not stop when the tool is already current, because Draw calls it
// with mTool to bring back the highlight and the help text.
void TRefinementWindow::SelectTool(int tool) {
  if (tool < 0 || tool >= kTools) return;
  PlotToolIcon(tool, true);
  mTool = tool;
  WriteInfo(kToolText[tool]);
}

void TRefinementWindow::ChooseTool(int tool) {
  if (tool < 0 || tool >= kTools || tool == mTool) return;
  // The old icon has to be replotted while mTool still names it, since SelectTool overwrites
  // mTool.
  PlotToolIcon(mTool, false);
  SelectTool(tool);
}

void TRefinementWindow::Draw() {
  TNibDialog::Draw();
  if (PlatformWindow() == nullptr) return;
  DrawExperimentalImage();
  if (mCrystal) mCrystal->DrawCrystal();
  // The frame is drawn after the crystal so that the view's drawing cannot cover it.
  PlatformWindow()->Port().FrameRect(PlatformWindow()->ControlBounds(QrvsId(4)));
  // Plotting every icon normally and then selecting the current tool leaves just one icon
  // inverted.
  for (int tool = 0; tool < kTools; ++tool) PlotToolIcon(tool, false);
  SelectTool(mTool);
}

// Repaints the whole pane and works out mImageRect anew. That rectangle is what dg17 measures the
// selection against; without an image it stays empty and dg17 then changes nothing.
void TRefinementWindow::DrawExperimentalImage() {
  if (PlatformWindow() == nullptr) return;
  platform::TPort& port = PlatformWindow()->Port();
  const platform::Rect pane = PlatformWindow()->ControlBounds(QrvsId(3));
  port.EraseRect(Inset(pane, 2));
  mImageRect = {};
  if (mImage != nullptr && mImage->mWidth > 0 && mImage->mHeight > 0) {
    // The image's shown size: an oblique cell widens it by H cos γ' and flattens it by sin γ'.
    double w = double(mImage->mWidth), h = double(mImage->mHeight);
    const double gamma = mImage->mGamma;
    if (gamma != 90) {
      // Angles above 90 are folded to their supplement so that the cosine cannot be negative and
      // narrow the image. For 120 the angle used is 60, and a 100 by 100 image becomes 150 wide
      // and about 87 high.
      const double g = (gamma > 90 ? 180 - gamma : gamma) * std::numbers::pi / 180;
      w = double(numeric::near(float(w + h * std::cos(g))));
      h = double(numeric::near(float(h * std::sin(g))));
    }
    const platform::Rect inner = Inset(pane, 9);
    // The smaller ratio wins, so at zoom 1 the whole image fits: 200 by 100 in a 300 by 300 space
    // gives min(3, 1.5) = 1.5, and it is shown 300 by 150.
    const float fit = std::min(float(inner.Height()) / float(h), float(inner.Width()) / float(w));
    const int cx = (pane.left + pane.right) / 2 + int(mImageOffsetH), cy = (pane.top + pane.bottom) / 2 + int(mImageOffsetV);
    // The clip keeps a zoomed or panned image inside the pane. The saved state must be restored
    // before the pane is framed below, because the frame lies outside the clip.
    const auto kept = port.SaveState();
    port.ClipRect(Inset(pane, 2));
    // Whole half sizes keep the rectangle symmetric about its centre, at the cost of a pixel for
    // odd sizes: 301 gives 150 on each side, so 300 in all.
    const int halfW = int(std::int16_t(fit * float(w) * mImageZoom)) / 2;
    const int halfH = int(std::int16_t(float(h) * fit * mImageZoom)) / 2;
    mImageRect = platform::MakeRect(cx - halfW, cy - halfH, cx + halfW, cy + halfH);
    mImage->Draw(port, mImageRect, false);
    // The comparison area in red.
    const platform::Rect& d = mImageRect;
    // The fractions are scaled to the drawn size, so the frame follows the image: with a rectangle
    // 400 wide starting at 50, a left fraction of 0.25 lands at 100 + 50 = 150.
    const platform::Rect area = platform::MakeRect(
        int(float(d.Width()) * mArea.left) + d.left, int(float(d.Height()) * mArea.top) + d.top,
        int(float(d.Width()) * mArea.right) + d.left, int(float(d.Height()) * mArea.bottom) + d.top);
    port.ForeColor(platform::kRed);
    port.FrameRect(area);
    port.ForeColor(platform::kBlack);
    port.RestoreState(*kept);
  }
  port.FrameRect(pane);
  // The pane was painted over the selection's drawing: show it again.
  if (mImageSelection) mImageSelection->Update(Inset(pane, 1));
}

// Marks and list are emptied together. Once the list is empty, TakeList builds a new one from the
// marks instead of loading the old one back, and further edits are no longer asked about.
bool TRefinementWindow::StartOver() {
  if (gRefinementList.empty()) return true;
  if (!OkCancelDialog(kStartOver)) return false;
  if (mCrystal) mCrystal->DeselectAllAtomsToBeRefined();
  gRefinementList.clear();
  return true;
}

void TRefinementWindow::DeleteModelSelection() {
  // The view's pointer is cleared before reset frees the selection it points to.
  if (mCrystal) mCrystal->selection = nullptr;
  mModelSelection.reset();
  DisableControlByID(QrvsId(19));
  DisableControlByID(QrvsId(20));
}

void TRefinementWindow::SetImageSelection(const platform::Rect& r) {
  mImageSelection = std::make_unique<CSelection>(r, this, 90);
}

void TRefinementWindow::SetModelSelection(const platform::Rect& r) {
  // The old selection is detached from the view first; assigning the new one directly would free
  // it while the view still pointed at it.
  DeleteModelSelection();
  mModelSelection = std::make_unique<CSelection>(r, this, 90);
  if (mCrystal) mCrystal->selection = mModelSelection.get();
  EnableControlByID(QrvsId(19));
  EnableControlByID(QrvsId(20));
}

void TRefinementWindow::DoMouseDownInModel(const platform::TMouseEvent& event) {
  if (!mCrystal) return;
  const platform::Point p = event.where;
  const platform::Rect clip = Inset(PlatformWindow()->ControlBounds(QrvsId(4)), 1);
  switch (mTool) {
    case 0:
      if (mModelSelection) mModelSelection->Modify(p);
      break;
    case 1: {
      // An existing selection is reused, so the click goes to it rather than starting from a new
      // object.
      if (!mModelSelection) mModelSelection = std::make_unique<CSelection>(this, &clip, 90);
      mModelSelection->DoMouseDown(p, kPointerTool);
      const platform::Rect r = mModelSelection->SelectionRect();
      // A click without a drag leaves a selection with no width or height. It is removed, which
      // also disables buttons 19 and 20; the view is given only a selection that has an area.
      if (r.Width() == 0 || r.Height() == 0) {
        DeleteModelSelection();
      } else {
        mCrystal->selection = mModelSelection.get();
        EnableControlByID(QrvsId(19));
        EnableControlByID(QrvsId(20));
      }
      break;
    }
    case 2: mCrystal->Rotate(); break;
    case 3: mCrystal->Inquire(p); break;
    case 4: {
      const bool option = event.modifiers.option, shift = event.modifiers.shift;
      // These are the same factors as in MagnifyImage, so one combination of keys should keep
      // matching values in both places.
      mCrystal->ChangeMagnification(option && shift ? 2.0f : option ? 1.1f : shift ? 0.5f : 0.9090909f);
      break;
    }
    case 5: mCrystal->MeasureDistance(p); break;
    case 6: mCrystal->MeasureAngle(p); break;
    case 7:
      // The question comes before the mark changes, so a cancel leaves marks and list in
      // agreement. After one consent the list is empty and later clicks go straight through.
      if (StartOver()) mCrystal->AddAtomToBeRefined(p);
      break;
    case 8:
      if (StartOver()) mCrystal->RemoveAtomToBeRefined(p);
      break;
    case 9: mCrystal->PanView(p); break;
    case 10: mCrystal->SizeAtoms(event.modifiers.option); break;
    default: break;
  }
}

// Only tools 0, 1, 4 and 9 act on the image, and tool 0 needs a selection to be there already; the
// others ignore the click.
void TRefinementWindow::DoMouseDownInImage(const platform::TMouseEvent& event) {
  if (mImage == nullptr) return;
  const platform::Rect clip = Inset(PlatformWindow()->ControlBounds(QrvsId(3)), 1);
  if (mTool == 0 && mImageSelection) {
    mImageSelection->Modify(event.where);
  } else if (mTool == 4) {
    MagnifyImage(event.modifiers.shift, event.modifiers.option);
  } else if (mTool == 9) {
    platform::Point last = event.where;
    // Each step adds only the movement since the previous point, so last must be updated before
    // the next one arrives. The selection is panned by the same amount before the redraw, because
    // DrawExperimentalImage finishes by showing it again.
    platform::TrackMouse(*PlatformWindow(), [&](platform::Point p) {
      const int dh = p.h - last.h, dv = p.v - last.v;
      if (dh == 0 && dv == 0) return;
      last = p;
      mImageOffsetH += dh;
      mImageOffsetV += dv;
      if (mImageSelection) mImageSelection->Pan(dh, dv);
      DrawExperimentalImage();
    });
  } else if (mTool == 1) {
    if (!mImageSelection) mImageSelection = std::make_unique<CSelection>(this, &clip, 90);
    mImageSelection->DoMouseDown(event.where, kPointerTool);
    const platform::Rect r = mImageSelection->SelectionRect();
    // A selection without area is dropped, so dg17 finds none and leaves mArea alone.
    if (r.Width() == 0 || r.Height() == 0) mImageSelection.reset();
  }
}

void TRefinementWindow::MagnifyImage(bool shift, bool option) {
  const float d = option && shift ? 2.0f : option ? 1.1f : shift ? 0.5f : 0.9090909f;
  // The factor divides, so values below 1 enlarge. With d = 0.5 a zoom of 1 becomes 2 and an
  // offset of 20 becomes 40, which keeps the image point at the pane's centre where it was.
  mImageZoom /= d;
  mImageOffsetH /= d;
  mImageOffsetV /= d;
  if (mImageSelection && PlatformWindow() != nullptr) {
    // The image scales by 1 / d about the pane's centre: so does the selection, which keeps
    // framing the same part of the image.
    const platform::Rect pane = PlatformWindow()->ControlBounds(QrvsId(3));
    const platform::Rect& r = mImageSelection->SelectionRect();
    const float sh = float(r.left + r.right) / 2 - float(pane.left + pane.right) / 2;
    const float sv = float(r.top + r.bottom) / 2 - float(pane.top + pane.bottom) / 2;
    // The shifts move the selection's centre as far as the image moved beneath it. With d = 0.5
    // and a centre 30 to the right of the pane's centre, the shift is 30 * (2 - 1) = 30, so it
    // ends 60 away, twice as far.
    mImageSelection->Zoom(1 / d, numeric::near(sh * (1 / d - 1)), numeric::near(sv * (1 / d - 1)));
  }
  DrawExperimentalImage();
}

void TRefinementWindow::DoMouseMoved(platform::Point where) {
  if (PlatformWindow() == nullptr) return;
  using platform::CursorShape;
  static constexpr CursorShape kToolCursor[kTools] = {
      CursorShape::Arrow,        CursorShape::Cross,        CursorShape::SizeAll, CursorShape::MarkSpot,
      CursorShape::ZoomIn,       CursorShape::Cross,        CursorShape::Cross,   CursorShape::PointingHand,
      CursorShape::PointingHand, CursorShape::OpenHand,     CursorShape::ZoomIn};
  const bool overModel = PlatformWindow()->ControlBounds(QrvsId(4)).Contains(where);
  // Tool 0 also works on the image, but needs no mention here because its entry in the table is
  // the arrow anyway.
  const bool overImage = PlatformWindow()->ControlBounds(QrvsId(3)).Contains(where) &&
                         (mTool == 1 || mTool == 4 || mTool == 9);
  PlatformWindow()->SetCursor(overModel || overImage ? kToolCursor[mTool] : CursorShape::Arrow);
}

bool TRefinementWindow::DoMouseDownInContent(const platform::TMouseEvent& event) {
  if (PlatformWindow() == nullptr) return false;
  if (PlatformWindow()->ControlBounds(QrvsId(4)).Contains(event.where)) {
    DoMouseDownInModel(event);
    return true;
  }
  if (PlatformWindow()->ControlBounds(QrvsId(3)).Contains(event.where)) {
    DoMouseDownInImage(event);
    return true;
  }
  // Tool icons are tested after both panes; a click that hits none of them is left to the base
  // dialog.
  for (int tool = 0; tool < kTools; ++tool)
    if (PlatformWindow()->ControlBounds(QrvsId(tool + 5)).Contains(event.where)) {
      ChooseTool(tool);
      return true;
    }
  return TNibDialog::DoMouseDownInContent(event);
}

void TRefinementWindow::TakeList() {
  if (!mCrystal) return;
  if (!gRefinementList.empty()) {
    mCrystal->UseRefinementList(gRefinementList);
    return;
  }
  // The check box handler writes the grouping choice only to the record, so the view's copy has to
  // be refreshed before it builds the list.
  mCrystal->groupOverlappingAtoms = gRelaxationParamRecord.groupOverlappingAtoms;
  mCrystal->CreateRefinementList(gRefinementList);
}

// Returns true for a handled command, also when there is nothing to act on or the user cancels. It
// returns false for an unknown code, and for dg34 when active elements or atoms are lacking.
bool TRefinementWindow::DoDialogCommand(std::uint32_t cmd) {
  TRelaxationParamRecord& record = gRelaxationParamRecord;
  for (int tool = 0; tool < kTools; ++tool)
    if (cmd == ToolCommand(tool)) {
      ChooseTool(tool);
      return true;
    }
  if (cmd == FourChar("dg17")) {
    // The size test also protects the divisions by the image's width and height below.
    if (!mImageSelection || mImageRect.Width() <= 0 || mImageRect.Height() <= 0) return true;
    const platform::Rect d = mImageRect, s = mImageSelection->SelectionRect();
    const float wd = float(d.Width()), hd = float(d.Height());
    // Turns the selection into fractions of the drawn image. With the image from 100 to 500 and
    // the selection from 200 to 400, left is 100 / 400 = 0.25 and right is 1 - 100 / 400 = 0.75.
    // Edges lying outside the image are clamped, left and top to 0, right and bottom to 1.
    mArea.left = std::max(0.0f, float(s.left - d.left) / wd);
    mArea.top = std::max(0.0f, float(s.top - d.top) / hd);
    mArea.right = d.right - s.right < 0 ? 1.0f : 1.0f - float(d.right - s.right) / wd;
    mArea.bottom = d.bottom - s.bottom < 0 ? 1.0f : 1.0f - float(d.bottom - s.bottom) / hd;
    mImageSelection.reset();
    DrawExperimentalImage();
    return true;
  }
  if (cmd == FourChar("dg18")) {
    mImageSelection.reset();
    mArea = FRect{0, 0, 1, 1};
    DrawExperimentalImage();
    return true;
  }
  if (cmd == FourChar("dg19") || cmd == FourChar("dg20")) {
    if (!mModelSelection || !mCrystal) return true;
    // The rectangle is copied because the next line frees the selection. The selection is gone
    // even when the user then declines to start over.
    const platform::Rect r = mModelSelection->SelectionRect();
    DeleteModelSelection();
    if (!StartOver()) return true;
    if (cmd == FourChar("dg19")) mCrystal->AddAtomsToBeRefined(r);
    else mCrystal->AddGroupedAtomsToBeRefined(r);
    mCrystal->DrawCrystal();
    return true;
  }
  if (cmd == FourChar("dg21") || cmd == FourChar("dg22")) {
    DeleteModelSelection();
    if (!mCrystal) return true;
    mCrystal->DeselectAllAtomsToBeRefined();
    // The area is passed as fractions in the order top, left, bottom, right. Old marks were
    // removed just before, so the result holds the atoms of this area alone; dg22 stops after the
    // removal.
    if (cmd == FourChar("dg21")) mCrystal->AddAtomsToBeRefined(mArea.top, mArea.left, mArea.bottom, mArea.right);
    mCrystal->DrawCrystal();
    return true;
  }
  if (cmd == FourChar("dg23") || cmd == FourChar("dg24")) {
    DeleteModelSelection();
    TVector direction(0, 0, 1, 0);
    // dg23 also resets the image's zoom and offsets, whereas dg24 touches only the model view.
    if (cmd == FourChar("dg23")) {
      SetDialogItemText(25, "0");
      SetDialogItemText(26, "0");
      SetDialogItemText(27, "1");
      mImageZoom = 1;
      mImageOffsetH = mImageOffsetV = 0;
      DrawExperimentalImage();
    } else {
      std::optional<double> typed[3];
      for (int i = 0; i < 3; ++i) {
        typed[i] =
            TypedNumber(*this, {25 + i, -1000, 1000, false, "The viewing direction takes indices from -1000 to 1000"});
        // One field without an acceptable number ends the command before the crystal is redrawn,
        // so the direction shown stays as it was.
        if (!typed[i]) return true;
      }
      direction = TVector(float(*typed[0]), float(*typed[1]), float(*typed[2]), 0);
    }
    if (mCrystal) mCrystal->DrawCrystal(direction);
    return true;
  }
  if (cmd == FourChar("dg34")) {
    record.comparisonArea = mArea;
    record.useComparisonArea = !WholeArea(mArea);
    // The question is needed only for an empty list, since TakeList is then about to build one
    // from the present marks.
    if (gRefinementList.empty()) {
      if (!OkCancelDialog("This will set the  list of atoms to be refined. Make sure you have marked all atoms to be "
                          "refined before continuing. Continue?"))
        return true;
    }
    // Has to run before the tests below, because it may be the step that fills the list.
    TakeList();
    if (gNumActiveElements == 0) {
      PutMessage("There are no active elements defined");
      return false;
    }
    if (gRefinementList.empty()) {
      PutMessage("There are no atoms defined to be moved");
      return false;
    }
    if (mCrystal) {
      CAtomRefinementDialog dialog(*mCrystal, gRefinementList);
      // Edits made in the dialog reach the list only when DoModal returns non-zero; otherwise the
      // list stays as TakeList left it.
      if (dialog.DoModal() != 0) dialog.GetAtomListData(gRefinementList);
    }
    Draw();
    return true;
  }
  if (cmd == FourChar("dg35") || cmd == FourChar("dg40")) {
    const bool symmetry = cmd == FourChar("dg35");
    const int box = symmetry ? 35 : 40;
    if (!StartOver()) {
      // The box already shows the new state by now, so a refusal has to put the stored value back.
      SetControlValue(box, symmetry ? gUseSymmetryElements : record.groupOverlappingAtoms);
      return true;
    }
    if (!symmetry) {
      record.groupOverlappingAtoms = GetControlValue(40) != 0;
      return true;
    }
    gUseSymmetryElements = GetControlValue(35) != 0;
    if (mCrystal) {
      // StartOver leaves the marks alone when the list is empty, so they are removed here before
      // the view is switched.
      mCrystal->DeselectAllAtomsToBeRefined();
      mCrystal->SwitchSymmetryView(gUseSymmetryElements);
      mCrystal->DrawCrystal();
    }
    return true;
  }
  return false;
}

// Besides the record, this sets gComparisonRect, from which the constructor takes mArea, so the
// area returns when the window is next opened. The check boxes are stored before TakeList, which
// reads the grouping choice from the record. Missing elements or atoms only bring up messages
// here.
void TRefinementWindow::CollectDialogInput() {
  TRelaxationParamRecord& record = gRelaxationParamRecord;
  gUseSymmetryElements = GetControlValue(35) != 0;
  record.groupOverlappingAtoms = GetControlValue(40) != 0;
  gComparisonRect = mArea;
  record.comparisonArea = mArea;
  record.useComparisonArea = !WholeArea(mArea);
  TakeList();
  if (gNumActiveElements == 0) PutMessage("There are no active elements defined");
  if (gRefinementList.empty()) PutMessage("There are no atoms defined to be moved");
}

void SetActiveAreaAndAtoms() {
  // With no specimen the window still opens, without a crystal view. The result of DoModal is not
  // needed, since the choices are kept in globals.
  TRefinementWindow window(RefinementSourceSpecimen());
  window.DoModal();
}
