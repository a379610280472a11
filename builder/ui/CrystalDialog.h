#pragma once
// The crystal dialog (129): defining a crystal by hand (CreateStruct) and showing and changing a
// defined one (DisplayCrystal), with the space-group picker (the crystal-system pop-up, menu 214,
// then the chooser of that system, dialogs 160–165). Both dialogs work on a copy of the crystal:
// nothing of it changes until OK is accepted, so Cancel leaves record, name, file and flags as
// they were.

#include <functional>

#include "builder/TBuilderState.h"
#include "platform/Geometry.h"

namespace qrvs::builder {

// The editors the dialog's buttons open on the crystal being edited: the basis (item 20) and
// the operators (item 22) answer whether they changed it, the unit-cell atoms (item 21) only
// show. A button whose editor is missing is dimmed.
struct TCrystalEditors {
  std::function<bool(TBuilderState&, Xtal&)> basis;
  std::function<void(TBuilderState&, const Xtal&)> atoms;
  std::function<bool(TBuilderState&, Xtal&)> symops;
};
TCrystalEditors InstallCrystalEditors(TCrystalEditors editors);

// The space-group picker at the point (global coordinates): the number chosen, or `current`.
// On OK the crystal's originChoice2 follows the check box where the group's table record has a
// second setting (else it is cleared), and hexagonalAxes is set for 168–194 and for 143–167
// without that setting, cleared otherwise. Cancel changes neither flag.
int GetSpcgrpNumber(const TBuilderState& state, Xtal& crystal, platform::Point where, int current);

// Runs the definition dialog for the crystal; true when a crystal was defined (it is then the
// slot's, untitled, with unsaved changes, its cell expanded and its bonds, types and reciprocal
// lattice built).
bool CreateStruct(TBuilderState& state, TCrystalId id);

enum class TDisplayResult { kCancelled, kUnchanged, kChanged };
// Runs the dialog on the defined crystal. OK with values out of range is refused with the
// field's message; a changed crystal is marked unsaved.
TDisplayResult DisplayCrystal(TBuilderState& state, TCrystalId id);

}  // namespace qrvs::builder
