/*
 * Turns CIF text or a CIF file into a crystal, or into a bare structure record, in stages that
 * each stop at the first error. ReadCifRecordWith parses into the file set that already holds the
 * dictionaries, TCifWalker gathers the items of the last data block into a TCifStructure, and
 * Complete settles elements, coordinates, space group and operators in the record, which is then
 * checked. ReadCif builds the crystal from it and tells errors or findings in one message. The
 * file set is shared between reads, so each read removes the blocks it added, and reads on one set
 * must not overlap.
 */
#include "crystal/CifStructureReader.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>
#include <optional>
#include <vector>

#include "app/UserMessages.h"
#include "crystal/ElementData.h"
#include "crystal/SpaceGroupSymbols.h"
#include "crystal/StructureFileReaders.h"
#include "crystal/StructureTextParsers.h"
#include "crystal/TCrystal.h"
#include "crystal/TStructureRecord.h"
#include "crystal/TUnitCell.h"
#include "platform/AsciiCase.h"
#include "platform/Resources.h"
#include "platform/NumberText.h"

namespace {

// Whether the record's cell has its angles [degrees] between 0 and 180 and a volume.
bool RecordHasACell(const TStructureRecord& r) {
  // Written as a negated range so that a NaN angle, for which both comparisons are false, is
  // refused too.
  for (const float angle : {r.alpha, r.beta, r.gamma})
    if (!(angle > 0 && angle < 180)) return false;
  // Angles that are each in range may still not close to a cell: for 30, 30 and 90 degrees the
  // squared volume factor is 1 - 0.75 - 0.75 - 0 = -0.5.
  return CellOf(r).HasVolume();
}

// Rows of the matrix that takes Cartesian coordinates [Å] to fractional ones, for the
// orthogonalisation with a along x and b in the x-y plane (International Tables B, 3.3.1).
std::array<std::array<double, 3>, 3> InverseOrthogonalisation(double a, double b, double c, double alpha,
                                                              double beta, double gamma) {
  // The divisions and the square root below need a cell with a volume, which Complete tests before
  // it calls. For a rectangular cell the rows come down to 1/a, 1/b and 1/c on the diagonal, apart
  // from rounding.
  constexpr double kDegree = std::numbers::pi / 180;
  const double ca = std::cos(alpha * kDegree), cb = std::cos(beta * kDegree), cg = std::cos(gamma * kDegree);
  const double sg = std::sin(gamma * kDegree);
  const double v = std::sqrt(TUnitCell::VolumeFactorSquared(ca, cb, cg));  // volume / abc
  return {{{1 / a, -cg / (a * sg), (ca * cg - cb) / (a * v * sg)},
           {0, 1 / (b * sg), (cb * cg - ca) / (b * v * sg)},
           {0, 0, sg / (c * v)}}};
}

// The read result that tells a file that would not open from one that would not parse (0), so that
// the two get different messages.
constexpr int kCifFileNotOpened = 10003;
// The longest Hermann-Mauguin symbol the reader takes (the original's buffer held 31).
constexpr std::size_t kMaxSymbolLength = 31;

// What one read collects from the last data block.
struct TCifStructure {
  // Filled in place by the walker. Until Complete has run, its coordinates may still be Cartesian
  // and its operator texts are not set.
  TStructureRecord record;
  TMatrix matrix{1.0f};  // Cartesian to fractional, with its translation column
  // These flags tell a value the file gave from one left at its default; Complete decides by them
  // what to fill in.
  bool hasMatrix = false, cartesian = false, hasDisplacement = false, hasOccupancy = false;
  bool hasNumber = false, hasSymbol = false, typeSymbolSeen = false;
  std::string symbol;
  // Unset means the file lists no operators, and Complete then goes to the space-group table.
  std::optional<std::vector<std::string>> operators;
  long numAtoms = -1;  // set by the first atom-site column
  // Atomic numbers by type symbol and by label, one per atom; a value below 1 names no element.
  // The texts and item names below are kept for the message about such an atom.
  std::vector<int> typeZ, labelZ;
  std::vector<std::string> typeText, labelText;
  std::string typeItem, labelItem;
};

// CIF names do not depend on case, so categories and keywords are compared in lower case. A
// missing name becomes an empty string, which matches none of them.
std::string Lower(const CifString* text) {
  return text ? platform::AsciiLower(std::string(text->View())) : std::string();
}

// Cuts the text to 80 characters, so that a very long value in a file cannot swamp the message.
std::string Quoted(std::string_view text) {
  std::string quoted = "'";
  quoted.append(text.substr(0, 80)).push_back('\'');
  return quoted;
}

// Walks the categories of the last block into a TCifStructure.
class TCifWalker {
public:
  TCifWalker(CifFile& file, int block, std::string source)
      : mFile(file), mBlock(block), mSource(std::move(source)) {}

