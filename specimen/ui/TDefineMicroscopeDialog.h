#pragma once
// One entry of the user's microscope list: name (item 4), voltage (6, "%.0f"), Cs (8), spread of
// focus (10) and convergence (12, "%.2f"), layout "main", "DefineMicroscope".

#include "app/ui/TNibDialog.h"
#include "app/ui/TUserMicroscope.h"

class TDefineMicroscopeDialog : public TNibDialog {
public:
  // Empty fields for a new entry, or the entry's values with the name focused and selected.
  explicit TDefineMicroscopeDialog(const TUserMicroscope* entry);
  void CollectDialogInput() override;

  // A new entry appended from the dialog (name "Untitled" when empty). False on Cancel or when
  // the list is full (said).
  static bool DefineMicroscope();
  // Edits entry `index`; an empty name becomes "200CX". True when OK changed any of the five
  // texts (gChangedMicroscope is then set); Cancel changes nothing.
  static bool ShowSelectedMicroscope(int index);

private:
  static constexpr int kTextItems[5] = {4, 6, 8, 10, 12};
  std::string mShown[5], mTexts[5];
};
