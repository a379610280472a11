#pragma once
// The builder's program state in one object: the four crystal slots A to D, which of them is
// shown and edited, the orientation relation of A and B with the viewing zone and the interface,
// the preferences and what is derived from them (atom capacity, covalent radii), the view
// switches with their start values, and the hooks through which the model reaches the user. The
// windows install the hooks; tests install capturing ones; left empty, messages go to PutMessage
// and the duplicate-site question to the crystal model's alert.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "builder/AtomClipboard.h"
#include "builder/BondStrengths.h"
#include "builder/CanvasDrags.h"
#include "builder/CanvasLayout.h"
#include "builder/CanvasTool.h"
#include "builder/CellTool.h"
#include "builder/CBuilderPreferences.h"
#include "builder/MatrixPrecipitateStruct.h"
#include "builder/PaletteClicks.h"
#include "builder/RecipLatticeTools.h"
#include "builder/Measuring.h"
#include "builder/ScreenAtom.h"
#include "builder/SectionTypes.h"
#include "builder/Selection.h"
#include "builder/Xtal.h"
#include "numeric/KeptWorkspaces.h"
#include "numeric/TMatrix.h"
#include "numeric/TVector.h"
#include "platform/Geometry.h"

namespace qrvs::builder {

enum class TCrystalId { A = 0, B = 1, C = 2, D = 3 };

class TScreenAtomGrid;
struct TSectionScratch;
struct TRandomizeScratch;
struct TBlockPlaces;

// Working memory of long operations, made on first use and kept for the next run, so that a run
// repeated at the same size touches no fresh pages; a copied state starts without, so that two
// states never share it. It is kept memory like any other: ReleaseKeptWorkspaces frees it
// between runs.
template <class T>
using TKeptScratch = numeric::TKeptObject<T>;

// The hit test's grid of the screen atoms, made on demand, and which list at which version it
// was made from (ScreenAtoms).
struct THitGridCache {
  std::shared_ptr<TScreenAtomGrid> grid;
  std::uint64_t version = 0;
  const ScreenAtomRec* atoms = nullptr;
  std::size_t count = 0;
};

struct TCrystalSlot {
  Xtal xtal;
  TMatrix T;  // cell matrix (rows the Cartesian a, b, c [Å])
  TMatrix S;  // metric [Å²]
  std::string name;  // the file name without extension, for window titles
  bool needsToBeSaved = false;
};

// How the orientation relation was entered.
enum class TRelationKind : std::int32_t {
  kPlanesAndDirections = 0,  // parallel planes and parallel directions
  kAxisAndAngle = 1,         // a rotation axis and angle
};

// The orientation relation of crystals A and B, as the user entered it and as derived from it.
// Directions are fractional [u v w], plane normals reciprocal (h k l), w = 0 throughout.
struct TOrientation {
  TRelationKind orRelation = TRelationKind::kPlanesAndDirections;
  bool orDefined = false;
  TMatrix OR = TMatrix(1.0f);  // direction of A x_A ↦ ORᵀ·x_A of B
  TVector VA1, VB1;  // the parallel directions
  TVector PA1, PB1;  // the parallel planes
  TVector VA2, VB2;  // the directions normal to PA1 and PB1
  TMatrix RA, RB;    // frames of (VA1, VA2) and (VB1, VB2)
  TVector origRotAxis;  // as entered
  TVector rotAxis;      // a direction of A
  float rotAngle = 0;   // [degrees]
  TVector zoneAxis, zoneA;  // the viewing zone in B and in A
  TVector origZone;
  TCrystalId wZone = TCrystalId::A;  // the crystal the zone was entered for
  bool zoneDefined = false;
  bool interfaceZoneIsReciprocal = false;
  TVector interfaceNormal, interfaceNormalA;  // in B, and as entered for A
  TVector origIF;
  TCrystalId wIF = TCrystalId::A;  // the crystal the interface normal was entered for
  bool ifDefined = false;
  TVector IX, IY, IZ;  // unit axes of the interface frame, Cartesian frame of B
  TMatrix MB;          // rows IX, IY, IZ
  TMatrix IB, IA;      // interface frame to fractional coordinates of B and of A
};

// The interface cross-section of A and B as interface documents keep it.
struct TInterfaceSettings {
  float lowerBoundTop = 0;     // lower bound of the top grain [Å]
  float upperBoundBottom = 0;  // upper bound of the bottom grain [Å]
  TVector translationA, translationB;  // [Å]
  float rotationA = 0, rotationB = 0;  // about the viewing axis [degrees]
  float rotationInterfaceX = 0;        // of the interface about x [degrees]
  float width = 0, height = 0;         // of the cross-section [Å]
  float repeatLength = 0;              // fixed by the user [Å]; 0 when none is
};

// What the canvas shows.
enum class TViewKind : std::int32_t {
  kNothing = 0,
  kInterface = 1,          // crystals A and B together
  kCrystal = 2,            // one crystal
  kMatrixPrecipitate = 6,  // the matrix/precipitate diffraction pattern
};

// How the crystal or the interface is shown.
enum class TXtalViewKind : std::int32_t {
  kNone = 0,
  kUnitCellBlock = 1,  // the rotatable block of unit cells
  kSection = 2,        // a cross-section
  kLattices = 3,       // penetrating lattices or a precipitate
};

// The view switches of the program and their values at start.
struct TViewState {
  TViewKind currentView = TViewKind::kNothing;
  TXtalViewKind xtalView = TXtalViewKind::kNone;
  // One crystal shown in the given way.
  bool ShowsCrystal(TXtalViewKind kind) const { return currentView == TViewKind::kCrystal && xtalView == kind; }
  // The interface shown in the given way.
  bool ShowsInterface(TXtalViewKind kind) const { return currentView == TViewKind::kInterface && xtalView == kind; }
  // The views made of sections: the interface, and a cross-section of one crystal.
  bool ShowsSections() const { return currentView == TViewKind::kInterface || ShowsCrystal(TXtalViewKind::kSection); }
  std::array<std::int16_t, 3> viewZoneAxis{0, 0, 1};
  bool drawRealLattice = true;
  bool drawRecLattice = false;
  bool threeDBalls = true;
  bool drawBonds = false;
  bool drawOutline = true;
  bool realTimeRotate = true;
  float rotationAngleIncrement = 0.25f;  // [degrees per arrow-key step]
  bool perspective = false;
  float amountPerspective = 100.0f;
  float magnification = 1.0f;
  float fieldOfViewX = 50.0f, fieldOfViewY = 50.0f;  // [Å]
  float fieldOfViewZ = 0;  // slab depth [Å]
  // A fixed depth of the section and interface boxes instead of the zone's repeat.
  bool absoluteCSet = false;
  float absoluteC = 0;  // [Å]
  // Repeat lengths along the viewing direction of A and B and the longer of them [Å].
  float interfaceCA = 0, interfaceCB = 0, interfaceC = 0;
  float lightX = 1.0f, lightY = 1.0f, lightZ = 3.0f;
  bool useAtomHighLite = true;
  bool drawBondsOutOfLayer = true;
  bool drawAtomsNotInLayer = true;
  bool constrainToAtoms = true;
  bool activeBondStrengths = true;
  bool showLocationInfo = true;
  bool resetLayers = false;
  bool coincidence = false;
  bool ucellDefined = false;
  bool xSectionDrawn = false;
  bool topIsA = true;  // crystal A above the interface, else B
  float proximityToUnity = 0.001f;
  float nearestApproximity = 1.0f;  // [Å]
  float dwFactor = 0.5f, occFactor = 1.0f;
  TCanvasTool currentTool = TCanvasTool::kRotate;
  bool debug = false;
};

// The chain from fractional block coordinates to pixels of the rotated-crystal view: Cartesian
// c = (u, v, w)·T, view frame q = c·D, screen X = s·qx + tx and so on (X right, Y up, Z toward
// the viewer).
struct TViewGeometry {
  TMatrix tMatrix = TMatrix(1.0f);     // the shown crystal's cell matrix
  TMatrix sMatrix = TMatrix(1.0f);     // and its metric
  TMatrix displayRot = TMatrix(1.0f);  // D
  // (T·D)ᵀ with the pixel offsets (tx, ty, tz) in column 3.
  TMatrix xyzToScreen = TMatrix(1.0f);
  float scale = 0.1f;  // [Å per pixel]
  std::int32_t originH = 0, originV = 0;  // tx, ty [pixels]
  std::int32_t xRes = 640, yRes = 480;    // the drawing area [pixels]
  std::int32_t whichRotAxis = 0;          // the axis of the last step: 0 x, 1 y, 2 z
  float axisOutlineScale = 0;  // the axis outline's [pixels per Å], kept between its redraws
};

// One layer of a cross-section: screen atoms firstAtom..lastAtom (inclusive), depths [Å].
struct TLayer {
  std::int32_t firstAtom = 0, lastAtom = 0;
  float from = 0, to = 0;
};

struct TLayerState {
  std::vector<TLayer> layers;  // by increasing depth
  std::int32_t currentLayer = -1;  // -1 all layers
  // The layer bar: position 1 all layers, position k + 2 layer k.
  std::int32_t barMaximum = 1, barValue = 1;
};

enum class TSaveAnswer { kSave, kDontSave, kCancel };

struct TBuilderHooks {
  // The message box.
  std::function<void(std::string_view)> putMessage;
  // The atom table is full; the capacity is given.
  std::function<void(std::int32_t)> tooManyAtoms;
  // The duplicate-site warning: true to go on testing sites.
  std::function<bool(std::string_view)> alertMultipleSite;
  // The question before unsaved changes of the named crystal are replaced.
  std::function<TSaveAnswer(std::string_view name)> askSave;
  // The save dialog: the chosen file, or nothing when cancelled. A proposed name with a folder
  // (a path) starts the dialog in that folder, else in the folder a dialog last used.
  std::function<std::optional<std::filesystem::path>(std::string_view prompt, std::string_view proposed)>
      chooseSaveFile;
  // The status line.
  std::function<void(std::string_view)> status;
  // The log window.
  std::function<void(std::string_view)> report;
  // The info window: a few lines about what a tool measured or found.
  std::function<void(std::string_view)> info;
  // Long work begins: the watch cursor shows until the event loop turns again.
  std::function<void()> busy;
  // The current tool changed (view.currentTool): its button and the cursors follow.
  std::function<void(TCanvasTool)> toolChanged;
  // The elements the atom window lists (zNum, extraZNum) changed.
  std::function<void()> elementsChanged;
};

class TBuilderState {
public:
  // Default preferences, capacity and radii from them, nothing defined.
  TBuilderState();

