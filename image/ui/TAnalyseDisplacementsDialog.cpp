#include "image/ui/TAnalyseDisplacementsDialog.h"

#include "peaks/DisplacementAnalysis.h"
#include "image/ui/DialogFields.h"

#include <cmath>

namespace {

// A lattice value changes only when its field differs from it by 0.01 or more, so the two shown
// decimals never disturb a value the user left alone.
void ReadLatticeField(const TWindow& dialog, int item, double& value) {
  const auto typed = static_cast<float>(FieldNumber(dialog, item));
  if (std::fabs(static_cast<double>(typed) - value) >= 0.01) value = typed;
}

}  // namespace

TAnalyseDisplacementsDialog::TAnalyseDisplacementsDialog(Lattice2D* lattice)
    : TNibDialog("Processing1", "AnalyseDisplacements"), mLattice(lattice) {
  const double values[6] = {lattice->ux, lattice->uy, lattice->vx, lattice->vy, lattice->ox, lattice->oy};
  for (int i = 0; i < 6; ++i) SetFieldNumber(*this, 4 + i, "%.2f", values[i]);
  SetFieldNumber(*this, 18, "%.2f", gToleranse);
  SetControlValue(19, gInvertYCoordinate);
  SetControlValue(20, gDoAveragePlanes);
  SetControlValue(21, gAverageXDirection);
  SetControlValue(22, gAverageYDirection);
  SetControlValue(23, gAveragePlane == 0);
  SetControlValue(24, gAveragePlane != 0);
  SetControlValue(30, gCalculateDerivatives);
  SetControlValue(39, gCreateDisplacementVectors);
  SetControlValue(101, gUseBlankBackground);
  SetFieldNumber(*this, 42, "%.1f", gDisplacementScale);
  SetFieldNumber(*this, 44, "%.1f", gDisplacementLowerLimit);
  SetFieldNumber(*this, 45, "%.1f", gDisplacementUpperLimit);
  SetControlValue(48, gSaveDisplacements);
  SetControlValue(54, gUseDisplacementArrows);
  SetControlValue(55, gDisplacementPlotType == 0);
  SetControlValue(56, gDisplacementPlotType == 1);
  SetControlValue(57, gDisplacementPlotType != 0 && gDisplacementPlotType != 1);
  SetFieldNumber(*this, 58, "%.1f", gDisplacementMin);
  SetFieldNumber(*this, 59, "%.1f", gDisplacementMax);
  // The averaging choices only with averaging, the table's options only when it is saved.
  if (!gDoAveragePlanes)
    for (int item : {56, 57, 21, 22, 23, 24}) ActivateItem(*this, item, false);
  if (!gSaveDisplacements)
    for (int item : {19, 30}) ActivateItem(*this, item, false);
  SelectDialogItemText(18);
}

bool TAnalyseDisplacementsDialog::DoDialogCommand(std::uint32_t cmd) {
  // The radio pairs and the plot-type trio each keep one button on.
  const auto only = [this](std::initializer_list<int> group, int on) {
    for (int item : group) SetControlValue(item, item == on);
    return true;
  };
  switch (cmd) {
    case platform::FourChar("dg20"): {
      const bool averaging = GetControlValue(20) != 0;
      if (!averaging && GetControlValue(55) == 0) only({55, 56, 57}, 55);
      for (int item : {56, 57, 21, 22, 23, 24, 30}) ActivateItem(*this, item, averaging);
      return true;
    }
    case platform::FourChar("dg48"): {
      const bool saving = GetControlValue(48) != 0;
      ActivateItem(*this, 19, saving);
      ActivateItem(*this, 30, saving && GetControlValue(20) != 0);
      return true;
    }
    case platform::FourChar("dg23"): return only({23, 24}, 23);
    case platform::FourChar("dg24"): return only({23, 24}, 24);
    case platform::FourChar("dg55"): return only({55, 56, 57}, 55);
    case platform::FourChar("dg56"): return only({55, 56, 57}, 56);
    case platform::FourChar("dg57"): return only({55, 56, 57}, 57);
    default: return false;
  }
}

void TAnalyseDisplacementsDialog::CollectDialogInput() {
  ReadLatticeField(*this, 4, mLattice->ux);
  ReadLatticeField(*this, 5, mLattice->uy);
  ReadLatticeField(*this, 6, mLattice->vx);
  ReadLatticeField(*this, 7, mLattice->vy);
  ReadLatticeField(*this, 8, mLattice->ox);
  ReadLatticeField(*this, 9, mLattice->oy);
  gToleranse = static_cast<float>(FieldNumber(*this, 18));
  gInvertYCoordinate = GetControlValue(19) != 0;
  gDoAveragePlanes = GetControlValue(20) != 0;
  gAverageXDirection = static_cast<std::int16_t>(GetControlValue(21));
  gAverageYDirection = static_cast<std::int16_t>(GetControlValue(22));
  gAveragePlane = GetControlValue(23) != 0 ? 0 : 1;
  gCalculateDerivatives = static_cast<std::int16_t>(GetControlValue(30));
  gCreateDisplacementVectors = GetControlValue(39) != 0;
  gUseBlankBackground = GetControlValue(101) != 0;
  gDisplacementScale = static_cast<float>(FieldNumber(*this, 42));
  gDisplacementLowerLimit = static_cast<float>(FieldNumber(*this, 44));
  gDisplacementUpperLimit = static_cast<float>(FieldNumber(*this, 45));
  gSaveDisplacements = GetControlValue(48) != 0;
  gUseDisplacementArrows = GetControlValue(54) != 0;
  gDisplacementPlotType = GetControlValue(55) != 0 ? 0 : GetControlValue(56) != 0 ? 1 : 2;
}
