#include "builder/ui/TPrismolithApp.h"

#include <array>
#include <cstdio>
#include <set>

#include "app/ui/TPrinter.h"
#include "app/ui/TWindow.h"
#include "builder/AtomClipboard.h"
#include "builder/Bonds.h"
#include "builder/BuilderResources.h"
#include "app/ui/OptionKeySetting.h"
#include "builder/CBuilderPreferences.h"
#include "builder/CellTool.h"
#include "builder/CrossSections.h"
#include "builder/CrystalDrawing.h"
#include "builder/FileCommands.h"
#include "builder/InterfaceDocument.h"
#include "builder/Layers.h"
#include "builder/CanvasDrags.h"
#include "builder/PositionLine.h"
#include "builder/QuitQuestions.h"
#include "builder/ScreenAtoms.h"
#include "builder/StructureReading.h"
#include "builder/StructureWriting.h"
#include "builder/ElementTables.h"
#include "builder/ui/BackgroundImage.h"
#include "builder/ui/BuilderColors.h"
#include "builder/ui/CanvasTools.h"
#include "builder/ui/BuilderFileDialogs.h"
#include "builder/ui/BuilderWindows.h"
#include "builder/ui/ScreenRedraw.h"
#include "builder/ui/SplashWindow.h"
#include "builder/ui/SystemClipboard.h"
#include "builder/ui/BuilderMessages.h"
#include "builder/ui/CanvasObjects.h"
#include "builder/ui/CanvasOperations.h"
#include "builder/ui/CanvasSelection.h"
#include "builder/ui/ClipboardCommands.h"
#include "builder/ui/CrystalDialog.h"
#include "builder/ui/OrientationDialog.h"
#include "builder/ui/SectionCommands.h"
#include "builder/ui/BondDialogs.h"
#include "builder/ui/BondStrengthOverlay.h"
#include "builder/ui/InterfaceOptionsDialog.h"
#include "builder/ui/MovieDialog.h"
#include "builder/ui/SymTransformDialog.h"
#include "builder/ui/MatrixPrecipitateDialog.h"
#include "builder/ui/RecipLatticeDrawing.h"
#include "builder/ui/RecipLatticeOptionsDialog.h"
#include "builder/ui/TBuilderCanvas.h"
#include "builder/ui/CanvasTools.h"
#include "builder/ui/UnitCellViewDialog.h"
#include "builder/ui/ValueDialogs.h"
#include "builder/ui/ViewCommands.h"
#include "builder/ui/ViewPrinting.h"
#include "builder/ui/ViewWindow.h"
#include "platform/ui/Commands.h"
#include "platform/ui/Events.h"
#include "platform/ui/Menus.h"
#include "platform/ui/ModalQuestions.h"
#include "platform/ui/PlatformApplication.h"
#include "platform/ui/OffscreenWorld.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"
#include "platform/ui/TickTimer.h"
#include "platform/TickClock.h"

