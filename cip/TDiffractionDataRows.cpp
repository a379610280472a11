/*
 * Keeps an editable table of reflections with amplitudes, phases and symmetry groups, and converts
 * it to text or to an image. A table is filled either from a peak list by FromReflections or from
 * another table by Symmetrized, which merges equivalent reflections into one averaged row. Both
 * end in SortOnG, whose grouping step gives the group numbers that SetCellText uses to spread an
 * edit over related rows. CreateImageFromDiffractionData goes on from the edited amplitudes and
 * phases through SynthesizeCell, which needs a phase for each reflection it uses.
 */
#include "cip/TDiffractionDataRows.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "cip/ReflectionRowSorting.h"
#include "cip/TDiffractionPeaks.h"
#include "crystal/PlaneGroup.h"
#include "numeric/TReciprocalCell2D.h"
#include "peaks/TPeakMotifOptions.h"
#include "image/TImage.h"
#include "numeric/TArray.h"
#include "platform/NumberText.h"

namespace {

using DataTablePositions = std::vector<std::pair<long, long>>;

// Where a reflection looks for the group of an earlier symmetry mate (lookUp) and which mates it
// hands a new group to (mark), by code and scan.
struct TDataTableGroupRule {
  DataTablePositions lookUp, mark;
};

TDataTableGroupRule DataTableGroupRule(int code, long h, long k, bool fullPlane) {
  // The two other members of a threefold rotation; with (h, k) the three index pairs sum to (0,
  // 0).
  const DataTablePositions threefold = {{k, -h - k}, {-h - k, h}};
  // With the full plane listed, the Friedel mate is a row of its own, so the threefold rule for
  // code 18 leaves out the negated positions.
  if (fullPlane) {
    if (code == 18) return {threefold, threefold};
    if (code == 19 || code == 20) {
      DataTablePositions p = threefold;
      p.push_back({k, h});
      return {p, p};
    }
    return {};
  }
  // Looking up one position is enough, because the group's opening row marks its sign variants as
  // well.
  if (code >= 3 && code <= 13) return {{{-h, k}}, {{-h, k}, {-h, -k}, {h, -k}}};
  if (code == 14) return {{{-k, h}}, {{-h, -k}, {-k, h}, {k, -h}}};
  if (code >= 15 && code <= 17) return {{{-k, h}, {-h, k}}, {{-k, h}, {-h, k}, {-h, -k}, {k, -h}, {h, -k}}};
  if (code == 18 || code == 21) return {threefold, {{k, -h - k}, {-h - k, h}, {-h, -k}, {-k, h + k}, {h + k, -h}}};
  if (code == 19 || code == 20 || code == 22)
    return {{{k, -h - k}, {-h - k, h}, {k, h}},
            {{k, -h - k}, {-h - k, h}, {k, h}, {-h, -k}, {-k, h + k}, {h + k, -h}, {-k, -h}}};
  // Codes without a rule tie no rows together, so each row that finds no mark opens its own group.
  return {};
}


// A whole text that reads as a number; false for an empty text or trailing characters.
bool ReadDataTableNumber(std::string_view text, float& value) {
  // The copy gives the parser the terminating zero a string_view need not have.
  const std::string s(text);
  if (s.empty()) return false;
  // Cleared first, since an ERANGE left by an earlier call would otherwise reject a good number.
  errno = 0;
  char* end = nullptr;
  const double v = platform::ReadDouble(s.c_str(), &end);
  if (end == s.c_str() || errno == ERANGE || !std::isfinite(v)) return false;
  while (*end == ' ' || *end == '\t') ++end;
  // Trailing blanks and tabs were skipped above, so "1.5 " is accepted and "1.5x" is refused;
  // value is written on success alone.
  if (*end != '\0') return false;
  value = static_cast<float>(v);
  return true;
}

}  // namespace

