/*
 * Builds the one table of menu rows (id, start text, rule, action) and works out from it what the
 * items show and whether they may be used. PrismolithCommands makes the rows once, and the lookup,
 * the start state and the rule pass all walk that list. SetMenuItems asks the rules, which read
 * the program state and a few inputs, and writes their decisions into a TMenuItems keyed by id.
 * Check marks are outside the rules: the start functions and the actions set them. A fresh
 * TMenuItems has its items enabled, so the rules must run over it before its enabled flags reflect
 * the program state.
 */
#include "builder/ui/PrismolithCommands.h"

#include <array>
#include <iterator>
#include <vector>

#include "app/ui/TPrinter.h"
#include "builder/AtomClipboard.h"
#include "builder/BondStrengths.h"
#include "builder/CellTool.h"
#include "builder/CrossSections.h"
#include "builder/FileCommands.h"
#include "builder/InterfaceDocument.h"
#include "builder/Selection.h"
#include "builder/StructureWriting.h"
#include "builder/TBuilderState.h"
#include "builder/ui/BackgroundImage.h"
#include "builder/ui/BondDialogs.h"
#include "builder/ui/BondStrengthOverlay.h"
#include "builder/ui/BuilderFileDialogs.h"
#include "builder/ui/CanvasObjects.h"
#include "builder/ui/CanvasOperations.h"
#include "builder/ui/CanvasTools.h"
#include "builder/ui/ClipboardCommands.h"
#include "builder/ui/CrystalDialog.h"
#include "builder/ui/InterfaceOptionsDialog.h"
#include "builder/ui/MatrixPrecipitateDialog.h"
#include "builder/ui/MovieDialog.h"
#include "builder/ui/OrientationDialog.h"
#include "builder/ui/RecipLatticeDrawing.h"
#include "builder/ui/RecipLatticeOptionsDialog.h"
#include "builder/ui/ScreenRedraw.h"
#include "builder/ui/SectionCommands.h"
#include "builder/ui/SymTransformDialog.h"
#include "builder/ui/TBuilderCanvas.h"
#include "builder/ui/TPrismolithApp.h"
#include "builder/ui/ValueDialogs.h"
#include "builder/ui/ViewCommands.h"
#include "builder/ui/ViewPrinting.h"
#include "builder/ui/ViewWindow.h"
#include "platform/ui/Events.h"

