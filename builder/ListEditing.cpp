/*
 * Reads pages of typed text back into a crystal's basis or operator list, and checks a typed range
 * of rows to delete. Both page readers follow one scheme: they edit a copy of the list, return a
 * refusal at the first bad row, and replace the caller's list only after the last row has passed.
 * Whether the page was full decides between editing rows in place and rebuilding the tail of the
 * list. Row numbers in messages count from 1, indices from 0.
 */
#include "builder/ListEditing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

#include "app/FieldNumber.h"
#include "builder/SpaceGroupCoding.h"
#include "crystal/ElementData.h"
#include "crystal/TStructureRecord.h"

namespace qrvs::builder {
namespace {

std::string Trimmed(const std::string& text) {
  const std::size_t begin = text.find_first_not_of(" \t");
  if (begin == std::string::npos) return {};
  const std::size_t end = text.find_last_not_of(" \t");
  return text.substr(begin, end - begin + 1);
}

// The result keeps changed false and last 0, so after a refusal only row, column and message carry
// information.
TPageRead Refusal(int row, std::string message) {
  TPageRead read;
  read.row = row;
  read.message = std::move(message);
  return read;
}

std::string RowText(int row) { return "Row " + std::to_string(row) + ": "; }

// The symbol is not compared, since ReadBasisPage derives it from the atomic number.
bool SameAtom(const AtomRec& a, const AtomRec& b) {
  return a.atomicNumber == b.atomicNumber && a.x == b.x && a.y == b.y && a.z == b.z && a.thermal == b.thermal &&
         a.occupancy == b.occupancy;
}

}  // namespace

std::int32_t PageStart(std::int32_t page, std::int32_t count, std::int32_t rows) {
  // Widened to 64 bits so that a huge typed page number cannot overflow. With 45 rows in pages of
  // 20, page 3 starts at 40; page 4 would start at 60 and falls back to 40.
  const std::int64_t first = static_cast<std::int64_t>(rows) * page - rows;
  if (first < 0) return 0;
  if (first >= count) return count / rows * rows;
  return static_cast<std::int32_t>(first);
}

float SnapFraction(float value) {
  const double v = value;
  // The tolerance is absolute and the targets are positive: 0.3333 becomes 1/3, while 0.333 and
  // -0.3333 stay as typed.
  for (const double f : {1.0 / 3.0, 2.0 / 3.0, 1.0 / 6.0, 5.0 / 6.0})
    if (std::fabs(v - f) < 0.0001) return static_cast<float>(f);
  return value;
}

TPageRead ReadBasisPage(std::vector<AtomRec>& basis, std::int32_t first, std::int32_t shown,
                        const std::vector<TBasisRowText>& rows, std::int32_t capacity) {
  first = std::min(first, static_cast<std::int32_t>(basis.size()));
  // A full page writes straight to the indices from first on, so shown must count rows that really
  // exist there. On such a page a cleared row keeps its stored atom instead of deleting it.
  const bool full = shown >= static_cast<std::int32_t>(rows.size());
  std::vector<AtomRec> result = basis;
  // Cutting the tail lets the filled rows be appended without gaps. If 20 atoms are stored, the
  // page starts at index 15 and its third row is cleared, the other four go to indices 15 to 18
  // and 19 atoms remain.
  if (!full) result.resize(static_cast<std::size_t>(first));
  TPageRead read;
  read.last = first;
  for (std::size_t k = 0; k < rows.size(); ++k) {
    const TBasisRowText& row = rows[k];
    // Counts the row's place on the page, blank rows included, so a message points at the row the
    // user sees even when packing gives the atom a lower index.
    const int number = first + static_cast<int>(k) + 1;
    const std::string element = Trimmed(row.element);
    const int z = atomno(element.c_str());
    if (z < 1) continue;
    AtomRec atom;
    std::size_t index = 0;
    if (full) {
      index = static_cast<std::size_t>(first) + k;
      atom = result[index];
    } else {
      // Checked before the atom is appended: with a capacity of 100 the list may grow to 99.
      if (static_cast<std::int32_t>(result.size()) + 1 >= capacity)
        return Refusal(number, RowText(number) + "the basis holds at most " + std::to_string(capacity - 1) + " atoms");
      index = result.size();
      if (index < basis.size()) atom = basis[index];
      result.push_back(atom);
    }
    atom.atomicNumber = z;
    atom.symbol = ElementSymbol(z);
    // Coordinates are fractions of the cell; B = 8π²⟨u²⟩ [Å²] is no atom's below 0, and an
    // occupancy is a share of a site. An empty field takes the value a new atom has.
    const struct {
      const std::string* text;
      float* value;
      float empty;
      const char* name;
      double lowest, highest;
      const char* range;
    } fields[] = {{&row.x, &atom.x, 0.0f, "x", -1.0e6, 1.0e6, "between -1000000 and 1000000"},
                  {&row.y, &atom.y, 0.0f, "y", -1.0e6, 1.0e6, "between -1000000 and 1000000"},
                  {&row.z, &atom.z, 0.0f, "z", -1.0e6, 1.0e6, "between -1000000 and 1000000"},
                  {&row.thermal, &atom.thermal, 0.5f, "B", 0, 1.0e6, "between 0 and 1000000 \u00c5\u00b2"},
                  {&row.occupancy, &atom.occupancy, 1.0f, "occupancy", 0, 1, "between 0 and 1"}};
    // Fields are checked from left to right and the first refusal ends the read. The item number c
    // + 1 doubles as the column, x being 1 and occupancy 5, because column 0 is the element.
    for (std::size_t c = 0; c < std::size(fields); ++c) {
      const auto& f = fields[c];
      const TNumberField field{
          static_cast<int>(c) + 1, f.lowest, f.highest, false, RowText(number) + f.name + " must lie " + f.range,
          TBlankField::kKeepsValue};
      if (std::optional<std::string> why = NumberFieldRefusal(field, *f.text)) {
        TPageRead refused = Refusal(number, std::move(*why));
        refused.column = field.item;
        return refused;
      }
      // A field without a value takes the default from the table above, not the number stored
      // before. Snapping applies to B and occupancy as well as to the coordinates.
      const std::optional<double> v = NumberFieldValue(field, *f.text);
      *f.value = v ? SnapFraction(static_cast<float>(*v)) : f.empty;
    }
    // Compared with the untouched input list, as result may already have been cut or edited.
    if (index >= basis.size() || !SameAtom(atom, basis[index])) read.changed = true;
    result[index] = atom;
    ++read.last;
  }
  // Overrides the running count, because skipped rows of a full page still hold atoms.
  if (full) read.last = first + static_cast<std::int32_t>(rows.size());
  // Catches a cleared last row, where the remaining atoms all equal their stored values and only
  // the count differs.
  if (result.size() != basis.size()) read.changed = true;
  // The only write to the caller's list; the refusals above return before it.
  basis = std::move(result);
  return read;
}

// Follows ReadBasisPage in its full and partial pages, its packing and its late commit. The cell
// is needed because an operator is judged against the lattice, not by its text alone.
TPageRead ReadSymopPage(std::vector<std::string>& texts, std::int32_t first, std::int32_t shown,
                        const std::vector<std::string>& rows, const TUnitCell& cell) {
  first = std::min(first, static_cast<std::int32_t>(texts.size()));
  const bool full = shown >= static_cast<std::int32_t>(rows.size());
  std::vector<std::string> result = texts;
  if (!full) result.resize(static_cast<std::size_t>(first));
  TPageRead read;
  read.last = first;
  for (std::size_t k = 0; k < rows.size(); ++k) {
    const std::string& text = rows[k];
    const int number = first + static_cast<int>(k) + 1;
    // Trimming only decides whether the row is blank. The length check, the comparison and the
    // stored text use the row as typed, so added spaces count as a change.
    if (Trimmed(text).empty()) continue;
    if (text.size() > kMaxSymopTextLength)
      return Refusal(number, RowText(number) + "an operator has at most " + std::to_string(kMaxSymopTextLength) +
                                 " characters");
    GENERATOR op;
    if (!DecodeSymopText(text, op)) return Refusal(number, RowText(number) + "\"" + text + "\" is not an operator");
    // What the structure files refuse is not taken: the crystal could be saved and not read back.
    if (const auto why = SymmetryOperationRefusal(op, cell))
      return Refusal(number, RowText(number) + "\"" + text + "\" is no symmetry operation: " + *why);
    std::size_t index = 0;
    if (full) {
      index = static_cast<std::size_t>(first) + k;
    } else {
      if (result.size() >= static_cast<std::size_t>(kMaxSymops))
        return Refusal(number, RowText(number) + "a crystal has at most " + std::to_string(kMaxSymops) + " operators");
      index = result.size();
      result.emplace_back();
    }
    if (index >= texts.size() || texts[index] != text) read.changed = true;
    result[index] = text;
    ++read.last;
  }
  if (full) read.last = first + static_cast<std::int32_t>(rows.size());
  if (result.size() != texts.size()) read.changed = true;
  texts = std::move(result);
  return read;
}

// With a count of 0 the range runs from 1 to 0 and admits no number, which is why the message
// differs in that case.
std::vector<TNumberField> DeleteRangeFields(std::int32_t count) {
  const std::string message = count < 1 ? std::string("There is nothing to delete")
                                        : "Enter the rows to delete as numbers from 1 to " + std::to_string(count) +
                                              ", the first not above the last";
  return {{5, 1, static_cast<double>(count), true, message},
          {6, 1, static_cast<double>(count), true, message, TBlankField::kKeepsValue}};
}

TDeleteRange CheckDeleteRange(const std::string& firstText, const std::string& lastText, std::int32_t count) {
  TDeleteRange range;
  const std::vector<TNumberField> fields = DeleteRangeFields(count);
  // The first field is tested before the last, so when both are bad the first is the one reported.
  for (const auto& [field, text] : {std::pair{&fields[0], &firstText}, std::pair{&fields[1], &lastText}}) {
    if (std::optional<std::string> why = NumberFieldRefusal(*field, *text)) {
      range.message = std::move(*why);
      range.item = field->item;
      return range;
    }
  }
  const double first = NumberFieldValue(fields[0], firstText).value_or(0);
  // A blank last row repeats the first: 3 and blank delete one row, index 2.
  const double last = NumberFieldValue(fields[1], lastText).value_or(first);
  if (first > last) {
    range.message = fields[0].message;
    range.item = fields[0].item;
    return range;
  }
  // Rows 3 to 7 become first 2 and count 5, both ends included.
  range.first = static_cast<std::int32_t>(first) - 1;
  range.count = static_cast<std::int32_t>(last - first) + 1;
  return range;
}

}  // namespace qrvs::builder
