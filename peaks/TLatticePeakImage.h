#pragma once
// The peaks of a lattice image laid on the grid of its lattice points: for every point that
// received a peak, the ideal position, the peak position, the displacement between them and a
// local distortion tensor from the displacement differences to the next occupied point along each
// lattice direction; from the tensor the principal strains with their directions and the rotation
// angle. The displacement analysis shows them as arrows and as maps in which every pixel takes
// the value of its nearest peak.
//
// Cell (n, m) of the grid is at column n − minN, row m − minM. Positions are image pixels.

#include "peaks/DisplacementAnalysis.h"
#include "peaks/TLattice.h"
#include "app/TObject.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TImage;
struct TPeakArray;

// e1 ≥ e2 with the directions θ1, θ2 [radians] of their axes.
struct TPrincipalStrain {
  float e1 = 0, theta1 = 0, theta2 = 0, e2 = 0;
};

struct TLatticePeak {
  bool valid = false;
  float latticeX = 0, latticeY = 0;  // the lattice point
  float imageX = 0, imageY = 0;      // the peak
  int n = 0, m = 0;
  // Distortion tensor: [0][0] εxx, [0][1] εxy, [1][0] εyx, [1][1] εyy.
  float strain[2][2] = {{0, 0}, {0, 0}};
  float displacementX = 0, displacementY = 0;  // peak − lattice point

  // ½·atan2(2s, εxx − εyy), s the mean of the off-diagonal terms [radians].
  float rotationAngle() const;
  TPrincipalStrain principalStrain() const;
};

// A peak of a zone map: its position [pixels] and the value its zone takes.
struct TMapSite {
  float x, y, value;
};
// For every pixel of a w × h map (row by row) the index of the nearest site, the first in order
// among equally near ones; -1 without sites. Each tile of about `cell` pixels tries only the few
// sites that can be nearest to one of its pixels; the rows of tiles run on all cores.
std::vector<std::int32_t> NearestSiteLabels(const std::vector<TMapSite>& sites, long w, long h, float cell);
// The same by trying every site at every pixel.
std::vector<std::int32_t> BruteNearestSiteLabels(const std::vector<TMapSite>& sites, long w, long h);

// The two principal-strain maps, "Principal Strain e1" and "Principal Strain e2".
struct TPrincipalStrainMaps {
  std::unique_ptr<TImage> e1, e2;
};

class TLatticePeakImage : public TObject {
public:
  // Every peak at its nearest lattice point (a later peak on the same point replaces an earlier
  // one); the shortest and longest displacement go to minDisplacementLength and maxDisplacementLength.
  // A lattice so fine that the peaks' indices span more than 2^24 points is refused with a
  // message (no cells).
  TLatticePeakImage(const TPeakArray& peaks, const TLattice& lattice, long imageWidth, long imageHeight);

  // The cell, or null outside the grid.
  TLatticePeak* latticePeak(int column, int row);
  const TLatticePeak* latticePeak(int column, int row) const;
  // The distortion tensor of a cell: zero outside the grid, for an empty cell and for a cell
  // without an occupied neighbour further along both its row and its column.
  void calculateStrain(int column, int row, float tensor[2][2]) const;
  // Half the longer lattice vector: displacements longer than that get no arrow.
  float maxDisplacement() const;

  // Arrows from the peaks: the displacements ×displacementScale, and the principal axes of
  // the strain, `length` long (or e × displacementScale / mean e of the cells when length ≤ 0).
  std::vector<TDisplacementArrow> displacementVectors() const;
  std::vector<TDisplacementArrow> principalStrainVector1(float length) const;
  std::vector<TDisplacementArrow> principalStrainVector2(float length) const;
  // Float maps of the size given: every pixel the e1 (and e2) of the nearest peak (peak positions
  // truncated to whole pixels; among equally near peaks the first, row by row, wins).
  TPrincipalStrainMaps PrincipalStrainMaps(long width, long height) const;
  // "Rotation Angle": every pixel the rotationAngle of the nearest peak, as above.
  std::unique_ptr<TImage> RotationMap(long width, long height) const;
  // Arrows (εxx, εyy) from the peaks, ×displacementScale / mean max(|εxx|, |εyy|); none when
  // every tensor is zero.
  std::vector<TDisplacementArrow> strainVectors() const;

  int columns = 0, rows = 0;
  int minN = 0, minM = 0;
  long imageWidth = 0, imageHeight = 0;
  float minDisplacementLength = 10000, maxDisplacementLength = -1;
  // Arrow length [pixels] per pixel of displacement: the displacement analysis's option.
  float displacementScale = 10.0f;
  std::vector<TLatticePeak> peaks;  // columns × rows cells, row by row
  TLattice lattice;

private:
  std::vector<TDisplacementArrow> PrincipalVectors(float length, bool first) const;
  std::vector<TMapSite> CellSites(bool truncate, const std::function<float(const TLatticePeak&)>& value) const;
  std::unique_ptr<TImage> ZoneMap(long width, long height, const std::vector<TMapSite>& sites, const char* name) const;
};
