#pragma once
// Edits the start values of a lattice overlay and the tolerance of its refinement.

#include "app/ui/TNibDialog.h"

#include <cstdint>

// The lattice's data as the dialog uses it, followed by the refinement tolerance.
struct RefineLatticeRecord {
  std::uint32_t windowType = 0;  // type code of the window the lattice lies on
  float originX = 0, originY = 0;
  float ux = 0, uy = 0;  // first lattice vector
  float vx = 0, vy = 0;  // second lattice vector
  float tolerance = 0.1f;
};

class TRefineLatticeDialog : public TNibDialog {
public:
  explicit TRefineLatticeDialog(RefineLatticeRecord* record);
  // Refuses a lattice whose vectors span no cell.
  short VerifyInput() override;
  // Keeps a stored value unless the field differs from it by more than 0.01, so the two shown
  // decimals never change a value the user did not touch.
  void CollectDialogInput() override;

private:
  RefineLatticeRecord* mRecord;
  bool mOneDimensional;
};

// The lattice typed into fields 4 (u.x), 5 (u.y), 6 (v.x) and 7 (v.y) must span a cell (a line
// when one-dimensional): 4 after saying why when it does not, else 0.
short RefuseLatticeOfNoCell(TWindow& dialog, bool oneDimensional);
