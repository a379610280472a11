#pragma once
// The settings of the matrix/precipitate view: one matrix crystal (A) and up to three
// precipitates (B, C, D), each precipitate tied to the matrix by an orientation relation (a
// direction [uvw] and a plane (hkl) of the precipitate parallel to a direction and a plane of the
// matrix), viewed down a zone axis [uvw] of the matrix with the normal of the y-normal plane (hkl)
// up the screen. Every new reciprocal lattice of the builder takes its drawing defaults from here.
//
// Directions are fractional, plane normals reciprocal indices, w = 0 throughout. The matrices
// follow the builder's geometry kit (CellGeometry.h): a crystal's T has the Cartesian cell vectors
// as rows.

#include <array>
#include <cstdint>

#include "numeric/ElectronConstants.h"
#include "numeric/TMatrix.h"
#include "numeric/TVector.h"

namespace qrvs::builder {

class TBuilderState;
struct TCrystalSlot;

// The matrix and the three precipitates as a check or a frame sees them.
using TPatternCrystals = std::array<const TCrystalSlot*, 4>;

struct MatrixPrecipitateStruct {
  // Relation k (0..2) ties precipitate k + 1 (crystal B, C, D) to the matrix.
  std::array<TVector, 3> matrixUVW{TVector(1, 0, 0, 0), TVector(1, 0, 0, 0), TVector(1, 0, 0, 0)};
  std::array<TVector, 3> matrixHKL{TVector(0, 0, 1, 0), TVector(0, 0, 1, 0), TVector(0, 0, 1, 0)};
  std::array<TVector, 3> precipitateUVW{TVector(1, 0, 0, 0), TVector(1, 0, 0, 0),
                                        TVector(1, 0, 0, 0)};
  std::array<TVector, 3> precipitateHKL{TVector(0, 0, 1, 0), TVector(0, 0, 1, 0),
                                        TVector(0, 0, 1, 0)};
  TVector zoneAxis{0, 0, 1, 0};  // of the matrix: the viewing direction
  TVector yNormal{0, 1, 0, 0};   // plane of the matrix whose normal points up; may be fractional
  std::array<std::int32_t, 4> showPattern{1, 0, 0, 0};  // matrix, precipitates 1 to 3
  std::int32_t showDoubleDiffraction = 0;
  float patternScale = 150.0f;  // [pixels per 1/Å]
  float spotSize = 0.25f;
  float voltage = 200.0f;  // [kV]
  float wavelength = static_cast<float>(ElectronWavelength(200.0));  // [Å]
  float thickness = 100.0f;            // [Å]
  float excitationTolerance = 0.025f;  // [1/Å]
  float minAmplitude = 0.1f;           // [V], the intensity threshold of the patterns
  float doubleDiffractionExponent = 5.0f;
  std::array<float, 4> rotationAngle{0, 0, 0, 0};  // in-plane turn of each pattern [degrees]

  // What SetMatrixPrecipitateRotationMatrices derives. rotation: the frames RA..RD of the
  // relations; orientation: OrBtoA, OrCtoA, OrDtoA (a matrix direction u, as a row, becomes the
  // precipitate direction u·Or; a precipitate plane normal h becomes the matrix normal Or·h);
  // viewFrame: rows x, y, z of the viewing frame in the matrix's Cartesian frame; transfMatrix:
  // the transform of each crystal (fractional direction to viewing frame, as a column) before
  // any in-plane turn. Those of a precipitate not defined keep their values.
  std::array<TMatrix, 4> rotation{TMatrix(1.0f), TMatrix(1.0f), TMatrix(1.0f), TMatrix(1.0f)};
  std::array<TMatrix, 3> orientation{TMatrix(1.0f), TMatrix(1.0f), TMatrix(1.0f)};
  TMatrix viewFrame = TMatrix(1.0f);
  std::array<TMatrix, 4> transfMatrix{TMatrix(1.0f), TMatrix(1.0f), TMatrix(1.0f),
                                      TMatrix(1.0f)};
  // The turn of each pattern on top of its transfMatrix: a crystal's transform is its display
  // matrix times its transfMatrix.
  std::array<TMatrix, 4> displayMatrix{TMatrix(1.0f), TMatrix(1.0f), TMatrix(1.0f),
                                       TMatrix(1.0f)};
};

// The checks before the relations are taken (the record's relations, zone axis and y-normal
// against the crystals of the state), in order: each relation of a defined precipitate, then the
// zone axis against the y-normal. At the first that fails its message is said and false returned:
// "The orientation relationship between matrix and precipitate k is not possible" when the angle
// between the direction and the plane normal differs by 0.01 radian or more between the two
// crystals, or a vector of the relation is zero; "The zone axis and the y-normal must be
// perpendicular" when u h + v k + w l is not below 0.0001 in magnitude, or either is zero.
bool VerifyMatrixPrecipitateRelationShips(const TBuilderState& state,
                                          const MatrixPrecipitateStruct& record);
// The same against other crystals than the state's (those a dialog holds); messages go to state.
bool VerifyMatrixPrecipitateRelationShips(const TBuilderState& state, const TPatternCrystals& crystals,
                                          const MatrixPrecipitateStruct& record);

// From the state's matrixPrecipitate record and the crystals' cell matrices: the frames, the
// orientation matrices, the viewing frame and the transform of A and of each defined precipitate
// (their Xtal::transform too). False, nothing changed, when a frame cannot be made (a relation or
// frame the checks would refuse).
bool SetMatrixPrecipitateRotationMatrices(TBuilderState& state);

}  // namespace qrvs::builder
