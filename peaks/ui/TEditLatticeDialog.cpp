#include "peaks/ui/TEditLatticeDialog.h"

#include "app/UserMessages.h"
#include "peaks/PeakWindowServices.h"
#include "peaks/TLatticeObject.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr const char* kZeroLattice = "Both Lattice Parameters can't be of zero length";

}  // namespace

TEditLatticeDialog::TEditLatticeDialog(TLatticeObject* lattice)
    : TNibDialog("Processing2", "EditLattice"), mLattice(lattice),
      mOnGraph(PeakWindowKind(lattice->GetWindow()) == kGraphWindowKind) {
  const TLattice& l = lattice->mLattice;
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
  number(3, us * l.ux);
  number(4, us * l.uy);
  number(5, vs * l.vx);
  number(6, vs * l.vy);
  number(7, l.ox);
  number(8, mOnGraph ? 0.0 : l.oy);
  if (l.uSteps >= 1)
    number(9, std::hypot(l.ux, l.uy));
  else
    SetDialogItemText(9, "0");
  if (l.vSteps >= 1)
    number(10, std::hypot(l.vx, l.vy));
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
  TLatticeObject& o = *mLattice;
  auto read = [this](int item, float& value) {
    const double typed = std::atof(GetDialogItemText(item).value_or("").c_str());
    if (std::fabs(typed - double(value)) > 0.01) value = static_cast<float>(typed);
  };
  read(3, o.mUHandleX);
  read(4, o.mUHandleY);
  read(5, o.mVHandleX);
  read(6, o.mVHandleY);
  read(7, o.mLattice.ox);
  if (!mOnGraph) read(8, o.mLattice.oy);
  if (o.mUHandleX != 0 || o.mUHandleY != 0) o.mLattice.uSteps = std::atol(GetDialogItemText(21).value_or("").c_str());
  if (o.mVHandleX != 0 || o.mVHandleY != 0) o.mLattice.vSteps = std::atol(GetDialogItemText(22).value_or("").c_str());
}

bool RunEditLatticeDialog(TLatticeObject& lattice) {
  TEditLatticeDialog dialog(&lattice);
  return dialog.DoModal() == 1;
}