namespace qrvs::builder {

using platform::FourChar;
using platform::FourCharCode;

// The rules, each for one item or a family of items (named, so that the short names cannot meet
// others in a unity build).
namespace prismolithrules {

using Rule = TMenuDecision;
using State = TBuilderState;
using In = TMenuInputs;

// The empty text means "leave the wording alone", so a rule built on this changes only whether the
// item is enabled.
Rule On(bool enabled) { return Rule{enabled, {}}; }
// Neither an enabled value nor a text: SetMenuItems then writes nothing and the item keeps
// whatever an earlier pass or an action gave it.
Rule Stays() { return Rule{}; }

// Compares the kind of view only; which crystal is shown is a separate matter, held in the state's
// current.
bool InView(const State& s, TViewKind view) { return s.view.currentView == view; }

// The Edit items name atoms or the screen picture as the commands choose.
std::string EditText(const State& s, const In& in, const char* verb) {
  // The verb comes without a trailing space because both endings bring their own: "Cut" becomes
  // "Cut Screen" or "Cut Atoms". The Option key counts here as it stood when the inputs were
  // gathered, while the actions read the key again when they run.
  return std::string(verb) + (EditActsOnPicture(s, in.optionDown) ? " Screen" : " Atoms");
}

// A crystal's `defined` other than 0 or 1 leaves its items alone.
bool Settled(const State& s, TCrystalId id) {
  const std::int16_t defined = s.Slot(id).xtal.defined;
  return defined == 0 || defined == 1;
}
// False for 0 and for every value other than 1, so it cannot tell "not defined" from "unsettled";
// callers that must keep an item's state ask Settled first.
bool Defined(const State& s, TCrystalId id) { return s.Slot(id).xtal.defined == 1; }
// With defined 1 the item is enabled, with 0 it is disabled, and with a value such as 2 it stays
// as it was. Without the Settled test the 2 would disable it.
Rule ByCrystal(const State& s, TCrystalId id) { return Settled(s, id) ? On(Defined(s, id)) : Stays(); }

// The save items of a crystal: the P1 texts in the one-crystal view with Option held.
template <TCrystalId id, int kind>
Rule SaveItem(const State& s, const In& in) {
  // Leaves text and enabled state alone together, so an unsettled crystal cannot end up with a new
  // wording on an old state.
  if (!Settled(s, id)) return Stays();
  const std::string l = id == TCrystalId::A ? "A" : "B";
  // The P1 wording needs all three conditions. For crystal A, defined, in the one-crystal view
  // with Option held, kind 1 gives "Save Displayed Crystal A (P1) As..."; releasing Option gives
  // "Save Crystal A As..." at the next pass.
  const bool p1 = Defined(s, id) && InView(s, TViewKind::kCrystal) && in.optionDown;
  // Both arrays are indexed by kind, 0 to 2, in the order save, save as, CIF, so a new entry must
  // go to the same place in each. The start texts in the File rows repeat the plain wording, with
  // the letter filled in.
  static constexpr const char* kPlain[3] = {"Save Crystal %", "Save Crystal % As...", "Save Crystal % As CIF..."};
  static constexpr const char* kP1[3] = {"Save Displayed Crystal % (P1)", "Save Displayed Crystal % (P1) As...",
                                         "Save Crystal % (P1) As CIF..."};
  std::string text = (p1 ? kP1 : kPlain)[kind];
  // Replaces the single % by the crystal's letter. Every text in the two arrays must hold a %,
  // because find would otherwise return npos and replace would throw.
  text.replace(text.find('%'), 1, l);
  // The text is set for a disabled item too: an undefined crystal fails the P1 test above and
  // falls back to the plain wording.
  return Rule{Defined(s, id), text};
}

// The crystal is a template argument because a rule is a plain function pointer with a fixed
// signature: it cannot carry a captured id, so each crystal gets a function of its own.
template <TCrystalId id>
Rule CrystalItem(const State& s, const In&) {
  return ByCrystal(s, id);
}

// Undo has no action either, so this rule shows it as disabled while Usable would refuse it in any
// case.
Rule Never(const State&, const In&) { return On(false); }
// Unlike a null rule, this enables the item again on every pass, whatever switched it off in
// between.
Rule Always(const State&, const In&) { return On(true); }
// Decides both parts every time: without a selection the item is disabled but its wording still
// follows the Option key and the view.
Rule CutItem(const State& s, const In& in) { return Rule{in.roiSet, EditText(s, in, "Cut")}; }
Rule CopyItem(const State& s, const In& in) { return Rule{in.roiSet, EditText(s, in, "Copy")}; }
Rule ClearItem(const State& s, const In& in) { return Rule{in.roiSet, EditText(s, in, "Clear")}; }
// Depends on the clipboard and not on a selection, so Paste can be enabled while Cut, Copy and
// Clear are disabled.
Rule PasteItem(const State& s, const In& in) { return Rule{in.clipHoldsAtoms, EditText(s, in, "Paste")}; }
// The opposite of the Cut rule: once a selection exists, this item is disabled until the selection
// is gone.
Rule SelectAllItem(const State&, const In& in) { return On(!in.roiSet); }
Rule ShowClipboardItem(const State&, const In& in) { return On(in.clipHoldsAtoms && !in.roiSet); }
// The precipitates need a selection in the interface's lattices.
Rule PrecipitateItem(const State& s, const In& in) {
  // No selection disables the item in every view. With a selection, only the interface's lattices
  // enable it; elsewhere it keeps its last state, which is disabled if the last pass ran without a
  // selection.
  if (!in.roiSet) return On(false);
  return s.view.ShowsInterface(TXtalViewKind::kLattices) ? On(true) : Stays();
}
// Gives a text but no enabled value, so the item stays enabled from the start and only its name
// follows the selection.
Rule PictureItem(const State&, const In& in) {
  return Rule{std::nullopt, in.roiSet ? "Selection to Pict..." : "Window to Pict..."};
}
Rule RemovePictureItem(const State&, const In& in) { return On(in.hasPicture); }
Rule UserCellItem(const State& s, const In&) { return On(s.view.ucellDefined); }
// The orientation relation follows crystal B where B is settled, else crystal A.
Rule OrientationItem(const State& s, const In&) {
  // Settled includes 0, so a B that is not defined decides the matter: A defined with B at 0
  // disables the item. Crystal A is asked only when B holds some other value, and if A is
  // unsettled as well the item keeps its state.
  return Settled(s, TCrystalId::B) ? ByCrystal(s, TCrystalId::B) : ByCrystal(s, TCrystalId::A);
}
Rule InterfaceItem(const State& s, const In&) {
  const TOrientation& o = s.orientation;
  // All three parts of the orientation must be defined; a relation with its zone but no interface
  // still leaves both interface drawings disabled.
  return On(o.orDefined && o.zoneDefined && o.ifDefined);
}
// Never disables: once a view has been shown the item stays enabled, even after a return to no
// view.
Rule ZoneLabelItem(const State& s, const In&) { return InView(s, TViewKind::kNothing) ? Stays() : On(true); }
// Redraw, Bonds and Boundary Tolerance: in the interface and one-crystal views.
Rule ViewItem(const State& s, const In&) {
  // Three outcomes: enabled in these two views, disabled with no view, and unchanged in any other,
  // so there the item shows what it was in the view before.
  if (InView(s, TViewKind::kInterface) || InView(s, TViewKind::kCrystal)) return On(true);
  return InView(s, TViewKind::kNothing) ? On(false) : Stays();
}
Rule BoundingVolumeItem(const State& s, const In&) {
  if (InView(s, TViewKind::kNothing)) return On(false);
  // Enables only for the real lattice drawn alone. With the reciprocal lattice drawn too, or in a
  // section, the item falls through and keeps its last state instead of being disabled.
  if (InView(s, TViewKind::kCrystal) && s.view.xtalView != TXtalViewKind::kSection && s.view.drawRealLattice &&
      !s.view.drawRecLattice)
    return On(true);
  return Stays();
}
Rule ZoneAxisLabelItem(const State& s, const In&) {
  if (s.view.ShowsSections()) return On(true);
  return InView(s, TViewKind::kNothing) ? On(false) : Stays();
}
// Randomising moves the atoms of a section view while they are drawn.
Rule RandomizeItem(const State& s, const In&) { return On(s.view.drawRealLattice && s.view.ShowsSections()); }
Rule BondsOutOfLayerItem(const State& s, const In&) { return On(s.view.drawBonds); }
// The movie turns the unit-cell view of the crystal shown.
Rule MovieItem(const State& s, const In&) {
  return On(s.view.ShowsCrystal(TXtalViewKind::kUnitCellBlock) && s.Slot(s.current).xtal.defined);
}
// Extend Crystal and Symmetry Transformation work on the current crystal.
Rule CurrentCrystalItem(const State& s, const In&) { return On(s.Slot(s.current).xtal.defined != 0); }
// Removing close atoms goes through the atoms drawn.
Rule CloseAtomsItem(const State& s, const In&) { return On(s.view.drawRealLattice); }

// Stands in for an id that has no item. It lives at namespace scope because the const At returns a
// reference, which a local object could not outlive; being disabled, it also makes Usable answer
// false.
const TMenuItemState kNoItem{false, false, ""};

// Named because the actions check this item from several menus.
constexpr FourCharCode kBondsItem = FourChar("Bbnd");
constexpr FourCharCode kLatticeItem = FourChar("Blat");
// The position is the number handed to ChooseLattice: 0 real, 1 reciprocal, 2 both. Reordering the
// ids without the rows would put the wrong name on a choice.
constexpr std::array kLatticeKinds{FourChar("Blt1"), FourChar("Blt2"), FourChar("Blt3")};

}  // namespace prismolithrules

using prismolithrules::kLatticeKinds;
using prismolithrules::kNoItem;

namespace {

// The colour palette of the dialogs that pick a canvas colour, its complaints said through the state.
TColorPicker ColorPicker(const TBuilderState& state) {
  // The picker holds a reference to the state, not a copy, so it must not be kept longer than the
  // state lives. The rows below make a new one for each dialog.
  return [&state](std::int16_t current) { return GetColorIndex(state, current); };
}

using App = TPrismolithApp;
using A = TMenuAction;
// Constants, not variables, because they are also template arguments of the rules.
constexpr TCrystalId kA = TCrystalId::A, kB = TCrystalId::B;

}  // namespace

// The rows of the menus, one function a menu or two. A row: id, start text, rule, action. The
// actions work on the application's own parts, so the rows are made by a friend of it.
struct TPrismolithCommandRows {
  // The program's menu and File.
  static std::vector<TPrismolithCommand> ProgramAndFileRows() {
    using namespace prismolithrules;
    // The lambdas must not capture anything: an action is a plain function pointer, and the
    // application reaches it only as its argument. A null rule means that the rule pass never
    // touches the item.
    return {
        // The program's menu.
        {FourChar("abou"), "About PrismolithX...", nullptr, A([](App& app) { app.DoAdvertise(); })},
        {FourChar("Bdfp"), "Default File Parameters...", nullptr,
         A([](App& app) { SetDefaultFileParameters(app.mState); })},
        {FourChar("quit"), "Quit PrismolithX", nullptr, A([](App& app) { app.Quit(); })},

        // File
        {FourChar("Bpic"), "Window to Pict...", PictureItem, A([](App& app) {
           // Asks for the selection again when the command runs rather than relying on the item's
           // wording, which dates from the last rule pass.
           if (HasSelection(app.mState))
             SelectionToPictFile(app.mState, app.mCanvas->View());
           else
             ScreenToPictFile(app.mState, app.mCanvas->View());
         })},
        {FourChar("BsvA"), "Save Crystal A", SaveItem<kA, 0>, A([](App& app) { app.SaveCrystal(kA, 0); })},
        {FourChar("BsaA"), "Save Crystal A As...", SaveItem<kA, 1>, A([](App& app) { app.SaveCrystal(kA, 1); })},
        {FourChar("BcfA"), "Save Crystal A As CIF...", SaveItem<kA, 2>, A([](App& app) { app.SaveCrystal(kA, 2); })},
        {FourChar("BsvB"), "Save Crystal B", SaveItem<kB, 0>, A([](App& app) { app.SaveCrystal(kB, 0); })},
        {FourChar("BsaB"), "Save Crystal B As...", SaveItem<kB, 1>, A([](App& app) { app.SaveCrystal(kB, 1); })},
        {FourChar("BcfB"), "Save Crystal B As CIF...", SaveItem<kB, 2>, A([](App& app) { app.SaveCrystal(kB, 2); })},
        {FourChar("Bsif"), "Save Interface...", UserCellItem, A([](App& app) { WriteFile(app.mState); })},
        {FourChar("Bp1c"), "Save Cell As P1 CIF...", UserCellItem, A([](App& app) { WriteCIFFFile(app.mState); })},
        {FourChar("Bssl"), "Sub-Slice Cell...", UserCellItem, A([](App& app) { SubSliceCellDialog(app.mState); })},
        {FourChar("Boif"), "Open Interface...", nullptr, A([](App& app) { app.OpenInterface(); })},
        {FourChar("Bpgs"), "Page Setup...", nullptr, A([](App&) { TPrinter::SetupPage(); })},
        {FourChar("Bprt"), "Print...", nullptr, A([](App& app) { PrintView(app.mState, app.mCanvas->View()); })},
    };
  }

