#pragma once
// The user's microscope list ('shmi'): layout "main", "Microscopes"; the list in item 3, New
// ('dg04'), Delete ('dg05') and Edit ('dg06'). Cancel restores the list as it was; OK writes
// the user's list file when the list changed.

#include <cstdint>
#include <memory>

#include "app/ui/TList.h"
#include "app/ui/TNibDialog.h"

class TMicroscopeListDialog : public TNibDialog {
public:
  TMicroscopeListDialog();
  ~TMicroscopeListDialog() override;
  bool DoDialogCommand(std::uint32_t cmd) override;
  bool DoMouseDownInContent(const platform::TMouseEvent& event) override;
  void Draw() override;

  // The selected row, or -1.
  int SelectedRow() const;

  // Runs the dialog. False when OK could not write a changed list (said) or on Cancel.
  static bool ShowUserMicroscopes();

private:
  void FillList(int selected);
  std::unique_ptr<TList> mList;
};
