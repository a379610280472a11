/*
 * Shows a crystal's atoms, basis and operators in fixed rows of dialog fields, one page at a time.
 * In each dialog mFirst is the zero-based list index of the top row and mLast the index just past
 * the last filled one; Show writes the page from them. The two editors read the page back into the
 * crystal before they turn it, delete rows or accept, so the crystal itself changes while the
 * dialog is open. RunListEditor therefore keeps a copy for Cancel, and OK regenerates the unit
 * cell if something changed.
 */
#include "builder/ui/ListEditors.h"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "app/FieldNumber.h"
#include "builder/AtomTypes.h"
#include "builder/ListEditing.h"
#include "builder/SymmetryExpansion.h"
#include "builder/ValueDialogs.h"
#include "builder/ui/TBuilderDialog.h"
#include "numeric/Rounding.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/SystemBeep.h"

namespace qrvs::builder {
namespace {

constexpr const char* kNoResource = "Unable to load specified resource";

std::string Text(TDialog& d, int item) { return d.PlatformWindow()->GetControlText(platform::ItemId(item)); }
void SetText(TDialog& d, int item, const std::string& text) {
  d.PlatformWindow()->SetControlText(platform::ItemId(item), text);
}
// The longest float under "%f" has a sign, 39 digits, a point and six decimals, 47 characters in
// all, so 64 hold it.
std::string Fixed(const char* format, double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

// Dialog 2002: the page to show, counted from 1; the first row of that page.
std::int32_t AskPage(TBuilderState& state, std::int32_t count, std::int32_t rows, std::int32_t first) {
  TBuilderDialog dialog(2002);
  if (dialog.PlatformWindow() == nullptr) {
    state.PutMessage(kNoResource);
    return first;
  }
  SetText(dialog, 2, "Display Which Page : ");
  dialog.PlatformWindow()->FocusControl(platform::ItemId(3));
  // A page beyond the last shows the last; a blank field, the first.
  const std::vector<TNumberField> pageField = {
      {3, -2.0e9, 2.0e9, true, "The page must be a whole number", TBlankField::kKeepsValue}};
  do {
    if (!dialog.Run()) return first;
  } while (RefuseOutOfRange(state, *dialog.PlatformWindow(), pageField));
  // The limits lie within 32 bits, so the cast loses nothing. A blank field becomes page 0, which
  // PageStart has to bring into range along with negative and too large pages.
  const std::optional<long> page = ReadFieldInteger(Text(dialog, 3), -2000000000L, 2000000000L);
  return PageStart(static_cast<std::int32_t>(page.value_or(0)), count, rows);
}

// Dialog 2003: a range of rows checked against the count; the dialog stays until the range is
// sound or it is cancelled.
class TDeleteDialog : public TBuilderDialog {
public:
  TDeleteDialog(TBuilderState& state, std::int32_t count) : TBuilderDialog(2003), mState(state), mCount(count) {}
  // Holds the result of the latest check, also a refused one; it is meaningful to the caller only
  // after Run has answered true.
  TDeleteRange range;

protected:
  bool AcceptEntries() override {
    range = CheckDeleteRange(Text(*this, 5), Text(*this, 6), mCount);
    if (range.message.empty()) return true;
    // The fields are checked one by one first, which gives the message for the field at fault.
    // Only when each passes alone does the message about the range as a whole appear, with the
    // item it names selected.
    if (!RefuseOutOfRange(mState, *PlatformWindow(), DeleteRangeFields(mCount))) {
      mState.PutMessage(range.message);
      SelectItem(range.item);
    }
    return false;
  }

private:
  TBuilderState& mState;
  std::int32_t mCount;
};

// The range to delete, or a range of no rows.
TDeleteRange AskDeleteRange(TBuilderState& state, std::int32_t count, const char* prompt) {
  TDeleteDialog dialog(state, count);
  if (dialog.PlatformWindow() == nullptr) {
    state.PutMessage(kNoResource);
    return {};
  }
  // With a null prompt the dialog's own text stays.
  if (prompt != nullptr) SetText(dialog, 3, prompt);
  dialog.PlatformWindow()->FocusControl(platform::ItemId(5));
  dialog.PlatformWindow()->SelectControlText(platform::ItemId(5));
  // Callers test the count, so the empty range returned here deletes nothing.
  if (!dialog.Run()) return {};
  return dialog.range;
}

// Generates the unit cell of the edited crystal; on a refusal (a message was given) the crystal
// stays as it was.
bool Regenerate(TBuilderState& state, Xtal& crystal) {
  // The expansion runs on a copy, so whatever it wrote before refusing is dropped with it.
  Xtal trial = crystal;
  if (!ApplySymops(state, trial)) return false;
  crystal = std::move(trial);
  return true;
}

// ---- Unit-cell atoms --------------------------------------------------------------------------

class TAtomListDialog : public TBuilderDialog {
public:
  TAtomListDialog(TBuilderState& state, const Xtal& crystal) : TBuilderDialog(1011), mState(state), mCrystal(crystal) {}

  void Show() {
    const std::int32_t count = mCrystal.numAtoms();
    for (std::int32_t r = 0; r < kAtomListPageRows; ++r) {
      const std::int32_t i = mFirst + r;
      std::string line;
      if (i < count) {
        const AtomRec& a = mCrystal.atoms[static_cast<std::size_t>(i)];
        char buffer[160];
        std::snprintf(buffer, sizeof buffer, "%-6d%-5d%-4s%10.5f%10.5f%10.5f%8.3f%8.3f", i + 1, a.type,
                      a.symbol != nullptr ? a.symbol : "", a.x, a.y, a.z, a.thermal, a.occupancy);
        line = buffer;
      }
      // Rows past the end are written as empty text, which clears what the previous page left
      // there.
      SetText(*this, kFirstRowItem + r, line);
    }
    // On a full page this is mFirst plus the page's rows, on the last page the count. ItemHit
    // relies on both: it is the start of the next page, and reaching the count means there is
    // none.
    mLast = std::min(mFirst + kAtomListPageRows, count);
  }

protected:
  void ItemHit(short item) override {
    const std::int32_t count = mCrystal.numAtoms();
    // Item 10 goes back a page, 11 goes forward and 12 asks for a page; the first two beep at the
    // ends of the list and leave the page as it is.
    if (item == 10) {
      if (mFirst < kAtomListPageRows) return platform::Beep();
      mFirst -= kAtomListPageRows;
    } else if (item == 11) {
      if (mLast >= count) return platform::Beep();
      mFirst = mLast;
    } else if (item == 12) {
      mFirst = AskPage(mState, count, kAtomListPageRows, mFirst);
    } else {
      return;
    }
    Show();
  }

private:
  static constexpr int kFirstRowItem = 20;
  TBuilderState& mState;
  const Xtal& mCrystal;
  std::int32_t mFirst = 0;
  std::int32_t mLast = 0;
};

// ---- Basis ------------------------------------------------------------------------------------

class TBasisDialog : public TBuilderDialog {
public:
  TBasisDialog(TBuilderState& state, Xtal& crystal) : TBuilderDialog(1007), mState(state), mCrystal(crystal) {}
  // Set by a page that reads back differently or by a deletion, and not cleared again, so an edit
  // on an earlier page still counts at OK.
  bool changed = false;

  void Show() {
    const std::int32_t count = mCrystal.numBasis();
    mLast = mFirst;
    for (std::int32_t k = 0; k < kBasisPageRows; ++k) {
      const std::int32_t i = mFirst + k;
      // Each row takes seven items: number, symbol, x, y, z, thermal and occupancy. Row k = 2 has
      // items 24 to 30. The buttons begin at 115, so more than 15 rows would run into them.
      const int item = 10 + 7 * k;
      // Every row is numbered, also the empty ones a new atom is typed into.
      SetText(*this, item, std::to_string(i + 1));
      if (i < count) {
        const AtomRec& a = mCrystal.basis[static_cast<std::size_t>(i)];
        SetText(*this, item + 1, a.symbol != nullptr ? a.symbol : "");
        const float values[5] = {a.x, a.y, a.z, a.thermal, a.occupancy};
        for (int f = 0; f < 5; ++f) SetText(*this, item + 2 + f, Fixed("%f", values[f]));
        ++mLast;
      } else {
        for (int f = 1; f < 7; ++f) SetText(*this, item + f, "");
      }
    }
  }

  // Reads the page shown back into the basis; false (with a message, the row selected) when
  // it is refused.
  bool GetBasis() {
    std::vector<TBasisRowText> rows(static_cast<std::size_t>(kBasisPageRows));
    for (std::int32_t k = 0; k < kBasisPageRows; ++k) {
      // Starts at the symbol, one past the row's number, which is not read back.
      const int item = 11 + 7 * k;
      rows[static_cast<std::size_t>(k)] = {Text(*this, item),     Text(*this, item + 1), Text(*this, item + 2),
                                           Text(*this, item + 3), Text(*this, item + 4), Text(*this, item + 5)};
    }
    // The difference mLast - mFirst tells how many of the rows held atoms when the page was shown;
    // rows after that are candidates for new atoms.
    const TPageRead read = ReadBasisPage(mCrystal.basis, mFirst, mLast - mFirst, rows, mState.maxAtoms);
    if (read.Refused()) {
      mState.PutMessage(read.message);
      // The refused row is counted from 1 through the whole list. On the first page, row 3 and
      // column 1 give 11 + 14 + 1 = 26, the x field of the third row.
      SelectItem(11 + 7 * (read.row - 1 - mFirst) + read.column);
      return false;
    }
    if (read.changed) changed = true;
    // Atoms added on this page move its end, and the next page starts from there.
    mLast = read.last;
    return true;
  }

protected:
  bool AcceptEntries() override {
    if (!GetBasis()) return false;
    if (!changed) return true;
    // Sorting and regenerating work on a copy: after a refusal the dialog stays open, and its
    // fields must still match the basis in the order shown.
    Xtal edited = mCrystal;
    edited.numTypes = types(edited.basis);
    SortAtoms(edited.basis);
    if (!Regenerate(mState, edited)) return false;
    RebuildTypeList(&edited);
    mCrystal = std::move(edited);
    return true;
  }

  void ItemHit(short item) override {
    // The page is stored before it is left. If it is refused, the button does nothing more and the
    // user stays on the row at fault.
    if (item < 115 || item > 118 || !GetBasis()) return;
    // Counted after the page was read, so atoms just typed are included.
    const std::int32_t count = mCrystal.numBasis();
    if (item == 116) {
      if (mFirst < kBasisPageRows) {
        // Written again even though the page stays, because reading it may have changed the rows
        // behind it.
        Show();
        return platform::Beep();
      }
      mFirst -= kBasisPageRows;
    } else if (item == 115) {
      // There is no check against the count: the page after the last atom is empty and takes new
      // atoms.
      mFirst = mLast;
    } else if (item == 117) {
      mFirst = AskPage(mState, count, kBasisPageRows, mFirst);
    } else {
      const TDeleteRange range = AskDeleteRange(mState, count, nullptr);
      if (range.count > 0) {
        auto begin = mCrystal.basis.begin() + range.first;
        mCrystal.basis.erase(begin, begin + range.count);
        mCrystal.numTypes = types(mCrystal.basis);
        changed = true;
        // If the deletion leaves the top row beyond the end of the list, the whole division steps
        // back to a page start. With 10 rows a page and 23 atoms left, that would be index 20.
        if (mFirst > mCrystal.numBasis()) mFirst = mCrystal.numBasis() / kBasisPageRows * kBasisPageRows;
      }
    }
    Show();
    SelectItem(11);
  }

private:
  TBuilderState& mState;
  Xtal& mCrystal;
  std::int32_t mFirst = 0;
  std::int32_t mLast = 0;
};

// ---- Operators --------------------------------------------------------------------------------

class TSymopDialog : public TBuilderDialog {
public:
  TSymopDialog(TBuilderState& state, Xtal& crystal) : TBuilderDialog(1005), mState(state), mCrystal(crystal) {}
  bool changed = false;

  void Show() {
    const std::int32_t count = mCrystal.numSymops();
    for (std::int32_t k = 0; k < kSymopPageRows; ++k) {
      const std::int32_t i = mFirst + k;
      const bool filled = i < count;
      // Numbers sit on the even items from 4 and operators on the odd ones from 5. The buttons
      // begin at 64, which leaves room for at most 30 rows.
      SetText(*this, 4 + 2 * k, filled ? std::to_string(i + 1) : std::string());
      PlatformWindow()->SetControlText(OperatorField(k),
                                       filled ? mCrystal.symopText[static_cast<std::size_t>(i)] : std::string());
    }
    mLast = std::min(mFirst + kSymopPageRows, count);
  }

  // Looks at the focus while the dialog waits, so a field that is entered and left again before OK
  // is still noticed.
  void DoIdle() override { NoteEntered(); }

  bool GetSymmops() {
    std::vector<std::string> rows(static_cast<std::size_t>(kSymopPageRows));
    for (std::int32_t k = 0; k < kSymopPageRows; ++k)
      rows[static_cast<std::size_t>(k)] = PlatformWindow()->GetControlText(OperatorField(k));
    // The crystal dialog holds its cell's angles in degrees while it is open.
    const TUnitCell cell(mCrystal.a, mCrystal.b, mCrystal.c, DegreeToRad(mCrystal.alpha), DegreeToRad(mCrystal.beta),
                         DegreeToRad(mCrystal.gamma));
    const TPageRead read = ReadSymopPage(mCrystal.symopText, mFirst, mLast - mFirst, rows, cell);
    if (read.Refused()) {
      mState.PutMessage(read.message);
      // Turns the row counted from 1 through the list into the row on this page.
      SelectOperator(read.row - 1 - mFirst);
      return false;
    }
    if (read.changed) changed = true;
    mLast = read.last;
    return true;
  }

protected:
  // A field that was entered counts as edited once it is left, even with its text unchanged.
  bool AcceptEntries() override {
    // Catches a field that got the focus after the last idle call.
    NoteEntered();
    if (!GetSymmops()) return false;
    if (!changed) return true;
    // No extra copy is needed here: the operators are not reordered, and Regenerate replaces the
    // crystal only when it succeeds.
    return Regenerate(mState, mCrystal);
  }

  void ItemHit(short item) override {
    if (item < 64 || item > 66 || !GetSymmops()) return;
    const std::int32_t count = mCrystal.numSymops();
    if (item == 65) {
      if (mFirst < kSymopPageRows) {
        Show();
        return platform::Beep();
      }
      mFirst -= kSymopPageRows;
    } else if (item == 64) {
      // Unlike the basis editor, this one does not open an empty page after the last operator.
      if (mLast >= count) {
        Show();
        return platform::Beep();
      }
      mFirst = mLast;
    } else {
      const TDeleteRange range = AskDeleteRange(mState, count, "Delete Symmetry Operator:");
      if (range.count > 0) {
        auto begin = mCrystal.symopText.begin() + range.first;
        mCrystal.symopText.erase(begin, begin + range.count);
        changed = true;
        if (mFirst > mCrystal.numSymops()) mFirst = mCrystal.numSymops() / kSymopPageRows * kSymopPageRows;
      }
    }
    Show();
    SelectOperator(0);
  }

private:
  void NoteEntered() {
    if (PlatformWindow() != nullptr && IsOperatorItem(PlatformWindow()->FocusedControl())) changed = true;
  }
  // The operator fields carry their own names, so that the field with the focus is known.
  static platform::ControlId OperatorField(std::int32_t row) { return platform::QrvsId(5 + 2 * row); }
  void SelectOperator(std::int32_t row) {
    PlatformWindow()->FocusControl(OperatorField(row));
    PlatformWindow()->SelectControlText(OperatorField(row));
  }
  // Odd items only: 5 is row 0 and 7 is row 1, while 8 is the number beside row 2.
  static bool IsOperatorItem(int item) { return item >= 5 && item < 5 + 2 * kSymopPageRows && (item - 5) % 2 == 0; }
  TBuilderState& mState;
  Xtal& mCrystal;
  std::int32_t mFirst = 0;
  std::int32_t mLast = 0;
};

}  // namespace

void DisplayAtoms(TBuilderState& state, const Xtal& crystal) {
  TAtomListDialog dialog(state, crystal);
  if (dialog.PlatformWindow() == nullptr) return state.PutMessage(kNoResource);
  dialog.Show();
  dialog.Run();
}

namespace {

// Runs an editor of the crystal's lists on the crystal itself, with `focus` the field first
// typed in; Cancel puts the crystal back as it was. Answers whether OK changed anything.
template <class TEditor>
bool RunListEditor(TBuilderState& state, Xtal& crystal, int focus) {
  // Copied before the editor opens, since turning a page already writes into the crystal.
  const Xtal kept = crystal;
  TEditor dialog(state, crystal);
  if (dialog.PlatformWindow() == nullptr) {
    state.PutMessage(kNoResource);
    return false;
  }
  dialog.Show();
  dialog.PlatformWindow()->FocusControl(platform::ItemId(focus));
  if (!dialog.Run()) {
    crystal = kept;
    return false;
  }
  return dialog.changed;
}

}  // namespace

bool DisplayBasis(TBuilderState& state, Xtal& crystal) { return RunListEditor<TBasisDialog>(state, crystal, 11); }

// Item 1 lies below the operator fields, so this first focus does not mark an operator as entered.
bool DisplaySymmops(TBuilderState& state, Xtal& crystal) { return RunListEditor<TSymopDialog>(state, crystal, 1); }

}  // namespace qrvs::builder
