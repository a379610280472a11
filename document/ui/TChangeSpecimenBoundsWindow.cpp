/*
 * Lets the user trim the specimen's slab to a box of typed sizes, beside a drawing that the mouse
 * can zoom, pan, turn and measure. mEdges holds the specimen's edges, mExtents the lengths of the
 * whole slab, and mBounds the box in fractions that BoxFractionsOfSizes derives from sizes and
 * edges. Commands update the box and its drawing, and CollectDialogInput carries the settings over
 * to the specimen. The drawing may be absent, so code that uses it tests for it first.
 */
#include "document/ui/TChangeSpecimenBoundsWindow.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "app/FieldNumber.h"
#include "app/UserMessages.h"
#include "crystal/ui/TBoundsCrystal.h"
#include "specimen/TSpecimen.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"
#include "document/ui/SpecimenSimulationDialogs.h"

using platform::FourChar;
using platform::QrvsId;

TChangeSpecimenBoundsWindow::TChangeSpecimenBoundsWindow(TSpecimen* specimen)
    : TNibDialog("options", "SpecimenBounds"), mSpecimen(specimen) {
  // Tool buttons have the id 400 plus the number of the tool, so 403 marks tool 3, which turns the
  // drawing.
  SetControlValue(403, 1);
  // The lengths the structure files keep [Å].
  for (int item : {10, 11, 12})
    RequireNumber(item, 0.01, 100000, "The sizes of the box must lie from 0.01 to 100000 Å");
  if (mSpecimen == nullptr) return;
  if (PlatformWindow() != nullptr) {
    mViewRect = PlatformWindow()->ControlBounds(QrvsId(1));
    // Without an area for control 1 there is no drawing, and the size fields work without it.
    if (!mViewRect.IsEmpty()) mCrystal = std::make_unique<TBoundsCrystal>(this, mViewRect, mSpecimen);
  }
  mEdges[0] = mSpecimen->mA, mEdges[1] = mSpecimen->mB, mEdges[2] = mSpecimen->mC;
  SetControlValue(34, mSpecimen->mCustomBoundsSize ? 1 : 0);
  // Fields 10 to 12 start with the specimen's stored sizes if it has custom ones, else with its
  // edges.
  for (int i = 0; i < 3; ++i) ShowSize(10 + i, mSpecimen->mCustomBoundsSize ? mSpecimen->mBoundsSize[std::size_t(i)] : mEdges[i]);
  // The lengths of the whole slab are shown in fields 30 to 32 and kept for the whole-slab command
  // and for CollectDialogInput.
  mSpecimen->CalculateMonoLayerDimensions(mSpecimen->mSpecimenZoneAxis, mExtents[0], mExtents[1], mExtents[2], false);
  for (int i = 0; i < 3; ++i) ShowSize(30 + i, mExtents[i]);
}

TChangeSpecimenBoundsWindow::~TChangeSpecimenBoundsWindow() = default;

void TChangeSpecimenBoundsWindow::Draw() {
  TNibDialog::Draw();
  platform::TPlatformWindow* window = PlatformWindow();
  if (window == nullptr) return;
  platform::TPort& port = window->Port();
  if (mCrystal) mCrystal->DrawCrystal();
  port.ForeColor(platform::kBlack);
  // The frames are drawn after the crystal, so it cannot paint over them.
  port.FrameRect(window->ControlBounds(QrvsId(28)));
  port.FrameRect(mViewRect);
  port.Flush();
}

bool TChangeSpecimenBoundsWindow::DoMouseDownInContent(const platform::TMouseEvent& event) {
  // Clicks outside the drawing belong to the dialog's controls and go to the base class.
  if (!mCrystal || !mViewRect.Contains(event.where)) return TNibDialog::DoMouseDownInContent(event);
  DoMouseDownInSpecimen(event.where, event.modifiers);
  return true;
}

void TChangeSpecimenBoundsWindow::DoMouseDownInSpecimen(const platform::Point& p, const platform::TModifiers& modifiers) {
  if (!mCrystal) return;
  switch (mMouseTool) {
    case 1: {
      // A factor above 1 draws the slab smaller.
      float factor = 1.0f / 1.1f;
      // Both keys together are tested first, because either single test would match them too. A
      // plain click enlarges by 1.1 and Shift by 2; adding Option turns the same step into a
      // reduction.
      if (modifiers.option && modifiers.shift)
        factor = 2.0f;
      else if (modifiers.option)
        factor = 1.1f;
      else if (modifiers.shift)
        factor = 0.5f;
      mCrystal->ChangeMagnification(factor);
      break;
    }
    case 2: mCrystal->PanView(p); break;
    case 3: mCrystal->Rotate(); break;
    case 4: mCrystal->MeasureDistance(p); break;
    default: break;
  }
}