  // Edit.
  static std::vector<TPrismolithCommand> EditRows() {
    using namespace prismolithrules;
    // Clear runs the same action as Cut, so a change to one should be weighed for both; the two
    // differ only in id and wording.
    return {
        // Edit (Clear is Cut)
        {FourChar("Bund"), "Undo", Never, nullptr},
        {FourChar("Bcut"), "Cut Atoms", CutItem,
         A([](App& app) { DoCut(app.mState, *app.mCanvas, platform::OptionKeyDown()); })},
        {FourChar("Bcpy"), "Copy Atoms", CopyItem,
         A([](App& app) { DoCopy(app.mState, *app.mCanvas, platform::OptionKeyDown()); })},
        {FourChar("Bpst"), "Paste Atoms", PasteItem,
         A([](App& app) { DoPaste(app.mState, *app.mCanvas, platform::OptionKeyDown()); })},
        {FourChar("Bclr"), "Clear Atoms", ClearItem,
         A([](App& app) { DoCut(app.mState, *app.mCanvas, platform::OptionKeyDown()); })},
        {FourChar("Bsel"), "Select All", SelectAllItem,
         A([](App& app) { DoSelectAll(app.mState, app.mCanvas->View()); })},
        {FourChar("Bshc"), "Show Clipboard", ShowClipboardItem, A([](App& app) { app.ShowClipboard(); })},
        {FourChar("BprA"), "Precipitate of A", PrecipitateItem, A([](App& app) {
           app.SetWatchCursor();
           DoPrecipitate(app.mState, app.mCanvas->View(), true);
         })},
        {FourChar("BprB"), "Precipitate of B", PrecipitateItem, A([](App& app) {
           app.SetWatchCursor();
           DoPrecipitate(app.mState, app.mCanvas->View(), false);
         })},
        {FourChar("Blbg"), "Load Background Image...", nullptr, A([](App& app) {
           // Without a loaded picture nothing else happens: the tool and the view stay as they
           // are.
           if (!LoadBackgroundImage(app.mState, app.mCanvas->View())) return;
           // The arrow tool, to drag the picture into place.
           SelectTool(app.mState, TCanvasTool::kArrow);
           app.RedrawView(false);
         })},
        {FourChar("Brbg"), "Remove Background Image", RemovePictureItem, A([](App& app) {
           RemoveBackgroundImage(app.mState);
           app.RedrawView(false);
         })},
        {FourChar("Bdf2"), "Default File Parameters...", nullptr,
         A([](App& app) { SetDefaultFileParameters(app.mState); })},
    };
  }

