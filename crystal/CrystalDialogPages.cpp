/*
 * Keeps the paging arithmetic of list dialogs and two working copies of crystal data that are
 * edited apart from the crystal and handed over by CommitTo. PageTexts or PageRows fills a page
 * and sets its stop; PageForward, PageButtons and the operators' StorePage then rely on that stop,
 * so a page has to be shown before it is moved or stored. Typed operators are checked inside their
 * StorePage, while basis numbers are checked by FindBadField, which must run before the basis
 * StorePage. A refused store or deletion reports through PutMessage and leaves the working copy as
 * it was.
 */
#include "crystal/CrystalDialogPages.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "app/FieldNumber.h"
#include "app/UserMessages.h"
#include "crystal/ElementData.h"
#include "crystal/SpaceGroup.h"
#include "crystal/StructureTextParsers.h"
#include "crystal/TCrystal.h"
#include "crystal/TStructureRecord.h"
#include "platform/FormatText.h"
#include "platform/NumberText.h"

bool PageBackward(TListPage& page) {
  // Compares with a whole page, so a start of 10 with 15 rows stays put instead of going negative.
  if (page.start < page.rows) return false;
  page.start -= page.rows;
  return true;
}

bool PageForward(TListPage& page, std::int32_t count, bool pastEnd) {
  if (!pastEnd && page.stop >= count) return false;
  // Moves to stop rather than to start plus rows, so stop must belong to the page now shown.
  page.start = page.stop;
  return true;
}

void PageTo(TListPage& page, long number, std::int32_t count) {
  // With 15 rows and 40 entries, page 9 asks for start 120 and lands on 30, the partly filled last
  // page; with 45 entries it lands on 45, an empty page. A page size of zero gives 0 and so never
  // divides.
  const long long start = (static_cast<long long>(number) - 1) * page.rows;
  if (start < 0)
    page.start = 0;
  else if (start >= count)
    page.start = page.rows > 0 ? (count / page.rows) * page.rows : 0;
  else
    page.start = static_cast<std::int32_t>(start);
}

TPageButtons PageButtons(const TListPage& page, std::int32_t count, bool pastEnd) {
  TPageButtons b;
  b.previous = page.start != 0;
  b.next = page.stop != count;
  // With 15 rows and 30 entries, the page from 15 to 30 still offers next, which leads to the
  // empty page at 30. There stop equals start, so next is off and further empty pages cannot be
  // reached.
  if (pastEnd && page.stop == count && page.rows > 0 && page.stop % page.rows == 0 &&
      page.stop != page.start)
    b.next = true;
  return b;
}

bool DeleteSymmetryOperatorRange(std::vector<std::array<char, kSymopTextSize>>& texts,
                                 std::vector<TMatrix>& operators, std::int32_t& count,
                                 long first, long last) {
  if (last == 0) last = first;
  const long stored = static_cast<long>(std::min(operators.size(), texts.size()));
  // The lower of the count and both array lengths bounds the range, so the moves below stay inside
  // both arrays.
  const long n = std::min<long>(count, stored);
  if (first < 1 || last < first || last > n) {
    char text[160];
    std::snprintf(text, sizeof text,
                  "Operators %ld to %ld cannot be deleted: the range must run forwards within 1 "
                  "to %ld",
                  first, last, n);
    PutMessage(text);
    return false;
  }
  const long removed = last - first + 1;
  // Because last is 1-based, index last is the first operator after the range. Deleting 2 to 3 of
  // 5 moves indexes 3 and 4 to 1 and 2 and leaves a count of 3; the arrays keep their length, with
  // old entries past the count.
  for (long i = last; i < n; ++i) {
    operators[static_cast<std::size_t>(i - removed)] = operators[static_cast<std::size_t>(i)];
    texts[static_cast<std::size_t>(i - removed)] = texts[static_cast<std::size_t>(i)];
  }
  count = static_cast<std::int32_t>(n - removed);
  return true;
}

// --- Operators -------------------------------------------------------------------------------

TSymopWorkList::TSymopWorkList(const TCrystal& crystal)
    : mTexts(crystal.mSymopText), mOperators(crystal.mSymops), mCell(crystal.Cell()) {
  // Taken before the resize, while the array lengths still limit how many operators the crystal
  // holds. Afterwards both arrays are kMaxSymops long, so StorePage can write new slots without
  // growing them.
  mCount = std::min<std::int32_t>(crystal.mNumSymops,
                                  static_cast<std::int32_t>(std::min(mTexts.size(), mOperators.size())));
  mTexts.resize(kMaxSymops);
  mOperators.resize(kMaxSymops);
}

