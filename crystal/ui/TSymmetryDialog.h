#pragma once
// The symmetry-operator editor ("Parameters", "Symops"): the operators as "x,y,z" texts, 30 to a
// page (control 4 + 2p the number, 5 + 2p the text of page position p), with paging and the
// deletion of a range. It edits a copy of the crystal's operators; the crystal takes them only
// on OK, so Cancel leaves the crystal as it was.

#include <string>
#include <vector>

#include "app/ui/TNibDialog.h"
#include "crystal/CrystalDialogPages.h"

class TCrystal;

class TSymmetryDialog : public TNibDialog {
public:
  explicit TSymmetryDialog(TCrystal& crystal);
  ~TSymmetryDialog() override;

  // A key typed into the page's last field enables the next page.
  void DoKeyDownInControl(int controlId, const platform::TKeyEvent& key) override;
  // 'dg65' previous, 'dg64' next, 'dg66' go to page, 'dg67' delete a range; each stores the
  // page first and does nothing more when it cannot be stored.
  bool DoDialogCommand(std::uint32_t cmd) override;
  // OK stores the page; a text that is no operator keeps the dialog open on its field.
  short VerifyInput() override;

  void SetDisplayedSymmetryOperators();
  bool GetDisplayedSymmetryOperators();
  void DeleteDisplayedSymmetryOperators();
  void SetControls();

  const TSymopWorkList& Operators() const { return mWork; }

private:
  TCrystal& mCrystal;
  TSymopWorkList mWork;
  TListPage mPage{0, 0, TSymopWorkList::kPageRows};
};

// Runs the editor; on OK the crystal takes the operators and generates its atoms again.
void RunSymmetryDialog(TCrystal& crystal);
