/*
 * Edits a caller's lattice together with the displacement options that are remembered between
 * uses. The constructor fills the controls from both and sets the range of each number field;
 * DoDialogCommand then keeps radio buttons and dimmed items in step with the clicks. VerifyInput
 * adds the checks that involve several fields at once, and CollectDialogInput writes everything
 * back. The lattice is held by pointer, so it must outlive the dialog.
 */
#include "image/ui/TAnalyseDisplacementsDialog.h"

#include "peaks/DisplacementAnalysis.h"
#include "image/ui/DialogFields.h"
#include "image/ui/TRefineLatticeDialog.h"
#include "app/UserMessages.h"
#include "platform/FormatText.h"

#include <cmath>
#include <limits>

namespace {

// A lattice value changes only when its field differs from it by 0.01 or more, so the two shown
// decimals never disturb a value the user left alone.
void ReadLatticeField(const TWindow& dialog, int item, double& value) {
  // Rounding to two decimals is off by at most about 0.005, which stays below the threshold:
  // 12.3456 is shown as 12.35, differs by 0.0044 and keeps its full precision, while a typed 12.40
  // differs by 0.0544 and is taken.
  const auto typed = static_cast<float>(FieldNumber(dialog, item));
  if (std::fabs(static_cast<double>(typed) - value) >= 0.01) value = typed;
}

}  // namespace

TAnalyseDisplacementsDialog::TAnalyseDisplacementsDialog(Lattice2D* lattice)
    : TNibDialog("Processing1", "AnalyseDisplacements"), mLattice(lattice) {
  const double values[6] = {lattice->ux, lattice->uy, lattice->vx, lattice->vy, lattice->ox, lattice->oy};
  // Items 4 to 9 follow the order of the array: u, v and origin, x before y. CollectDialogInput
  // reads them back in the same order, so the two must change together.
  for (int i = 0; i < 6; ++i) SetDialogItemText(4 + i, platform::FormatText("%.2f", values[i]));
  const TRememberedDisplacementSettings& kept = RememberedDisplacementSettings();
  const TDisplacementOptions& o = kept.options;
  SetDialogItemText(18, platform::FormatText("%.2f", o.toleranse));
  SetControlValue(19, o.invertYCoordinate);
  SetControlValue(20, o.doAveragePlanes);
  SetControlValue(21, o.averageXDirection);
  SetControlValue(22, o.averageYDirection);
  SetControlValue(23, o.averagePlane == 0);
  SetControlValue(24, o.averagePlane != 0);
  SetControlValue(30, o.calculateDerivatives);
  SetControlValue(39, o.createDisplacementVectors);
  SetControlValue(101, o.useBlankBackground);
  SetDialogItemText(42, platform::FormatText("%.1f", o.displacementScale));
  SetDialogItemText(44, platform::FormatText("%.1f", o.displacementLowerLimit));
  SetDialogItemText(45, platform::FormatText("%.1f", o.displacementUpperLimit));
  SetControlValue(48, o.saveDisplacements);
  SetControlValue(54, o.useDisplacementArrows);
  SetControlValue(55, o.displacementPlotType == 0);
  SetControlValue(56, o.displacementPlotType == 1);
  // Any stored plot type other than 0 or 1 lights the third button, so the trio never opens
  // without a choice; CollectDialogInput then stores it as 2.
  SetControlValue(57, o.displacementPlotType != 0 && o.displacementPlotType != 1);
  // The smallest and largest displacement are only shown here; CollectDialogInput does not read
  // items 58 and 59 back.
  SetDialogItemText(58, platform::FormatText("%.1f", kept.displacementMin));
  SetDialogItemText(59, platform::FormatText("%.1f", kept.displacementMax));
  // The averaging choices only with averaging, the table's options only when it is saved.
  if (!o.doAveragePlanes)
    for (int item : {56, 57, 21, 22, 23, 24}) ActivateItem(*this, item, false);
  if (!o.saveDisplacements)
    for (int item : {19, 30}) ActivateItem(*this, item, false);
  SelectDialogItemText(18);
  for (int item = 4; item <= 9; ++item)
    RequireNumber(item, -1.0e6, 1.0e6, "The lattice values must be numbers of pixels");
  // A distance from whole lattice indices: at 0.5 it takes all but peaks midway.
  RequireNumber(18, std::numeric_limits<float>::min(), 0.5, "The tolerance must lie above 0 and at most 0.5");
  // The smallest positive normal float as lower bound shuts out 0 and still survives the later
  // cast to float.
  RequireNumber(42, std::numeric_limits<float>::min(), 1000,
                "The scale of the vectors must lie above 0 and at most 1000");
  for (int item : {44, 45})
    RequireNumber(item, 0, 1.0e6, "The limits of the displacements drawn must be 0 pixels or more");
}

