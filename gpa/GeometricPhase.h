#pragma once
// The computations of geometric phase analysis, on plain float blocks of the analysed area
// (nx × ny pixels, x the column, y the row counted downwards from the top-left pixel).
//
// Spectrum positions are absolute pixels of the centred power spectrum, zero frequency at
// column nx div 2 and row ny div 2; a reflection at (Gx, Gy) has the frequency
// ((Gx − nx div 2)/nx, (Gy − ny div 2)/ny) [cycles per pixel]. The phase of reflection g at a
// lattice displaced by u is −2π g·u. Images whose y component is stored "upwards" carry the
// opposite sign of the row-down solution, so that a positive value points up the screen.
//
// Every pixel pass runs on all cores in fixed blocks of rows; results do not depend on the number
// of threads. Refusals (collinear or singular vectors, too small a region) are reported with
// PutMessage and return false or an empty result, leaving the outputs untouched.

#include "gpa/GeometricPhaseOptions.h"
#include "numeric/FloatBlock.h"
#include "numeric/Rect.h"

#include <optional>
#include <vector>

namespace gpa {

// Wraps into [−π, π]: v − 2π·near(v / 2π).
float WrapPhase(float v);

// Adds a to every value and wraps the sum into [−π, π].
void AddPhase(float* values, long count, float a);

// The profile of a line on a real width × height image, one sample per pixel of its length
// (N = near(L) samples from (x1, y1) towards (x2, y2), the end point itself not sampled), each the
// mean of 2·(w div 2) + 1 pixels across the line (nearest pixels); pixels outside the image are not
// counted and a sample with none inside is 0. End points are first clamped to the image.
std::vector<float> LineTraceProfile(const float* pixels, long width, long height, float x1, float y1, float x2,
                                    float y2, int lineWidth);

// ---- Fourier masks ----------------------------------------------------------------------------
// Each overwrites the whole width × height real block with a mask centred on (cx, cy) [pixels],
// distances measured as round in reciprocal space: d² = (i − cx)² + ((k − cy)·q)², q the ratio of
// the reciprocal pixel size along y to that along x.
// 1 where r² ≥ d², else 0.
void CreateCircularMask(float* mask, long width, long height, float cx, float cy, float r, float q);
// exp(−d²/s²) inside d < 2s, 0 from 2s on.
void CreateGaussianMask(float* mask, long width, long height, float cx, float cy, float s, float q);
// 1 inside 0.8 r, then exp(−(d − 0.8 r)² / (0.2 r)²): exp(−1) at r.
void CreateSoftCircularMask(float* mask, long width, long height, float cx, float cy, float r, float q);

// ---- Phase images -------------------------------------------------------------------------------
// The unnormalised forward transform (exp(−2πi(ux/nx + vy/ny))) of a real image as interleaved
// complex values in the transform's own order (zero frequency at element 0). Empty when no plan
// could be made (reported).
TFloatVector ForwardTransform(const float* image, long nx, long ny);

struct TPhaseImages {
  TFloatVector phase;      // [rad], wrapped to −π..π
  TFloatVector gx;         // local g [spectrum pixels]
  TFloatVector gy;         // local g, upwards [spectrum pixels]
  TFloatVector amplitude;  // |H|
  TFloatVector bragg;      // 2 Re H
};

// Masks the transform around the reflection at (Gx, Gy) as options ask (mask type and radius),
// transforms back to the complex image H (normalised by 1/(nx·ny)) and derives the images whose
// flags are set: P = arg H − 2π(x·gx'/nx + y·gy'/ny), wrapped; the local g-vector nx·sin(∂xP)/2π
// + gx' and −(ny·sin(∂yP)/2π + gy'); |H|; 2 Re H. Empty when the area is smaller than 2 × 2 or the
// inverse transform fails (reported).
std::optional<TPhaseImages> CalculatePhaseImages(const TFloatVector& transform, long nx, long ny,
                                                 float Gx, float Gy, float q,
                                                 const TCalculateGeometricPhaseData& options);

// ---- Refinement of g ----------------------------------------------------------------------------
struct TGRefinement {
  float meanX = 0;   // mean of (P − mean)·x over the region
  float meanY = 0;
  float slopeX = 0;  // fitted phase slope [rad per pixel]
  float slopeY = 0;
  float dGx = 0;     // change of the reflection [spectrum pixels]
  float dGy = 0;
};
// Fits a plane to the phase inside the selection (clipped to the image) and removes it from the
// whole image, centred on the region's mean position, so that the region keeps zero mean and
// zero slope; the result wrapped. The g-vector moves by (nx·a/2π, ny·b/2π). Refused (message,
// nothing changed) when the clipped region is smaller than 2 × 2.
std::optional<TGRefinement> RefineGVector(float* phase, long nx, long ny, numeric::Rect selection);

// ---- Moiré ------------------------------------------------------------------------------------
// out = Q − trunc(Q/2π)·2π with Q = 2π(fx·x + fy·y)/M + P: the reference fringe of (fx, fy)
// [cycles per pixel] M times wider with the measured phase on it. M = 0 is refused.
bool CreateMoireImage(const float* phase, long nx, long ny, float fx, float fy, float magnification,
                      float* out);

// ---- Calibrated g-vectors --------------------------------------------------------------------------
// The scale pair of the analysed image's unit (0 pixels, 1 Å, 2 nm; any other unit is taken as
// pixels): g = (sx·gx', sy·gy') in cycles per pixel or Å⁻¹, outputs labelled in pixels or Å. The
// reciprocal scales of a calibrated image already hold the 1/sin γ of pixel axes meeting at γ;
// in pixels the pair is 1/(n sin γ), sinGamma being that sine (1 for a right-angled image).
struct TGpaCalibration {
  double sx = 0;
  double sy = 0;
  int outputUnit = 0;      // 0 pixels, 1 Å
  float outputScale = 1;   // pixel size of the outputs in their unit
  double perPixelX = 1;    // a gradient in cycles per pixel along x times this is per unit length
  double perPixelY = 1;
};
TGpaCalibration GpaCalibration(int unitCode, float scale, long nx, long ny, float reciprocalScaleX,
                               float reciprocalScaleY, double sinGamma);

// ---- Displacement, local lattice, strain ----------------------------------------------------------
// ux = κ(g2y·P1 − g1y·P2), uy = κ(g2x·P1 − g1x·P2) (upwards), κ = −1/(2π·det(g1, g2)). Collinear
// vectors are refused.
bool CalculateDisplacements(const float* p1, const float* p2, long nx, long ny, double g1x, double g1y,
                            double g2x, double g2y, float* ux, float* uy);

// Local reciprocal vectors L = g + ∇P/2π, g in the Cartesian frame of the image with y down the
// rows, the gradient (sin of the forward difference, the last column and row repeating the one
// before) taken along the pixel axes, which meet at γ (cosGamma, as for CalculateStrain), and
// turned into that frame and g's unit: perPixelX and perPixelY are the reciprocal units of one
// cycle per pixel along x and y over sin γ (nx a* and ny b* of the image's transform); then the
// real-space vectors a, b with a·L1 = h1, a·L2 = h2, b·L1 = k1, b·L2 = k2, their y components
// upwards. Collinear g or a singular index matrix is refused.
bool CalculateLocalLattice(const float* p1, const float* p2, long nx, long ny, double g1x, double g1y, double g2x,
                           double g2y, double perPixelX, double perPixelY, double cosGamma,
                           const TGpaIndexMatrix& indices, float* ax, float* ay, float* bx, float* by);

struct TStrainMaps {
  TFloatVector dxx, dxy, dyx, dyy;  // distortion I + ∇u (Dxy = ∂ux/∂y), rows down
  TFloatVector exx, exy, eyy;       // symmetric strain
  TFloatVector rotation;            // ω = (Dxy − Dyx)/2 [rad]
  TFloatVector e1, e2;              // principal strains
  TFloatVector angle;               // θ = atan2(2exy, exx − eyy)/2 [rad]
};
// The strain maps that options ask for, from the wrapped phases of the reflections f1, f2
// [cycles per pixel]. Derivatives are taken per calibrated length in the Cartesian frame of the
// image, x along its rows and y normal to them, downwards: pixelAspect is the pixel height over
// its width (1 for square pixels) and cosGamma the cosine of the angle γ between the pixel axes
// (0 for a right-angled image; a column then runs along (cos γ, sin γ) of that frame), so a
// non-square or oblique area or pixel gives the same strain. Collinear reflections and areas
// below 2 × 2 are refused.
std::optional<TStrainMaps> CalculateStrain(const float* p1, const float* p2, long nx, long ny, double f1x, double f1y,
                                           double f2x, double f2y, double pixelAspect, double cosGamma,
                                           const TCalculateGeometricPhaseStrainData& options);

}  // namespace gpa
