#pragma once
// The read-only listing of the generated atoms of the unit cell, 20 to a page ("Parameters",
// "Atoms"): number, type, element, x, y, z, Debye-Waller factor and occupancy, each at the left
// edge of its heading control, drawn into the list area (control 100).

#include <array>
#include <string>
#include <vector>

#include "app/ui/TNibDialog.h"
#include "crystal/CrystalDialogPages.h"

class TCrystal;

class TAtomDialog : public TNibDialog {
public:
  static constexpr std::int32_t kPageRows = 20;
  explicit TAtomDialog(TCrystal& crystal);
  ~TAtomDialog() override;

  void Draw() override;
  // 'dg10' previous, 'dg11' next, 'dg12' go to page.
  bool DoDialogCommand(std::uint32_t cmd) override;

  // Fills the rows of the current page and draws them.
  void SetDisplayedAtoms();
  void SetControls();
  // The texts of the rows shown, one per column.
  const std::vector<std::array<std::string, 8>>& ShownRows() const { return mRows; }

private:
  void DrawRows();

  TCrystal& mCrystal;
  TListPage mPage{0, 0, kPageRows};
  std::vector<std::array<std::string, 8>> mRows;
};

// Runs the listing on the crystal.
void RunAtomDialog(TCrystal& crystal);