// Returns the item at fault, or 0 to accept. The lattice check comes first, so its refusal hides a
// wrong pair of limits until the lattice is right. Equal limits pass: 5 and 5 are accepted, 6 and
// 5 send the user back to item 44.
short TAnalyseDisplacementsDialog::VerifyInput() {
  if (const short refused = RefuseLatticeOfNoCell(*this, false)) return refused;
  if (FieldNumber(*this, 44) <= FieldNumber(*this, 45)) return 0;
  PutMessage("The lower limit of the displacements drawn must not exceed the upper one");
  SelectDialogItemText(44);
  return 44;
}

bool TAnalyseDisplacementsDialog::DoDialogCommand(std::uint32_t cmd) {
  // The radio pairs and the plot-type trio each keep one button on.
  const auto only = [this](std::initializer_list<int> group, int on) {
    // Setting every member of the group, not just the clicked one, also keeps a button on when it
    // is clicked a second time.
    for (int item : group) SetControlValue(item, item == on);
    return true;
  };
  switch (cmd) {
    case platform::FourChar("dg20"): {
      const bool averaging = GetControlValue(20) != 0;
      // Plot types 56 and 57 need averaging. When it is switched off while one of them is chosen,
      // the choice falls back to 55 before they are dimmed, so no dimmed button stays selected.
      if (!averaging && GetControlValue(55) == 0) only({55, 56, 57}, 55);
      for (int item : {56, 57, 21, 22, 23, 24, 30}) ActivateItem(*this, item, averaging);
      return true;
    }
    case platform::FourChar("dg48"): {
      const bool saving = GetControlValue(48) != 0;
      ActivateItem(*this, 19, saving);
      // The derivatives in item 30 need both the saved table and the averaging, so saving alone
      // does not enable them.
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
  // This is a reference to the remembered settings, not a copy: each assignment below takes effect
  // at once and is what the next dialog opens with.
  TDisplacementOptions& o = RememberedDisplacementSettings().options;
  o.toleranse = static_cast<float>(FieldNumber(*this, 18));
  o.invertYCoordinate = GetControlValue(19) != 0;
  o.doAveragePlanes = GetControlValue(20) != 0;
  o.averageXDirection = static_cast<std::int16_t>(GetControlValue(21));
  o.averageYDirection = static_cast<std::int16_t>(GetControlValue(22));
  o.averagePlane = GetControlValue(23) != 0 ? 0 : 1;
  o.calculateDerivatives = static_cast<std::int16_t>(GetControlValue(30));
  o.createDisplacementVectors = GetControlValue(39) != 0;
  o.useBlankBackground = GetControlValue(101) != 0;
  o.displacementScale = static_cast<float>(FieldNumber(*this, 42));
  o.displacementLowerLimit = static_cast<float>(FieldNumber(*this, 44));
  o.displacementUpperLimit = static_cast<float>(FieldNumber(*this, 45));
  o.saveDisplacements = GetControlValue(48) != 0;
  o.useDisplacementArrows = GetControlValue(54) != 0;
  // Maps the trio back to the stored number: 55 gives 0, 56 gives 1, and anything else gives 2,
  // the reverse of the constructor.
  o.displacementPlotType = GetControlValue(55) != 0 ? 0 : GetControlValue(56) != 0 ? 1 : 2;
}