  // The structure, or nothing with *error set.
  std::optional<TCifStructure> Walk(std::string* error) {
    // Items are taken in the order of the file, so where two of them set the same field the later
    // one stands. The first item that is refused ends the walk.
    for (int c = 0; c < mFile.CountCategories(mBlock); ++c) {
      const std::string category = Lower(mFile.GetCategoryName(mBlock, c));
      static const char* const kRead[] = {"atom_site", "cell", "atom_sites", "space_group",
                                          "symmetry", "symmetry_equiv", "space_group_symop"};
      if (std::find(std::begin(kRead), std::end(kRead), category) == std::end(kRead)) continue;
      for (int i = 0; i < mFile.CountItem(mBlock, c); ++i)
        if (!Item(category, c, i)) {
          *error = "The CIF file " + mSource + " cannot be read: " + mError;
          return std::nullopt;
        }
    }
    // The result is moved out, so a walker serves for one walk.
    return std::move(mResult);
  }

private:
  // Returns false so that a caller can record the reason and fail in one statement; Walk puts the
  // file's name in front of the reason.
  bool Refuse(const std::string& why) {
    mError = why;
    return false;
  }

  std::string ItemName(int c, int i) const {
    const CifString* name = mFile.GetItemName(mBlock, c, i);
    return name ? std::string(name->View()) : std::string("?");
  }

  // The number of a value; "?" and "." count as 0. A value that is no finite number is refused.
  std::optional<double> Number(const CifItemValue& v, int c, int i) {
    // The two statuses of a value that is not given; Text turns the same two into an empty string.
    if (v.Status() == 1 || v.Status() == 2) return 0.0;
    const auto x = ParseCifNumber(v.Text().View());
    // The reason is recorded here, so callers only have to pass the failure on.
    if (!x || !std::isfinite(*x)) {
      Refuse("the value " + Quoted(v.Text().View()) + " of " + ItemName(c, i) + " is no number");
      return std::nullopt;
    }
    return x;
  }
  std::string Text(const CifItemValue& v) const {
    return v.Status() == 1 || v.Status() == 2 ? std::string() : std::string(v.Text().View());
  }

  // The atom-site columns all hold one value per atom.
  bool AtomColumn(int c, int i, long n) {
    // Whichever atom-site column comes first fixes the number of atoms, and later ones must agree
    // with it. If the first holds 12 values, a column of 11 refuses the file.
    TCifStructure& s = mResult;
    if (s.numAtoms < 0) {
      if (n < 1 || n > kMaxBasisAtoms)
        return Refuse(ItemName(c, i) + " holds " + std::to_string(n) + " atoms; 1 to " +
                      std::to_string(kMaxBasisAtoms) + " are possible");
      s.numAtoms = n;
      // All the arrays per atom get their size together, so that after a successful call any
      // column may write to indices 0 to n - 1 without a further check.
      s.record.atoms.assign(static_cast<std::size_t>(n), TAtom());
      s.typeZ.assign(static_cast<std::size_t>(n), -1);
      s.labelZ.assign(static_cast<std::size_t>(n), -1);
      s.typeText.assign(static_cast<std::size_t>(n), {});
      s.labelText.assign(static_cast<std::size_t>(n), {});
    } else if (n != s.numAtoms) {
      return Refuse(ItemName(c, i) + " holds " + std::to_string(n) +
                    " values where the atom sites are " + std::to_string(s.numAtoms));
    }
    return true;
  }