// Carries a phase in degrees from (h0, k0) to (h, k) in two steps: back to the first member of the
// equivalent set, then on to the target. The same reflection or a code outside 1 to 22 returns the
// phase unchanged.
float SymmetryRelatedPhase(int h0, int k0, int h, int k, float phase, int code) {
  if ((h == h0 && k == k0) || code < 1 || code > 22) return phase;
  const auto members = equiv2(h0, k0, PlaneGroupSettingOfCode(code));
  const auto codeOf = [&members](long a, long b) -> const TEquivalentReflection* {
    for (const auto& m : members)
      if (m.h == a && m.k == b) return &m;
    return nullptr;
  };
  const TEquivalentReflection* start = codeOf(h0, k0);
  // If the set does not list (h0, k0) itself, the phase is taken as that of the first member.
  const double first = start ? FirstPhase(phase, start->relation, 180) : phase;
  if (const TEquivalentReflection* m = codeOf(h, k)) return float(RelatedPhase(first, m->relation, 180));
  // A Friedel mate of a member the set lists.
  if (const TEquivalentReflection* m = codeOf(-h, -k)) return float(-RelatedPhase(first, m->relation, 180));
  return -phase;
}

TDiffractionDataRows TDiffractionDataRows::FromReflections(const TDiffractionPeaks& list, int code, bool friedel) {
  TDiffractionDataRows table;
  table.mPlaneGroup = code;
  table.mCalibrationUnit = static_cast<int>(list.mCalibrationUnit);
  // The reciprocal cell of d* and the real cell shown, idealised for the code's lattice.
  double A = list.mAStar, B = list.mBStar, theta = list.mGammaStar;
  table.mCellA = list.mCellA;
  table.mCellB = list.mCellB;
  // The real and the reciprocal angle of a plane cell add up to 180°.
  table.mGamma = 180 - list.mGammaStar;
  if (code >= 3) {
    theta = 90;
    table.mGamma = 90;
  }
  // Codes from 14 on need equal edges, so the reciprocal edges are averaged and the real edge
  // follows from them: with A = 0.02 and s = sin 60° it is 1/(0.02 · 0.866) = 57.7. A zero edge
  // gives 0 and not infinity.
  if (code >= 14) {
    A = B = (double(list.mAStar) + list.mBStar) / 2;
    const double s = code >= 18 ? std::sin(std::numbers::pi / 3) : 1.0;
    if (code >= 18) theta = 60, table.mGamma = 120;
    table.mCellA = table.mCellB = A > 0 ? static_cast<float>(1 / (A * s)) : 0;
  }
  const TReciprocalCell2D<double> cell{A, B, std::cos(theta * std::numbers::pi / 180)};

  const long N = list.mReflections ? list.mReflections->mWidth : 0;
  // A missing or tiny array yields a table without rows, but the cell and the unit are already
  // filled in.
  if (N < 4) return table;
  // Code 1 and codes 18 to 20 list both halves of the plane unless the caller asks for Friedel
  // mates to be merged.
  const bool fullPlane = (code == 1 || (code >= 18 && code <= 20)) && !friedel;
  const auto wrap = [N](long v) { return ((v % N) + N) % N; };
  // Group number per wrapped reflection; 0 means none yet, which is why numbering starts at 1.
  std::vector<std::int32_t> map(std::size_t(N * N), 0);
  const auto mapAt = [&](long h, long k) -> std::int32_t& { return map[std::size_t(wrap(k) * N + wrap(h))]; };
  std::int32_t next = 0;
  const auto visit = [&](long h, long k) {
    const float v = list.Amplitude(h, k);
    if (!(v > 0)) return;
    TDiffractionDataRow row;
    row.h = std::int32_t(h);
    row.k = std::int32_t(k);
    const double hh = double(h), kk = double(k);
    row.dStar = static_cast<float>(std::sqrt(std::max(0.0, cell.G2<G2Order::kCosineFirst>(hh, kk))));
    // The row holds the root of the list's value, so 400 in the list becomes 20 here.
    row.amplitude = std::sqrt(v);
    const TDataTableGroupRule rule = DataTableGroupRule(code, h, k, fullPlane);
    if (const std::int32_t g = mapAt(h, k); g != 0) {
      row.group = g;
      // A known group is handed on to the mates of this row too, so that later rows find it
      // directly.
      for (const auto& [a, b] : rule.mark) mapAt(a, b) = g;
    } else {
      // When several looked-up mates carry a group, the last one in the rule's order wins.
      std::int32_t found = 0;
      for (const auto& [a, b] : rule.lookUp)
        if (mapAt(a, b) != 0) found = mapAt(a, b);
      if (found != 0) {
        row.group = found;
        mapAt(h, k) = found;
        // The Friedel mate shares the group unless it is listed as a row of its own.
        if (!fullPlane) mapAt(-h, -k) = found;
      } else {
        row.group = ++next;
        mapAt(h, k) = next;
        for (const auto& [a, b] : rule.mark) mapAt(a, b) = next;
      }
    }
    table.mRows.push_back(row);
  };
  const long half = N / 2;
  if (fullPlane) {
    // For N = 64 both indices run from −31 to 30, and the origin is left out.
    for (long k = 1 - half; k <= half - 2; ++k)
      for (long h = 1 - half; h <= half - 2; ++h)
        if (h != 0 || k != 0) visit(h, k);
  } else {
    // The half plane k ≥ 0, with the row k = 0 starting at h = 1 so that no Friedel pair is listed
    // twice.
    for (long k = 0; k <= half - 2; ++k)
      for (long h = k == 0 ? 1 : 1 - half; h <= half - 2; ++h) visit(h, k);
  }
  table.SortOnG();
  return table;
}

