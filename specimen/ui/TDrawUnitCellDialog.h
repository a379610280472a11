#pragma once
// What the display window shows of the specimen ('ucel'): the parent crystal's cell along a
// direction, a cross-section of the parent, or the specimen's own cell.

#include <optional>

#include "app/ui/TNibDialog.h"
#include "specimen/SpecimenUserHooks.h"

class TDrawUnitCellDialog : public TNibDialog {
public:
  // Layout "options", "DisplayCrystal": radio buttons 3, 4, 5 for kinds 0, 2, 1; the direction
  // in items 8, 9, 10 ("%d" of the components truncated), width and thickness in 6 and 7
  // ("%.0f"); the width's text selected.
  explicit TDrawUnitCellDialog(const TUnitCellDrawing& drawing);
  // 'dg03', 'dg04', 'dg05': the radio buttons exclude each other.
  bool DoDialogCommand(std::uint32_t cmd) override;
  void CollectDialogInput() override;
  const TUnitCellDrawing& Drawing() const { return mDrawing; }

  // Runs the dialog: the drawing chosen on OK, nothing on Cancel.
  static std::optional<TUnitCellDrawing> Ask(const TUnitCellDrawing& drawing);

private:
  TUnitCellDrawing mDrawing;
};