  // False when the item refuses the file.
  bool Item(const std::string& category, int c, int i) {
    TCifStructure& s = mResult;
    const std::string keyword = Lower(mFile.GetItemKeyword(mBlock, c, i));
    ReVarCifArray<CifItemValue>* values = mFile.GetColumnItemValues(mBlock, c, i);
    // An item without a column of values is passed over and does not refuse the file.
    if (values == nullptr) return true;
    const long n = static_cast<long>(values->Length());
    auto value = [&](long k) -> CifItemValue& { return (*values)[static_cast<unsigned>(k)]; };


    if (category == "atom_site") {
      // The axis stays -1 unless the keyword is one of the six coordinate names; "fract_y" and
      // "cartn_y" both give 1.
      static const char* const kAxes[3] = {"x", "y", "z"};
      int axis = -1;
      for (int a = 0; a < 3; ++a)
        if (keyword == std::string("fract_") + kAxes[a] || keyword == std::string("cartn_") + kAxes[a])
          axis = a;
      const bool label = keyword == "label_atom_id" || keyword == "label" || keyword == "id";
      if (label) {
        // Labels name the element only where no type symbol does.
        if (mFile.GetItemDataType(mBlock, c, i) != 1 || s.typeSymbolSeen) return true;
        // This has to succeed before the loop writes, since it sizes the arrays or proves that n
        // fits them.
        if (!AtomColumn(c, i, n)) return false;
        s.labelItem = ItemName(c, i);
        for (long k = 0; k < n; ++k) {
          s.labelText[k] = Text(value(k));
          s.labelZ[k] = atomno(s.labelText[k].c_str());
        }
      } else if (keyword == "type_symbol") {
        if (!AtomColumn(c, i, n)) return false;
        s.typeSymbolSeen = true;
        s.typeItem = ItemName(c, i);
        for (long k = 0; k < n; ++k) {
          s.typeText[k] = Text(value(k));
          s.typeZ[k] = atomno(s.typeText[k].c_str());
        }
      } else if (axis >= 0) {
        if (!AtomColumn(c, i, n)) return false;
        // Only names starting with "fract_" or "cartn_" get here, so the first letter tells them
        // apart. Cartesian values [Å] wait in the same fields as fractional ones until Complete
        // converts them.
        const bool cartesian = keyword[0] == 'c';
        if (cartesian && axis == 0) s.cartesian = true;
        for (long k = 0; k < n; ++k) {
          const auto number = Number(value(k), c, i);
          if (!number) return false;
          const float x = static_cast<float>(*number);
          TAtom& atom = s.record.atoms[static_cast<std::size_t>(k)];
          (axis == 0 ? atom.x : axis == 1 ? atom.y : atom.z) = x;
        }
      } else if (keyword == "u_iso_or_equiv" || keyword == "b_iso_or_equiv") {
        if (!AtomColumn(c, i, n)) return false;
        // The presence of the column counts for all atoms: Complete puts in its 0.5 only when
        // there was no such column.
        s.hasDisplacement = true;
        // B = 8π²U [Å²], whatever the size of U.
        const double factor = keyword[0] == 'u' ? std::pow(std::numbers::pi, 2) * 8 : 1.0;
        // A U of 0.01 Å² is stored as a B of about 0.79 Å²; values given as B are stored as they
        // are.
        for (long k = 0; k < n; ++k) {
          const auto number = Number(value(k), c, i);
          if (!number) return false;
          s.record.atoms[static_cast<std::size_t>(k)].debyeWaller =
              static_cast<float>(*number * factor);
        }
      } else if (keyword == "occupancy") {
        if (!AtomColumn(c, i, n)) return false;
        s.hasOccupancy = true;
        for (long k = 0; k < n; ++k) {
          const auto number = Number(value(k), c, i);
          if (!number) return false;
          s.record.atoms[static_cast<std::size_t>(k)].occupancy = static_cast<float>(*number);
        }
      }
      // Other atom-site items are not used and do not affect the read.
      return true;
    }

    // The single-valued items take row 0; a value that is no number refuses the file.
    bool refused = false;
    // An empty result has two meanings, which refused tells apart: no row at all leaves the target
    // as it was and the walk goes on, while a value that is no number fails the item.
    auto first = [&]() -> std::optional<double> {
      if (n < 1) return std::nullopt;
      const auto x = Number(value(0), c, i);
      refused = !x;
      return x;
    };
    if (category == "cell") {
      // Picks the field the keyword names; other items of the category, such as the standard
      // uncertainties, give null and are skipped.
      float* target = keyword == "length_a"      ? &s.record.a
                      : keyword == "length_b"    ? &s.record.b
                      : keyword == "length_c"    ? &s.record.c
                      : keyword == "angle_alpha" ? &s.record.alpha
                      : keyword == "angle_beta"  ? &s.record.beta
                      : keyword == "angle_gamma" ? &s.record.gamma
                                                 : nullptr;
      if (target == nullptr) return true;
      if (const auto x = first()) *target = static_cast<float>(*x);
      return !refused;
    }

    if (category == "atom_sites") {
      // The scan must convert exactly two fields. Anything after the closing bracket would fill
      // tail as a third, so a longer name is not mistaken for a matrix element.
      int row = 0, column = 0;
      char tail = 0;
      if (platform::ScanText(keyword.c_str(), "fract_transf_matrix[%d][%d]%c", &row, &column, &tail) != 2 || row < 1 ||
          row > 3 || column < 1 || column > 4)
        return true;
      // The file counts from 1 and the matrix from 0: "[2][3]" goes to m[1][2]. The range test
      // above keeps both indices inside the matrix.
      if (const auto x = first()) s.matrix.m[row - 1][column - 1] = static_cast<float>(*x);
      if (row == 1 && column == 1) s.hasMatrix = true;
      return !refused;
    }

    // The group's number, symbol and operators may each come under the older "symmetry" names or
    // the newer "space_group" ones; both forms are read alike.
    const bool number = (category == "space_group" && keyword == "it_number") ||
                        (category == "symmetry" && keyword == "int_tables_number");
    const bool symbol = (category == "space_group" && keyword == "name_h-m_alt") ||
                        (category == "symmetry" && keyword == "space_group_name_h-m");
    const bool operators = (category == "symmetry_equiv" && keyword == "pos_as_xyz") ||
                           (category == "space_group_symop" && keyword == "operation_xyz");
    if (number && n >= 1) {
      const auto x = first();
      if (!x) return false;
      const double g = *x;
      // The test comes before the cast to a short integer, which would quietly turn 14.5 into 14.
      if (g != std::floor(g) || g < 1 || g > kNumSpaceGroups)
        return Refuse(ItemName(c, i) + " " + Quoted(value(0).Text().View()) +
                      " is no space-group number of 1 to 230");
      s.record.spaceGroup = static_cast<std::int16_t>(g);
      s.hasNumber = true;
    } else if (symbol && n >= 1) {
      const std::string text = Text(value(0));
      if (text.empty()) {
        // No symbol: the structure is given in P1.
        s.record.spaceGroup = 1;
        s.operators = std::vector<std::string>{"x,y,z"};
        s.hasNumber = true;
        s.hasSymbol = false;
      } else {
        if (text.size() > kMaxSymbolLength)
          return Refuse(ItemName(c, i) + " " + Quoted(text) + " is longer than 31 characters");
        s.symbol = text;
        s.hasSymbol = true;
      }
    } else if (operators) {
      if (n > kMaxSymops)
        return Refuse(ItemName(c, i) + " holds " + std::to_string(n) +
                      " symmetry operators; 192 are possible");
      // Collected aside and handed over only when all the operators have been accepted.
      std::vector<std::string> texts;
      for (long k = 0; k < n; ++k) {
        const std::string text = Text(value(k));
        // The decoded matrix is dropped; decoding here only proves that the text reads, so that
        // Complete can decode it again without testing the result.
        TMatrix op;
        // The limit leaves room for the terminating null: Complete copies the text into a buffer
        // of kSymopTextSize, where a longer one would be cut short without notice.
        if (text.size() >= kSymopTextSize)
          return Refuse("the operator " + Quoted(text) + " of " + ItemName(c, i) +
                        " is longer than 63 characters");
        if (!DecodeGeneralSymop(text.c_str(), &op))
          return Refuse("the operator " + Quoted(text) + " of " + ItemName(c, i) +
                        " does not read as x,y,z");
        texts.push_back(text);
      }
      s.operators = std::move(texts);
    }
    return true;
  }