void TDiffractionDataRows::SortOnG() {
  // Set before grouping, which picks its tolerance and second key from the mode.
  mSortMode = SortMode::kDStar;
  SortReflectionRowsOnDStar(mRows);
  GroupSymmetryRelatedReflections();
}

void TDiffractionDataRows::SortOnAmplitude() {
  mSortMode = SortMode::kAmplitude;
  SortReflectionRowsOnAmplitude(mRows);
  GroupSymmetryRelatedReflections();
}

// Also renumbers the groups, so numbers kept from before a sort no longer apply.
void TDiffractionDataRows::GroupSymmetryRelatedReflections() { GroupReflectionRows(mRows, mSortMode == SortMode::kDStar); }

std::string TDiffractionDataRows::CellText(long row, long column) const {
  if (row < 1 || row > long(mRows.size())) return {};
  const TDiffractionDataRow& r = mRows[std::size_t(row - 1)];
  // Starts empty, so an unknown column and a row without a phase both give an empty text.
  char text[64] = "";
  switch (column) {
    case 1: std::snprintf(text, sizeof text, "[%3d,%3d]", r.h, r.k); break;
    case 2: platform::FormatInto(text, sizeof text, "%.3f", double(r.dStar)); break;
    case 3: platform::FormatInto(text, sizeof text, "%10g", double(r.amplitude)); break;
    case 4:
      // The threshold separates real phases in degrees from the large negative marker of a missing
      // one.
      if (r.phase > -9000) platform::FormatInto(text, sizeof text, "%.2f", double(r.phase));
      break;
    case 5: return r.include ? "-" : "Include";
    case 6: return r.usePhase ? "Variable" : "Fixed";
    default: break;
  }
  return text;
}

// Edits reach beyond the named cell: a d* rescales the whole table, while an amplitude or a phase
// goes to every row of the same group. False means that nothing was changed.
bool TDiffractionDataRows::SetCellText(long row, long column, std::string_view text) {
  if (row < 1 || row > long(mRows.size()) || text.empty()) return false;
  const TDiffractionDataRow edited = mRows[std::size_t(row - 1)];
  // A lone minus sign is not a number, so it is caught before parsing; it clears the phase of the
  // whole group.
  if (column == 4 && text == "-") {
    for (TDiffractionDataRow& r : mRows)
      if (r.group == edited.group) r.phase = kNoReflectionPhase;
    return true;
  }
  float v = 0;
  if (column < 2 || column > 4 || !ReadDataTableNumber(text, v)) return false;
  switch (column) {
    case 2: {
      // A typed d* calibrates the whole table: every d* scales with it, the real cell inversely.
      if (!(v > 0) || !(edited.dStar > 0)) return false;
      // Typing 0.5 over 0.25 gives f = 2: each d* doubles, and a cell edge of 40 becomes 20.
      const float f = v / edited.dStar;
      mCellA /= f;
      mCellB /= f;
      for (TDiffractionDataRow& r : mRows) r.dStar *= f;
      mCalibrationUnit = 4;
      return true;
    }
    case 3:
      for (TDiffractionDataRow& r : mRows)
        if (r.group == edited.group) r.amplitude = v;
      return true;
    default:
      // Related rows get the phase their symmetry demands and not a plain copy; the edited row
      // itself gets v unchanged.
      for (TDiffractionDataRow& r : mRows)
        if (r.group == edited.group) r.phase = SymmetryRelatedPhase(edited.h, edited.k, r.h, r.k, v, mPlaneGroup);
      return true;
  }
}

void TDiffractionDataRows::SetIncludeAllReflections(bool include) {
  for (TDiffractionDataRow& r : mRows) r.include = include;
}

