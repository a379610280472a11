#pragma once
// The basis editor ("Parameters", "BasisAtoms"): the basis atoms as rows of element, x, y, z,
// Debye-Waller factor and occupancy, 15 to a page (row r: control 10 + 7r the number, 11 + 7r to
// 16 + 7r the fields), with paging, appending on the page after the list and the deletion of a
// range. It works on a copy; the crystal takes the new basis only on OK.

#include <vector>

#include "app/ui/TNibDialog.h"
#include "crystal/CrystalDialogPages.h"

class TCrystal;

class TBasisDialog : public TNibDialog {
public:
  explicit TBasisDialog(TCrystal& crystal);
  ~TBasisDialog() override;

  // A key typed into a row marks the copy changed; one typed into the last row enables next.
  void DoKeyDownInControl(int controlId, const platform::TKeyEvent& key) override;
  // 'd116' previous (a beep on the first page), 'd115' next (always: the page after the list
  // takes new atoms), 'd117' go to page, 'd118' delete a range. Each stores the page first, and
  // a field that is not a number stops it with a message.
  bool DoDialogCommand(std::uint32_t cmd) override;
  // The first field of the page that refuses its text, refused; 0 when all take theirs.
  short VerifyInput() override;
  // Stores the page and, when the copy changed, gives the crystal the new basis.
  void CollectDialogInput() override;

  void SetDisplayedBasisAtoms();
  void GetDisplayedBasisAtoms();
  void DeleteDisplayedBasisAtoms();
  void SetControls();

private:
  std::vector<TBasisWorkList::Row> ReadRows() const;
  // The first field of the page that refuses its text (TBasisWorkList::FindBadField), refused
  // (RefuseNumberField); 0 when every field takes its text.
  short RefuseBadField();

  TCrystal& mCrystal;
  TBasisWorkList mWork;
  TListPage mPage{0, 0, TBasisWorkList::kPageRows};
};

// Runs the editor; after OK with a changed basis the crystal numbers its types, sorts its basis
// by type and generates its atoms again.
void RunBasisDialog(TCrystal& crystal);