  CifFile& mFile;
  int mBlock;
  std::string mSource;
  TCifStructure mResult;
  std::string mError;
};

// The space group and setting kind the file's symbol names (number 0 when it names none); the
// optional is read in one place.
std::pair<short, TSettingKind> SymbolSetting(const TCifStructure& s) {
  if (!s.hasSymbol) return {short{0}, TSettingKind::kStandard};
  const auto setting = FindSpaceGroupSetting(s.symbol);
  return setting ? std::pair{setting->number, setting->kind} : std::pair{short{0}, TSettingKind::kStandard};
}

// The record of the collected structure (its checks are the caller's), or nothing with *error
// set.
std::optional<TStructureRecord> Complete(TCifStructure& s, const std::string& source,
                                         std::vector<std::string>* warnings, std::string* error) {
  // Returns an empty optional, so that each check can set the error and leave in one statement.
  auto refuse = [&](const std::string& why) {
    *error = "The CIF file " + source + " cannot be read: " + why;
    return std::nullopt;
  };
  TStructureRecord& r = s.record;
  // The number is still -1 when the block had no atom-site column the walker reads.
  if (s.numAtoms < 1) return refuse("it has no atom sites");
  for (std::size_t k = 0; k < r.atoms.size(); ++k) {
    // The type symbol decides where it names an element, and the label stands in where it does
    // not.
    const int z = s.typeZ[k] >= 1 ? s.typeZ[k] : s.labelZ[k];
    TAtom& atom = r.atoms[k];
    if (z < 1 || !CompleteAtom(atom, ElementSymbol(z))) {
      // Chooses what to blame: the type symbol if this atom has one, else its label. If the file
      // gave no label column either, the message says that both are missing.
      const bool typed = s.typeSymbolSeen && !s.typeText[k].empty();
      if (!typed && s.labelItem.empty())
        return refuse("atom " + std::to_string(k + 1) + " has neither a type symbol nor a label");
      return refuse((typed ? s.typeItem : s.labelItem) + " " +
                    Quoted(typed ? s.typeText[k] : s.labelText[k]) + " of atom " +
                    std::to_string(k + 1) + " names no element");
    }
    atom.type = 1;
  }

  if (s.cartesian) {
    // Needed even when the file brings its own matrix, since the inverse below is worked out in
    // either case and divides by the edges, the sine of gamma and the volume factor.
    if (!RecordHasACell(r))
      return refuse("its Cartesian atom sites need a cell, and the cell given makes none");
    // Fractional coordinates: the file's fractionalising matrix, else the inverse of the usual
    // orthogonalisation (a along x, b in the x-y plane), which holds for oblique cells too.
    std::vector<std::array<double, 3>> fractional;
    fractional.reserve(r.atoms.size());
    const auto inverse = InverseOrthogonalisation(r.a, r.b, r.c, r.alpha, r.beta, r.gamma);
    // Start values beyond any coordinate, so that the first atom sets both ends on each axis.
    double low[3] = {1e300, 1e300, 1e300}, high[3] = {-1e300, -1e300, -1e300};
    for (const TAtom& atom : r.atoms) {
      const double p[3] = {atom.x, atom.y, atom.z};
      std::array<double, 3> f{};
      for (int a = 0; a < 3; ++a) {
        // The choice makes a temporary row, which the const reference keeps alive to the end of
        // this pass.
        const auto& m = s.hasMatrix ? std::array<double, 3>{s.matrix.m[a][0], s.matrix.m[a][1], s.matrix.m[a][2]}
                                    : inverse[static_cast<std::size_t>(a)];
        f[static_cast<std::size_t>(a)] = m[0] * p[0] + m[1] * p[1] + m[2] * p[2];
        low[a] = std::min(low[a], f[static_cast<std::size_t>(a)]);
        high[a] = std::max(high[a], f[static_cast<std::size_t>(a)]);
      }
      fractional.push_back(f);
    }
    // The middle of the atoms moves to the middle of the cell in P1 only; with a matrix or a
    // group above P1 by whole cells, so that the origin on which the operators act stays where
    // it was and the sites stay on their symmetry elements.
    const bool symmetric =
        (s.operators && s.operators->size() > 1) || (s.hasNumber && r.spaceGroup > 1) ||
        (s.hasSymbol && [&] {
          // A symbol counts only if the table knows it and it names a group above 1; an unknown
          // symbol does not by itself hold the origin.
          const auto setting = FindSpaceGroupSetting(s.symbol);
          return setting && setting->number > 1;
        }());
    double shift[3];
    for (int a = 0; a < 3; ++a) {
      // The middle is that of the extent on this axis, not the mean of the atoms. For fractions
      // from 2.2 to 2.6 it is 2.4 and the shift is -1.9, which brings it to 0.5. Where only whole
      // cells are allowed, -1.9 is cut to -1 and the middle goes to 1.4.
      shift[a] = 0.5 - (low[a] + high[a]) / 2;
      if (s.hasMatrix || symmetric) shift[a] = std::trunc(shift[a]);
    }
    // The shift is added in double precision and the sum is rounded to float once, at the end.
    for (std::size_t k = 0; k < r.atoms.size(); ++k) {
      TAtom& atom = r.atoms[k];
      atom.x = static_cast<float>(fractional[k][0] + shift[0]);
      atom.y = static_cast<float>(fractional[k][1] + shift[1]);
      atom.z = static_cast<float>(fractional[k][2] + shift[2]);
    }
  }
  // These defaults stand for a column the file lacks as a whole; single values inside a column
  // that is there are left alone.
  for (TAtom& atom : r.atoms) {
    if (!s.hasDisplacement) atom.debyeWaller = 0.5f;
    if (!s.hasOccupancy) atom.occupancy = 1.0f;
  }
  r.numBasisAtoms = static_cast<std::int32_t>(r.atoms.size());

  // The group: the file's number, else the group its symbol names in any setting, else the group
  // of the table whose operators the file lists. The file's operators also tell the table's
  // setting (origin choice, axes); without them the symbol does.
  std::vector<TMatrix> fileOperators;
  if (s.operators)
    for (const std::string& text : *s.operators) {
      TMatrix op;
      // The result is not tested because the walker let in only texts that decode, and the "x,y,z"
      // it puts in for a missing symbol does too.
      DecodeGeneralSymop(text.c_str(), &op);
      fileOperators.push_back(op);
    }
  const auto [symbolNumber, symbolKind] = SymbolSetting(s);
  // Still 0 here when the file gives no number and no symbol the table knows; only then may the
  // operators name the group.
  short number = s.hasNumber ? r.spaceGroup : symbolNumber;
  const auto byOperators = fileOperators.empty() ? std::nullopt : FindSpaceGroupOfOperators(fileOperators, number);
  if (number == 0 && byOperators) number = byOperators->number;
  // Listed operators have the first say. If they match no setting, the kind is kOther whatever the
  // symbol says. Without operators the symbol's kind is used, but only if the symbol names the
  // group chosen: with number 14 and a symbol of group 15, the setting stays standard.
  TSettingKind kind = TSettingKind::kStandard;
  if (byOperators)
    kind = byOperators->kind;
  else if (!fileOperators.empty())
    kind = TSettingKind::kOther;
  else if (symbolNumber != 0 && symbolNumber == number)
    kind = symbolKind;
  const std::string named = s.hasSymbol ? "'" + s.symbol + "'" : std::string();
  if (number == 0) {
    // Neither the symbol nor the operators name a group: the operators stand as they are.
    number = 1;
    // A file with no symbol and at most one operator becomes space group 1 without a warning,
    // since nothing it gave is being set aside.
    if (s.hasSymbol || fileOperators.size() > 1)
      warnings->push_back(
          (s.hasSymbol ? "its space group " + named + " is not a known symbol"
                       : std::string("it names no space group")) +
          (fileOperators.empty()
               ? std::string()
               : " and its " + std::to_string(fileOperators.size()) +
                     " symmetry operators are those of no group in the table") +
          ": the structure is read as space group 1" +
          (fileOperators.size() > 1 ? " with its operators" : ""));
  }
  r.spaceGroup = number;
  r.alternateSetting = kind == TSettingKind::kAlternative ? 1 : 0;
  // A trigonal or hexagonal group is on hexagonal axes when the cell is (a = b, γ = 120°) or the
  // symbol names them; the rhombohedral setting of the R groups is the table's alternative one.
  if (number >= 143 && number <= 194 && !r.alternateSetting) {
    // The tolerances allow for rounded cell constants: gamma within 0.01 degrees, and for a = 5 Å
    // a difference between a and b of up to 0.0005 Å.
    const bool hexagonalCell = std::fabs(r.gamma - 120.0f) < 0.01f && std::fabs(r.a - r.b) <= 1e-4f * r.a;
    const std::string upper = platform::AsciiUpper(s.symbol);
    const bool hexagonalSymbol = upper.size() >= 2 && upper.compare(upper.size() - 2, 2, ":H") == 0;
    // The conditional takes the whole "or" as its test, so either sign alone is enough.
    r.hexagonalAxes = hexagonalCell || hexagonalSymbol ? 1 : 0;
  }

  std::vector<std::string> operators;
  // The file's own operators go into the record as written, even when the table holds the group,
  // so that they keep to the origin and axes of the file's atoms.
  if (s.operators) {
    operators = *s.operators;
  } else if (r.spaceGroup > 1 && kind == TSettingKind::kOther) {
    // Without listed operators this kind can come only from the symbol, so named is not empty
    // here. The identity alone keeps the listed atoms and adds no images.
    operators = {"x,y,z"};
    warnings->push_back("it gives no symmetry operators, and its space group " + named + " (" +
                        std::to_string(r.spaceGroup) +
                        ") is in a setting whose operators the table does not hold: only the "
                        "atoms it lists are used");
  } else if (r.spaceGroup > 1) {
    // A crystal made only to get the operator texts of the group from the table; it is dropped
    // once they are copied. The setting is put in before the group is assembled.
    TCrystal table;
    table.mAlternateSetting = r.alternateSetting;
    if (!table.AssembleSpacegroup(r.spaceGroup))
      return refuse("the space-group table cannot be read");
    for (int k = 0; k < table.mNumSymops; ++k) operators.emplace_back(table.mSymopText[k].data());
    char text[200];
    std::snprintf(text, sizeof text,
                  "it gives no symmetry operators: the %d operators of space group %d (%s%s) are "
                  "used",
                  table.mNumSymops, r.spaceGroup, gSpaceGroupSymbol[r.spaceGroup - 1],
                  r.alternateSetting ? ", alternative setting" : "");
    warnings->push_back(text);
  } else {
    operators = {"x,y,z"};
  }
  // The count fits: the walker refuses more than kMaxSymops operators.
  r.numSymops = static_cast<std::int16_t>(operators.size());
  r.symopTexts.assign(operators.size(), {});
  for (std::size_t k = 0; k < operators.size(); ++k)
    std::snprintf(r.symopTexts[k].data(), kSymopTextSize, "%s", operators[k].c_str());
  return r;
}

// One message for everything the read of a file noticed: the group's findings, then the site
// checks' (atoms left out as duplicates, sites over-occupied), the first few of them and a count.
void ReportFindings(const std::string& source, const std::vector<std::string>& group,
                    const std::vector<std::string>& sites) {
  // A file with nothing to remark on gives no message at all.
  if (group.empty() && sites.empty()) return;
  constexpr std::size_t kSitesShown = 5;
  std::string text = "The CIF file " + source + ": ";
  for (std::size_t k = 0; k < group.size(); ++k) text += (k ? "; " : "") + group[k];
  if (!sites.empty()) {
    // The count of duplicates, which the checks give last, comes first.
    std::vector<std::string> ordered(sites);
    std::stable_partition(ordered.begin(), ordered.end(), [](const std::string& line) {
      return line.rfind("There are a total", 0) == 0;
    });
    text += group.empty() ? "the atom sites were checked:" : ".\nThe atom sites were checked:";
    // With 8 lines from the site checks, 5 are shown and the text ends in "... and 3 more".
    for (std::size_t k = 0; k < ordered.size() && k < kSitesShown; ++k) text += "\n" + ordered[k];
    if (sites.size() > kSitesShown)
      text += "\n... and " + std::to_string(sites.size() - kSitesShown) + " more";
  }
  PutMessage(text);
}

// Reads one CIF into the dictionaries' file set with `read`, takes its last block into a checked
// record and gives the file set back as it was. Nothing, with *error set, when the file cannot
// make a structure.
std::optional<TStructureRecord> ReadCifRecordWith(TCifDictionaries& dictionaries, const std::string& source,
                                                  const std::function<int(CifFile&, const char*)>& read,
                                                  std::string* error, std::vector<std::string>* warnings) {
  CifFile& file = dictionaries.mFile;
  // The blocks below this index were there before the read, the dictionaries among them. It serves
  // both to undo the read and to tell whether the read added a block.
  const int kept = file.CountDataBlocks();
  struct TRestore {
    CifFile& file;
    int kept;
    // Runs on every way out, exceptions included. Blocks go from the end, so the indices of those
    // that stay do not change. Nothing returned refers to the deleted blocks, as the walker copies
    // its texts and numbers.
    ~TRestore() {
      while (file.CountDataBlocks() > kept) file.DeleteDataBlock(file.CountDataBlocks() - 1);
      file.globalBlock = CifDataBlock();
    }
  } restore{file, kept};
  try {
    // The last block from before the read is the dictionary the file is read against. Its name is
    // copied, so that it does not hang on the file set's storage while the read adds blocks.
    const CifString* dictionary = file.GetDataBlockName(kept - 1);
    const std::string dictionaryName(dictionary ? dictionary->View() : std::string_view());
    const int result = read(file, dictionaryName.c_str());
    const int last = file.CountDataBlocks() - 1;
    if (result == kCifFileNotOpened) {
      *error = "The CIF file " + source + " cannot be opened";
      return std::nullopt;
    }
    if (result == 0) {
      *error = "Parse error in file " + source;
      // Only a block this read added may supply the error text; when none was added, last is the
      // index of an older block.
      if (last >= kept && file.dataBlocks[static_cast<unsigned>(last)].errors.Length() > 0)
        *error += ": " + std::string(file.dataBlocks[static_cast<unsigned>(last)].errors[0].View());
      return std::nullopt;
    }
    // Without this test a file with no data block would have the dictionary walked as its
    // structure.
    if (last < kept) {
      *error = "The CIF file " + source + " holds no data block";
      return std::nullopt;
    }
    std::optional<TCifStructure> structure = TCifWalker(file, last, source).Walk(error);
    if (!structure) return std::nullopt;
    std::optional<TStructureRecord> record = Complete(*structure, source, warnings, error);
    if (!record) return std::nullopt;
    // The check returns the reason for a refusal, or nothing when the record passes.
    if (const auto why = CheckStructureRecord(*record)) {
      *error = "The CIF file " + source + " cannot be read: " + *why;
      return std::nullopt;
    }
    return record;
  } catch (const std::bad_alloc&) {
    *error = "The CIF file " + source + " does not fit in memory";
    return std::nullopt;
  }
}

// The common path of the reads that give a crystal: read puts the text into the file set, source
// names the file in messages and title is passed on to the crystal. A failed read is told to the
// user and gives null.
std::unique_ptr<TCrystal> ReadCif(TCifDictionaries& dictionaries, const std::string& source,
                                  const std::string& title,
                                  const std::function<int(CifFile&, const char*)>& read) {
  std::vector<std::string> warnings;
  std::string error;
  const std::optional<TStructureRecord> record = ReadCifRecordWith(dictionaries, source, read, &error, &warnings);
  if (!record) {
    PutMessage(error);
    return nullptr;
  }
  // A second guard against running out of memory, because the crystal is built after
  // ReadCifRecordWith and its own handler have returned.
  try {
    // What the group and the site checks find is told in one message for the file.
    std::vector<std::string> sites;
    auto crystal = FinishReadCrystal(*record, title, false, &sites);
    // Findings are told only for a crystal that was made.
    if (crystal) ReportFindings(source, warnings, sites);
    return crystal;
  } catch (const std::bad_alloc&) {
    PutMessage("The CIF file " + source + " does not fit in memory");
    return nullptr;
  }
}

}  // namespace

