#pragma once
// The symmetry transformation calculator: a crystal seen in another setting. The user gives three
// new cell axes in old components and a new origin in old fractional coordinates; the crystal's
// operators, basis and atoms are carried into that setting by the shared change-of-setting code
// (crystal/TSettingTransformation), which refuses a singular or left-handed P and axes that are
// not translations of the crystal's lattice, and adds the centring translations of a larger cell.
// The crystal itself never changes.

#include <string>

#include "crystal/TSettingTransformation.h"
#include "numeric/TMatrix.h"

namespace qrvs::builder {

struct Xtal;
struct AtomRec;

// The calculator for the crystal, as it stands: its cell, operators and basis.
TSettingTransformation SettingTransformationOf(const Xtal& crystal);

// P: row i the new axis i (a′, b′, c′) in old components; column 3 the new origin.
TMatrix SettingMatrix(const float axes[3][3], const float origin[3]);

// The list line of an atom: "%s %.3f,%.3f,%.3f", element symbol and fractional x, y, z.
std::string SettingAtomLine(const char* symbol, float x, float y, float z);

}  // namespace qrvs::builder