  // Crystal with its submenus, and Orientation.
  static std::vector<TPrismolithCommand> CrystalRows() {
    using namespace prismolithrules;
    // The two submenu rows have no action, and the last value, opensSubmenu, is what keeps them
    // usable. The copy items follow the crystal they copy from, not the one they replace: "Copy
    // Crystal B" in A's submenu needs B defined, while A may be empty.
    return {
        // Crystal, with the submenus of crystals A and B
        {FourChar("BmnA"), "Crystal A", nullptr, nullptr, true},
        {FourChar("BmnB"), "Crystal B", nullptr, nullptr, true},
        {FourChar("BdcA"), "Show Crystal A...", CrystalItem<kA>, A([](App& app) { app.ShowCrystal(kA); })},
        {FourChar("BdcB"), "Show Crystal B...", CrystalItem<kB>, A([](App& app) { app.ShowCrystal(kB); })},
        {FourChar("BopA"), "Open...", nullptr, A([](App& app) { app.ReplaceCrystal(kA, App::TReplacement::kOpen); })},
        {FourChar("BcrA"), "Create...", Always,
         A([](App& app) { app.ReplaceCrystal(kA, App::TReplacement::kCreate); })},
        {FourChar("BcpA"), "Copy Crystal B", CrystalItem<kB>,
         A([](App& app) { app.ReplaceCrystal(kA, App::TReplacement::kCopy); })},
        {FourChar("BopB"), "Open...", nullptr, A([](App& app) { app.ReplaceCrystal(kB, App::TReplacement::kOpen); })},
        {FourChar("BcrB"), "Create...", Always,
         A([](App& app) { app.ReplaceCrystal(kB, App::TReplacement::kCreate); })},
        {FourChar("BcpB"), "Copy Crystal A", CrystalItem<kA>,
         A([](App& app) { app.ReplaceCrystal(kB, App::TReplacement::kCopy); })},

        // Orientation
        {FourChar("Bori"), "Orientation Relation...", OrientationItem, A([](App& app) {
           // OK shows the interface view with what was entered at once.
           if (!DisplayOrientations(app.mState) || app.mState.view.currentView != TViewKind::kInterface) return;
           app.SetWatchCursor();
           // Draws first and invalidates after, so that the area is marked for update with the new
           // picture already in the view.
           RedrawInterfaceInWindow(app.mState, app.mCanvas->View());
           app.mCanvas->InvalidateArea(app.mCanvas->View().DrawingArea());
         })},
    };
  }