  TCrystalSlot& Slot(TCrystalId id) { return slots[static_cast<std::size_t>(id)]; }
  const TCrystalSlot& Slot(TCrystalId id) const { return slots[static_cast<std::size_t>(id)]; }
  // The slot holding this very record, or null for a record of its own.
  TCrystalSlot* SlotOf(const Xtal& crystal);
  TCrystalSlot& CurrentSlot() { return Slot(current); }
  Xtal& CurrentXtal() { return CurrentSlot().xtal; }
  // The preferences record, with the atom capacity and the radii that come from it.
  void ApplyPreferences(const aPreference& record);
  // The slot's cell matrix and metric from its crystal; false (after a message naming the cell)
  // when the cell has no volume, the old matrices then kept.
  bool SetCellMatrices(TCrystalId id);

  void PutMessage(std::string_view text) const;
  void TooManyAtoms() const;
  bool AlertMultipleSite(std::string_view text) const;
  // The save question; without a hook, unsaved changes are never dropped (Cancel).
  TSaveAnswer AskSave(std::string_view name) const;
  void Status(std::string_view text) const;
  void Report(std::string_view text) const;
  // The window hooks above; each does nothing without its hook.
  void Info(std::string_view text) const;
  void Busy() const;
  void ToolChanged(TCanvasTool tool) const;
  void ElementsChanged() const;

