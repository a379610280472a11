#pragma once
// The symmetry of a specimen cell cut from a crystal: the crystal's operators carried into the
// frame of the specimen cell, and the atoms of the specimen cell that no operator relates
// (the symmetry-independent atoms that structure refinement moves).
//
// The specimen cell matrix has as its rows the edges of the specimen cell in the crystal's
// lattice (TSpecimen::mCellTransform). With T its upper-left 3x3, L = (T⁻¹)ᵀ and M = L⁻¹, the
// crystal operator (R, t) becomes (L·R·M, L·t) with each translation component reduced into
// [0, 1). A specimen whose cell is the crystal's (T = I) keeps the crystal's operators.

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "crystal/TAtom.h"
#include "numeric/TMatrix.h"

// The operators in the specimen frame, in the order given, each once (an operator equal to an
// earlier one within 0.001 in every element is dropped). Nothing, with a message in error, when
// the cell matrix is singular or not finite.
std::optional<std::vector<TMatrix>> OperatorsInSpecimenFrame(std::span<const TMatrix> crystalOperators,
                                                             const TMatrix& specimenCell,
                                                             std::string* error = nullptr);

// The operators of space group n (1..230, in the alternative setting when asked and the group
// has one) in the specimen frame. Nothing, with the reason in error, for a group out of range,
// a missing space-group table, a malformed record or a singular cell matrix.
std::optional<std::vector<TMatrix>> SpaceGroupOperatorsInSpecimenFrame(int spaceGroup, bool alternativeSetting,
                                                                       const TMatrix& specimenCell,
                                                                       std::string* error = nullptr);

// The atoms of the cell (fractional, edges a, b, c [Å]) that are not the image of an earlier kept
// atom of the same element and thermal parameter under one of the operators, in their order.
// Positions are compared to the nearest lattice translation (an atom split across a cell face
// is one site) and are the same within 0.01 Å along each edge. Without operators every atom is
// independent.
std::vector<TAtom> IndependentAtoms(std::span<const TAtom> atoms, std::span<const TMatrix> operators, float a, float b,
                                    float c);