// Reads the two dictionaries in a fixed order, the second against the first. The last one loaded
// is then the final block of the set, which is where ReadCifRecordWith looks for its dictionary.
std::unique_ptr<TCifDictionaries> TCifDictionaries::Load(const std::filesystem::path& folder) {
  auto dictionaries = std::make_unique<TCifDictionaries>();
  CifFile& file = dictionaries->mFile;
  const char* previous = nullptr;
  // Declared outside the loop because previous points into it and is used in the next pass.
  std::string previousName;
  for (const char* name : {"ddl_core", "cif_mm.dic"}) {
    const std::filesystem::path path = folder / name;
    const int before = file.CountDataBlocks();
    const int result = file.ReadFile(path.c_str(), previous, 1);
    // Each dictionary must add exactly one block, so that the index before names the new one.
    if (result != 1 || file.CountDataBlocks() != before + 1) {
      PutMessage("The CIF dictionary " + path.string() +
                 (result == kCifFileNotOpened ? " cannot be opened" : " cannot be read"));
      return nullptr;
    }
    previousName = std::string(file.GetDataBlockName(before)->View());
    previous = previousName.c_str();
  }
  return dictionaries;
}

// Loads the dictionaries at the first call and keeps them for the rest of the run; the caller does
// not own the result. A failed load is not remembered, so the next call tries again and tells the
// user again.
TCifDictionaries* TCifDictionaries::Bundled() {
  static std::unique_ptr<TCifDictionaries> bundled;
  if (!bundled) bundled = Load(platform::ResourceDirectory());
  return bundled.get();
}

