#pragma once
// The four index fields (3 h1, 4 k1, 5 h2, 6 k2) that the displacement and lattice dialogs share.

#include "gpa/GeometricPhaseOptions.h"

class TWindow;

namespace gpa_ui {

// Shows the indices in fields 3 to 6.
void ShowIndices(TWindow& dialog, const TGpaIndexMatrix& m);
// The indices the fields hold (text that is no number reads as 0).
TGpaIndexMatrix ReadIndices(const TWindow& dialog);
// 0 when the fields give two independent vectors; else, after a message, field 3.
short RefuseSingularIndices(const TWindow& dialog);

}  // namespace gpa_ui