  // Draw.
  static std::vector<TPrismolithCommand> DrawRows() {
    using namespace prismolithrules;
    // Zone Label has a rule but no action: the rule may enable it, yet Usable answers false.
    return {
        // Draw
        {FourChar("BdwA"), "Draw Crystal A...", CrystalItem<kA>, A([](App& app) { app.DrawCrystal(kA); })},
        {FourChar("BdwB"), "Draw Crystal B...", CrystalItem<kB>, A([](App& app) { app.DrawCrystal(kB); })},
        {FourChar("Bxsc"), "Interface Cross-Section", InterfaceItem, A([](App& app) { app.DrawInterface(false); })},
        {FourChar("Bovl"), "Overlapping Lattices", InterfaceItem, A([](App& app) { app.DrawInterface(true); })},
        {FourChar("Bmpd"), "Matrix/Precipitate Diffraction...", nullptr, A([](App& app) {
           // Only a true result draws the pattern. The lines after this block run for a cancelled
           // dialog too.
           if (ShowMatrixPrecipitateDiffraction(app.mState, ColorPicker(app.mState))) {
             // The crystals read in the dialog are A and B now: the atom window lists their elements.
             app.ShowAtomTypes();
             EndPickedCell(app.mState);
             DrawMatrixPrecipitateDiffractionPattern(app.mState, app.mCanvas->View());
             DrawMatrixAxisOutline(app.mState, app.mCanvas->View(), true);
             app.mCanvas->PlatformWindow()->SetTitle("Matrix/Precipitate Diffraction");
           }
           app.mCanvas->InvalidateArea(app.mCanvas->View().DrawingArea());
           // The pattern has no bonds to choose: Bonds shows the program-wide switch.
           app.mMenuItems.Check(kBondsItem, app.mState.view.drawBonds);
           // The row of this item has no rule, so SetMenuItems does not undo this; the item stays
           // disabled until some code enables it directly.
           app.mMenuItems.Enable(FourChar("Bbds"), false);
         })},
        {FourChar("Bdw8"), "Zone Label", ZoneLabelItem, nullptr},
        {FourChar("Brdw"), "Redraw", ViewItem, A([](App& app) {
           // The view as it stands: atoms the user deleted, added or moved stay as they are.
           if (app.mState.view.drawRealLattice) app.RedrawView(false);
           app.mMenuItems.Check(kBondsItem, app.mState.view.drawBonds);
         })},
        {FourChar("Bmov"), "Make Movie...", MovieItem,
         A([](App& app) { DoMakeMovie(app.mState, app.mCanvas->View()); })},
    };
  }

