/*
 * Edits the basis atoms page by page in a working list and hands them to the crystal when the
 * input is collected. Text goes from the fields into that list before the page moves, and from the
 * list back into the fields afterwards, so paging keeps the edits. The page commands check the
 * fields first and stop at a bad one. After the dialog, the crystal's modified flag tells whether
 * its types and generated atoms must be rebuilt.
 */
#include "crystal/ui/TBasisDialog.h"

#include <memory>
#include <string>
#include <string_view>

#include "app/UserMessages.h"
#include "crystal/CrystalUserHooks.h"
#include "app/ui/Prompts.h"
#include "crystal/TCrystal.h"
#include "crystal/ui/DialogControls.h"
#include "crystal/ui/RangePrompt.h"
#include "platform/ui/PlatformWindow.h"

namespace {
constexpr int kBasisRowStride = 7;
// Row 2, column 3 gives 11 + 7 · 2 + 3 = 28. The stride is 7 for six fields because each row also
// has its number control.
int BasisField(int row, int column) { return 11 + kBasisRowStride * row + column; }
}  // namespace

TBasisDialog::TBasisDialog(TCrystal& crystal)
    : TNibDialog("Parameters", "BasisAtoms"), mCrystal(crystal), mWork(crystal) {
  SetDisplayedBasisAtoms();
  const std::int32_t n = mWork.Count();
  DisableControlByID(platform::QrvsId(116));
  // Fifteen atoms fill the single page, so go-to-page is off but next stays on to reach an empty
  // page; with fourteen a row is still free and next is off too.
  if (n <= 15) DisableControlByID(platform::QrvsId(117));
  if (n <= 14) DisableControlByID(platform::QrvsId(115));
}

TBasisDialog::~TBasisDialog() = default;

void TBasisDialog::SetDisplayedBasisAtoms() {
  const std::vector<TBasisWorkList::Row> rows = mWork.PageRows(mPage);
  for (int r = 0; r < mPage.rows; ++r) {
    const std::int32_t i = mPage.start + r;
    SetDialogItemText(10 + kBasisRowStride * r,
                      i < mWork.Count() ? std::to_string(static_cast<long>(i) + 1) : "");
    for (int c = 0; c < 6; ++c)
      SetDialogItemText(BasisField(r, c), rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)]);
  }
  if (PlatformWindow() != nullptr) PlatformWindow()->SelectControlText(platform::QrvsId(11));
}

std::vector<TBasisWorkList::Row> TBasisDialog::ReadRows() const {
  std::vector<TBasisWorkList::Row> rows(static_cast<std::size_t>(mPage.rows));
  for (int r = 0; r < mPage.rows; ++r)
    for (int c = 0; c < 6; ++c)
      rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] =
          GetDialogItemText(BasisField(r, c)).value_or("");
  return rows;
}

short TBasisDialog::RefuseBadField() {
  const auto rows = ReadRows();
  int row = 0, column = 0;
  if (!TBasisWorkList::FindBadField(rows, &row, &column)) return 0;
  TNumberField field = TBasisWorkList::ColumnField(rows, row, column);
  field.item = BasisField(row, column);
  if (PlatformWindow() != nullptr)
    RefuseNumberField(*PlatformWindow(), platform::QrvsId(field.item), field,
                      [](std::string_view text) { PutMessage(text); });
  // Field controls begin at 11, so a refused field cannot be mistaken for the 0 that means none.
  return static_cast<short>(field.item);
}

void TBasisDialog::GetDisplayedBasisAtoms() { mWork.StorePage(mPage, ReadRows()); }

void TBasisDialog::DeleteDisplayedBasisAtoms() {
  // A blank last field arrives as 0, so 5 alone calls Delete(5, 0). Cancelling deletes nothing and
  // the stored page is shown again.
  if (const auto range = PromptRange("Delete Atom(s) # :")) mWork.Delete(range->first, range->last);
  SetDisplayedBasisAtoms();
}

void TBasisDialog::SetControls() {
  const TPageButtons b = PageButtons(mPage, mWork.Count(), true);
  SetControlEnabled(*this, 116, b.previous);
  SetControlEnabled(*this, 115, b.next);
  // Go-to-page is never enabled again once the list fitted on one page.
  if (mWork.Count() <= 15) DisableControlByID(platform::QrvsId(117));
}

void TBasisDialog::DoKeyDownInControl(int controlId, const platform::TKeyEvent&) {
  if (controlId < 11 || controlId > 10 + kBasisRowStride * mPage.rows) return;
  mWork.SetModified();
  if (controlId >= 108) EnableControlByID(platform::QrvsId(115));
}

bool TBasisDialog::DoDialogCommand(std::uint32_t cmd) {
  switch (cmd) {
    case platform::FourChar("d116"):
    case platform::FourChar("d115"):
    case platform::FourChar("d117"):
    case platform::FourChar("d118"):
      break;
    default:
      return false;
  }
  if (RefuseBadField() != 0) return true;
  // The rows are stored at the position in mPage, so this must come before a case below moves the
  // page and overwrites the fields.
  GetDisplayedBasisAtoms();
  switch (cmd) {
    case platform::FourChar("d116"):
      if (PageBackward(mPage))
        SetDisplayedBasisAtoms();
      else
        CrystalBeep();
      break;
    case platform::FourChar("d115"):
      PageForward(mPage, mWork.Count(), true);
      SetDisplayedBasisAtoms();
      break;
    case platform::FourChar("d117"):
      PageTo(mPage, PromptInteger("Display Which Page : ", 1), mWork.Count());
      SetDisplayedBasisAtoms();
      break;
    default:
      DeleteDisplayedBasisAtoms();
      break;
  }
  SetControls();
  return true;
}

short TBasisDialog::VerifyInput() { return RefuseBadField(); }

void TBasisDialog::CollectDialogInput() {
  GetDisplayedBasisAtoms();
  if (mWork.Modified()) mWork.CommitTo(mCrystal);
}

void RunBasisDialog(TCrystal& crystal) {
  auto dialog = std::make_unique<TBasisDialog>(crystal);
  const bool changedBefore = crystal.mModified != 0;
  // Cleared so that a non-zero flag after DoModal comes from this run. The earlier mark is put
  // back below even after a cancel, or a crystal changed before would look unchanged.
  crystal.mModified = 0;
  const short result = dialog->DoModal();
  const bool changed = crystal.mModified != 0;
  if (changedBefore) crystal.mModified = 1;
  if (result == 0 || !changed) return;
  // The types are numbered first because mNumTypes decides whether to sort; the atoms are
  // generated last, from the sorted basis.
  crystal.SetAtomTypes();
  if (crystal.mNumTypes > 1) crystal.SortAtomsByType();
  crystal.ApplySymmops();
}
