/*
 * Fills a dialog from a lattice, checks what was typed and writes it back into the same lattice
 * object. The constructor shows each handle as the step vector times its step count and disables
 * the fields that do not apply. VerifyInput judges the texts without touching the lattice;
 * CollectDialogInput then copies them into the handles, origin and counts. Collecting relies on
 * that check having come first, since it turns unreadable counts into 0 and clamps large ones
 * without a message. The lattice is held by pointer and must outlive the dialog.
 */
#include "peaks/ui/TEditLatticeDialog.h"

#include "app/FieldNumber.h"
#include "app/UserMessages.h"
#include "peaks/PeakWindowHooks.h"
#include "peaks/TLattice.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>

namespace {

constexpr const char* kZeroLattice = "Both Lattice Parameters can't be of zero length";

}  // namespace

TEditLatticeDialog::TEditLatticeDialog(TLattice* lattice)
    : TNibDialog("Processing2", "EditLattice"), mLattice(lattice),
      mOnGraph(lattice->OnGraph()) {
  const TLattice& l = *lattice;
  auto number = [this](int item, double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", value);
    SetDialogItemText(item, text);
  };
  auto enable = [this](int item, bool on) {
    if (on)
      EnableControlByID(platform::QrvsId(item));
    else
      DisableControlByID(platform::QrvsId(item));
  };
  // A count of 0 is treated as a factor of 1, so the fields then show the bare vector. With u =
  // (4, 3) and 5 steps, items 3 and 4 read 20.00 and 15.00, while item 9 shows the length of one
  // step, 5.00.
  const double us = l.uSteps >= 1 ? double(l.uSteps) : 1.0, vs = l.vSteps >= 1 ? double(l.vSteps) : 1.0;
  number(3, us * l.u.x);
  number(4, us * l.u.y);
  number(5, vs * l.v.x);
  number(6, vs * l.v.y);
  number(7, l.origin.x);
  number(8, mOnGraph ? 0.0 : l.origin.y);
  if (l.uSteps >= 1)
    number(9, std::hypot(l.u.x, l.u.y));
  else
    SetDialogItemText(9, "0");
  if (l.vSteps >= 1)
    number(10, std::hypot(l.v.x, l.v.y));
  else
    SetDialogItemText(10, "0");
  SetDialogItemText(21, std::to_string(l.uSteps));
  SetDialogItemText(22, std::to_string(l.vSteps));
  enable(3, l.uSteps >= 1);
  enable(4, l.uSteps >= 1);
  enable(5, l.vSteps >= 1 && !mOnGraph);
  enable(6, l.vSteps >= 1 && !mOnGraph);
  enable(8, !mOnGraph);
  enable(22, !mOnGraph);
  SelectDialogItemText(21);
  for (int item = 3; item <= 8; ++item)
    RequireNumber(item, -std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                  "The lattice's vectors and origin must be numbers");
  // The full range of long is accepted here, which leaves it to VerifyInput to answer negative and
  // oversized counts with messages of its own.
  for (int item : {21, 22})
    RequireWholeNumber(item, std::numeric_limits<long>::min(), std::numeric_limits<long>::max(),
                       "The number of lattice steps must be a whole number");
}

short TEditLatticeDialog::VerifyInput() {
  auto real = [this](int item) { return ReadFieldNumber(GetDialogItemText(item).value_or("")).value_or(0); };
  const auto whole = [this](int item) {
    return ReadFieldInteger(GetDialogItemText(item).value_or(""), std::numeric_limits<long>::min(),
                            std::numeric_limits<long>::max())
        .value_or(0);
  };
  const long uSteps = whole(21);
  const long vSteps = whole(22);
  // A negative count would take every peak off the lattice's points.
  if (uSteps < 0 || vSteps < 0) {
    PutMessage("The number of lattice steps can't be negative");
    const short item = uSteps < 0 ? 21 : 22;
    SelectDialogItemText(item);
    return item;
  }
  // The counts are 16-bit.
  if (uSteps > 32767 || vSteps > 32767) {
    PutMessage("The number of lattice steps can't be more than 32767");
    const short item = uSteps > 32767 ? 21 : 22;
    SelectDialogItemText(item);
    return item;
  }
  if (uSteps == 0 && vSteps == 0) {
    PutMessage(kZeroLattice);
    SelectDialogItemText(21);
    return 21;
  }
  // Unreadable text counts as 0. The length is 0 only when both components are, so (0, 5) passes,
  // and one of the two vectors may be zero.
  if (std::hypot(real(3), real(4)) == 0 && std::hypot(real(5), real(6)) == 0) {
    PutMessage(kZeroLattice);
    SelectDialogItemText(3);
    return 3;
  }
  return 0;
}

void TEditLatticeDialog::CollectDialogInput() {
  TLattice& o = *mLattice;
  // The fields show two decimals, so an untouched one can differ from its value by about 0.005.
  // The threshold preserves the hidden digits: 12.3456 is shown as 12.35, differs by 0.0044 and is
  // left alone.
  auto read = [this](int item, float& value) {
    const std::optional<double> typed = ReadFieldNumber(GetDialogItemText(item).value_or(""));
    if (typed && std::fabs(*typed - double(value)) > 0.01) value = static_cast<float>(*typed);
  };
  read(3, o.uHandle.x);
  read(4, o.uHandle.y);
  read(5, o.vHandle.x);
  read(6, o.vHandle.y);
  read(7, o.origin.x);
  // On a graph item 8 shows 0.00 whatever the origin's y is, so reading it would overwrite that y.
  if (!mOnGraph) read(8, o.origin.y);
  auto steps = [this](int item) {
    const long typed = ReadFieldInteger(GetDialogItemText(item).value_or(""), std::numeric_limits<long>::min(),
                                        std::numeric_limits<long>::max())
                           .value_or(0);
    return static_cast<std::int16_t>(std::clamp(typed, 0L, 32767L));
  };
  // The handles tested here already hold the typed values, so this must follow the reads above. A
  // zero handle leaves its old count in place.
  if (o.uHandle.x != 0 || o.uHandle.y != 0) o.uSteps = steps(21);
  if (o.vHandle.x != 0 || o.vHandle.y != 0) o.vSteps = steps(22);
}

bool RunEditLatticeDialog(TLattice& lattice) {
  TEditLatticeDialog dialog(&lattice);
  return dialog.DoModal() == 1;
}
