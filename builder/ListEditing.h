#pragma once
// What the list editors of a crystal do with their pages, apart from the windows: the paging of
// the unit-cell atoms, the basis and the operator texts, the reading back of a page of typed
// basis rows or operator texts, and the deletion of a range of rows. Rows are numbered from 1
// in the dialogs, from 0 here.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "app/FieldNumber.h"
#include "builder/Xtal.h"
#include "crystal/TUnitCell.h"

namespace qrvs::builder {

inline constexpr std::int32_t kAtomListPageRows = 20;
inline constexpr std::int32_t kBasisPageRows = 15;
inline constexpr std::int32_t kSymopPageRows = 30;

// The first row of page `page` (counted from 1) of `count` rows in pages of `rows`: before the
// first page it is 0; past the last row it is the start of the last page, a page that is empty
// when count is a multiple of rows.
std::int32_t PageStart(std::int32_t page, std::int32_t count, std::int32_t rows);

// A typed fraction within 0.0001 of 1/3, 2/3, 1/6 or 5/6 becomes exactly that fraction.
float SnapFraction(float value);

// One row of the basis editor as typed: element, x, y, z, B and occupancy.
struct TBasisRowText {
  std::string element, x, y, z, thermal, occupancy;
};

// The outcome of reading a page back. On a refusal nothing was changed; `row` is the 1-based
// number of the offending row and `message` says what is wrong.
struct TPageRead {
  bool changed = false;   // a value or the count differs from what was stored
  std::int32_t last = 0;  // one past the last filled row of the page
  int row = 0;
  int column = 0;  // the refused field of the row, from 0 (the element); 0 for the row as such
  std::string message;
  bool Refused() const { return !message.empty(); }
};

// Reads the rows of the basis page that starts at `first` back into the basis. `shown` is how
// many stored rows the page showed. A full page (all rows shown) changes the records of the
// rows that name an element and keeps the others. On a page that is not full the rows naming an
// element become the basis from `first` on, packed in order, and the others are dropped (a
// cleared last row removes its atom). An empty coordinate reads as 0, an empty B as 0.5, an
// empty occupancy as 1; typed numbers are snapped to the thirds and sixths. The basis holds
// fewer than `capacity` atoms; a row beyond that or a field that is not a number is refused.
TPageRead ReadBasisPage(std::vector<AtomRec>& basis, std::int32_t first, std::int32_t shown,
                        const std::vector<TBasisRowText>& rows, std::int32_t capacity);

// The same for the operator editor: non-empty texts are the operators. A 193rd operator, a text
// of more than 39 characters, one that does not decode as an operator or one that is no symmetry
// operation of the cell (SymmetryOperationRefusal) is refused.
TPageRead ReadSymopPage(std::vector<std::string>& texts, std::int32_t first, std::int32_t shown,
                        const std::vector<std::string>& rows, const TUnitCell& cell);

// The fields of the range of a deletion, the first (item 5) and the last (item 6; empty means
// the first alone): whole numbers of rows from 1 to count.
std::vector<TNumberField> DeleteRangeFields(std::int32_t count);
// Checks the typed range of a deletion: the fields (DeleteRangeFields), then first ≤ last. Gives
// the 0-based first row and the number of rows, or the refusal and the field it refused.
struct TDeleteRange {
  std::int32_t first = 0;
  std::int32_t count = 0;
  std::string message;
  int item = 0;
};
TDeleteRange CheckDeleteRange(const std::string& firstText, const std::string& lastText, std::int32_t count);

}  // namespace qrvs::builder
