#pragma once
// The Edit menu's commands on the canvas's atoms: Cut, Copy, Paste and Clear of the atoms inside
// the marquee, Select All, and the two precipitate commands of the penetrating lattices. The
// atoms copied or pasted float under the marquee; committing the marquee pastes them where it
// lies (EraseRoi calls CommitAtomPasteInWindow).

namespace qrvs::builder {

class TBuilderState;
class TViewWindow;

// Whether Cut, Copy, Paste and Clear act on the canvas picture rather than on atoms: in the
// rotated crystal without Option, elsewhere with it.
bool EditActsOnPicture(const TBuilderState& state, bool optionDown);

void DoCutAtoms(TBuilderState& state, TViewWindow& canvas);
void DoCopyAtoms(TBuilderState& state, TViewWindow& canvas);
void DoPasteAtoms(TBuilderState& state, TViewWindow& canvas);
void DoSelectAll(TBuilderState& state, TViewWindow& canvas);
// Precipitate of A (true) or of B, with the atoms it removed from the precipitate's own crystal
// kept on the clipboard.
void DoPrecipitate(TBuilderState& state, TViewWindow& canvas, bool ofA);
// The floating atoms pasted where the marquee lies and the view drawn again; called by the
// marquee's commit before it forgets the marquee.
void CommitAtomPasteInWindow(TBuilderState& state, TViewWindow& canvas);

}  // namespace qrvs::builder
