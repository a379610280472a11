// Which lattice place an image of a crystal belongs at: the lattice's translation measured in an
// image, and the evidence of what is not periodic for a place a cell away, on lattices drawn here
// with a known cell.

#include "reconstruction/LatticePlaces.h"

#include "numeric/TArray.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

constexpr long kSide = 128;

// Gaussian columns (σ 1.75 pixels) of height 0.3 on a background of 1 at the corners of square
// cells of `cell` pixels from the origin, each column taken at its nearest image (so the field's
// edges break the lattice where it holds no whole number of cells); with `vacancy` the column
// nearest the field's centre is left out. The whole content moved by `moved` pixels along x,
// cyclically.
TArray Lattice(double cell, bool vacancy, double moved = 0) {
  TArray a(kSide, kSide);
  const double centre = std::round(0.5 * kSide / cell) * cell;
  for (long y = 0; y < kSide; ++y)
    for (long x = 0; x < kSide; ++x) {
      // Where the pixel lay before the move.
      const double px = std::fmod(double(x) - moved + 10.0 * kSide, double(kSide));
      const double dx = std::remainder(px, cell), dy = std::remainder(double(y), cell);
      double v = 1 + 0.3 * std::exp(-(dx * dx + dy * dy) / (2 * 1.75 * 1.75));
      if (vacancy) {
        const double vx = std::remainder(px - centre, double(kSide)), vy = double(y) - centre;
        v -= 0.3 * std::exp(-(vx * vx + vy * vy) / (2 * 1.75 * 1.75));
      }
      a.mData[x + y * kSide] = float(v);
    }
  return a;
}

TArray WithNoise(TArray a, double sigma, unsigned seed) {
  std::mt19937 random(seed);
  std::normal_distribution<double> noise(0, sigma);
  for (long i = 0; i < a.mCount; ++i) a.mData[i] = float(a.mData[i] + noise(random));
  return a;
}

const numeric::Rect kWhole{0, 0, kSide, kSide};
const numeric::Rect kCentre{32, 32, 96, 96};

}  // namespace

// The cell of 3.905 Å at 0.2 Å a pixel is 19.525 pixels: refined from a guess 0.4 pixel off over
// the centre of a field of 6.6 cells, whose edges do not repeat.
TEST(LatticePlaces, RefinesALatticeTranslationToTheCell) {
  const TArray image = Lattice(19.525, false);
  const TImageShift a = RefineTranslation(image, {19.2f, 0.25f}, kCentre);
  EXPECT_NEAR(a.dx, 19.525, 0.005);
  EXPECT_NEAR(a.dy, 0.0, 0.005);
  const TLatticeBasis basis = FindLatticeBasis(image, {{0.1f, 19.4f}, {19.3f, 19.6f}, {19.6f, -0.2f}}, kCentre);
  ASSERT_TRUE(basis.found);
  EXPECT_NEAR(basis.a.dx, 0.0, 0.005);
  EXPECT_NEAR(basis.a.dy, 19.525, 0.005);
  EXPECT_NEAR(basis.b.dx, 19.525, 0.005);  // the shortest 30° or more from a, not the diagonal
  EXPECT_NEAR(basis.b.dy, 0.0, 0.005);
  // Two of each, no longer than 30 pixels: the four sides and the four diagonals.
  EXPECT_EQ(LatticeTranslations(basis, 2, 30).size(), 8u);
}

// The measured image is the predicted one moved by `moved` (0: where it lies), with noise of 0.01;
// the evidence, in standard deviations, for the place one cell along x.
struct TPlaceCase {
  const char* name;
  double cell;
  bool vacancy;
  float moved;    // [cells] along x
  double atMost;  // the evidence lies within [atLeast, atMost]
  double atLeast;
  bool stays = false;  // the evidence for where the image lies leaves no doubt at any place
};

class LatticePlaceEvidence : public testing::TestWithParam<TPlaceCase> {};

TEST_P(LatticePlaceEvidence, WeighsWhatIsNotPeriodicAgainstTheNoise) {
  const TPlaceCase& c = GetParam();
  const TArray predicted = Lattice(c.cell, c.vacancy);
  const float cell = float(c.cell);
  const TArray measured = WithNoise(Lattice(c.cell, c.vacancy, c.moved * c.cell), 0.01, 7);
  const std::vector<TImageShift> places{{cell, 0}, {-cell, 0}, {cell, cell}};
  const std::vector<double> e = PlaceEvidences(predicted, measured, places, 1e-4, kWhole);
  ASSERT_EQ(e.size(), 3u);
  EXPECT_LE(e[0], c.atMost);
  EXPECT_GE(e[0], c.atLeast);
  // The bounds from the spectra hold the evidence of every place.
  const std::vector<TEvidenceBounds> bounds = PlaceEvidenceBounds(predicted, measured, places, 1e-4);
  ASSERT_EQ(bounds.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_LE(bounds[i].least, e[i] + 1e-3) << i;
    EXPECT_GE(bounds[i].most, e[i] - 1e-3) << i;
  }
  EXPECT_EQ(StaysInPlace(predicted, measured, places, 1e-4), c.stays);
}

INSTANTIATE_TEST_SUITE_P(Cases, LatticePlaceEvidence,
                         testing::Values(
                             // A vacancy a cell from where the prediction has it: decisively the place a cell along.
                             TPlaceCase{"vacancy_moved", 19.525, true, 1, -20, -1e9},
                             // The image where it lies: the place a cell along is decisively rejected.
                             TPlaceCase{"vacancy_in_place", 19.525, true, 0, 1e9, 20, true},
                             // The image a fraction of a pixel off the cell: still the place a cell along.
                             TPlaceCase{"vacancy_moved_off_the_pixel", 19.525, true, 1.013f, -20, -1e9},
                             // A perfect crystal whose field holds 8 whole cells: nothing tells the places apart.
                             TPlaceCase{"whole_cells", 16.0, false, 0, 3, -3},
                             TPlaceCase{"whole_cells_moved", 16.0, false, 1, 3, -3},
                             // A field of 6.6 cells: its edges, which the translation moves, tell them apart.
                             TPlaceCase{"field_edges", 19.525, false, 1, -5, -1e9},
                             TPlaceCase{"field_edges_in_place", 19.525, false, 0, 1e9, 5, true}),
                         [](const testing::TestParamInfo<TPlaceCase>& info) { return std::string(info.param.name); });
