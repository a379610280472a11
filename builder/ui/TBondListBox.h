#pragma once
// The list of a crystal's bond kinds in the bond-drawing dialog: one row per kind, its data the
// bond (owned by the dialog's copy of the list), drawn as "O - Si", the shortest and the longest
// length and whether such bonds are drawn, the last three centred on the columns 82, 136 and 184
// of the window. One row is selected at a time (the list's own click rules).

#include <array>
#include <string>

#include "app/ui/TList.h"
#include "crystal/TBondList.h"

namespace qrvs::builder {

// The four column texts of a row: the pair ("%s - %s"), minimum and maximum length ("%.2f") and
// "Y" or "N" for the draw flag.
std::array<std::string, 4> BondRowTexts(const TBondData& bond);

class TBondListBox : public TList {
public:
  static constexpr std::array<int, 3> kColumnCentres{82, 136, 184};  // [pixels in the window]

  TBondListBox(TWindow* window, platform::Rect& rect);

  void SetCellData(TBondData* bond, int row) { SetCell(bond, row); }
  TBondData* GetCellData(int row) { return static_cast<TBondData*>(GetCell(row)); }

  static void DrawCellData(platform::TPort& port, const platform::Rect& cellRect, platform::Point cell, TList& list,
                           void* data);
};

}  // namespace qrvs::builder
