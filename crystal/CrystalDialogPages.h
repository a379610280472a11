#pragma once
// The rules of the crystal's list dialogs, apart from their windows: paging through a list, and
// the working copies of the operators and of the basis that the editors change and give the
// crystal only when the user confirms.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "app/FieldNumber.h"
#include "crystal/SymopText.h"
#include "crystal/TAtom.h"
#include "crystal/TUnitCell.h"
#include "numeric/TMatrix.h"

class TCrystal;

// One page of a list: rows [start, stop) are shown, `rows` fit on a page.
struct TListPage {
  std::int32_t start = 0;
  std::int32_t stop = 0;
  std::int32_t rows = 0;
};

// Previous page; false, with the page unchanged, on the first page (start below one page).
bool PageBackward(TListPage& page);
// Next page while rows follow the page (stop below count); `pastEnd` always moves on, so that an
// empty page after a full last one can take new rows. False when the page stays.
bool PageForward(TListPage& page, std::int32_t count, bool pastEnd);
// Page `number` (from 1): a start before the list is the first page, one at or past its end the
// page that holds row count (the empty page after a full last page).
void PageTo(TListPage& page, long number, std::int32_t count);

struct TPageButtons {
  bool previous = false;
  bool next = false;
};
// Previous is enabled past the first page; next while rows follow the page, and in an editor
// that appends (`pastEnd`) also on a full, non-empty last page.
TPageButtons PageButtons(const TListPage& page, std::int32_t count, bool pastEnd);

// Deletes operators first..last (1-based, both included; last 0 for first alone) from parallel
// arrays of `count` texts and matrices, moving the later ones down in order. Refused with a
// message, nothing changed, when the range is empty, reversed or reaches outside 1..count.
bool DeleteSymmetryOperatorRange(std::vector<std::array<char, kSymopTextSize>>& texts,
                                 std::vector<TMatrix>& operators, std::int32_t& count,
                                 long first, long last);

// The operators of a crystal as the operator editor changes them.
class TSymopWorkList {
public:
  static constexpr std::int32_t kPageRows = 30;
  explicit TSymopWorkList(const TCrystal& crystal);

  std::int32_t Count() const { return mCount; }
  std::string Text(std::int32_t i) const;
  const TMatrix& Operator(std::int32_t i) const { return mOperators[static_cast<std::size_t>(i)]; }
  bool Modified() const { return mModified; }

  // The texts of the page's rows (empty beyond the list); the page's stop is set.
  std::vector<std::string> PageTexts(TListPage& page) const;
  // Stores the page's fields. On the last page (fewer than a page of rows shown) the list ends
  // with the page: its non-empty fields, in order, become its operators, so new ones are
  // appended and a cleared field closes its gap. On other pages a changed field replaces its
  // operator and an emptied one keeps it. False, after a message and with nothing stored, when a
  // text is not an operator, is no symmetry operation of the crystal's cell
  // (SymmetryOperationRefusal), or the list would hold more than 192 operators.
  bool StorePage(TListPage& page, const std::vector<std::string>& fields);
  bool Delete(long first, long last);
  // The crystal takes the operators (marked modified when they changed) and generates its atoms
  // again.
  void CommitTo(TCrystal& crystal) const;

private:
  std::vector<std::array<char, kSymopTextSize>> mTexts;
  std::vector<TMatrix> mOperators;
  TUnitCell mCell;
  std::int32_t mCount = 0;
  bool mModified = false;
};

// The basis of a crystal as the basis editor changes it.
class TBasisWorkList {
public:
  static constexpr std::int32_t kPageRows = 15;
  // Element, x, y, z, Debye-Waller factor, occupancy.
  using Row = std::array<std::string, 6>;
  explicit TBasisWorkList(const TCrystal& crystal);

  std::int32_t Count() const { return static_cast<std::int32_t>(mAtoms.size()); }
  const std::vector<TAtom>& Atoms() const { return mAtoms; }
  bool Modified() const { return mModified; }
  void SetModified() { mModified = true; }

  // The rows of the page (empty beyond the list); the page's stop is set.
  std::vector<Row> PageRows(TListPage& page) const;
  // What the number field of the row and column (from 0; the element is column 0) takes:
  // coordinates within ±10⁶, the Debye-Waller factor from 0 to 10⁶ Å², the occupancy from 0 to
  // 1; an empty field takes the value StorePage gives it. Its message names the row, the column
  // and the text ("Row 3, z: \"2\" must lie between ..."); its item is the dialog's to set.
  static TNumberField ColumnField(const std::vector<Row>& rows, int row, int column);
  // Of the rows a store would read (down to the first whose element names none), the first
  // field that refuses its text (ColumnField): its row and column, and true. False when every
  // such field takes its text.
  static bool FindBadField(const std::vector<Row>& rows, int* row, int* column);
  // Stores the page: rows down to the first whose element field names no element; rows past the
  // list append atoms. Coordinates within 0.0001 of 1/3, 2/3, 1/6, 5/6 snap to them; an empty
  // coordinate reads 0, an empty Debye-Waller factor 0.5 and occupancy 1. Any change marks the
  // list modified. The page must have passed FindBadField (bad numbers read as left unchanged).
  void StorePage(TListPage& page, const std::vector<Row>& rows);
  // Removes atoms first..last (1-based; last 0 for first alone). Refused with a message, nothing
  // changed, for an empty, reversed or out-of-range range.
  bool Delete(long first, long last);
  // The crystal takes copies of the atoms as its basis and is marked modified. False, after a
  // message and with the crystal unchanged, when memory runs out.
  bool CommitTo(TCrystal& crystal) const;

private:
  std::vector<TAtom> mAtoms;
  bool mModified = false;
};
