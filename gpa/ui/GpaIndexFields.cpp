/*
 * Moves the four reflection indices between dialog fields 3 to 6 and a TGpaIndexMatrix, and
 * refuses a singular pair. RefuseSingularIndices reads the fields afresh, so it judges what is
 * typed and not the caller's record.
 */
#include "gpa/ui/GpaIndexFields.h"

#include "app/FieldNumber.h"
#include "app/UserMessages.h"
#include "app/ui/TNibDialog.h"
#include "app/ui/TWindow.h"

#include <string>

namespace gpa_ui {

void ShowIndices(TWindow& dialog, const TGpaIndexMatrix& m) {
  dialog.SetDialogItemText(3, std::to_string(m.h1));
  dialog.SetDialogItemText(4, std::to_string(m.k1));
  dialog.SetDialogItemText(5, std::to_string(m.h2));
  dialog.SetDialogItemText(6, std::to_string(m.k2));
}

void RequireIndices(TNibDialog& dialog) {
  for (int item = 3; item <= 6; ++item)
    dialog.RequireWholeNumber(item, -1000, 1000, "The indices of G1 and G2 take whole numbers from -1000 to 1000");
}

TGpaIndexMatrix ReadIndices(const TWindow& dialog) {
  const auto field = [&](int n) {
    return static_cast<std::int16_t>(
        ReadFieldInteger(dialog.GetDialogItemText(n).value_or(""), -1000, 1000).value_or(0));
  };
  return TGpaIndexMatrix{field(3), field(4), field(5), field(6)};
}

// Parallel pairs such as (1, 1) and (2, 2) are refused, since 1·2 − 1·2 is 0; so are four blank
// fields, which read as 0.
short RefuseSingularIndices(const TWindow& dialog) {
  if (ReadIndices(dialog).Determinant() != 0) return 0;
  PutMessage("The indices of G1 and G2 must describe two independent reflections (h1*k2 - k1*h2 is 0)");
  return 3;
}

}  // namespace gpa_ui
