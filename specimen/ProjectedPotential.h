#pragma once
// The projected potential of a cell (or of one slab of it) on a calculation grid: the electron
// scattering factors of its atoms summed into Fourier coefficients h a* + k b* inside the largest
// circle the grid holds, then transformed back (unscaled) to volts at the nx x ny sample points.

#include <complex>
#include <cstddef>
#include <memory>
#include <vector>

#include "numeric/TReciprocalCell2D.h"
#include "specimen/Absorption.h"
#include "specimen/ScatteringFactors.h"
#include "app/StopRequests.h"

class TArray;

// One atom as the potential reads it: fractional x, y, z in the specimen cell, its type (from 1)
// and atomic number for the scattering factor, its Debye-Waller B (A^2) and occupancy.
struct TPotentialAtom {
  double x = 0, y = 0, z = 0;
  short type = 1;
  short atomicNumber = 0;
  float thermal = 0;
  float occupancy = 1;
};

// The reciprocal cell and the cell volume (A^3). cosGamma is minus the cosine of the angle
// between a* and b* (the angle of the projection); c* and its angles enter only the coefficients
// with a component along the beam.
struct TPotentialCell {
  double aStar = 0, bStar = 0;
  double cosGamma = 0, sinGamma = 1;
  double volume = 0;
  double cStar = 0;
  double cosAlphaStar = 0, cosBetaStar = 0;  // angles b*-c* and a*-c*
  // |h a* + k b* + l c*|^2 [1/A^2].
  double G2(double h, double k, double l) const {
    return G2OfComponents(h * aStar, k * bStar, l * cStar, cosAlphaStar, cosBetaStar, -cosGamma);
  }
  bool operator==(const TPotentialCell&) const = default;
};

// A harmonic along the beam: coefficient (h, k, l) of the cell enters coefficient (h, k) of the
// result with the given weight.
struct TPotentialHarmonic {
  int l = 0;
  std::complex<double> weight{1.0, 0.0};
};

// One coefficient of a potential as computed, in volts: the elastic sum and the absorptive and
// inelastic sums (already times the conversion), at specimen indices h, k and |g| [1/Å].
struct TPotentialTerm {
  long h = 0, k = 0;
  double g = 0;
  std::complex<double> elastic, absorptive, inelastic;
};


// The scattering factors of every coefficient of a grid, kept between calls that share the grid,
// the cell and the cut-off (the slices and frozen-phonon snapshots of one cell): each factor is
// then evaluated once rather than once per call. A cache is checked against the factors it is
// used with and rebuilt when they or the grid changed; one cache serves one thread at a time.
class TPotentialFactorCache {
public:
  TPotentialFactorCache();
  ~TPotentialFactorCache();
  TPotentialFactorCache(const TPotentialFactorCache&) = delete;
  TPotentialFactorCache& operator=(const TPotentialFactorCache&) = delete;
  // Forgets every factor.
  void Clear();
  // The bytes its tables hold.
  std::size_t KeptBytes() const;

  struct TData;
  TData& Data() { return *mData; }

private:
  std::unique_ptr<TData> mData;
};

// Slabs of a cell along the beam. The beam travels against the cell's c (the zone axis points
// back towards the source) and enters the cell at its top face, fractional height 1, which is
// height 0 of the cell above: slab 0 of n is the one it meets first. An atom at height z lies at
// the depth 1 − z below the top face (0 for z = 0) and belongs to the slab holding that depth;
// one on a boundary, or less than kSlabBoundaryTolerance above it, belongs to the slab below.
inline constexpr double kSlabBoundaryTolerance = 1e-4;  // [Å]
// Depth below the top face as a fraction of the cell, in [0, 1), of an atom at fractional height
// `height` along c.
double DepthBelowTopFace(double height);
// The slab (0 … slabs − 1) of an atom at fractional height `height` of a cell whose edge along
// the beam is `cellHeight` [Å] (0: no boundary tolerance).
int SlabOfHeight(double height, int slabs, double cellHeight);
// The length [Å] of the cell's edge along the beam, V a* b* sin γ*; 0 when the cell is not set.
double CellHeightOf(const TPotentialCell& cell);

// How the structure-factor sums Σ occupancy e^(−2πi g·r) over the atoms are formed: chosen by an
// estimate of the cost of each way for the atoms and coefficients at hand, or always one way
// (for checks of one against the other). Both give the same sums to about 1e−7 of the largest.
enum class TStructureFactorSum {
  kChosen,
  kDirect,      // term by term, atoms × coefficients
  kNonUniform,  // per kind of atom, one non-uniform Fourier transform of its positions
};

struct TPotentialRequest {
  // Atoms with zLow <= z < zHigh are summed, or, when `slab` is 0 or more, the atoms of that slab
  // of slabCount (SlabOfHeight); the coefficients are 47.874 / volume times the structure-factor
  // sum, times slabCount for a slab of 1/slabCount of the cell.
  double zLow = 0, zHigh = 1;
  int slabCount = 1;
  int slab = -1;
  // Only for the whole cell of a centrosymmetric crystal: imaginary parts are not written.
  bool dropImaginary = false;
  // When false, the array is left holding the coefficients (for checks and later stages).
  bool transform = true;
  // The harmonics along the beam that are summed into each coefficient (all atoms of the range
  // take part in each); empty means l = 0 with weight 1, the projection. Each harmonic is cut
  // off by its own |g|; the coefficient (h, k) itself is written when its in-plane |g| is inside.
  // Unless allColumns is set, the coefficient (-h, -k) is written as the complex conjugate, which
  // needs the weight of -l to be the conjugate of that of l.
  std::vector<TPotentialHarmonic> harmonics;
  // Every (h, k) is computed directly and nothing is mirrored (one layer l of a volume).
  bool allColumns = false;
  // The cut-off [1/A] when positive; otherwise the largest circle the grid holds.
  double gMax = -1;

  TAbsorptionKind absorption = TAbsorptionKind::kNone;
  double absorptionPercent = 0;  // for kProportional
  // With an absorption kind: the inelastic (Lenz model) absorption added to the zero beam.
  bool inelastic = false;
  double voltage = 300;         // [kV]
  double wavelength = 0.0197;   // [Å]

  // When set, receives the coefficients whose elastic magnitude exceeds strongThreshold [V], in
  // the order computed, at most maxStrongTerms of them.
  std::vector<TPotentialTerm>* strongTerms = nullptr;
  double strongThreshold = 0.1;
  std::size_t maxStrongTerms = 400;
  // Progress on the status line: "Potential: n Perc. completed", or with the slice of a sequence
  // "Potential [slice of slices]: ..." when progressSlices > 0, or "Potential(slice): ..." when
  // sliceOfCellProgress is set.
  bool reportProgress = false;
  int progressSlice = 0, progressSlices = 0;
  bool sliceOfCellProgress = false;
  // When set (and absorption is not computed), the factors are taken from and kept in it.
  TPotentialFactorCache* factorCache = nullptr;
  TStructureFactorSum structureFactorSum = TStructureFactorSum::kChosen;
};

// The conversion from a structure-factor sum in A to volts: 47.874 / volume for the whole cell.
inline constexpr double kPotentialConversion = 47.874;

// Fills `potential` (a complex array of the calculation size). False, with a message and the
// array left at 0, when the grid or the cell cannot be used; false when aborted. An empty atom
// list gives true and a zero array.
bool CalculateProjectedPotential(TArray& potential, const TPotentialCell& cell, const std::vector<TPotentialAtom>& atoms,
                                 const TScatteringParameters& factors, const TPotentialRequest& request, std::stop_token runStop = CurrentStop());