namespace qrvs::builder {

namespace {

// The commands after which the canvas shows another view (or the same one built anew).
bool DrawsAnotherView(platform::FourCharCode id) {
  static const std::set<platform::FourCharCode> kCommands = [] {
    std::set<platform::FourCharCode> ids;
    for (const char* code : {"BopA", "BcrA", "BcpA", "BopB", "BcrB", "BcpB", "BdcA", "BdcB", "Boif", "Bori", "BdwA",
                             "BdwB", "Bxsc", "Bovl", "Bmpd", "Brdw", "Bmov", "Blt1", "Blt2", "Blt3", "Biop", "B3db",
                             "Bbnd", "Bbol", "Banl", "Bhla", "Brlo", "Bout", "Bper", "Bbvl", "Bext", "Brnd"})
      ids.insert(platform::FourChar(code));
    return ids;
  }();
  return kCommands.count(id) != 0;
}

// The commands after which the canvas shows another view or a pattern: a marquee drawn on the
// view before has nothing left to select.
bool ShowsAnotherView(platform::FourCharCode id) {
  static const std::set<platform::FourCharCode> kCommands = [] {
    std::set<platform::FourCharCode> ids;
    for (const char* code : {"BopA", "BcrA", "BcpA", "BopB", "BcrB", "BcpB", "BdcA", "BdcB", "Boif", "Bori", "BdwA",
                             "BdwB", "Bxsc", "Bovl", "Bmpd", "Brlo", "Bmov"})
      ids.insert(platform::FourChar(code));
    return ids;
  }();
  return kCommands.count(id) != 0;
}

platform::Rect ToRect(const TWindowRect& r) { return platform::MakeRect(r.left, r.top, r.right, r.bottom); }

TWindowRect FromRect(const platform::Rect& r) {
  auto clamp = [](std::int32_t v) {
    return static_cast<std::int16_t>(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
  };
  return {clamp(r.top), clamp(r.left), clamp(r.bottom), clamp(r.right)};
}

// A rectangle that can hold a window; the default one otherwise.
TWindowRect Usable(const TWindowRect& r, const TWindowRect& fallback) {
  return (r.right - r.left >= 20 && r.bottom - r.top >= 20) ? r : fallback;
}

}  // namespace

TPrismolithApp::TPrismolithApp() {
  platform::TPlatformApplication::SetProgramName("PrismolithX");
  CBuilderPreferences preferences;
  preferences.LoadPreferences();
  aPreference record;
  preferences.GetPreferences(record);
  mState.ApplyPreferences(record);
  InstallBuilderMessageHooks(mState);
  LoadOptionKeySetting(preferences.File().parent_path(), [this](std::string_view text) { mState.PutMessage(text); });
  InstallBuilderFileHooks(mState);
  InstallWindowHooks();
  SayMissingTables();
  platform::LoadMenuBar("builder", "MainMenu");
  CheckStartItems(mState, mMenuItems);
  mInitialized = Initialize();
  if (auto* platformApplication = platform::TPlatformApplication::Instance())
    platformApplication->SetActivationHandler([this](bool active) { DoActivate(active); });
}

void TPrismolithApp::InstallWindowHooks() {
  TBuilderHooks& hooks = mState.hooks;
  hooks.status = [this](std::string_view text) {
    if (mCanvas) mCanvas->SetStatusText(std::string(text));
  };
  hooks.info = [this](std::string_view text) {
    if (mInfo) mInfo->WriteInfo(text);
  };
  hooks.busy = [this] {
    if (mCanvas) SetWatchCursor();
  };
  hooks.toolChanged = [this](TCanvasTool tool) { ShowTool(tool); };
  hooks.elementsChanged = [this] {
    if (!mAtoms) return;
    mAtoms->Draw();
    if (mAtoms->PlatformWindow() != nullptr) mAtoms->PlatformWindow()->InvalidateAll();
  };
}

void TPrismolithApp::CanvasResized() { RedrawView(false); }

void TPrismolithApp::CanvasMouseMoved(platform::Point where) {
  if (mCanvas) SelectCursor(where.h, where.v);
}

void TPrismolithApp::CanvasClosed() { Quit(); }

void TPrismolithApp::ShowTool(TCanvasTool tool) {
  if (mTools) mTools->Highlight(tool);
  // The canvas shows the new tool's cursor at once when the mouse is over it.
  if (mCanvas && mCanvas->PlatformWindow() != nullptr) {
    const platform::Point mouse = platform::GetMouse(*mCanvas->PlatformWindow());
    SelectCursor(mouse.h, mouse.v);
  }
  if (platform::TPlatformWindow* atoms = mAtoms ? mAtoms->PlatformWindow() : nullptr) {
    if (tool == TCanvasTool::kPicker)
      ShowCursor(*atoms, mCursors.picker);
    else
      atoms->SetCursor(platform::CursorShape::Arrow);
  }
}

void TPrismolithApp::DoActivate(bool active) {
  if (!mCanvas) return;
  if (active)
    CheckScrap(mState, *mCanvas);
  else
    ConvertClipBoard(mState, *mCanvas);  // only a picture not handed over yet
}

bool TPrismolithApp::Initialize() {
  // The splash turns on the tick clock while the windows are made, and goes after 25 frames.
  mSplash = std::make_unique<TSplash>(false);

  // The canvas on the screen; the floating windows exactly where they were left.
  const aPreference& record = mState.preference;
  const aPreference defaults = BuiltInPreference();
  const platform::Rect screen = platform::MainScreenBounds();
  platform::Rect canvasRect = ToRect(Usable(record.mainWindowRect, defaults.mainWindowRect));
  if (!screen.IsEmpty()) canvasRect = FitCanvasRect(canvasRect, screen);
  mCanvas = std::make_unique<TBuilderCanvas>(canvasRect, mState, static_cast<TCanvasOwner&>(*this));
  mCanvas->SetWindowRect(canvasRect);
  TViewWindow& view = mCanvas->View();
  mTools =
      std::make_unique<TToolsWindow>(ToRect(Usable(record.toolsWindowRect, defaults.toolsWindowRect)), mState, view);
  mAtoms = std::make_unique<TAtomWindow>(ToRect(Usable(record.atomWindowRect, defaults.atomWindowRect)), mState, view,
                                         mCursors);
  mInfo = std::make_unique<TInfoWindow>(ToRect(Usable(record.infoWindowRect, defaults.infoWindowRect)));
  view.FitToWindow();
  mCanvas->Show();
  for (TWindow* palette : {static_cast<TWindow*>(mTools.get()), mAtoms.get(), static_cast<TWindow*>(mInfo.get())})
    palette->Show();
  mCanvas->Select();
  if (mSplash->Window() != nullptr) mSplash->Window()->Show();  // in front of all windows

  // The overlay and clipboard pictures, at the larger of the canvas and the screen.
  const platform::Rect port = mCanvas->PlatformWindow()->Port().Bounds();
  const platform::Rect worlds = OffscreenRect(port, screen.IsEmpty() ? port : platform::MakeRect(0, 0, screen.Width(), screen.Height()));
  if (!mCanvas->MakeWorlds(worlds)) return false;

  mCursors = MakeCursors();
  mPatterns = MakePatterns();
  LoadAtomDataFile(mState);
  ShowAtomTypes();
  ArmIdle(0);
  return true;
}

TWindow* TPrismolithApp::ToolsWindow() const { return mTools.get(); }

TWindow* TPrismolithApp::InfoWindow() const { return mInfo.get(); }

void TPrismolithApp::DoAdvertise() { mAbout = qrvs::builder::DoAdvertise(true, CanvasColorTable()); }

void TPrismolithApp::ArmIdle(int slot) {
  constexpr std::uint32_t kQuarterSecond = 15;  // [ticks]
  mIdle[slot] = std::make_unique<platform::TTickTimer>(platform::TickCount() + kQuarterSecond, [this, slot] {
    if (platform::TPlatformWindow* window = mCanvas ? mCanvas->PlatformWindow() : nullptr;
        window != nullptr && window->IsActive()) {
      const platform::Point mouse = platform::GetMouse(*window);
      SelectCursor(mouse.h, mouse.v);
    }
    ArmIdle(1 - slot);
  });
}

TPrismolithApp::~TPrismolithApp() {
  if (auto* platformApplication = platform::TPlatformApplication::Instance())
    platformApplication->SetActivationHandler({});
  mAbout.reset();
  mSplash.reset();
  mWatchEnd.reset();
  mIdle[0].reset();
  mIdle[1].reset();
  mClipboardWindow.reset();
  mInfo.reset();
  mAtoms.reset();
  mTools.reset();
  mCanvas.reset();
}

void TPrismolithApp::SayMissingTables() const {
  struct TTable {
    const char* type;
    int id;
    const char* what;
  };
  static constexpr TTable kTables[] = {{"pref", 128, "'pref' 128 (default preferences)"},
                                       {"ElDt", 1001, "'ElDt' 1001 (covalent radii)"},
                                       {"ElDt", 1002, "'ElDt' 1002 (van der Waals radii)"},
                                       {"TEXT", 1000, "'TEXT' 1000 (space groups)"}};
  std::string missing;
  for (const TTable& table : kTables)
    if (!GetBuilderResource(table.type, table.id)) missing += std::string(missing.empty() ? "" : ", ") + table.what;
  if (!missing.empty())
    mState.PutMessage("Tables missing from the program's resources: " + missing +
                      ". Built-in values are used where there are some.");
}

// ---- Quit ----------------------------------------------------------------------------------

bool TPrismolithApp::Quit() {
  if (mQuitting) return true;
  // Dialogs 150 and 151: a Cancel, a cancelled panel or a failed write stops the quit.
  if (!SettleCrystalsBeforeQuit(mState, [this](TCrystalId id) {
        return id == TCrystalId::A ? SaveAandQuit(mState) : SaveBandQuit(mState);
      }))
    return false;
  mQuitting = true;
  SavePreferencesAtQuit();
  mQuitRequested = true;
  platform::TPlatformApplication::Quit();
  return true;
}

void TPrismolithApp::SavePreferencesAtQuit() {
  aPreference record = mState.preference;
  record.mainWindowRect = FromRect(mCanvas->GetWindowRect());
  record.toolsWindowRect = FromRect(mTools->GetWindowRect());
  record.atomWindowRect = FromRect(mAtoms->GetWindowRect());
  record.infoWindowRect = FromRect(mInfo->GetWindowRect());
  record.covalentRadius = mState.covRad;
  CBuilderPreferences preferences;
  preferences.SetPreferences(record);
  preferences.SavePreferences();
}

// ---- Files of the command line --------------------------------------------------------------

void TPrismolithApp::OpenFiles(const std::vector<std::filesystem::path>& files) {
  if (files.empty()) return;
  if (files.size() > 1) {
    mState.PutMessage("Prismolith can only have one structure open at one time");
    return;
  }
  OpenFinderFile(files.front());
}

void TPrismolithApp::OpenFinderFile(const std::filesystem::path& file) {
  bool dropped = false;
  if (!SettleBeforeReplacing(TCrystalId::A, dropped)) return;
  if (OpenStructFile(mState, TCrystalId::A, file) != TOpenResult::kOpened) {
    if (dropped) mState.Slot(TCrystalId::A).needsToBeSaved = true;
    return;
  }
  // The save panels then offer the crystal's folder, as after an Open.
  platform::RememberOpenedFile(file);
  ShowNewCrystal(TCrystalId::A);
}

bool TPrismolithApp::SettleBeforeReplacing(TCrystalId id, bool& dropped) {
  dropped = false;
  TCrystalSlot& slot = mState.Slot(id);
  if (!slot.needsToBeSaved || !slot.xtal.defined) return true;
  // The question saves on its own answer; the crystal then carries no unsaved mark, so the
  // reader that replaces it does not ask (or save) a second time.
  switch (AskSaveCrystal(mState, id)) {
    case TSaveAnswer::kCancel: return false;
    case TSaveAnswer::kSave: return true;
    case TSaveAnswer::kDontSave:
      slot.needsToBeSaved = false;
      dropped = true;
      return true;
  }
  return false;
}

// ---- Views -----------------------------------------------------------------------------------

void TPrismolithApp::ShowNewCrystal(TCrystalId id) {
  TViewState& v = mState.view;
  Xtal& x = mState.Slot(id).xtal;
  if (!x.defined) return;
  SetWatchCursor();
  mState.current = id;
  v.currentView = TViewKind::kCrystal;
  v.xtalView = TXtalViewKind::kUnitCellBlock;
  TViewWindow& view = mCanvas->View();
  DeleteLayersInWindow(mState, view);
  v.viewZoneAxis = {0, 0, 1};
  EndPickedCell(mState);
  const bool realLattice = v.drawRealLattice;
  v.drawRealLattice = true;
  x.reciprocalZone = false;
  view.FitToWindow();
  ViewCrystalInWindow(mState, view, v.viewZoneAxis);
  v.drawRealLattice = realLattice;
  v.resetLayers = false;
  v.coincidence = false;
  mCanvas->InvalidateArea(view.DrawingArea());
  mCanvas->PlatformWindow()->SetTitle(mState.Slot(id).name);
  ShowAtomTypes();
  SetWatchCursor();  // the view's own drawing showed the arrow again
}

void TPrismolithApp::ShowAtomTypes() {
  SetTypesOfOpenedAtoms(mState);
  if (mAtoms && mAtoms->PlatformWindow() != nullptr) mAtoms->PlatformWindow()->InvalidateAll();
}

void TPrismolithApp::RedrawView(bool rebuild) {
  if (!mCanvas) return;
  TViewWindow& view = mCanvas->View();
  view.FitToWindow();
  if (mState.view.ShowsCrystal(TXtalViewKind::kUnitCellBlock) && mState.CurrentXtal().defined) {
    // With Option held the crystal's pattern becomes a ring pattern, and stays one.
    Xtal& shown = mState.CurrentXtal();
    if (mState.view.drawRecLattice && shown.recipLattice && platform::OptionKeyDown())
      shown.recipLattice->ringPattern = true;
    UpdateRotatedCrystal(mState, view);
  } else {
    // A section asked to be built again is cut anew; when that is not asked for, or cannot be
    // done, it is scaled to the canvas as it is now and painted from its screen atoms.
    const bool rebuilt =
        rebuild && ((mState.view.currentView == TViewKind::kInterface && RedrawInterfaceInWindow(mState, view)) ||
                    (mState.view.ShowsCrystal(TXtalViewKind::kSection) &&
                     ViewCrystalSectionInWindow(mState, view, mState.view.viewZoneAxis)));
    if (!rebuilt) {
      if (mState.view.ShowsSections()) RecalculateScreenAtoms(mState);
      ReDrawScreenAtoms(mState, view);
    }
  }
  mCanvas->InvalidateArea(view.DrawingArea());
}

// ---- Cursor and position line -----------------------------------------------------------------

void TPrismolithApp::SelectCursor(int h, int v) {
  platform::TPlatformWindow* window = mCanvas->PlatformWindow();
  if (window == nullptr) return;
  // Outside the content nothing is shown; the status bar, the bottom 15 pixels, keeps the arrow
  // and its text.
  if (h < 0 || v < 0 || h >= mCanvas->DrawingWidth() || v >= mCanvas->DrawingHeight()) {
    window->SetCursor(platform::CursorShape::Arrow);
    return;
  }
  // The tool's own cursor (the magnifier's reducing one with Option), or the arrow without one.
  const TCanvasTool tool = mState.view.currentTool;
  if (tool == TCanvasTool::kMagnify && platform::OptionKeyDown())
    ShowCursor(*window, mCursors.downMagnify);
  else if (ToolRow(tool) < static_cast<std::size_t>(kToolSlots))
    ShowCursor(*window, mCursors.tool[ToolRow(tool)]);
  else
    window->SetCursor(platform::CursorShape::Arrow);
  // The arrow over a spot of the single crystal's pattern: the diagonal along which a drag sizes
  // it, from the pattern's centre.
  const Xtal& shown = mState.CurrentXtal();
  bool above = false, left = false;
  if (tool == TCanvasTool::kArrow && mState.view.currentView == TViewKind::kCrystal && mState.view.drawRecLattice &&
      shown.recipLattice && shown.recipLattice->InPattern({h, v}, above, left))
    window->SetCursor(above == left ? platform::CursorShape::DiagonalDown : platform::CursorShape::DiagonalUp);
  if (!mState.view.showLocationInfo || (h == mLastH && v == mLastV)) return;
  // In a section the place in Å, from the section's origin and scale.
  const TPositionInputs in = PositionInputsAt(mState, {h, v});
  if (const auto line = PositionLine(in)) {
    mPositionText = *line;
    mCanvas->SetStatusText(mPositionText);
  }
  mLastH = h, mLastV = v;
}

void TPrismolithApp::SetWatchCursor() {
  platform::TPlatformWindow* window = mCanvas->PlatformWindow();
  if (window == nullptr) return;
  window->SetCursor(platform::CursorShape::Watch);
  // Due at once: the event loop runs it at its next turn, when the long work has returned.
  mWatchEnd = std::make_unique<platform::TTickTimer>(platform::TickCount(), [window] {
    if (window->Cursor() == platform::CursorShape::Watch) window->SetCursor(platform::CursorShape::Arrow);
  });
}

// ---- Menus -----------------------------------------------------------------------------------

void TPrismolithApp::SetMenuState() {
  TMenuInputs inputs;
  inputs.optionDown = platform::OptionKeyDown();
  inputs.hasPicture = mState.background.present;
  inputs.roiSet = mState.selection.roiSet;
  inputs.clipHoldsAtoms = mState.clipboard.holdsContent;
  SetMenuItems(mState, inputs, mMenuItems);
}

bool TPrismolithApp::UpdateCommandStatus(std::uint32_t id) {
  if (FindPrismolithCommand(id) == nullptr) return TApplication::UpdateCommandStatus(id);
  SetMenuState();
  const TMenuItemState& item = mMenuItems.At(id);
  platform::EnableMenuCommand(id, mMenuItems.Usable(id));
  platform::CheckMenuCommand(id, item.checked);
  if (platform::MenuCommandText(id) != item.text) platform::SetMenuCommandText(id, item.text);
  return true;
}

bool TPrismolithApp::HandleCommand(std::uint32_t id) {
  const TPrismolithCommand* command = FindPrismolithCommand(id);
  if (command == nullptr) return TApplication::HandleCommand(id);
  // A shortcut fires only for an item the rules leave usable.
  SetMenuState();
  if (!mMenuItems.Usable(id)) return true;
  // A screen picture floating under the marquee belongs to the view it was taken from: a command
  // that draws another view drops it, so that it does not cover the new one. A marquee ends with
  // its view (what floats under it lands), so that no outline is left over the next view or a
  // pattern.
  if (mState.clipboard.floating == TFloating::kScreenPicture && DrawsAnotherView(id))
    DropMarquee(mState, mCanvas->View());
  else if (mState.selection.roiSet && ShowsAnotherView(id))
    EraseRoi(mState, mCanvas->View());
  if (command->action != nullptr) command->action(*this);
  // Check marks and texts show at once, also in submenus that are not open now.
  for (const TPrismolithCommand& c : PrismolithCommands()) {
    const TMenuItemState& item = mMenuItems.At(c.id);
    platform::CheckMenuCommand(c.id, item.checked);
    if (platform::MenuCommandText(c.id) != item.text) platform::SetMenuCommandText(c.id, item.text);
  }
  return true;
}

// ---- The work of the menu commands -----------------------------------------------------------

void TPrismolithApp::SaveCrystal(TCrystalId id, int kind) {
  const bool p1 = mState.view.currentView == TViewKind::kCrystal && platform::OptionKeyDown();
  mState.current = id;
  const std::string old = mState.Slot(id).name;
  if (kind == 0) {
    SaveXtal(mState, id, p1);  // clears the unsaved mark only when the file was written
  } else if (kind == 1) {
    // A Save As cancelled or failed ends there: it never goes on to a CIF.
    WriteXtalToFile(mState, id, p1);
  } else {
    WriteXtalToCIFFile(mState, id, p1);
  }
  // A Save that asked for a file names the crystal after it, as Save As does.
  ShowSavedName(id, old);
}

void TPrismolithApp::OpenInterface() {
  bool droppedA = false, droppedB = false;
  if (!SettleBeforeReplacing(TCrystalId::A, droppedA)) return;
  if (!SettleBeforeReplacing(TCrystalId::B, droppedB)) {
    if (droppedA) mState.Slot(TCrystalId::A).needsToBeSaved = true;
    return;
  }
  const auto file = ChooseOpenStructureFile(mState, "Open Interface");
  bool plain = false;
  const bool opened = file && OpenPrismovalInterface(mState, *file, &plain);
  // The matrix/precipitate patterns start again unturned.
  mState.matrixPrecipitate.rotationAngle.fill(0.0f);
  if (opened && plain) {
    ShowNewCrystal(TCrystalId::A);
    return;
  }
  if (opened) {
    ShowAtomTypes();
    RedrawView(false);
    mCanvas->PlatformWindow()->SetTitle(file->filename().string());
    return;
  }
  if (droppedA) mState.Slot(TCrystalId::A).needsToBeSaved = true;
  if (droppedB) mState.Slot(TCrystalId::B).needsToBeSaved = true;
}

void TPrismolithApp::ShowCrystal(TCrystalId id) {
  mState.current = id;
  if (DisplayCrystal(mState, id) == TDisplayResult::kChanged) {
    ShowNewCrystal(id);
    mCanvas->PlatformWindow()->SetTitle(mState.Slot(id).name);
  }
}

void TPrismolithApp::ReplaceCrystal(TCrystalId id, TReplacement how) {
  TCrystalSlot& slot = mState.Slot(id);
  const TCrystalId other = id == TCrystalId::A ? TCrystalId::B : TCrystalId::A;
  const char* untitled = id == TCrystalId::A ? "Untitled A" : "Untitled B";
  const char* otherUntitled = id == TCrystalId::A ? "Untitled B" : "Untitled A";
  // The matrix/precipitate patterns start again unturned, whatever comes of the command.
  mState.matrixPrecipitate.rotationAngle.fill(0.0f);
  // The question comes once, here: a Cancel, or a save that did not happen, runs nothing.
  bool dropped = false;
  if (!SettleBeforeReplacing(id, dropped)) return;
  mState.current = id;
  bool shown = false;
  switch (how) {
    case TReplacement::kOpen: {
      const auto file = ChooseOpenStructureFile(mState, id == TCrystalId::A ? "Open Crystal A" : "Open Crystal B");
      shown = file && OpenStructFile(mState, id, *file) == TOpenResult::kOpened;
      break;
    }
    case TReplacement::kCreate:
      if (CreateStruct(mState, id)) {
        slot.name = untitled;
        shown = true;
      }
      break;
    case TReplacement::kCopy:
      if (SetSameCrystal(mState)) {
        slot.needsToBeSaved = false;
        const std::string otherName = mState.Slot(other).name;
        slot.name = otherName == otherUntitled ? untitled : otherName;
        shown = true;
      }
      break;
  }
  if (!shown) {
    // The crystal is still the one that was not saved.
    if (dropped) slot.needsToBeSaved = true;
    return;
  }
  ShowNewCrystal(id);
  mCanvas->PlatformWindow()->SetTitle(slot.name);
  mMenuItems.Check(platform::FourChar("Bbnd"), false);
  mMenuItems.Enable(platform::FourChar("Bbds"), true);
}

void TPrismolithApp::ShowSavedName(TCrystalId id, const std::string& old) {
  const TCrystalSlot& slot = mState.Slot(id);
  if (slot.name == old) return;
  // The title names the crystal, alone or after the view's kind.
  platform::TPlatformWindow* window = mCanvas->PlatformWindow();
  const std::string title = window->Title();
  if (title == old)
    window->SetTitle(slot.name);
  else if (title.size() > old.size() + 3 && title.ends_with(" of " + old))
    window->SetTitle(title.substr(0, title.size() - old.size()) + slot.name);
}

void TPrismolithApp::DrawInterface(bool overlapping) {
  DrawInterfaceCommand(mState, mCanvas->View(), overlapping);
  mMenuItems.Check(platform::FourChar("Bbnd"), mState.view.drawBonds);
  mCanvas->InvalidateArea(mCanvas->View().DrawingArea());
}

void TPrismolithApp::DrawCrystal(TCrystalId id) {
  mState.current = id;
  DoDrawCrystal(mState, mCanvas->View());
  mMenuItems.Check(platform::FourChar("Bbnd"), mState.Slot(id).xtal.drawBonds != 0);
  if (id == TCrystalId::B) mMenuItems.Enable(platform::FourChar("Bbds"), true);
}

void TPrismolithApp::ToggleAndRedraw(platform::FourCharCode item, bool& on) {
  on = !on;
  mMenuItems.Check(item, on);
  RedrawView();
}

void TPrismolithApp::ChooseLattice(int kind) {
  static constexpr const char* kTexts[3] = {"Real Lattice", "Reciprocal Lattice", "Real/Reciprocal Lattice"};
  static constexpr platform::FourCharCode kItems[3] = {platform::FourChar("Blt1"), platform::FourChar("Blt2"),
                                                       platform::FourChar("Blt3")};
  for (int k = 0; k < 3; ++k) mMenuItems.Check(kItems[k], k == kind);
  TViewState& v = mState.view;
  v.drawRealLattice = kind != 1;
  v.drawRecLattice = kind != 0;
  mMenuItems.SetText(platform::FourChar("Blat"), kTexts[kind]);
  RedrawView();
}

void TPrismolithApp::RedrawUnitCellView() {
  if (mState.view.ShowsCrystal(TXtalViewKind::kUnitCellBlock)) RedrawView();
}

void TPrismolithApp::ResizeCrystal(bool extend) {
  TViewState& v = mState.view;
  Xtal& x = mState.CurrentXtal();
  if (!x.defined) return;
  std::array<float, 3> multipliers{1, 1, 1};
  std::array<std::int16_t, 3> counts{1, 1, 1};
  if (extend ? !DoExtendCrystal(mState, counts) : !DoChangeBoundingVolume(mState, x, multipliers)) return;
  // The larger crystal is shown with its real lattice from now on.
  v.drawRecLattice = false;
  v.drawRealLattice = true;
  if (extend)
    ExtendCrystalInWindow(mState, mCanvas->View(), counts[0], counts[1], counts[2]);
  else
    ChangeBoundingVolumeInWindow(mState, mCanvas->View(), multipliers[0], multipliers[1], multipliers[2]);
  v.resetLayers = false;
  v.coincidence = false;
  mCanvas->InvalidateArea(mCanvas->View().DrawingArea());
}

void TPrismolithApp::ShowClipboard() {
  constexpr platform::FourCharCode kItem = platform::FourChar("Bshc");
  const auto itemText = [this](const char* text) { mMenuItems.SetText(kItem, text); };
  if (!mClipboardWindow) {
    mClipboardWindow = std::make_unique<TClipboardWindow>([itemText] { itemText("Show Clipboard"); });
    if (const platform::TPlatformWindow* canvas = mCanvas->PlatformWindow())
      mClipboardWindow->PlaceBeside(canvas->StructureBounds(), platform::MainScreenBounds());
  }
  platform::TPlatformWindow* window = mClipboardWindow->PlatformWindow();
  if (window == nullptr) return;
  if (window->IsVisible() && mMenuItems.At(kItem).text != "Show Clipboard") {
    window->Hide();
    itemText("Show Clipboard");
    return;
  }
  window->Show();
  // With nothing of our own, what another program put on the system clipboard.
  const platform::TOffscreenWorld* clipBuffer = mCanvas->ClipBufferWorld();
  if ((mState.clipboard.holdsContent || WriteScrapToClip(mState, *mCanvas)) && clipBuffer != nullptr)
    mClipboardWindow->ShowPicture(&clipBuffer->Port(), mState.clipboard.pictureArea.Bounds());
  itemText("Hide Clipboard");
}

}  // namespace qrvs::builder