std::string TSymopWorkList::Text(std::int32_t i) const {
  const auto& t = mTexts[static_cast<std::size_t>(i)];
  // The search for the terminating zero is bounded by the array, so a text that fills it is read
  // no further than its end.
  return std::string(t.data(), strnlen(t.data(), t.size()));
}

std::vector<std::string> TSymopWorkList::PageTexts(TListPage& page) const {
  std::vector<std::string> texts(static_cast<std::size_t>(page.rows));
  for (std::int32_t p = 0; p < page.rows; ++p)
    if (page.start + p < mCount) texts[static_cast<std::size_t>(p)] = Text(page.start + p);
  page.stop = std::min(page.start + page.rows, mCount);
  return texts;
}

bool TSymopWorkList::StorePage(TListPage& page, const std::vector<std::string>& fields) {
  // A final page that is exactly full does not count as last: its cleared fields keep their
  // operators, and new ones are appended on the empty page after it.
  const bool lastPage = page.stop - page.start < page.rows;
  // Decode everything first, so that a bad text stores nothing.
  std::vector<std::pair<std::int32_t, TMatrix>> decoded;
  for (std::int32_t p = 0; p < page.rows && p < static_cast<std::int32_t>(fields.size()); ++p) {
    const std::string& text = fields[static_cast<std::size_t>(p)];
    // Blank fields never enter decoded, which is what closes gaps on the last page and keeps the
    // old operator on the others.
    if (text.find_first_not_of(" \t") == std::string::npos) continue;
    TMatrix m;
    // A text as long as the array is refused as well, since it would leave no room for the
    // terminating zero.
    if (text.size() >= kSymopTextSize || !DecodeGeneralSymop(text.c_str(), &m)) {
      char message[200];
      std::snprintf(message, sizeof message, "Symmetry operator %ld is not an operator: \"%.60s\"",
                    static_cast<long>(page.start + p + 1), text.c_str());
      PutMessage(message);
      return false;
    }
    // What the structure files refuse is not taken: the crystal could be saved and not read back.
    if (const auto why = SymmetryOperationRefusal(m, mCell)) {
      PutMessage(platform::FormatText("Symmetry operator %ld \"%.60s\" is no symmetry operation: %s",
                                      static_cast<long>(page.start + p + 1), text.c_str(), why->c_str()));
      return false;
    }
    decoded.emplace_back(p, m);
  }
  // Other pages rewrite slots within the count, so the limit matters on the last page: a start of
  // 180 with 13 operators would make 193.
  if (lastPage && page.start + static_cast<std::int32_t>(decoded.size()) > kMaxSymops) {
    char message[160];
    std::snprintf(message, sizeof message,
                  "A crystal holds at most %d symmetry operators; this page would make %ld",
                  kMaxSymops, static_cast<long>(page.start + static_cast<std::int32_t>(decoded.size())));
    PutMessage(message);
    return false;
  }
  // With the fields A, blank, C on a last page starting at 0, A stays in slot 0, C moves to slot 1
  // and the count ends at 2.
  std::int32_t filled = 0;
  for (const auto& [p, m] : decoded) {
    // On the last page the fields close up in order; elsewhere each keeps its place.
    const std::int32_t i = page.start + (lastPage ? filled : p);
    const std::string& text = fields[static_cast<std::size_t>(p)];
    // An unchanged text skips the write, so storing an untouched page does not mark the list
    // modified. Slots past the count can hold texts left behind by Delete, so they are written
    // without comparing.
    if (i >= mCount || Text(i) != text) {
      auto& stored = mTexts[static_cast<std::size_t>(i)];
      stored.fill('\0');
      std::memcpy(stored.data(), text.data(), text.size());
      mOperators[static_cast<std::size_t>(i)] = m;
      mModified = true;
    }
    ++filled;
  }
  // Catches a change of length that rewrites no slot, such as clearing the final field.
  if (lastPage && page.start + filled != mCount) {
    mCount = page.start + filled;
    mModified = true;
  }
  page.stop = page.start + filled;
  return true;
}

bool TSymopWorkList::Delete(long first, long last) {
  if (!DeleteSymmetryOperatorRange(mTexts, mOperators, mCount, first, last)) return false;
  mModified = true;
  return true;
}