// Reads from memory, so the title also stands where messages would name the file.
std::unique_ptr<TCrystal> ReadCifText(std::string_view text, const std::string& title,
                                      TCifDictionaries& dictionaries) {
  return ReadCif(dictionaries, title, title, [&](CifFile& file, const char* dictionary) {
    return file.ReadBuffer(text, title.c_str(), dictionary, 1);
  });
}

// Stops at the checked record: no crystal is built, so the site checks' findings are not among the
// warnings. Errors and warnings go to the caller's strings and no message is shown.
std::optional<TStructureRecord> ReadCifRecord(std::string_view text, const std::string& title,
                                              TCifDictionaries& dictionaries, std::string* error,
                                              std::vector<std::string>* warnings) {
  return ReadCifRecordWith(
      dictionaries, title,
      [&](CifFile& file, const char* dictionary) { return file.ReadBuffer(text, title.c_str(), dictionary, 1); },
      error, warnings);
}

// Messages give the full path, while the title is the file name alone. Null when the bundled
// dictionaries cannot be loaded or the read fails.
std::unique_ptr<TCrystal> ReadFromCIFFile(const std::filesystem::path& path) {
  TCifDictionaries* dictionaries = TCifDictionaries::Bundled();
  if (!dictionaries) return nullptr;
  auto crystal = ReadCif(*dictionaries, path.string(), path.filename().string(),
                         [&](CifFile& file, const char* dictionary) {
                           return file.ReadFile(path.c_str(), dictionary, 1);
                         });
  // Set here because the common path has only a source name, which for text in memory is not a
  // path.
  if (crystal) crystal->mFileSpec = path;
  return crystal;
}