  // Option, with the lattice submenu.
  static std::vector<TPrismolithCommand> OptionRows() {
    using namespace prismolithrules;
    // The rows without a rule start enabled and are left so by the rule pass. Actions that flip a
    // flag read the flag's new value for the check mark, so mark and state cannot drift apart.
    return {
        // Option, with the lattice submenu
        {FourChar("Biop"), "Interface Options...", nullptr,
         A([](App& app) { GetInterfaceOptions(app.mState, [&app] { app.RedrawView(); }); })},
        {FourChar("B3db"), "3-D Balls", nullptr,
         A([](App& app) { app.ToggleAndRedraw(FourChar("B3db"), app.mState.view.threeDBalls); })},
        {FourChar("Bbnd"), "Bonds", ViewItem, A([](App& app) {
           TViewState& v = app.mState.view;
           // There are two bond switches: the one-crystal view flips the flag kept in the current
           // crystal, every other view the program-wide one. The item has a single check mark,
           // which shows whichever switch was flipped last.
           if (v.currentView == TViewKind::kCrystal) {
             Xtal& x = app.mState.CurrentXtal();
             x.drawBonds = x.drawBonds ? 0 : 1;
             app.mMenuItems.Check(kBondsItem, x.drawBonds != 0);
             app.RedrawView();
           } else {
             app.ToggleAndRedraw(kBondsItem, v.drawBonds);
           }
         })},
        {FourChar("Bbds"), "Bonds to Draw...", nullptr, A([](App& app) {
           // The redraw is passed in as a callback, so the dialog decides when it runs. It holds
           // the application by reference and is meant for use while the application lives.
           GetDrawBondData(app.mState, [&app] {
             ReDrawScreenAtoms(app.mState, app.mCanvas->View());
             app.mCanvas->InvalidateArea(app.mCanvas->View().DrawingArea());
           });
         })},
        {FourChar("Bbtl"), "Boundary Tolerance...", ViewItem, A([](App& app) { SetBoundaryToleranse(app.mState); })},
        {FourChar("Brca"), "Remove Close Atoms...", CloseAtomsItem,
         A([](App& app) { RemoveCloseAtoms(app.mState, app.mCanvas->View()); })},
        {FourChar("Bgui"), "Guide Rulers", nullptr, A([](App& app) {
           // The toggle comes first, because the mark is read back from the state it leaves
           // behind.
           ToggleGuideRuler(app.mState, app.mCanvas->View());
           app.mMenuItems.Check(FourChar("Bgui"), app.mState.guideRuler.visible);
         })},
        {kLatticeItem, "Real Lattice", nullptr, nullptr, true},
        {FourChar("Brlo"), "Reciprocal Lattice Options...", nullptr, A([](App& app) {
           // The current crystal's lattice (in the matrix/precipitate view the first defined one).
           Xtal& x = app.mState.CurrentXtal();
           // The lattice is dereferenced in the next statement, so a crystal without one, or one
           // that is not defined, ends the command quietly.
           if (!x.defined || !x.recipLattice) return;
           if (SetRecipLatticeOptions(app.mState, x, *x.recipLattice, ColorPicker(app.mState))) app.RedrawView(false);
         })},
        {FourChar("Bcta"), "Constrain to Atoms", nullptr, A([](App& app) {
           // A reference, so that the flip reaches the state itself; a copy would change only the
           // mark. Nothing is redrawn here.
           bool& on = app.mState.view.constrainToAtoms;
           on = !on;
           app.mMenuItems.Check(FourChar("Bcta"), on);
         })},
        {FourChar("Bbol"), "Draw Bonds Out of Layer", BondsOutOfLayerItem,
         A([](App& app) { app.ToggleAndRedraw(FourChar("Bbol"), app.mState.view.drawBondsOutOfLayer); })},
        {FourChar("Banl"), "Draw Atoms Not in Layer", nullptr,
         A([](App& app) { app.ToggleAndRedraw(FourChar("Banl"), app.mState.view.drawAtomsNotInLayer); })},
        {FourChar("Bhla"), "Highlight Atoms", nullptr,
         A([](App& app) { app.ToggleAndRedraw(FourChar("Bhla"), app.mState.view.useAtomHighLite); })},
        {kLatticeKinds[0], "Real Lattice", nullptr, A([](App& app) { app.ChooseLattice(0); })},
        {kLatticeKinds[1], "Reciprocal Lattice", nullptr, A([](App& app) { app.ChooseLattice(1); })},
        {kLatticeKinds[2], "Real/Reciprocal Lattice", nullptr, A([](App& app) { app.ChooseLattice(2); })},
    };
  }

