#pragma once
// The space-group chooser: the classic dialog 159 + s of crystal system s (1 triclinic and
// monoclinic, 2 orthorhombic, 3 tetragonal, 4 trigonal, 5 hexagonal, 6 cubic), a button per
// space group, the number field (item 3) and, for systems with a second setting, its check box.
// Clicking a group or typing its number selects it; OK answers the selected group, and refuses a
// number field that names no group of the system (a decimal comma, a word after the number, a
// number of another system), the chooser staying.

#include "app/ui/TDialog.h"

class TSpaceGroupChooser : public TDialog {
public:
  // Preselects `number` when it belongs to the system, else the system's first group.
  TSpaceGroupChooser(int system, short number, bool alternateSetting);

  void ProcessDialogHit(short item) override;
  void DoIdle() override;
  // OK is refused, with the reason said, while the number field holds no group of the system.
  bool MayAccept() override;

  short SelectedNumber() const { return mSelected; }
  // The check box's state; false for systems without one.
  bool AlternateSetting() const;

  // The system's groups and items: group n is item n - first + 4.
  struct TSystem {
    short first, last;
    short nameItem, checkItem;  // checkItem 0: no check box
  };
  static const TSystem* System(int system);

private:
  void Select(short number);
  void SetAlternate(bool on);
  // Follows the number field when it names another group of the system.
  void TakeTypedNumber();

  const TSystem* mSystem;
  short mSelected;
  std::string mLastTyped;
};

// The crystal system 1..6 of a space-group number 1..230; 0 for other numbers.
int CrystalSystemOf(int spaceGroup);

// Runs the chooser of the system. On OK writes the chosen number and setting and answers true;
// on Cancel (or a system outside 1..6) writes nothing and answers false.
bool ChooseSpaceGroup(int system, short* number, bool* alternateSetting);