void TChangeSpecimenBoundsWindow::ShowBox(float zoom) {
  if (!mCrystal) return;
  for (int i = 0; i < 3; ++i) {
    // Columns 1 and 2 take the lower and upper bound of each axis; column 0 is left as it is.
    mCrystal->bounds.m[i][1] = mBounds.lower[i];
    mCrystal->bounds.m[i][2] = mBounds.upper[i];
  }
  // A zoom that is zero, negative, infinite or not a number, as a division by a zero length can
  // give, leaves the magnification unchanged.
  if (zoom > 0 && std::isfinite(zoom)) mCrystal->SetMagnification(mCrystal->Magnification() * zoom);
  // Turning by 0 changes no angle; it comes last so that the new bounds and magnification are
  // already in place.
  mCrystal->Rotate(TypeRotAxis::kZAxis, 0);
}

// Text that cannot be read gives NaN and not 0, so a bad entry stays distinct from a typed zero.
float TChangeSpecimenBoundsWindow::Number(int item) const {
  return static_cast<float>(
      ReadFieldNumber(GetDialogItemText(item).value_or("")).value_or(std::numeric_limits<double>::quiet_NaN()));
}

void TChangeSpecimenBoundsWindow::ShowSize(int item, float value) {
  char text[64];
  std::snprintf(text, sizeof text, "%f", double(value));
  SetDialogItemText(item, text);
}

bool TChangeSpecimenBoundsWindow::DoDialogCommand(std::uint32_t cmd) {
  // The codes compare as numbers and differ only in their last character, so the difference is the
  // tool: d402 gives 2. The old button is cleared before mMouseTool changes, since its id is
  // computed from it.
  if (cmd >= FourChar("d400") && cmd <= FourChar("d404")) {
    SetControlValue(400 + mMouseTool, 0);
    mMouseTool = int(cmd - FourChar("d400"));
    SetControlValue(400 + mMouseTool, 1);
    return false;
  }
  switch (cmd) {
    case FourChar("dg20"): {
      // The typed sizes, centred on the slab.
      const float sizes[3] = {Number(10), Number(11), Number(12)};
      if (!BoxFractionsOfSizes(sizes, mEdges, mBounds)) {
        PutMessage("The sizes of the box must be positive numbers");
        break;
      }
      for (int i = 0; i < 3; ++i) ShowSize(10 + i, sizes[i]);
      ShowBox(mEdges[0] / sizes[0]);
      break;
    }
    case FourChar("dg21"): {
      // Along z, x or y, at magnification 1.
      const int choice = GetControlValue(21);
      // The control counts from 1, and a value outside 1 to 3 would index beyond the three zones.
      if (!mCrystal || choice < 1 || choice > 3) break;
      const TVector zones[3] = {TVector(0, 0, 1, 0), TVector(1, 0, 0, 0), TVector(0, 1, 0, 0)};
      mCrystal->DrawCrystal(zones[choice - 1]);
      break;
    }
    case FourChar("dg22"):
      if (mCrystal) mCrystal->Rotate(TypeRotAxis::kZAxis, -90);
      break;
    case FourChar("dg23"):
      // The whole slab.
      if (BoxFractionsOfSizes(mExtents, mEdges, mBounds)) {
        for (int i = 0; i < 3; ++i) ShowSize(10 + i, mExtents[i]);
        ShowBox(mExtents[0] / mEdges[0]);
      }
      break;
    case FourChar("dg24"):
      if (mSpecimen == nullptr) break;
      // The trimmed slab is exported; the specimen then returns to the whole slab.
      CollectDialogInput();
      // The trim works on the bounds that CollectDialogInput has just written, so that call must
      // come first. If the trim fails there is no export, but the bounds are still reset below.
      if (mSpecimen->DefineMonoLayer()) ExportMonoLayerAs(*mSpecimen);
      for (int i = 0; i < 3; ++i) {
        mSpecimen->mMonoLayerBounds.m[i][0] = 0;
        mSpecimen->mMonoLayerBounds.m[i][1] = mSpecimen->mMonoLayerBounds.m[i][2] = 0.5f;
      }
      // Runs a second time so that the layer follows the reset bounds; without it the specimen
      // would keep the trimmed layer.
      mSpecimen->DefineMonoLayer();
      break;
    default:
      break;
  }
  return false;
}

// The export command calls this too, so the typed sizes and the custom flag reach the specimen
// there as well; the reset after an export covers only the bounds.
void TChangeSpecimenBoundsWindow::CollectDialogInput() {
  if (mSpecimen == nullptr) return;
  for (int i = 0; i < 3; ++i) mSpecimen->mBoundsSize[std::size_t(i)] = Number(10 + i);
  // mBounds is relative to the edges, so both the edges and the extents of the whole slab are
  // passed to express the box as the specimen's own bounds.
  SpecimenBoundsOf(mBounds, mEdges, mExtents, mSpecimen->mMonoLayerBounds);
  mSpecimen->mCustomBoundsSize = GetControlValue(34) != 0;
}
