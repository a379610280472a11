#include "document/ui/TChangeSpecimenBoundsWindow.h"

#include <cstdio>
#include <cstdlib>

#include "app/UserMessages.h"
#include "specimen/TSpecimen.h"
#include "platform/ui/PlatformWindow.h"
#include "document/ui/SpecimenSimulationDialogs.h"

using platform::FourChar;
using platform::QrvsId;

TChangeSpecimenBoundsWindow::TChangeSpecimenBoundsWindow(TSpecimen* specimen)
    : TNibDialog("options", "SpecimenBounds"), mSpecimen(specimen) {
  // The view of the slab with its mouse tools is not drawn by this version.
  for (int id : {21, 22, 400, 401, 402, 403, 404}) DisableControlByID(QrvsId(id));
  SetControlValue(403, 1);
  if (mSpecimen == nullptr) return;
  mEdges[0] = mSpecimen->mA, mEdges[1] = mSpecimen->mB, mEdges[2] = mSpecimen->mC;
  SetControlValue(34, mSpecimen->mCustomBoundsSize ? 1 : 0);
  for (int i = 0; i < 3; ++i) ShowSize(10 + i, mSpecimen->mCustomBoundsSize ? mSpecimen->mBoundsSize[std::size_t(i)] : mEdges[i]);
  mSpecimen->CalculateMonoLayerDimensions(mSpecimen->mSpecimenZoneAxis, mExtents[0], mExtents[1], mExtents[2], false);
  for (int i = 0; i < 3; ++i) ShowSize(30 + i, mExtents[i]);
}

float TChangeSpecimenBoundsWindow::Number(int item) const {
  return static_cast<float>(std::atof(GetDialogItemText(item).value_or("").c_str()));
}

void TChangeSpecimenBoundsWindow::ShowSize(int item, float value) {
  char text[64];
  std::snprintf(text, sizeof text, "%f", double(value));
  SetDialogItemText(item, text);
}

bool TChangeSpecimenBoundsWindow::DoDialogCommand(std::uint32_t cmd) {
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
      break;
    }
    case FourChar("dg23"):
      // The whole slab.
      if (BoxFractionsOfSizes(mExtents, mEdges, mBounds))
        for (int i = 0; i < 3; ++i) ShowSize(10 + i, mExtents[i]);
      break;
    case FourChar("dg24"):
      if (mSpecimen == nullptr) break;
      // The trimmed slab is exported; the specimen then returns to the whole slab.
      CollectDialogInput();
      if (mSpecimen->DefineMonoLayer()) ExportMonoLayerAs(*mSpecimen);
      for (int i = 0; i < 3; ++i) {
        mSpecimen->mMonoLayerBounds.m[i][0] = 0;
        mSpecimen->mMonoLayerBounds.m[i][1] = mSpecimen->mMonoLayerBounds.m[i][2] = 0.5f;
      }
      mSpecimen->DefineMonoLayer();
      break;
    default:
      break;
  }
  return false;
}

void TChangeSpecimenBoundsWindow::CollectDialogInput() {
  if (mSpecimen == nullptr) return;
  for (int i = 0; i < 3; ++i) mSpecimen->mBoundsSize[std::size_t(i)] = Number(10 + i);
  SpecimenBoundsOf(mBounds, mEdges, mExtents, mSpecimen->mMonoLayerBounds);
  mSpecimen->mCustomBoundsSize = GetControlValue(34) != 0;
}