  // Misc and Bond.
  static std::vector<TPrismolithCommand> MiscAndBondRows() {
    using namespace prismolithrules;
    // Bounding Volume and Extend Crystal share ResizeCrystal, told apart by its argument: false
    // for the volume, true for extending. The two label rows here and in the Draw menu have no
    // action.
    return {
        // Misc
        {FourChar("Bout"), "Outline", nullptr, A([](App& app) {
           // The toggle's result becomes the check mark, and the redraw follows so that the view
           // is drawn with the new setting.
           app.mMenuItems.Check(FourChar("Bout"), ToggleDrawOutline(app.mState));
           app.RedrawUnitCellView();
         })},
        {FourChar("Brtr"), "Real-Time Rotation", nullptr,
         A([](App& app) { app.mMenuItems.Check(FourChar("Brtr"), ToggleRealTimeRotate(app.mState)); })},
        {FourChar("Bper"), "Perspective...", nullptr, A([](App& app) {
           if (SetPerspective(app.mState)) app.RedrawUnitCellView();
         })},
        {FourChar("Bbvl"), "Bounding Volume...", BoundingVolumeItem, A([](App& app) { app.ResizeCrystal(false); })},
        {FourChar("Bext"), "Extend Crystal...", CurrentCrystalItem, A([](App& app) { app.ResizeCrystal(true); })},
        {FourChar("Bms7"), "Zone Axis Label", ZoneAxisLabelItem, nullptr},
        {FourChar("Brnd"), "Randomize...", RandomizeItem, A([](App& app) {
           // With a marquee the atoms inside it, or outside, take part; without one every atom.
           const std::optional<TCanvasRegion> region = SelectionCanvasRegion(app.mState);
           // The optional region becomes a pointer, null when there is no marquee. It points into
           // the local above, so it is valid only during this call.
           if (app.mState.view.drawRealLattice)
             RandomizeInWindow(app.mState, app.mCanvas->View(), region ? &*region : nullptr);
           app.mCanvas->InvalidateArea(app.mCanvas->View().DrawingArea());
         })},

        // Bond
        {FourChar("Bbss"), "Bond Strength Settings...", nullptr, A([](App& app) {
           GetBondStrengthCalculationSettings(app.mState,
                                              [&app] { ReportBondStrengths(app.mState, app.mCanvas->View()); });
         })},
        {FourChar("Brbs"), "Report Bond Strengths", nullptr, A([](App& app) {
           // Ends with the message when no rule is in use, so the report is not started with
           // nothing to calculate from.
           if (!AnyRuleInUse(app.mState.bondStrengthData)) return app.mState.PutMessage(kNoBondStrengthRule);
           ReportBondStrengths(app.mState, app.mCanvas->View());
         })},
        {FourChar("Babs"), "Active Bond Strengths", nullptr, A([](App& app) {
           bool& on = app.mState.view.activeBondStrengths;
           on = !on;
           app.mMenuItems.Check(FourChar("Babs"), on);
         })},
        {FourChar("Bsym"), "Symmetry Transformation...", CurrentCrystalItem,
         A([](App& app) { ShowSymmetryTransformation(app.mState, app.mState.CurrentXtal()); })},
    };
  }
};

// The span views a static vector that is not changed after it is built, so spans and row pointers
// taken from it stay valid until the program ends.
std::span<const TPrismolithCommand> PrismolithCommands() {
  static const std::vector<TPrismolithCommand> kRows = [] {
    std::vector<TPrismolithCommand> rows;
    using R = TPrismolithCommandRows;
    // This order is the menu order of the finished table. A new menu function has to be listed
    // here, or its rows are found by no lookup and get no item.
    for (auto* menu :
         {R::ProgramAndFileRows, R::EditRows, R::CrystalRows, R::DrawRows, R::OptionRows, R::MiscAndBondRows}) {
      std::vector<TPrismolithCommand> more = menu();
      rows.insert(rows.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    }
    return rows;
  }();
  return kRows;
}

// Searches from the start, so the first row wins if an id occurs twice. That is why the two
// "Default File Parameters..." rows have ids of their own, Bdfp and Bdf2, although they do the
// same.
const TPrismolithCommand* FindPrismolithCommand(FourCharCode id) {
  for (const TPrismolithCommand& c : PrismolithCommands())
    if (c.id == id) return &c;
  return nullptr;
}

TMenuItems::TMenuItems() {
  // Each item starts enabled and unchecked, even those whose rule will disable them. Items are
  // keyed by id, so a second row with the same id would overwrite the first one's text.
  for (const TPrismolithCommand& c : PrismolithCommands()) mItems[c.id] = TMenuItemState{true, false, c.text};
  Check(FourChar("Bout"), true);
  Check(FourChar("Brtr"), true);
  Check(kLatticeKinds[0], true);
}

// Looks up without inserting. The non-const version uses the map's index operator, which would add
// an enabled item with an empty text for an unknown id.
const TMenuItemState& TMenuItems::At(FourCharCode id) const {
  const auto found = mItems.find(id);
  // Both branches are const objects of the same type, so the result refers to one of them and not
  // to a temporary copy.
  return found == mItems.end() ? kNoItem : found->second;
}

// Needs a row, something behind it, and the enabled flag. Zone Label enabled by its rule still
// gives false for want of an action; "Crystal A" has no action but opens a submenu, so it gives
// true.
bool TMenuItems::Usable(FourCharCode id) const {
  const TPrismolithCommand* c = FindPrismolithCommand(id);
  return c != nullptr && (c->action != nullptr || c->opensSubmenu) && At(id).enabled;
}

void SetMenuItems(const TBuilderState& state, const TMenuInputs& inputs, TMenuItems& items) {
  for (const TPrismolithCommand& c : PrismolithCommands()) {
    // Items without a rule keep their start state or what an action gave them, such as a disabled
    // "Bonds to Draw...".
    if (c.rule == nullptr) continue;
    // A rule sees the state and the inputs but not the items, so no decision depends on another
    // and the order of the rows does not matter.
    const TMenuDecision decision = c.rule(state, inputs);
    // Tests whether the rule decided at all, not what it decided: a decision of false is present
    // and is written as disabled, and only an absent one is skipped.
    if (decision.enabled) items.Enable(c.id, *decision.enabled);
    // An empty text means no decision, so a rule cannot blank an item's name.
    if (!decision.text.empty()) items.SetText(c.id, decision.text);
  }
}

// Copies the flags one way, from state to marks. Outline, Real-Time Rotation and the lattice kinds
// are not touched and keep the marks the constructor gave them.
void CheckStartItems(const TBuilderState& state, TMenuItems& items) {
  const TViewState& v = state.view;
  items.Check(FourChar("B3db"), v.threeDBalls);
  items.Check(FourChar("Bcta"), v.constrainToAtoms);
  items.Check(FourChar("Bbol"), v.drawBondsOutOfLayer);
  items.Check(FourChar("Banl"), v.drawAtomsNotInLayer);
  items.Check(FourChar("Bhla"), v.useAtomHighLite);
  items.Check(FourChar("Babs"), v.activeBondStrengths);
}

}  // namespace qrvs::builder
