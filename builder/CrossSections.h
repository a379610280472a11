#pragma once
// The section views: a slab of one crystal seen down a zone axis, the interface of crystals A and
// B seen edge-on (a plane boundary at y = 0 or a chain of segments), and both lattices laid over
// the whole field. View frame [Å]: x from the field's left edge, y up from its centre line, z
// into the slab.
//
// A builder places every unit-cell atom of every cell of the crystal's cell range, snaps each
// coordinate to 0 or to its bound when it lies within the state's tolerance (relative), keeps the
// atoms inside the box, and makes their screen atoms on the frame fitted to the canvas. The
// cells are shared out in blocks on all cores and the blocks joined in loop order (cells with the
// a index outermost, atoms in cell order), so the list is the same for any number of threads.
// The new list replaces the view's only when it is complete: at twice the atom capacity the
// builder calls TooManyAtoms and the previous list, frame, layers and view flags stay as they
// were. A built list is sorted by depth and split into layers when resetLayers is set.

#include <array>
#include <cstdint>
#include <vector>

#include "builder/ScreenAtom.h"

namespace qrvs::builder {

class TBuilderState;

enum class TSectionResult {
  kBuilt,         // the view's list was replaced
  kTooManyAtoms,  // the capacity was reached; told, nothing changed
  kNotBuilt,      // nothing to build (told when it is the user's to mend)
};

// A B atom closer than this to an A atom of the interface view is not placed. Positions carry
// single-precision noise, so the test allows kDuplicateNoise below it [Å].
inline constexpr float kDuplicateDistance = 0.1f;
inline constexpr float kDuplicateNoise = 1e-4f;

// c snapped against the bound: 0 when |c/bound| < tolerance, bound when |c/bound − 1| <
// tolerance, else c.
float SnapToBound(float c, float bound, float tolerance);

// The slab of the current crystal down [u v w] (a plane normal when its reciprocalZone is set),
// fieldOfViewX × fieldOfViewY, as deep as the zone's repeat (fieldOfViewZ), atoms on the far face
// included; its own cell matrices are used, whichever slot it is. Sets the single-crystal section
// view (view 2, kind 2) and the crystal's view matrix, then brings a defined interface, zone and
// orientation relation up to date.
TSectionResult ViewXtalXSection(TBuilderState& state, const std::array<std::int16_t, 3>& zone);

// The interface of A and B, InterfaceA × InterfaceB (interfaceSettings width, height), A above
// the centre line when topIsA is set (B above when it is not), each grain starting its band
// (lowerBoundTop, upperBoundBottom) away from the boundary and as deep as its crystal's repeat,
// the far face excluded; the thinner slab's atoms weigh more (occupancy × the ratio of depths).
// A B atom within kDuplicateDistance of an A atom is dropped. Sets view 1, kind 2.
TSectionResult DrawIFCrossSection(TBuilderState& state);
// The same with the boundary a chain of segments (state.ifBoundary): both grains span the field,
// an atom belongs to a grain when a segment over its x has it on the grain's side; x = width is
// outside.
TSectionResult DrawSegmentedCrossSection(TBuilderState& state);
// Both lattices over the whole field, none dropped against the other. Sets view 1, kind 3.
TSectionResult DrawPenetratingLattices(TBuilderState& state);

// The menu commands after the field-of-view dialog: the interface bond list made anew from A's
// bonds and B's, the layers rebuilt, the interface cross-section (kind 0 plane, else segmented;
// kept in ifBoundary) or the penetrating lattices built, and the interface flags set.
TSectionResult DrawXSection(TBuilderState& state, std::int32_t kind);
TSectionResult DrawCoincidenceLattice(TBuilderState& state);
// The interface view built again as it is: the penetrating lattices while they are shown, else
// the cross-section of the boundary's kind.
TSectionResult RedrawInterfaceView(TBuilderState& state);
// The frames of the interface view (IB, IA) from the relation, normal and zone, for the
// reciprocal lattices of A and B drawn without their atoms. False, said, when the interface is
// not wholly defined or degenerate.
bool SetXSectionRotationMatrices(TBuilderState& state);

// Sorts the atoms by their pixel depth, ascending; equal depths keep their order. `scratch` lends
// its storage (it is left holding the old order).
void SortByDepth(std::vector<ScreenAtomRec>& atoms, std::vector<ScreenAtomRec>& scratch);

// The screen atom of atom `a` of `crystal` at (x, y, z) of the view frame, on the frame of
// `section` (its scale and left and centre lines), with its occupancy times `weight`.
ScreenAtomRec SectionAtom(const TBuilderState& state, const TXSection& section, const Xtal& crystal, const AtomRec& a,
                          float x, float y, float z, float weight);

}  // namespace qrvs::builder
