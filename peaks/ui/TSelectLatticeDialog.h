#pragma once
// The choice among equivalent unit cells of a lattice (layout "Processing1"/"AlternateLattice"):
// one row per cell with u, v, their lengths and the angle between them, the first row (the
// current cell) chosen at the start.

#include <memory>
#include <vector>

#include "peaks/TLattice.h"
#include "app/ui/TList.h"
#include "app/ui/TNibDialog.h"

class TSelectLatticeDialog : public TNibDialog {
public:
  explicit TSelectLatticeDialog(std::vector<TLattice> lattices);
  ~TSelectLatticeDialog() override;

  bool DoMouseDownInContent(const platform::TMouseEvent& event) override;
  void Draw() override;
  int ChosenRow() const { return mChosenRow; }
  void ChooseRow(int row);
  const std::vector<TLattice>& Lattices() const { return mLattices; }

private:
  std::unique_ptr<TList> mList;
  std::vector<TLattice> mLattices;
  int mChosenRow = 0;
};

// The row text of a cell: u and v as "x,y", |u|, |v| and the angle [degrees], whole numbers.
std::vector<std::string> LatticeChoiceTexts(const TLattice& lattice);

// Runs the dialog on the choices; the chosen row, or −1 when cancelled.
int RunSelectLatticeDialog(const std::vector<TLattice>& choices);
