// The editable reflection table's rows: which reflections are listed and how they group by plane
// group, the typed calibration, amplitudes and phases of a group, the marks and the two files.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "SymmetricMotifs.h"
#include "peaks/TPeakMotifOptions.h"
#include "peaks/LatticePeaks.h"
#include "cip/TDiffractionDataRows.h"
#include "cip/TDiffractionPeaks.h"
#include "crystal/PlaneGroup.h"
#include "image/TImage.h"
#include "peaks/TLattice.h"

namespace {

struct TSpotValue {
  long h, k;
  float value;
};

// Spots on a square reciprocal cell of 20 pixels at 0.01 1/Å a pixel: a* = b* = 0.2 1/Å.
TDiffractionPeaks SquareCellSpots(const std::vector<TSpotValue>& spots, bool friedel) {
  TPeakList list;
  for (const TSpotValue& s : spots) list.AppendPeak({0, 0, s.value, s.h, s.k, 0});
  TLattice l;
  l.origin.x = l.origin.y = 128, l.u.x = 20, l.v.y = 20;
  return TDiffractionPeaks(list, l, 0.01f, friedel);
}

const TDiffractionDataRow* FindRow(const TDiffractionDataRows& t, int h, int k) {
  for (const TDiffractionDataRow& r : t.mRows)
    if (r.h == h && r.k == k) return &r;
  return nullptr;
}

TEST(DiffractionDataRows, ListsAmplitudesOfPositiveIntensitiesOverTheCodesScan) {
  const TDiffractionPeaks list = SquareCellSpots({{1, 0, 16}, {1, 2, 9}, {-1, -2, 9}, {2, 0, 0}, {0, 3, -4}}, false);
  const TDiffractionDataRows p1 = TDiffractionDataRows::FromReflections(list, 1, false);
  ASSERT_EQ(p1.mRows.size(), 3u);  // zero and negative intensities give no row
  const TDiffractionDataRow* r10 = FindRow(p1, 1, 0);
  ASSERT_NE(r10, nullptr);
  EXPECT_FLOAT_EQ(r10->amplitude, 4);
  EXPECT_NEAR(r10->dStar, 0.2f, 1e-6);
  EXPECT_EQ(r10->phase, kNoReflectionPhase);
  EXPECT_TRUE(r10->include);
  EXPECT_FALSE(r10->usePhase);
  // p1 over the whole plane: a Friedel pair is two rows in two groups.
  ASSERT_NE(FindRow(p1, 1, 2), nullptr);
  ASSERT_NE(FindRow(p1, -1, -2), nullptr);
  EXPECT_NE(FindRow(p1, 1, 2)->group, FindRow(p1, -1, -2)->group);
  EXPECT_NEAR(FindRow(p1, 1, 2)->dStar, 0.2f * std::sqrt(5.0f), 1e-6);
  // With Friedel mates only the half plane is listed.
  const TDiffractionDataRows p1f = TDiffractionDataRows::FromReflections(list, 1, true);
  EXPECT_EQ(p1f.mRows.size(), 2u);
  EXPECT_EQ(FindRow(p1f, -1, -2), nullptr);
  // Sorted on rising d*.
  for (std::size_t i = 1; i < p1.mRows.size(); ++i) EXPECT_LE(p1.mRows[i - 1].dStar, p1.mRows[i].dStar);
}

TEST(DiffractionDataRows, SymmetryMatesShareAGroup) {
  // pm: (−2, 3) comes first in the scan and hands its group to (2, 3).
  const TDiffractionPeaks list = SquareCellSpots({{-2, 3, 4}, {2, 3, 9}, {1, 1, 4}, {3, 1, 25}}, false);
  const TDiffractionDataRows pm = TDiffractionDataRows::FromReflections(list, 3, false);
  ASSERT_EQ(pm.mRows.size(), 4u);
  EXPECT_EQ(FindRow(pm, -2, 3)->group, FindRow(pm, 2, 3)->group);
  EXPECT_NE(FindRow(pm, 1, 1)->group, FindRow(pm, 3, 1)->group);
  // Groups run 1, 2, … down the table, rows of one group next to each other.
  std::vector<std::int32_t> groups;
  for (const auto& r : pm.mRows) groups.push_back(r.group);
  EXPECT_EQ(groups, (std::vector<std::int32_t>{1, 2, 3, 3}));
  // Square groups idealise the cell: a* = b* = mean, real edges 1/a*.
  const TDiffractionDataRows p4 = TDiffractionDataRows::FromReflections(list, 14, false);
  EXPECT_NEAR(p4.mCellA, 5, 1e-4);
  EXPECT_FLOAT_EQ(p4.mGamma, 90);
}

TEST(DiffractionDataRows, EditsCalibrationAmplitudesAndPhasesOfAGroup) {
  const TDiffractionPeaks list = SquareCellSpots({{2, 1, 4}, {-2, 1, 9}, {5, 0, 1}}, false);
  struct Case {
    int code;
    float phaseOfMate;
  };
  // 30° typed for (2, 1): p2gg turns its mate (−2, 1) by 180° (h + k odd), p2mm keeps it.
  for (const Case c : {Case{12, 210}, Case{9, 30}}) {
    SCOPED_TRACE(c.code);
    TDiffractionDataRows t = TDiffractionDataRows::FromReflections(list, c.code, true);
    const long row21 = FindRow(t, 2, 1) - t.mRows.data() + 1;
    ASSERT_TRUE(t.SetCellText(row21, 4, "30"));
    EXPECT_FLOAT_EQ(FindRow(t, 2, 1)->phase, 30);
    EXPECT_FLOAT_EQ(FindRow(t, -2, 1)->phase, c.phaseOfMate);
    EXPECT_EQ(FindRow(t, 5, 0)->phase, kNoReflectionPhase);
    ASSERT_TRUE(t.SetCellText(row21, 3, "7.5"));
    EXPECT_FLOAT_EQ(FindRow(t, -2, 1)->amplitude, 7.5f);
    EXPECT_FLOAT_EQ(FindRow(t, 5, 0)->amplitude, 1);
    t.SetUseAllPhases(true);
    EXPECT_TRUE(FindRow(t, -2, 1)->usePhase);
    EXPECT_FALSE(FindRow(t, 5, 0)->usePhase);  // no phase to use
    ASSERT_TRUE(t.SetCellText(row21, 4, "-"));
    EXPECT_EQ(FindRow(t, -2, 1)->phase, kNoReflectionPhase);
    EXPECT_EQ(t.CellText(row21, 4), "");
  }
  // A typed d* of half the row's rescales every row and doubles the real cell.
  TDiffractionDataRows t = TDiffractionDataRows::FromReflections(list, 9, true);
  const long row50 = FindRow(t, 5, 0) - t.mRows.data() + 1;
  ASSERT_NEAR(FindRow(t, 5, 0)->dStar, 1.0f, 1e-6);
  const float cellA = t.mCellA, dStar21 = FindRow(t, 2, 1)->dStar;
  ASSERT_TRUE(t.SetCellText(row50, 2, "0.5"));
  EXPECT_NEAR(t.mCellA, 2 * cellA, 1e-5);
  EXPECT_NEAR(FindRow(t, 2, 1)->dStar, dStar21 / 2, 1e-6);
  EXPECT_EQ(t.mCalibrationUnit, 4);
  // Texts that are not numbers, empty texts and a d* of 0 change nothing.
  for (const char* bad : {"", "abc", "3x", "0"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(t.SetCellText(row50, 2, bad));
  }
  EXPECT_FALSE(t.SetCellText(row50, 3, "many"));
  EXPECT_NEAR(t.mCellA, 2 * cellA, 1e-5);
}

TEST(DiffractionDataRows, FilesWriteOneLinePerRow) {
  TDiffractionDataRows t = TDiffractionDataRows::FromReflections(SquareCellSpots({{1, 0, 1225}, {0, 2, 4}}, true), 1, true);
  ASSERT_EQ(t.mRows.size(), 2u);
  ASSERT_TRUE(t.SetCellText(1, 4, "-12"));
  t.mRows[1].include = false;
  EXPECT_EQ(t.Text(),
            "h\tk\tu\t     Amp\tPhase\tInclude\tUse Phase\n"
            "1\t0\t0.20\t        35\t-12.00\t  Yes\t   No\n"
            "0\t2\t0.40\t         2\t  0\t   No\t   No\n");
  EXPECT_EQ(t.HKLText().rfind("h\tk\tl\t     Amp\tPhase\tInclude\tUse Phase\n1\t0\t0\t        35\t", 0), 0u);
  EXPECT_EQ(t.CellText(1, 1), "[  1,  0]");
  EXPECT_EQ(t.CellText(2, 5), "Include");
  EXPECT_EQ(t.CellText(1, 6), "Fixed");
}

}  // namespace

namespace {

// The phase typed for one reflection, carried to each member of its set, must be the phase a
// cell of that symmetry really has there: checked on the transforms of random cells made
// symmetric in p2, p4, p4mm and p4gm about the origin.
TEST(DiffractionDataRows, RelatedPhasesAgreeWithSymmetricCells) {
  using namespace symmetric_motifs;
  struct TCase {
    int group, code;
  };
  for (const TCase c : {TCase{2, 2}, TCase{10, 14}, TCase{11, 15}, TCase{12, 16}}) {
    SCOPED_TRACE(c.code);
    const TArray t = Motif(c.group, 0, 0, unsigned(c.code));
    const auto phase = [&t](long h, long k) {
      return std::atan2(t.GetImagHK(Wrap(h), Wrap(k))[0], t.GetRealHK(Wrap(h), Wrap(k))[0]) * 180 / std::numbers::pi;
    };
    const auto modulus = [&t](long h, long k) { return std::hypot(t.GetImagHK(Wrap(h), Wrap(k))[0], t.GetRealHK(Wrap(h), Wrap(k))[0]); };
    int checked = 0;
    for (int h0 = -5; h0 <= 5; ++h0)
      for (int k0 = -5; k0 <= 5; ++k0) {
        if (modulus(h0, k0) < 1) continue;
        for (const auto& m : equiv2(h0, k0, PlaneGroupSettingOfCode(c.code))) {
          if (!IsPresent(m.relation)) continue;
          const double related = SymmetryRelatedPhase(h0, k0, int(m.h), int(m.k), float(phase(h0, k0)), c.code);
          EXPECT_NEAR(std::remainder(related - phase(m.h, m.k), 360.0), 0, 0.05)
              << "(" << h0 << "," << k0 << ") -> (" << m.h << "," << m.k << ")";
          ++checked;
        }
      }
    EXPECT_GT(checked, 100);
  }
}

}  // namespace

namespace {

TDiffractionDataRows TableOf(std::vector<TDiffractionDataRow> rows) {
  TDiffractionDataRows t;
  t.mRows = std::move(rows);
  t.mCellA = 10, t.mCellB = 8, t.mGamma = 90;
  t.mCalibrationUnit = 3;
  return t;
}

TDiffractionDataRow Row(int h, int k, float amplitude, float phase = kNoReflectionPhase, bool include = true) {
  TDiffractionDataRow r;
  r.h = h, r.k = k, r.amplitude = amplitude, r.phase = phase, r.include = include;
  return r;
}

TEST(SymmetrisedTable, EquivalentsBecomeOneRowWithTheirMean) {
  const TDiffractionDataRows mirror = TableOf({Row(2, 1, 9), Row(-2, 1, 16), Row(0, 3, 4)});
  struct TCase {
    bool weighted;
    float mean;
  };
  // Equal weights: (9 + 16) / 2; weights 1/3 and 1/4: (9/3 + 16/4) / (1/3 + 1/4) = 12.
  for (const TCase c : {TCase{false, 12.5f}, TCase{true, 12.0f}}) {
    const TDiffractionDataRows pm = TDiffractionDataRows::Symmetrized(mirror, 3, c.weighted);
    ASSERT_EQ(pm.mRows.size(), 2u);
    const TDiffractionDataRow* r = FindRow(pm, 2, 1);
    ASSERT_TRUE(r);
    EXPECT_FLOAT_EQ(r->amplitude, c.mean);
    EXPECT_NEAR(r->dStar, std::hypot(2 / 10.0, 1 / 8.0), 1e-6);
    EXPECT_EQ(r->phase, kNoReflectionPhase);
    EXPECT_TRUE(r->include);
    EXPECT_FLOAT_EQ(FindRow(pm, 0, 3)->amplitude, 4);  // alone in its set: its own amplitude
    EXPECT_EQ(pm.mCalibrationUnit, 3);
    EXPECT_EQ(pm.mPlaneGroup, 3);
  }
  // p2: a Friedel pair becomes one row in the half plane h ≥ 0; a row whose mate is missing and
  // which lies outside the half plane is carried to its mate's place.
  const TDiffractionDataRows pair = TDiffractionDataRows::Symmetrized(TableOf({Row(2, -1, 3), Row(-2, 1, 5)}), 2);
  ASSERT_EQ(pair.mRows.size(), 1u);
  EXPECT_FLOAT_EQ(FindRow(pair, 2, -1)->amplitude, 4);
  const TDiffractionDataRows lone = TDiffractionDataRows::Symmetrized(TableOf({Row(-2, 1, 5), Row(1, 0, 2)}), 2);
  ASSERT_EQ(lone.mRows.size(), 2u);
  ASSERT_TRUE(FindRow(lone, 2, -1));
  EXPECT_FLOAT_EQ(FindRow(lone, 2, -1)->amplitude, 5);
  EXPECT_TRUE(TDiffractionDataRows::Symmetrized(TableOf({}), 15).mRows.empty());
  // p4mm: the square cell takes the mean edge; the eight images of (2, 1) are one row.
  std::vector<TDiffractionDataRow> square;
  for (const auto& [h, k] : std::vector<std::pair<int, int>>{{2, 1}, {-2, 1}, {2, -1}, {-2, -1}, {1, 2}, {-1, 2}, {1, -2}, {-1, -2}})
    square.push_back(Row(h, k, float(h + 3 * k + 10)));
  const TDiffractionDataRows p4m = TDiffractionDataRows::Symmetrized(TableOf(square), 15);
  ASSERT_EQ(p4m.mRows.size(), 1u);
  EXPECT_EQ(p4m.mRows[0].h, 2);
  EXPECT_EQ(p4m.mRows[0].k, 1);
  EXPECT_FLOAT_EQ(p4m.mRows[0].amplitude, 10);
  EXPECT_FLOAT_EQ(p4m.mCellA, 9);
}

TEST(SymmetrisedTable, SynthesisTakesIncludedRowsWithAPhase) {
  const TDiffractionDataRows t = TableOf({Row(1, 0, 3, 40), Row(0, 2, 2, -75), Row(2, 1, 1.5f, 0), Row(3, 3, 7),
                                          Row(1, 1, 9, 0, false)});
  long leftOut = -1;
  const auto cell = t.SynthesizeCell(leftOut);
  ASSERT_TRUE(cell);
  EXPECT_EQ(leftOut, 2);  // (3, 3) without a phase, (1, 1) excluded
  const long W = cell->mData->mWidth, H = cell->mData->mHeight;
  EXPECT_EQ(W, 16);  // holds ±4 (largest h / sin γ* + 1; left-out rows count for the size)
  EXPECT_FLOAT_EQ(cell->mXScale * float(W), 10);
  EXPECT_FLOAT_EQ(cell->mYScale * float(H), 8);
  for (long y = 0; y < H; ++y)
    for (long x = 0; x < W; ++x) {
      double expected = 0;
      for (const auto& r : {Row(1, 0, 3, 40), Row(0, 2, 2, -75), Row(2, 1, 1.5f, 0)})
        expected += 2 * r.amplitude *
                    std::cos(2 * std::numbers::pi * (double(r.h * x) / double(W) + double(r.k * y) / double(H)) +
                             r.phase * std::numbers::pi / 180);
      EXPECT_NEAR(cell->mData->mData[y * W + x], expected, 1e-5) << x << ", " << y;
    }
  const auto tiled = t.CreateImageFromDiffractionData(leftOut);
  EXPECT_EQ(tiled->mName, "p1  ");
  EXPECT_EQ(tiled->mData->mWidth, 3 * W);
}

}  // namespace