void TDiffractionDataRows::SetUseAllPhases(bool use) {
  // A row without a phase stays off even when all are switched on.
  for (TDiffractionDataRow& r : mRows) r.usePhase = use && r.phase != kNoReflectionPhase;
}

std::string TDiffractionDataRows::FileText(bool hkl) const {
  // The two formats differ in the third column alone: l, which is 0 throughout, or the row's d*.
  std::string text = hkl ? "h\tk\tl\t     Amp\tPhase\tInclude\tUse Phase\n" : "h\tk\tu\t     Amp\tPhase\tInclude\tUse Phase\n";
  char line[160];
  for (const TDiffractionDataRow& r : mRows) {
    // Each piece carries its own trailing tab, so the line format below has none after them.
    char second[32], phase[32];
    if (hkl)
      std::snprintf(second, sizeof second, "0\t");
    else
      platform::FormatInto(second, sizeof second, "%.2f\t", double(r.dStar));
    if (r.phase > -9000)
      platform::FormatInto(phase, sizeof phase, "%.2f\t", double(r.phase));
    else
      std::snprintf(phase, sizeof phase, "  0\t");
    platform::FormatInto(line, sizeof line, "%d\t%d\t%s%10g\t%s%s%s", r.h, r.k, second, double(r.amplitude), phase,
                         r.include ? "  Yes\t" : "   No\t", r.usePhase ? "  Yes\n" : "   No\n");
    text += line;
  }
  return text;
}

std::string TDiffractionDataRows::Text() const { return FileText(false); }
std::string TDiffractionDataRows::HKLText() const { return FileText(true); }

// The plane group has to be set before SymmetrizeHKLDataSet, which reads it for the cell, the
// range and the equivalents. Sorting afterwards replaces the provisional group numbers.
TDiffractionDataRows TDiffractionDataRows::Symmetrized(const TDiffractionDataRows& source, int code, bool weighted) {
  TDiffractionDataRows table;
  table.mPlaneGroup = std::clamp(code, 1, 22);
  table.mCalibrationUnit = source.mCalibrationUnit;
  table.SymmetrizeHKLDataSet(source, weighted ? 1.0f : 0.0f);
  table.SortOnG();
  return table;
}

namespace {

// The indices a symmetrised table keeps, by code: the wedge 0 ≤ k ≤ h, the quadrant k ≥ 0 or
// the half plane h ≥ 0 (h below n throughout, |k| at most n).
struct TVisitedRange {
  enum { kWedge, kQuadrant, kHalfPlane } shape;
  long n;
  // Must agree with First and Last: the first pass of SymmetrizeHKLDataSet walks the range with
  // those, the second asks Holds.
  bool Holds(long h, long k) const {
    if (h < 0 || h >= n) return false;
    switch (shape) {
      case kWedge: return k >= 0 && k <= h;
      case kQuadrant: return k >= 0 && k <= n;
      default: return k >= -n && k <= n;
    }
  }
  // For n = 10 and h = 3 the wedge runs over k = 0 to 3, the quadrant over 0 to 10 and the half
  // plane over −10 to 10.
  long First(long) const { return shape == kHalfPlane ? -n : 0; }
  long Last(long h) const { return shape == kWedge ? h : n; }
};

// The wedge for the square groups with mirrors and the trigonal and hexagonal groups with
// mirrors, the quadrant for pm, the rectangular groups with two axes, p4, p3 and p6, the half
// plane for the rest.
TVisitedRange RangeOfCode(int code, long n) {
  switch (code) {
    case 15: case 16: case 17: case 19: case 20: case 22: return {TVisitedRange::kWedge, n};
    case 3: case 9: case 10: case 11: case 12: case 13: case 14: case 18: case 21: return {TVisitedRange::kQuadrant, n};
    default: return {TVisitedRange::kHalfPlane, n};
  }
}

}  // namespace

