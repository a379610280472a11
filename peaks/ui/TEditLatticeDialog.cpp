#include "peaks/ui/TEditLatticeDialog.h"

#include "app/UserMessages.h"
#include "peaks/PeakWindowHooks.h"
#include "peaks/TLattice.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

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
}

short TEditLatticeDialog::VerifyInput() {
  auto real = [this](int item) { return std::atof(GetDialogItemText(item).value_or("").c_str()); };
  const long uSteps = std::atol(GetDialogItemText(21).value_or("").c_str());
  const long vSteps = std::atol(GetDialogItemText(22).value_or("").c_str());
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
  if (std::hypot(real(3), real(4)) == 0 && std::hypot(real(5), real(6)) == 0) {
    PutMessage(kZeroLattice);
    SelectDialogItemText(3);
    return 3;
  }
  return 0;
}

void TEditLatticeDialog::CollectDialogInput() {
  TLattice& o = *mLattice;
  auto read = [this](int item, float& value) {
    const double typed = std::atof(GetDialogItemText(item).value_or("").c_str());
    if (std::fabs(typed - double(value)) > 0.01) value = static_cast<float>(typed);
  };
  read(3, o.uHandle.x);
  read(4, o.uHandle.y);
  read(5, o.vHandle.x);
  read(6, o.vHandle.y);
  read(7, o.origin.x);
  if (!mOnGraph) read(8, o.origin.y);
  auto steps = [this](int item) {
    return static_cast<std::int16_t>(std::clamp(std::atol(GetDialogItemText(item).value_or("").c_str()), 0L, 32767L));
  };
  if (o.uHandle.x != 0 || o.uHandle.y != 0) o.uSteps = steps(21);
  if (o.vHandle.x != 0 || o.vHandle.y != 0) o.vSteps = steps(22);
}

bool RunEditLatticeDialog(TLattice& lattice) {
  TEditLatticeDialog dialog(&lattice);
  return dialog.DoModal() == 1;
}
