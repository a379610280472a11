#pragma once
// The matrix/precipitate diffraction dialog (144): the structure files of the matrix and of up to
// three precipitates (read by their format, the question about unsaved changes first), their
// colours and lattice options, the three orientation relations, the zone axis and the y-normal
// (derived from the zone axis as it is typed), which patterns show, the scale, tolerance,
// voltage, double-diffraction exponent and the in-plane angles. It works on copies: OK takes
// everything once the relations hold (else their message, and the dialog stays as typed);
// Cancel, or OK without a matrix, changes nothing.

#include "builder/ui/RecipLatticeOptionsDialog.h"

namespace qrvs::builder {

class TBuilderState;

// True when OK was taken.
bool ShowMatrixPrecipitateDiffraction(TBuilderState& state, const TColorPicker& pickColor = {});

}  // namespace qrvs::builder
