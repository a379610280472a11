/*
 * Keeps one fixed table of the builder's menu items and a live state (enabled, checked, text) for
 * each entry. The lookup functions search the table by command id or by menu and item number, and
 * TMenuItems copies it into a map when constructed. SetMenuItems then edits that map from the
 * program state; it writes only the items its rules reach, so whatever a rule skips keeps its
 * value from before the call. Usable joins the two sides: an item can be chosen only when the
 * table marks it built and the map has it enabled.
 */
#include "builder/MenuItems.h"

#include <array>

#include "builder/AtomClipboard.h"
#include "builder/TBuilderState.h"

namespace qrvs::builder {

namespace {

// Packs four characters into one number, first character highest, so "quit" becomes 0x71756974.
// The array parameter of five (four characters and the closing zero) makes a literal of any other
// length fail to compile.
constexpr std::uint32_t Id(const char (&c)[5]) {
  // Each character goes through uint8_t first because char may be signed: a negative one would
  // otherwise spread its sign over the higher bytes.
  return (std::uint32_t(std::uint8_t(c[0])) << 24) | (std::uint32_t(std::uint8_t(c[1])) << 16) |
         (std::uint32_t(std::uint8_t(c[2])) << 8) | std::uint32_t(std::uint8_t(c[3]));
}

// Items that wait for the canvas, tools, clipboard, section and dialog code are marked unbuilt.
constexpr std::array kCommands{
    TMenuCommand{kAppleMenu, 1, Id("abou"), "About PrismolithX...", true},
    TMenuCommand{kAppleMenu, 2, Id("Bdfp"), "Default File Parameters...", true},
    TMenuCommand{kAppleMenu, 4, Id("quit"), "Quit PrismolithX", true},

    TMenuCommand{kFileMenu, 1, Id("Bpic"), "Window to Pict...", true},
    TMenuCommand{kFileMenu, 3, Id("BsvA"), "Save Crystal A", true},
    TMenuCommand{kFileMenu, 4, Id("BsaA"), "Save Crystal A As...", true},
    TMenuCommand{kFileMenu, 5, Id("BcfA"), "Save Crystal A As CIF...", true},
    TMenuCommand{kFileMenu, 7, Id("BsvB"), "Save Crystal B", true},
    TMenuCommand{kFileMenu, 8, Id("BsaB"), "Save Crystal B As...", true},
    TMenuCommand{kFileMenu, 9, Id("BcfB"), "Save Crystal B As CIF...", true},
    TMenuCommand{kFileMenu, 11, Id("Bsif"), "Save Interface...", true},
    TMenuCommand{kFileMenu, 12, Id("Bp1c"), "Save Cell As P1 CIF...", true},
    TMenuCommand{kFileMenu, 13, Id("Bssl"), "Sub-Slice Cell...", true},
    TMenuCommand{kFileMenu, 15, Id("Boif"), "Open Interface...", true},
    TMenuCommand{kFileMenu, 17, Id("Bpgs"), "Page Setup...", true},
    TMenuCommand{kFileMenu, 18, Id("Bprt"), "Print...", true},

    TMenuCommand{kEditMenu, 1, Id("Bund"), "Undo", false},
    TMenuCommand{kEditMenu, 3, Id("Bcut"), "Cut Atoms", true},
    TMenuCommand{kEditMenu, 4, Id("Bcpy"), "Copy Atoms", true},
    TMenuCommand{kEditMenu, 5, Id("Bpst"), "Paste Atoms", true},
    TMenuCommand{kEditMenu, 6, Id("Bclr"), "Clear Atoms", true},
    TMenuCommand{kEditMenu, 7, Id("Bsel"), "Select All", true},
    TMenuCommand{kEditMenu, 9, Id("Bshc"), "Show Clipboard", true},
    TMenuCommand{kEditMenu, 11, Id("BprA"), "Precipitate of A", true},
    TMenuCommand{kEditMenu, 12, Id("BprB"), "Precipitate of B", true},
    TMenuCommand{kEditMenu, 14, Id("Blbg"), "Load Background Image...", true},
    TMenuCommand{kEditMenu, 15, Id("Brbg"), "Remove Background Image", true},
    TMenuCommand{kEditMenu, 17, Id("Bdf2"), "Default File Parameters...", true},

    TMenuCommand{kCrystalMenu, 1, Id("BmnA"), "Crystal A", true},
    TMenuCommand{kCrystalMenu, 2, Id("BmnB"), "Crystal B", true},
    TMenuCommand{kCrystalMenu, 4, Id("BdcA"), "Show Crystal A...", true},
    TMenuCommand{kCrystalMenu, 5, Id("BdcB"), "Show Crystal B...", true},
    TMenuCommand{kDefCrystMenuA, 1, Id("BopA"), "Open...", true},
    TMenuCommand{kDefCrystMenuA, 2, Id("BcrA"), "Create...", true},
    TMenuCommand{kDefCrystMenuA, 3, Id("BcpA"), "Copy Crystal B", true},
    TMenuCommand{kDefCrystMenuB, 1, Id("BopB"), "Open...", true},
    TMenuCommand{kDefCrystMenuB, 2, Id("BcrB"), "Create...", true},
    TMenuCommand{kDefCrystMenuB, 3, Id("BcpB"), "Copy Crystal A", true},

    TMenuCommand{kOrientationMenu, 1, Id("Bori"), "Orientation Relation...", true},

    TMenuCommand{kDrawMenu, 1, Id("BdwA"), "Draw Crystal A...", true},
    TMenuCommand{kDrawMenu, 2, Id("BdwB"), "Draw Crystal B...", true},
    TMenuCommand{kDrawMenu, 4, Id("Bxsc"), "Interface Cross-Section", true},
    TMenuCommand{kDrawMenu, 5, Id("Bovl"), "Overlapping Lattices", true},
    TMenuCommand{kDrawMenu, 7, Id("Bmpd"), "Matrix/Precipitate Diffraction...", true},
    TMenuCommand{kDrawMenu, 8, Id("Bdw8"), "Zone Label", false},
    TMenuCommand{kDrawMenu, 9, Id("Brdw"), "Redraw", true},
    TMenuCommand{kDrawMenu, 10, Id("Bmov"), "Make Movie...", true},

    TMenuCommand{kOptionMenu, 1, Id("Biop"), "Interface Options...", true},
    TMenuCommand{kOptionMenu, 3, Id("B3db"), "3-D Balls", true},
    TMenuCommand{kOptionMenu, 4, Id("Bbnd"), "Bonds", true},
    TMenuCommand{kOptionMenu, 5, Id("Bbds"), "Bonds to Draw...", true},
    TMenuCommand{kOptionMenu, 7, Id("Bbtl"), "Boundary Tolerance...", true},
    TMenuCommand{kOptionMenu, 8, Id("Brca"), "Remove Close Atoms...", true},
    TMenuCommand{kOptionMenu, 10, Id("Bgui"), "Guide Rulers", true},
    TMenuCommand{kOptionMenu, 11, Id("Blat"), "Real Lattice", true},
    TMenuCommand{kOptionMenu, 13, Id("Brlo"), "Reciprocal Lattice Options...", true},
    TMenuCommand{kOptionMenu, 15, Id("Bcta"), "Constrain to Atoms", true},
    TMenuCommand{kOptionMenu, 16, Id("Bbol"), "Draw Bonds Out of Layer", true},
    TMenuCommand{kOptionMenu, 17, Id("Banl"), "Draw Atoms Not in Layer", true},
    TMenuCommand{kOptionMenu, 19, Id("Bhla"), "Highlight Atoms", true},
    TMenuCommand{kLatticeMenu, 1, Id("Blt1"), "Real Lattice", true},
    TMenuCommand{kLatticeMenu, 2, Id("Blt2"), "Reciprocal Lattice", true},
    TMenuCommand{kLatticeMenu, 3, Id("Blt3"), "Real/Reciprocal Lattice", true},

    TMenuCommand{kMiscMenu, 1, Id("Bout"), "Outline", true},
    TMenuCommand{kMiscMenu, 2, Id("Brtr"), "Real-Time Rotation", true},
    TMenuCommand{kMiscMenu, 3, Id("Bper"), "Perspective...", true},
    TMenuCommand{kMiscMenu, 5, Id("Bbvl"), "Bounding Volume...", true},
    TMenuCommand{kMiscMenu, 6, Id("Bext"), "Extend Crystal...", true},
    TMenuCommand{kMiscMenu, 7, Id("Bms7"), "Zone Axis Label", false},
    TMenuCommand{kMiscMenu, 8, Id("Brnd"), "Randomize...", true},

    TMenuCommand{kBondMenu, 1, Id("Bbss"), "Bond Strength Settings...", true},
    TMenuCommand{kBondMenu, 2, Id("Brbs"), "Report Bond Strengths", true},
    TMenuCommand{kBondMenu, 4, Id("Babs"), "Active Bond Strengths", true},
    TMenuCommand{kBondMenu, 5, Id("Bsym"), "Symmetry Transformation...", true},
};

// The const At returns this by reference, so it must outlive the call. It is disabled, so an
// unknown item reads as one that cannot be chosen.
const TMenuItemState kNoItem{false, false, ""};

}  // namespace

std::span<const TMenuCommand> MenuCommands() { return kCommands; }

// The result points into the static table, so callers may keep it and must not free it. The scan
// is linear and the first match wins, so a repeated id would hide the later item.
const TMenuCommand* MenuCommandOf(std::uint32_t command) {
  for (const TMenuCommand& c : kCommands)
    if (c.command == command) return &c;
  return nullptr;
}

// No packed id in the table is 0, since each holds four nonzero characters; 0 can therefore stand
// for a miss, as with File 2, a separator.
std::uint32_t CommandOfMenuItem(int menu, int item) {
  for (const TMenuCommand& c : kCommands)
    if (c.menu == menu && c.item == item) return c.command;
  return 0;
}

TMenuItems::TMenuItems() {
  // Fills the map from the table, so separators get no entry. An unbuilt item such as Edit 1 also
  // starts enabled here; its built flag is what stops it in Usable.
  for (const TMenuCommand& c : kCommands) mItems[{c.menu, c.item}] = TMenuItemState{true, false, c.text};
  Check(kMiscMenu, 1, true);
  Check(kMiscMenu, 2, true);
  Check(kLatticeMenu, 1, true);
}

const TMenuItemState& TMenuItems::At(int menu, int item) const {
  // Uses find because operator[] would insert. The non-const At does insert: asking it for an
  // unknown item adds an enabled entry with empty text.
  const auto found = mItems.find({menu, item});
  return found == mItems.end() ? kNoItem : found->second;
}

bool TMenuItems::Usable(int menu, int item) const {
  // Goes through the command id to reach the table entry. For a separator the id is 0,
  // MenuCommandOf finds nothing and the null test ends the check before c is read.
  const std::uint32_t command = CommandOfMenuItem(menu, item);
  const TMenuCommand* c = MenuCommandOf(command);
  return c != nullptr && c->built && At(menu, item).enabled;
}

void CheckStartItems(const TBuilderState& state, TMenuItems& items) {
  items.Check(kOptionMenu, 3, state.view.threeDBalls);
  items.Check(kOptionMenu, 15, state.view.constrainToAtoms);
  items.Check(kOptionMenu, 16, state.view.drawBondsOutOfLayer);
  items.Check(kOptionMenu, 17, state.view.drawAtomsNotInLayer);
  items.Check(kOptionMenu, 19, state.view.useAtomHighLite);
  items.Check(kBondMenu, 4, state.view.activeBondStrengths);
}

// The rules run top to bottom on the same map, so their order is part of the result: Edit 9 is
// first set from the clipboard and then switched off by a selection, and Draw 4 and 5 are set by
// the crystal rule and settled by the interface rule.
void SetMenuItems(const TBuilderState& state, const TMenuInputs& in, TMenuItems& items) {
  const TViewState& v = state.view;
  // 1.
  items.Enable(kEditMenu, 1, false);
  // 2. Atoms or Screen texts of Edit 3, 4, 6, 5.
  auto editTexts = [&](bool atoms) {
    const char* kind = atoms ? "Atoms" : "Screen";
    items.SetText(kEditMenu, 3, std::string("Cut ") + kind);
    items.SetText(kEditMenu, 4, std::string("Copy ") + kind);
    items.SetText(kEditMenu, 6, std::string("Clear ") + kind);
    items.SetText(kEditMenu, 5, std::string("Paste ") + kind);
  };
  // As the commands choose: the rotated crystal names the picture, with Option atoms; every other
  // view the other way round.
  editTexts(!EditActsOnPicture(state, in.optionDown));
  // 3.
  items.Enable(kEditMenu, 5, in.clipHoldsAtoms);
  items.Enable(kEditMenu, 9, in.clipHoldsAtoms);
  // 4.
  if (v.currentView != 0) items.Enable(kDrawMenu, 8, true);
  // 5.
  if (in.roiSet) {
    for (int item : {3, 4, 6}) items.Enable(kEditMenu, item, true);
    items.Enable(kEditMenu, 7, false);
    // Overrides the clipboard rule above. The branch without a selection does not touch Edit 9, so
    // there the clipboard still decides.
    items.Enable(kEditMenu, 9, false);
    if (v.currentView == 1 && v.xtalView == 3) {
      items.Enable(kEditMenu, 11, true);
      items.Enable(kEditMenu, 12, true);
    }
    items.SetText(kFileMenu, 1, "Selection to Pict...");
  } else {
    for (int item : {3, 4, 6}) items.Enable(kEditMenu, item, false);
    items.Enable(kEditMenu, 7, true);
    items.Enable(kEditMenu, 11, false);
    items.Enable(kEditMenu, 12, false);
    items.SetText(kFileMenu, 1, "Window to Pict...");
  }
  // 6.
  items.Enable(kEditMenu, 15, in.hasPicture);
  // 7 and 8.
  auto crystal = [&](TCrystalId id, char letter, int firstFileItem, int crystalItem, int otherSubmenu,
                     int drawItem) {
    const std::int16_t defined = state.Slot(id).xtal.defined;
    const std::string l(1, letter);
    // For a value other than 0 and 1 the lambda writes nothing, neither texts nor enabled flags.
    if (defined != 0 && defined != 1) return;
    const bool on = defined == 1;
    // The P1 texts need a defined crystal, view 2 and Option together; every other case writes the
    // plain texts back, so releasing Option restores them at the next call.
    if (on && v.currentView == 2 && in.optionDown) {
      items.SetText(kFileMenu, firstFileItem, "Save Displayed Crystal " + l + " (P1)");
      items.SetText(kFileMenu, firstFileItem + 1, "Save Displayed Crystal " + l + " (P1) As...");
      items.SetText(kFileMenu, firstFileItem + 2, "Save Crystal " + l + " (P1) As CIF...");
    } else {
      items.SetText(kFileMenu, firstFileItem, "Save Crystal " + l);
      items.SetText(kFileMenu, firstFileItem + 1, "Save Crystal " + l + " As...");
      items.SetText(kFileMenu, firstFileItem + 2, "Save Crystal " + l + " As CIF...");
    }
    for (int k = 0; k < 3; ++k) items.Enable(kFileMenu, firstFileItem + k, on);
    items.Enable(kCrystalMenu, crystalItem, on);
    // Item 3 of a crystal's submenu copies the other crystal, so crystal A switches the item in
    // B's submenu: with A defined and B not, Copy Crystal A is on and Copy Crystal B is off.
    items.Enable(otherSubmenu, 3, on);
    items.Enable(kOrientationMenu, 1, on);
    // Draw 4 and 5 get only a passing value here; the interface rule sets them again.
    for (int item : {drawItem, 4, 5}) items.Enable(kDrawMenu, item, on);
  };
  crystal(TCrystalId::A, 'A', 3, 4, kDefCrystMenuB, 1);
  crystal(TCrystalId::B, 'B', 7, 5, kDefCrystMenuA, 2);
  // 9.
  items.Enable(kDefCrystMenuA, 2, true);
  items.Enable(kDefCrystMenuB, 2, true);
  // 10.
  const TOrientation& o = state.orientation;
  // All three parts are required: a relation and a normal without a zone leave both section items
  // off.
  const bool interface = o.orDefined && o.zoneDefined && o.ifDefined;
  items.Enable(kDrawMenu, 4, interface);
  items.Enable(kDrawMenu, 5, interface);
  // 11.
  for (int item : {11, 12, 13}) items.Enable(kFileMenu, item, v.ucellDefined);
  // 12.
  if (v.currentView == 1) {
    items.Enable(kDrawMenu, 9, true);
    items.Enable(kMiscMenu, 7, true);
    items.Enable(kOptionMenu, 4, true);
    items.Enable(kOptionMenu, 7, true);
  } else if (v.currentView == 2) {
    items.Enable(kDrawMenu, 9, true);
    items.Enable(kOptionMenu, 4, true);
    items.Enable(kOptionMenu, 7, true);
    // Within view 2 a call switches on at most one of these two: xtalView 2 gives Misc 7, and
    // otherwise Misc 5 follows when the real lattice is drawn without the reciprocal one.
    if (v.xtalView == 2)
      items.Enable(kMiscMenu, 7, true);
    else if (v.drawRealLattice && !v.drawRecLattice)
      items.Enable(kMiscMenu, 5, true);
  } else if (v.currentView == 0) {
    items.Enable(kDrawMenu, 9, false);
    items.Enable(kMiscMenu, 5, false);
    items.Enable(kMiscMenu, 7, false);
    items.Enable(kOptionMenu, 4, false);
    items.Enable(kOptionMenu, 7, false);
  }
  // The randomise command moves the atoms of a section view while they are drawn.
  items.Enable(kMiscMenu, 8, v.drawRealLattice && (v.currentView == 1 || (v.currentView == 2 && v.xtalView == 2)));
  // 13.
  items.Enable(kOptionMenu, 16, v.drawBonds);
}

}  // namespace qrvs::builder
