#pragma once
// The four index fields (3 h1, 4 k1, 5 h2, 6 k2) that the displacement and lattice dialogs share.

#include "gpa/GeometricPhaseOptions.h"

class TNibDialog;
class TWindow;

namespace gpa_ui {

// Shows the indices in fields 3 to 6.
void ShowIndices(TWindow& dialog, const TGpaIndexMatrix& m);
// OK asks each of fields 3 to 6 for a whole number from -1000 to 1000.
void RequireIndices(TNibDialog& dialog);
// The indices the fields hold (a field that holds no whole index reads as 0).
TGpaIndexMatrix ReadIndices(const TWindow& dialog);
// 0 when the fields give two independent vectors; else, after a message, field 3.
short RefuseSingularIndices(const TWindow& dialog);

}  // namespace gpa_ui
