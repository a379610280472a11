/*
 * Edits operators page by page in mWork, a working copy, with mPage saying which rows the controls
 * show. The controls hold the user's latest typing, so a page is stored into mWork before any
 * paging, deletion or closing with OK, and shown again from mWork afterwards. RunSymmetryDialog
 * passes the copy to the crystal only after a non-zero result from DoModal.
 */
#include "crystal/ui/TSymmetryDialog.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "app/ui/Prompts.h"
#include "crystal/TCrystal.h"
#include "crystal/ui/DialogControls.h"
#include "crystal/ui/RangePrompt.h"
#include "platform/ui/PlatformWindow.h"

TSymmetryDialog::TSymmetryDialog(TCrystal& crystal)
    : TNibDialog("Parameters", "Symops"), mCrystal(crystal), mWork(crystal) {
  const std::int32_t n = mWork.Count();
  DisableControlByID(platform::QrvsId(65));
  // Up to 30 operators fit one page, so there is no other page to go to. With exactly 30 the page
  // is full and the next-page button stays enabled, unlike with 29.
  if (n <= 30) DisableControlByID(platform::QrvsId(66));
  if (n <= 29) DisableControlByID(platform::QrvsId(64));
  SetDisplayedSymmetryOperators();
  if (PlatformWindow() != nullptr) PlatformWindow()->FocusControl(platform::QrvsId(5));
}

TSymmetryDialog::~TSymmetryDialog() = default;

void TSymmetryDialog::SetDisplayedSymmetryOperators() {
  const std::vector<std::string> texts = mWork.PageTexts(mPage);
  for (std::int32_t p = 0; p < mPage.rows; ++p) {
    // With start 30, position 2 is operator index 32: number "33" in control 8 and its text in
    // control 9. Positions past the last operator get an empty number.
    const std::int32_t i = mPage.start + p;
    std::string number;
    if (i < mWork.Count()) number = std::to_string(static_cast<long>(i) + 1);
    SetDialogItemText(4 + 2 * p, number);
    SetDialogItemText(5 + 2 * p, texts[static_cast<std::size_t>(p)]);
  }
}

bool TSymmetryDialog::GetDisplayedSymmetryOperators() {
  std::vector<std::string> fields;
  fields.reserve(static_cast<std::size_t>(std::max(mPage.rows, 0)));
  for (std::int32_t p = 0; p < mPage.rows; ++p)
    fields.push_back(GetDialogItemText(5 + 2 * p).value_or(""));
  return mWork.StorePage(mPage, fields);
}

void TSymmetryDialog::DeleteDisplayedSymmetryOperators() {
  if (const auto range = PromptRange("Delete Symmetry Operator(s):"))
    mWork.Delete(range->first, range->last);
  SetDisplayedSymmetryOperators();
}

void TSymmetryDialog::SetControls() {
  const TPageButtons b = PageButtons(mPage, mWork.Count(), false);
  SetControlEnabled(*this, 65, b.previous);
  SetControlEnabled(*this, 64, b.next);
}

void TSymmetryDialog::DoKeyDownInControl(int controlId, const platform::TKeyEvent&) {
  // Control 63 is the text of the last position, 5 + 2 * 29.
  if (controlId == 63) EnableControlByID(platform::QrvsId(64));
}

bool TSymmetryDialog::DoDialogCommand(std::uint32_t cmd) {
  // Commands of others leave here before the page is stored, so they cannot raise a message about
  // an operator.
  switch (cmd) {
    case platform::FourChar("dg65"):
    case platform::FourChar("dg64"):
    case platform::FourChar("dg66"):
    case platform::FourChar("dg67"):
      break;
    default:
      return false;
  }
  // The command counts as handled even though the page was refused, and the page stays in view for
  // correction.
  if (!GetDisplayedSymmetryOperators()) return true;
  switch (cmd) {
    case platform::FourChar("dg65"):
      if (PageBackward(mPage)) SetDisplayedSymmetryOperators();
      break;
    case platform::FourChar("dg64"):
      if (PageForward(mPage, mWork.Count(), false)) SetDisplayedSymmetryOperators();
      break;
    case platform::FourChar("dg66"):
      PageTo(mPage, PromptInteger("Display Which Page : ", 1), mWork.Count());
      SetDisplayedSymmetryOperators();
      break;
    // After the first switch only 'dg67' can arrive here.
    default:
      DeleteDisplayedSymmetryOperators();
      break;
  }
  // The buttons depend on both the page and the operator count, and either may have just changed.
  SetControls();
  return true;
}

short TSymmetryDialog::VerifyInput() {
  if (GetDisplayedSymmetryOperators()) return 0;
  // Stay open on the page; the message named the operator.
  return 5;
}

void RunSymmetryDialog(TCrystal& crystal) {
  auto dialog = std::make_unique<TSymmetryDialog>(crystal);
  if (dialog->DoModal() != 0) dialog->Operators().CommitTo(crystal);
}