  std::array<TCrystalSlot, 4> slots;
  TCrystalId current = TCrystalId::A;
  TOrientation orientation;
  TInterfaceSettings interfaceSettings;
  // The bond kinds of the interface views: copies of those of A, then of B.
  TBondList globalBondList;
  // The atoms on the canvas (room for twice maxAtoms) and the user-defined cell.
  std::vector<ScreenAtomRec> screenAtoms;
  // Every change of the screen atoms' places, radii or order is counted here
  // (ScreenAtomsChanged), so that the hit test makes its grid again.
  std::uint64_t screenAtomsVersion = 0;
  void ScreenAtomsChanged() { ++screenAtomsVersion; }
  mutable THitGridCache hitGrid;
  // The list a section builder fills before it replaces screenAtoms (then the old list): kept so
  // that rebuilding a view of the same size allocates nothing.
  std::vector<ScreenAtomRec> spareScreenAtoms;
  TKeptScratch<TSectionScratch> sectionScratch;  // the section builders' (CrossSections)
  TKeptScratch<TRandomizeScratch> randomizeScratch;  // the random displacement's
  TKeptScratch<TBlockPlaces> blockPlaces;  // the turned block's places (CrystalView)
  TXSection xSection;
  UCellRec uCell;
  TViewState view;
  TViewGeometry geometry;
  TLayerState layers;
  // The interface view's boundary, the randomisation settings and their generator, and which
  // crystal the precipitate commands cut out (true: A inside, B around it).
  TInterfaceBoundary ifBoundary;
  TRandomizeData randomizeData;
  TRan0 random;
  bool precipitateA = true;
  TBondStrengthRules bondStrengthData;
  bool bondStrengthsVisible = false;
  MatrixPrecipitateStruct matrixPrecipitate;
  TRecipLatticeTools recipTools;
  aPreference preference;
  std::int32_t maxAtoms = 10000;  // capacity of every atom table, fixed at start-up
  std::array<float, kNumRadii> covRad{};  // [Å], Z = 1..92 at index Z − 1
  // Element Z shown, at index Z − 1; all at start.
  std::array<bool, kNumRadii> drawElement = [] {
    std::array<bool, kNumRadii> shown{};
    shown.fill(true);
    return shown;
  }();
  // The element tables of the canvas, filled from the atom data file at start-up: colours and
  // bond radii [Å], Z = 1..92 at index Z − 1.
  std::array<platform::RGBColor, kNumRadii> elementColors{};
  std::array<float, kNumRadii> bondRadius{};
  // The elements the atom window lists: those of crystals A and B, then extra ones.
  std::vector<std::int16_t> zNum, extraZNum;
  TGuideRuler guideRuler;
  TBackgroundPlacement background;
  TSelectionState selection;  // the canvas's marquee and the polygon being clicked
  TAtomClipboard clipboard;   // the atoms cut or copied from the canvas
  // The tools and atom windows: their last presses and the picked colours.
  TPaletteState palettes;
  TCanvasMouseState canvasMouse;
  // The cell and boundary tools' progress between mouse-downs.
  TCellToolState cellTool;
  // The measuring and atom-editing tools between their clicks.
  TMeasureState measure;
  TBuilderHooks hooks;
};

}  // namespace qrvs::builder
