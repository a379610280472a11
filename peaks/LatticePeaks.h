#pragma once
// Diffraction spots at the points of a lattice laid over an image: the lattice points inside the
// image and inside a resolution circle about the origin are visited row by row, and a spot is
// measured at each by the peak criterion (the pixel against the image mean, or a bright core
// against a ring around it).

#include <functional>
#include <memory>
#include <vector>

#include "peaks/TPeakList.h"
#include "peaks/DiffractionSpotCriteria.h"

class TArray;
class TLattice;

// The radius of the resolution circle [pixels]: 0 until a window sets it.
extern float gDiffractionAperture;

// min(aperture, the origin's distances to the even-sized image's edges, W/2, H/2).
float LatticeResolutionRadius(const TLattice& lattice, long width, long height);
// Visits the lattice points (n, m) inside the image (edges included) row by row: n = 0, 1, …
// then −1, −2, …, each direction ending at the first row whose m = 0 point is outside; within a
// row m = 0, 1, … then −1, −2, … up to the first point outside. Only points strictly inside the
// resolution circle reach visit.
void SweepLatticePoints(const TLattice& lattice, long width, long height,
                        const std::function<void(float x, float y, long n, long m)>& visit);
// The same sweep with the points placed by point(n, m, x, y) and a sweep rectangle (both edges
// included) in place of the image; the resolution circle stays about the lattice origin.
struct TSweepRect {
  float left, top, right, bottom;
};
void SweepLatticePoints(const TLattice& lattice, long width, long height, TSweepRect rect,
                        const std::function<void(long n, long m, float& x, float& y)>& point,
                        const std::function<void(float x, float y, long n, long m)>& visit);

// The spot test at one point of the image (real, or complex read as modulus); 0 for no peak.
// The ring test may move the point to the brightest pixel within two pixels.
float FindLatticePeak(const TArray& image, float& x, float& y, float radius, int criterion);
// The spots at the lattice points with the search radius min(|u|, |v|)/3 and the criteria's
// peakCriteria (1: the pixel against the image mean; 2: the ring test); null when none.
std::unique_ptr<TPeakList> FindDiffractionSpotsAtLatticePoints(const TArray& image, const TLattice& lattice,
                                                               const TSpotCriteria& criteria = RememberedSpotCriteria());

// The value test at one lattice point: the display value at the nearest pixel when it is not
// below the image's mean (given), else 0.
float FindLatticePeak(const TArray& image, float x, float y, double mean);
// With gPeakForm 0 the point moves to the brightest of the 3 × 3 pixels about it (else to its
// nearest pixel); its value when not below the image's mean, else 0.
float FindFTLatticePeak(const TArray& image, float& x, float& y);
// The lattice points of the sweep whose pixel is not below the image mean, at the points
// themselves with their indices; null with "Found 0 peaks", or with a message when a lattice
// vector is shorter than a pixel.
std::unique_ptr<TPeakList> FindPeaksAtLatticePoints(const TArray& image, const TLattice& lattice);
// The walk from peak to peak: every step along v is predicted from where the last peak was
// found (rows along u from each row's first peak), searching min(|u|, |v|)/3 (at most 3)
// pixels about each point inside the resolution circle, so a bent or stretched lattice is
// followed. Null when nothing is found or a vector is shorter than a pixel.
std::unique_ptr<TPeakList> FindPeaksAlongLattice(const TArray& image, const TLattice& lattice, bool requireAboveMean);
