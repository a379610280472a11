#pragma once
// The options of one reciprocal lattice (dialog 167): scale, spot size, radius g-max, the marks
// of unexcited points, index and value labels (|V_g|, d or |g|), ring pattern, Kikuchi lines,
// their colours, the excitation tolerance and the voltage (the wavelength follows it). Nothing
// changes before OK. Scale, spot size, g-max, tolerance and voltage must be greater than 0, and
// the table that g-max asks for must fit in the memory available: otherwise the field is named,
// selected, and the dialog stays. A new g-max rebuilds the table at once; other options take
// effect at the next drawing.

#include <cstdint>
#include <functional>

namespace qrvs::builder {

class TBuilderState;
class TBuilderRecipLattice;
struct Xtal;

// The colour picker: given the colour-table entry shown, the entry chosen.
using TColorPicker = std::function<std::int16_t(std::int16_t current)>;

// True after OK. Without a picker the swatches keep their colours.
bool SetRecipLatticeOptions(const TBuilderState& state, const Xtal& crystal, TBuilderRecipLattice& lattice,
                            const TColorPicker& pickColor = {});

}  // namespace qrvs::builder