void TSymopWorkList::CommitTo(TCrystal& crystal) const {
  crystal.mSymopText = mTexts;
  crystal.mSymops = mOperators;
  crystal.mNumSymops = static_cast<std::int16_t>(mCount);
  // The flag is only raised here, so changes marked earlier on the crystal stay marked.
  if (mModified) crystal.mModified = 1;
  // Comes after the operators and their count are in place, and runs even when nothing was
  // modified.
  crystal.ApplySymmops();
}

// --- Basis -----------------------------------------------------------------------------------

namespace {

constexpr const char* kBasisColumnNames[6] = {"element", "x", "y", "z", "Debye-Waller factor",
                                              "occupancy"};

// What a basis field may hold, by column: coordinates as fractions of the cell, the
// Debye-Waller factor B = 8π²⟨u²⟩ [Å²], which no atom has below 0, and an occupancy, which is a
// share of a site.
struct TBasisColumnRange {
  double lowest, highest;
  const char* text;  // the range as the message says it
};
// Indexed by the column of a Row, like the names above; the element's entry is a placeholder, as
// FindBadField starts at column 1.
constexpr TBasisColumnRange kBasisColumnRanges[6] = {{0, 0, ""},
                                                     {-1.0e6, 1.0e6, "must lie between -1000000 and 1000000"},
                                                     {-1.0e6, 1.0e6, "must lie between -1000000 and 1000000"},
                                                     {-1.0e6, 1.0e6, "must lie between -1000000 and 1000000"},
                                                     {0, 1.0e6, "must lie between 0 and 1000000 \u00c5\u00b2"},
                                                     {0, 1, "must lie between 0 and 1"}};

bool NamesElement(const std::string& text) { return !text.empty() && atomno(text.c_str()) >= 1; }

bool IsBlankField(const std::string& text) {
  return text.find_first_not_of(" \t") == std::string::npos;
}

// Sets *stored from the field (or the empty-field value) and tells whether it changed by more
// than the dialogs' tolerance.
bool StoreBasisValue(const std::string& text, float emptyValue, bool snap, float* stored) {
  float v = emptyValue;
  if (!IsBlankField(text)) {
    const std::optional<double> typed = ReadFieldNumber(text);
    if (!typed) return false;
    v = static_cast<float>(*typed);
    if (snap) v = CheckIrratNum(v);
  }
  // Fields show six decimals, so an occupancy of 1/3 reads back as 0.333333; the tolerance keeps
  // the fuller stored value instead of recording a change. A blank field is compared exactly, so
  // clearing a coordinate of 0.00005 does store 0.
  if (std::fabs(v - *stored) > 0.0001f || (IsBlankField(text) && v != *stored)) {
    *stored = v;
    return true;
  }
  return false;
}

}  // namespace

// The crystal's count is clamped to its vector, so a negative count gives an empty list and one
// that is too large stops at the last atom.
TBasisWorkList::TBasisWorkList(const TCrystal& crystal)
    : mAtoms(crystal.mBasisAtoms.begin(),
             crystal.mBasisAtoms.begin() +
                 std::clamp<std::ptrdiff_t>(crystal.mNumBasisAtoms, 0,
                                            static_cast<std::ptrdiff_t>(crystal.mBasisAtoms.size()))) {}

std::vector<TBasisWorkList::Row> TBasisWorkList::PageRows(TListPage& page) const {
  std::vector<Row> rows(static_cast<std::size_t>(page.rows));
  page.stop = page.start;
  for (std::int32_t r = 0; r < page.rows; ++r) {
    const std::int32_t i = page.start + r;
    // Rows past the list keep empty strings, and FindBadField and StorePage take the empty element
    // as the end of the rows.
    if (i >= Count()) continue;
    const TAtom& a = mAtoms[static_cast<std::size_t>(i)];
    Row& row = rows[static_cast<std::size_t>(r)];
    row[0] = a.symbol ? a.symbol : "";
    const float values[5] = {a.x, a.y, a.z, a.debyeWaller, a.occupancy};
    for (int c = 0; c < 5; ++c) {
      char text[64];
      platform::FormatInto(text, sizeof text, "%f", static_cast<double>(values[c]));
      row[static_cast<std::size_t>(c + 1)] = text;
    }
    ++page.stop;
  }
  return rows;
}