// Works in two passes over a wrapped map of amplitudes. The first walks the range kept for the
// code and takes a whole set wherever a value stands; the second picks up source rows still
// unused. Used values are erased, so no map entry enters two means.
void TDiffractionDataRows::SymmetrizeHKLDataSet(const TDiffractionDataRows& source, float errorFlag) {
  const int code = mPlaneGroup;
  const TPlaneGroupSetting& setting = PlaneGroupSettingOfCode(std::clamp(code, 1, 22));
  constexpr double degree = std::numbers::pi / 180;
  double aStar = 0, bStar = 0, cosGammaStar = 0;
  if (code <= 2) {
    mCellA = source.mCellA, mCellB = source.mCellB, mGamma = source.mGamma;
    const double gammaStar = (180.0 - mGamma) * degree;
    // In an oblique cell a* is 1/(a · sin γ*), and the sines of γ and γ* are equal; a zero edge
    // gives 0.
    aStar = mCellA > 0 ? 1 / (mCellA * std::sin(gammaStar)) : 0;
    bStar = mCellB > 0 ? 1 / (mCellB * std::sin(gammaStar)) : 0;
    cosGammaStar = std::cos(gammaStar);
  } else if (code <= 13) {
    // cosGammaStar keeps its initial 0 here, the cosine of the right angle these groups require.
    mCellA = source.mCellA, mCellB = source.mCellB, mGamma = 90;
    aStar = mCellA > 0 ? 1 / double(mCellA) : 0;
    bStar = mCellB > 0 ? 1 / double(mCellB) : 0;
  } else {
    // Here the real edges are averaged and the reciprocal one derived: 50 and 52 give 51, and for
    // 120° a* = 1/(51 · 0.866) = 0.0226.
    mCellA = mCellB = (source.mCellA + source.mCellB) / 2;
    mGamma = code <= 17 ? 90 : 120;
    const double s = code <= 17 ? 1 : std::sin(60 * degree);
    aStar = bStar = mCellA > 0 ? 1 / (mCellA * s) : 0;
    cosGammaStar = code <= 17 ? 0 : std::cos(60 * degree);
  }
  const TReciprocalCell2D<double> cell{aStar, bStar, cosGammaStar};
  mRows.clear();
  // An empty source still leaves the cell of the new table set.
  if (source.mRows.empty()) return;

  long Mh = 0, Mk = 0;
  for (const auto& r : source.mRows) Mh = std::max(Mh, long(std::labs(r.h))), Mk = std::max(Mk, long(std::labs(r.k)));
  // Equivalents can have indices as large as Mh + Mk, as in −h − k. With Mh = 5 and Mk = 4 the map
  // is 22 wide and N is 9, so indices −9 to 9 wrap to different places.
  const long S = 2 * (Mh + Mk) + 4, N = S / 2 - 2;
  const auto at = [S](long h, long k) { return std::size_t(((k % S) + S) % S * S + ((h % S) + S) % S); };
  // −1 marks an empty place, and the tests against −0.5 tell it from an amplitude of 0. Weight 1
  // stays for zero amplitudes, so the divisions in takeSet are defined.
  std::vector<double> value(std::size_t(S * S), -1), weight(std::size_t(S * S), 1);
  for (const auto& r : source.mRows) {
    // If the source lists the same indices twice, the later row replaces the earlier one.
    value[at(r.h, r.k)] = r.amplitude;
    if (errorFlag == 1 && r.amplitude > 0) weight[at(r.h, r.k)] = std::sqrt(double(r.amplitude));
  }
  const TVisitedRange range = RangeOfCode(code, N);

  const auto appendRow = [&](long h, long k, float amplitude) {
    TDiffractionDataRow row;
    row.h = std::int32_t(h), row.k = std::int32_t(k);
    row.amplitude = amplitude;
    row.dStar = static_cast<float>(std::sqrt(std::max(0.0, cell.G2<G2Order::kIndices>(double(h), double(k)))));
    // A set ends up as a single row, so each row is a group of its own.
    row.group = std::int32_t(mRows.size() + 1);
    row.include = true;
    row.usePhase = false;
    row.phase = kNoReflectionPhase;
    mRows.push_back(row);
  };
  // The mean over the set's entries that still hold a value, which are then used up.
  const auto takeSet = [&](long h, long k) {
    double sum = 0, inverse = 0;
    for (const auto& m : equiv2(h, k, setting)) {
      const std::size_t i = at(m.h, m.k);
      // Skips places that are empty or already used, including a position the set lists twice.
      if (!(value[i] > -0.5)) continue;
      // The weight acts as a divisor: amplitudes 100 and 25 have weights 10 and 5, so the mean is
      // (10 + 5)/(0.1 + 0.2) = 50, against 62.5 without weighting.
      sum += value[i] / weight[i];
      inverse += 1 / weight[i];
      value[i] = -1;
    }
    // With nothing left to average the result is NaN, which SynthesizeCell treats as a row to
    // leave out.
    return inverse > 0 ? static_cast<float>(sum / inverse) : std::numeric_limits<float>::quiet_NaN();
  };
  // The first position of a set that holds a value names the merged row; takeSet empties the
  // others, so they are passed over when the scan reaches them.
  for (long h = 0; h < N; ++h)
    for (long k = range.First(h); k <= range.Last(h); ++k)
      if (value[at(h, k)] > -0.5) appendRow(h, k, takeSet(h, k));
  // Rows none of whose equivalents lie in the visited range join the set at its first member
  // inside it.
  for (const auto& r : source.mRows) {
    // The first pass tested just the values standing inside the range, so a value stored outside
    // it can still be waiting here.
    if (!(value[at(r.h, r.k)] > -0.5)) continue;
    long bestH = 0, bestK = 0;
    bool found = false;
    for (const auto& m : equiv2(r.h, r.k, setting))
      if (range.Holds(m.h, m.k) && (!found || m.h < bestH || (m.h == bestH && m.k < bestK)))
        bestH = m.h, bestK = m.k, found = true;
    // Without a member in the range the row keeps its own indices and is not lost.
    if (!found) bestH = r.h, bestK = r.k;
    // The set is taken from the source indices, where the value stands, though the row is filed
    // under the chosen ones.
    appendRow(bestH, bestK, takeSet(r.h, r.k));
  }
}

