/*
 * Offers four quantities and two phase units as radio buttons, reading the shared options record
 * on construction and writing it back in CollectDialogInput. It also supplies the radio-group
 * switching used by both options dialogs.
 */
#include "app/ui/TPrintFileImageOptionsDialog.h"

#include <algorithm>
#include <cctype>

#include "app/ui/FilePanels.h"

namespace {
const std::vector<std::vector<int>> kImageRadioGroups{{3, 4, 5, 6}, {14, 15}};
}

bool SelectRadioInGroup(TWindow& dialog, const std::vector<std::vector<int>>& groups,
                        std::uint32_t cmd) {
  const std::string text = platform::FourCharText(cmd);
  if (text.compare(0, 2, "dg") != 0 || !std::isdigit(static_cast<unsigned char>(text[2])) ||
      !std::isdigit(static_cast<unsigned char>(text[3])))
    return false;
  // The two digits form the control number: 'dg14' gives 14, which in this dialog's groups turns
  // 14 on and 15 off and leaves 3 to 6 untouched.
  const int control = (text[2] - '0') * 10 + (text[3] - '0');
  for (const auto& group : groups) {
    if (std::find(group.begin(), group.end(), control) == group.end()) continue;
    for (int member : group) dialog.SetControlValue(member, member == control ? 1 : 0);
    return true;
  }
  return false;
}

TPrintFileImageOptionsDialog::TPrintFileImageOptionsDialog() : TNibDialog("options", "ComplexOutOptions") {
  // Quantities 0 to 3 map to controls 3 to 6, so 2 selects control 5. The clamp keeps a value
  // outside that range from addressing some other control.
  const std::int32_t quantity = std::clamp(gPrintFileOptionRec.quantity, 0, 3);
  SetControlValue(3 + quantity, 1);
  SetControlValue(gPrintFileOptionRec.phaseInDegrees == 1 ? 15 : 14, 1);
}

bool TPrintFileImageOptionsDialog::DoDialogCommand(std::uint32_t cmd) {
  return SelectRadioInGroup(*this, kImageRadioGroups, cmd);
}

void TPrintFileImageOptionsDialog::CollectDialogInput() {
  if (GetControlValue(3) != 0) {
    gPrintFileOptionRec.quantity = 0;
  } else if (GetControlValue(4) != 0) {
    gPrintFileOptionRec.quantity = 1;
  } else if (GetControlValue(5) != 0) {
    // The phase unit matters only for phases, so it is read only then.
    gPrintFileOptionRec.quantity = 2;
    gPrintFileOptionRec.phaseInDegrees = GetControlValue(14) == 0 ? 1 : 0;
  } else {
    gPrintFileOptionRec.quantity = 3;
  }
}