TNumberField TBasisWorkList::ColumnField(const std::vector<Row>& rows, int row, int column) {
  const std::string& text = rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
  const TBasisColumnRange& range = kBasisColumnRanges[column];
  return {
      0,
      range.lowest,
      range.highest,
      false,
      platform::FormatText("Row %d, %s: \"%.40s\" %s", row + 1, kBasisColumnNames[column], text.c_str(), range.text),
      TBlankField::kKeepsValue};
}

bool TBasisWorkList::FindBadField(const std::vector<Row>& rows, int* row, int* column) {
  for (std::size_t r = 0; r < rows.size(); ++r) {
    // Ends where StorePage ends, so a bad number below the first unnamed row is not reported and
    // row and column stay unset.
    if (!NamesElement(rows[r][0])) return false;
    for (int c = 1; c < 6; ++c) {
      if (NumberFieldRefusal(ColumnField(rows, static_cast<int>(r), c), rows[r][static_cast<std::size_t>(c)])) {
        *row = static_cast<int>(r);
        *column = c;
        return true;
      }
    }
  }
  return false;
}

void TBasisWorkList::StorePage(TListPage& page, const std::vector<Row>& rows) {
  // A new atom whose typed values equal those of a fresh TAtom changes no field below, so growth
  // is detected by counting: 12 atoms and 13 named rows on the first page mark the list modified.
  if (Count() <= page.start + kPageRows + 1) {
    std::int32_t named = 0;
    while (named < static_cast<std::int32_t>(rows.size()) &&
           NamesElement(rows[static_cast<std::size_t>(named)][0]))
      ++named;
    if (page.start + named > Count()) mModified = true;  // rows are being appended
  }
  page.stop = page.start;
  for (std::size_t r = 0; r < rows.size() && r < static_cast<std::size_t>(page.rows); ++r) {
    const Row& row = rows[r];
    // Clearing an element ends the store but removes nothing: the atoms from that row on keep
    // their values until Delete takes them out.
    if (!NamesElement(row[0])) break;
    ++page.stop;
    const std::size_t i = static_cast<std::size_t>(page.start) + r;
    if (i >= mAtoms.size()) mAtoms.resize(i + 1);  // new rows start as the default copper atom
    // The reference is taken after the resize, which may move the atoms in memory.
    TAtom& a = mAtoms[i];
    // The element is settled before the numbers, so the typed values are compared with the atom as
    // CompleteAtom leaves it. A different spelling with the same atomic number is no change.
    if (atomno(row[0].c_str()) != a.atomicNumber) {
      CompleteAtom(a, row[0].c_str());
      mModified = true;
    }
    // The compound assignment calls StoreBasisValue every time; a short-circuiting || would skip
    // the remaining fields once the list was modified.
    mModified |= StoreBasisValue(row[1], 0.0f, true, &a.x);
    mModified |= StoreBasisValue(row[2], 0.0f, true, &a.y);
    mModified |= StoreBasisValue(row[3], 0.0f, true, &a.z);
    mModified |= StoreBasisValue(row[4], 0.5f, false, &a.debyeWaller);
    mModified |= StoreBasisValue(row[5], 1.0f, false, &a.occupancy);
  }
}

bool TBasisWorkList::Delete(long first, long last) {
  if (last == 0) last = first;
  if (first < 1 || last < first || last > Count()) {
    char text[160];
    std::snprintf(text, sizeof text,
                  "Atoms %ld to %ld cannot be deleted: the range must run forwards within 1 to %ld",
                  first, last, static_cast<long>(Count()));
    PutMessage(text);
    return false;
  }
  // The erased range is half-open: atoms 2 to 3 are indexes 1 and 2, and the end iterator points
  // at index 3.
  mAtoms.erase(mAtoms.begin() + (first - 1), mAtoms.begin() + last);
  mModified = true;
  return true;
}

bool TBasisWorkList::CommitTo(TCrystal& crystal) const {
  std::vector<TAtom> basis;
  // The copy is the step that can run out of memory, so it is made aside and swapped in once
  // complete. The work list keeps its own atoms and can be committed again.
  try {
    basis = mAtoms;
  } catch (const std::bad_alloc&) {
    PutMessage("There is not enough memory for the new basis; the crystal keeps its atoms");
    return false;
  }
  crystal.mBasisAtoms.swap(basis);
  crystal.mNumBasisAtoms = static_cast<std::int32_t>(crystal.mBasisAtoms.size());
  // Marked whatever Modified says, and no ApplySymmops follows, unlike in the operators' CommitTo.
  crystal.mModified = 1;
  return true;
}