// Builds one unit cell by filling a complex array with the reflections and transforming it back.
// leftOut counts the rows that could not contribute.
std::unique_ptr<TImage> TDiffractionDataRows::SynthesizeCell(long& leftOut) const {
  leftOut = 0;
  long hmax = 0, kmax = 0;
  for (const auto& r : mRows) hmax = std::max(hmax, long(r.h)), kmax = std::max(kmax, long(r.k));
  for (const auto& r : mRows) hmax = std::max(hmax, long(-r.h)), kmax = std::max(kmax, long(-r.k));
  const double s = std::sin((180.0 - mGamma) * std::numbers::pi / 180);
  // Dividing by the sine widens the array for oblique cells, and the added 1 keeps a margin beyond
  // the highest index.
  const long nh = long(std::floor(double(hmax) / s + 1)), nk = long(std::floor(double(kmax) / s + 1));
  const auto powerOfTwo = [](long n) {
    // The smallest power of two, from 8 up, that holds indices −n to n below the Nyquist row: hmax
    // = 7 at 90° gives n = 8, needs 18 and gets 32.
    long p = 8;
    while (p < 2 * (n + 1)) p *= 2;
    return p;
  };
  const long W = powerOfTwo(nh), H = powerOfTwo(nk);
  TArray a(W, H, kComplexArray);
  for (const auto& r : mRows) {
    // usePhase is not consulted; a row needs to be included, to have a phase and to have a finite
    // amplitude.
    if (!r.include || r.phase == kNoReflectionPhase || !std::isfinite(r.amplitude)) {
      ++leftOut;
      continue;
    }
    const double phi = double(r.phase) * std::numbers::pi / 180;
    float* p = a.GetRealHK(r.h, r.k);
    float* q = a.GetRealHK(-r.h, -r.k);
    p[0] = static_cast<float>(r.amplitude * std::cos(phi));
    p[1] = static_cast<float>(r.amplitude * std::sin(phi));
    // Writing the conjugate at the mate makes the synthesised density real, and lets a table of
    // one half plane fill the whole array.
    q[0] = p[0];
    q[1] = -p[1];
  }
  a.IFFT(false, false);
  auto image = std::make_unique<TImage>(&a, mGamma);
  // The array spans exactly one cell, so a pixel is the cell edge divided by the number of
  // samples.
  image->mXScale = mCellA / float(W);
  image->mYScale = mCellB / float(H);
  return image;
}

std::unique_ptr<TImage> TDiffractionDataRows::CreateImageFromDiffractionData(long& leftOut) const {
  auto image = SynthesizeCell(leftOut);
  // Repeating needs the image to be exactly one cell, so it comes before the steps that change
  // angle and sampling.
  image->Repeat(3, 3);
  if (std::fabs(image->mGamma - 90) > 0.001f) image->AdjustAngle();
  // Tested after the angle step, so it compares the scales that step leaves behind.
  if (image->mXScale != image->mYScale) image->AdjustSampling();
  image->SetName(std::string(PlaneGroupSettingOfCode(std::clamp(mPlaneGroup, 1, 22)).symbol));
  return image;
}
