/*
 * Runs the application: it brings up menus, windows and saved settings, routes commands, looks
 * after the single structure document and writes the settings back at the end. The constructor
 * does the whole start-up while gTheApp is still null, so code there works through this and
 * messages are queued. HandleCommand acts on a command id and UpdateCommandStatus sorts the same
 * ids to enable and check their menu items. New, Open and Close wait for a polling computation to
 * end, then ask about unsaved changes, and only then let the old document go. The free functions
 * near the end forward to gTheApp and do nothing or return a fallback value while it is null.
 */
#include "app/ui/TQuorvalisApp.h"
#include "platform/AsciiCase.h"
#include "app/UserWarnings.h"
#include "app/ui/ApplicationCommands.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

#include "app/ui/ApplicationColors.h"
#include "app/ui/ApplicationFunctions.h"
#include "app/ui/CPreferences.h"
#include "app/ui/DisplayModeCommands.h"
#include "app/ui/ClipboardTransfer.h"
#include "app/ui/EventDispatch.h"
#include "platform/FilePaths.h"
#include "platform/FileReplace.h"
#include "platform/Geometry.h"
#include "app/ui/SimulationCommands.h"
#include "app/ui/StartupServices.h"
#include "app/ui/PathFunctions.h"
#include "app/ui/TAboutWindow.h"
#include "app/ui/TAskSaveDialog.h"
#include "app/ui/WindowMenu.h"
#include "app/ui/TFile.h"
#include "app/ui/TLogWindow.h"
#include "app/ui/TMenuList.h"
#include "app/ui/TPreferenceDialog.h"
#include "app/ui/TPrinter.h"
#include "app/ui/ScriptMemoryLimitSetting.h"
#include "app/ui/OptionKeySetting.h"
#include "app/ui/TAtomWindow.h"
#include "app/ui/TClipBoard.h"
#include "app/TObject.h"
#include "image/PastedImage.h"
#include "app/ui/TControlWindow.h"
#include "app/ui/TCursorWindow.h"
#include "app/ui/TDisplayWindow.h"
#include "app/ui/TImageControlWindow.h"
#include "app/ui/TNibToolWindow.h"
#include "app/ui/DocumentHooks.h"
#include "app/ui/TStatusWindow.h"
#include "app/ui/TUserMicroscope.h"
#include "app/ui/TWindow.h"
#include "app/ui/TWindowList.h"
#include "app/ui/ToolPalette.h"
#include "app/ui/VersionCheck.h"
#include "app/ui/WindowPlacement.h"
#include "crystal/ElementData.h"
#include "platform/ui/Events.h"
#include "platform/ui/Menus.h"
#include "platform/ui/ModalQuestions.h"
#include "platform/ui/Port.h"
#include "platform/ui/PlatformApplication.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/Str255.h"
#include "platform/TickClock.h"
#include "platform/ui/TickTimer.h"
#include "app/StopRequests.h"

// Null during the constructor and again from the start of the destructor, so whatever can run at
// those times tests it first.
TQuorvalisApp* gTheApp = nullptr;
std::uint16_t gCPU_ByteOrder = 0;
// True while mPendingMessage holds a message that came in the background; DoActivate shows it and
// clears the flag.
bool gNeedToNotify = false;
int gVersionNumberMajor = 0, gVersionNumberMinor = 0, gVersionNumberIncremental = 0;
// The version numbers CheckForNewerVersion got from its comparison, as opposed to those of the
// running program above.
int gCurrentVersionNumberMajor = 0, gCurrentVersionNumberMinor = 0,
    gCurrentVersionNumberIncremental = 0;
bool gHasLaterVersion = false;
bool gHasNotifiedVersionUpdate = false;
// Sets the length of the font command range in IsFontCommand, so while it is 0 no id counts as a
// font.
int gNumFonts = 0;

namespace {

// How long the splash stays on screen [ticks].
constexpr std::uint32_t kSplashTicks = 240;
// A pending message is cut to this many bytes.
constexpr std::size_t kPendingMessageLength = 259;

// The Size menu's commands and their point sizes.
constexpr std::pair<const char*, std::int16_t> kFontSizes[] = {
    {"2009", 9},  {"2010", 10}, {"2012", 12}, {"2014", 14}, {"2018", 18}, {"2024", 24},
    {"2036", 36}, {"2042", 42}, {"2048", 48}, {"2054", 54}, {"2072", 72}};
// The Style menu's toggles and their style bits; "3001" is plain.
constexpr std::pair<const char*, std::uint8_t> kStyleBits[] = {
    {"3002", platform::kBoldText},      {"3003", platform::kItalicText},
    {"3004", platform::kUnderlineText}, {"3005", platform::kOutlineText},
    {"3006", platform::kShadowText}};
// The Justification commands, for 0, 1 and 2.
constexpr const char* kJustifications[] = {"5001", "5002", "5003"};

// The result points into the table itself, which lives as long as the program. Null means that the
// id belongs to another group, and the callers then go on to their next test.
template <typename Entry, std::size_t N>
const Entry* FindCommand(const Entry (&table)[N], std::uint32_t id) {
  for (const Entry& entry : table)
    if (platform::FourChar(entry.first) == id) return &entry;
  return nullptr;
}

// The position in the table is the justification value itself. Because 0 is a valid one, "not
// found" is -1 and callers must test for >= 0.
int JustificationOf(std::uint32_t id) {
  for (int i = 0; i < 3; ++i)
    if (platform::FourChar(kJustifications[i]) == id) return i;
  return -1;
}

// The application's commands that are always available.
std::function<void(TCrystal&)>& SymmetryConversion() {
  // Being local, the static is made on the first call, so InstallSymmetryConversion works before
  // any application object exists. It is empty until then, and calling an empty std::function
  // throws, so users test it first.
  static std::function<void(TCrystal&)> open;
  return open;
}

bool IsAlwaysEnabled(std::uint32_t id) {
  for (const char* command : {"abou", "font", "new ", "newl", "olgw", "open", "page", "pref", "quit", "styl"})
    if (platform::FourChar(command) == id) return true;
  return false;
}

// The range is half open: with three fonts it takes kFirstFontCommand and the two ids after it.
bool IsFontCommand(std::uint32_t id) {
  return id >= kFirstFontCommand && id < kFirstFontCommand + static_cast<std::uint32_t>(gNumFonts);
}

platform::Rect FromPrefs(const TPrefsRect& rect) {
  return {rect.mTop, rect.mLeft, rect.mBottom, rect.mRight};
}

// The preferences record keeps 16-bit edges. Clamping holds a far-off edge at the limit: 40000
// becomes 32767, where a plain cast would wrap it to -25536.
TPrefsRect ToPrefs(const platform::Rect& rect) {
  auto cut = [](std::int32_t value) {
    return static_cast<std::int16_t>(std::clamp<std::int32_t>(value, -32768, 32767));
  };
  return {cut(rect.top), cut(rect.left), cut(rect.bottom), cut(rect.right)};
}

// A window that is closed or has no platform window leaves the field alone, so its last known
// place is saved again.
void StoreWindowRect(const TWindow* window, TPrefsRect& field) {
  if (window != nullptr && window->PlatformWindow() != nullptr)
    field = ToPrefs(window->GetWindowRect());
}

// The global is null before the destructor starts, so code reached from that destructor which
// tests the global does not find a half-destroyed window. Calling this for a window that is
// already gone does nothing.
template <typename Window>
void DeleteGlobalWindow(Window*& window) {
  delete std::exchange(window, nullptr);
}

}  // namespace

// The sinks and handlers go in first so that whatever SetUp reports is caught. The clipboard and
// the about window are made before SetUp, which draws the one and calls CheckScrap once the
// windows are open. The previous sinks are kept for the destructor to put back.
TQuorvalisApp::TQuorvalisApp() {
  // The sinks reach the windows through gTheApp, which is set once start-up is over: the
  // messages put until then wait for ShowStartUpMessages. The status line works as soon as its
  // window exists.
  mPreviousSinks = InstallMessageSinks({
      [this](std::string_view text) {
        if (gTheApp != nullptr)
          gTheApp->ReportMessage(text);
        else
          mStartUpMessages.emplace_back(text);
      },
      [](std::string_view text) {
        // Status text that comes before SetupWindows has made the window is dropped, not queued
        // like a message.
        if (gStatusWindow == nullptr) return;
        gStatusWindow->SetText(text);
        gStatusWindow->DoUpdate();
        // On the screen now: the work that writes it may not serve events for a while.
        gStatusWindow->UpdateNow();
      },
      ReportToLogWindow,
      [] {
        if (gTheApp != nullptr) gTheApp->DoBackground();
      },
  });
  // Warnings join the same start-up queue as messages, so both are shown later in the order they
  // came.
  mPreviousWarningSink = InstallWarningSink([this](std::string_view text) {
    if (gTheApp != nullptr)
      gTheApp->ReportWarning(text);
    else
      mStartUpMessages.emplace_back(text);
  });
  InstallLogWindowOpener([] {
    if (gTheApp != nullptr) gTheApp->OpenLogWindow();
  });
  // The hint of a dimmed item shows when the person reaches for it, not each time its menu opens
  // (that would overwrite what a run left on the status line).
  platform::SetDimmedItemHandler([](platform::FourCharCode id) {
    if (gDisplayWindow != nullptr) gDisplayWindow->ExplainDisabled(id);
  });
  if (auto* platformApplication = platform::TPlatformApplication::Instance()) {
    // Activation changes during start-up are ignored, because there is no gTheApp yet to take
    // them.
    platformApplication->SetActivationHandler([](bool active) {
      if (gTheApp == nullptr) return;
      RunEventHandler([&] { gTheApp->DoActivate(active); });
    });
  }
  // Both bytes of either value are equal, so the mark reads the same whichever byte order it is
  // read in.
  gCPU_ByteOrder = std::endian::native == std::endian::little ? 0x4949 : 0x4D4D;
  gClipBoard = new TClipBoard(kClipBoardSize);
  gAboutWindow = new TAboutWindow();
  // A first value only; SetupColors replaces it with the size of the table it builds.
  mNumColorTableEntries = kAppColorTableEntries;
  mMenuList = std::make_unique<TMenuList>();
  SetUp();
  // The display window opened over it.
  if (gAboutWindow != nullptr) gAboutWindow->Select();
}

// gTheApp is cleared first, so handlers and sinks that fire meanwhile find no application. The
// document goes before the display window, which DeleteDocument erases and detaches. The old sinks
// return last: a message put while the windows are being deleted still lands in this object's
// queue, which exists until the body ends.
TQuorvalisApp::~TQuorvalisApp() {
  if (gTheApp == this) gTheApp = nullptr;
  platform::SetDimmedItemHandler({});
  if (auto* platformApplication = platform::TPlatformApplication::Instance())
    platformApplication->SetActivationHandler({});
  DeleteDocument();
  DeleteGlobalWindow(gLogWindow);
  // The palettes and the display window live as long as the application.
  DeleteGlobalWindow(gDisplayWindow);
  DeleteGlobalWindow(gImageControlWindow);
  DeleteGlobalWindow(gCursorWindow);
  DeleteGlobalWindow(gControlWindow);
  DeleteGlobalWindow(gToolWindow);
  DeleteGlobalWindow(gStatusWindow);
  DeleteGlobalWindow(gAtomWindow);
  DeleteGlobalWindow(gAboutWindow);
  delete std::exchange(gClipBoard, nullptr);
  InstallMessageSinks(mPreviousSinks);
  InstallWarningSink(mPreviousWarningSink);
}

// ---- Start-up -----------------------------------------------------------------------------

void TQuorvalisApp::SetUp() {
  // The order of these steps matters. The preferences must be read before SetupColors, which looks
  // up gColorIndices, and before SetupWindows, which opens each window at its saved place.
  DoStartupScreen();
  GetUserMicroscopes();

  {
    // The inner block ends the life of the preferences object once its record is copied. From here
    // on mPreferences is the working copy, and PrepareToQuit writes it back through a new object.
    CPreferences preferences(CPreferences::DefaultFile());
    preferences.LoadPreferences();
    preferences.GetPreferences(mPreferences);
  }
  // The saved list replaces the predefined one, even when it is empty.
  TUserMicroscope::mNumUserMicroscopes = mPreferences.mMicroscopeCount;
  for (int i = 0; i < mPreferences.mMicroscopeCount; ++i)
    gUserMicroscope[i] = mPreferences.mUserMicroscopes[i];
  // Unpacks the per-element settings into the global arrays the program works with. PrepareToQuit
  // packs the same arrays again, so a change made to them during the run is saved.
  for (int i = 0; i < kPrefsElements; ++i) {
    gColorIndices[i] = static_cast<std::uint16_t>(ElementColorIndex(mPreferences, i));
    gCovRad[i] = ElementRadius(mPreferences, i);
  }

  SetupMenus();
  SetupColors();
  SetupWindows();
  LoadAtomDataFile();
  InitializeWorkingDirectory();
  CheckForNewerVersion();
  // Read once the status line exists: a damaged file is said there.
  LoadScriptMemoryLimit();
  LoadOptionKeySetting(platform::PreferencesFolder(), [](std::string_view text) { WriteStatus(text); });
}

// The constructor has already made the window, so at start-up this redraws it. The timer is a
// member and outlives the call; its callback may delete the window while SetUp is still running,
// which is why the constructor tests gAboutWindow again before selecting it.
void TQuorvalisApp::DoStartupScreen() {
  if (gAboutWindow != nullptr)
    gAboutWindow->DoUpdate();
  else
    gAboutWindow = new TAboutWindow();
  // The start-up goes on meanwhile; a click may close the splash sooner.
  mSplashTimer = std::make_unique<platform::TTickTimer>(platform::TickCount() + kSplashTicks,
                                                        [] { DeleteGlobalWindow(gAboutWindow); });
}

void TQuorvalisApp::SetupMenus() {
  // The bar must be loaded first: the submenus below are looked up in it by their command ids.
  platform::LoadMenuBar("main", "MainMenu");
  const std::vector<std::string> families = platform::InstalledFontFamilies();
  // The family name must match an installed one exactly. If the fallback is not installed under
  // that spelling, no font item gets a check mark and mCheckedFontItem stays 0.
  mSystemFontID =
      std::find(families.begin(), families.end(), "Times") != families.end() ? "Times" : "geneva";
  mCurrentFontID = mSystemFontID;

  // Every installed family, each shown in its own face, item k sending 4000 + k.
  platform::TMenu fonts = platform::TMenu::SubmenuOf(platform::FourChar("font"));
  // The menu bar outlives an application object; a second set-up must not list the fonts twice.
  while (fonts.ItemCount() > 0) fonts.RemoveItem(1);
  for (const std::string& family : families) fonts.AppendItem(family, 0);
  // Counted from the finished menu, so the command range matches the items that are really there.
  gNumFonts = fonts.ItemCount();
  mCheckedFontItem = 0;
  for (int item = 1; item <= gNumFonts; ++item) {
    // Items count from 1 and ids from kFirstFontCommand, so item 3 sends kFirstFontCommand + 2.
    // HandleCommand and UpdateCommandStatus add the 1 back.
    fonts.SetItemCommand(item, kFirstFontCommand + static_cast<std::uint32_t>(item) - 1);
    fonts.SetItemFont(item, fonts.ItemText(item), platform::kPlainText);
    if (mCheckedFontItem == 0 && fonts.ItemText(item) == mSystemFontID) {
      fonts.CheckItem(item, true);
      mCheckedFontItem = item;
    }
  }

  platform::TMenu styles = platform::TMenu::SubmenuOf(platform::FourChar("styl"));
  const std::uint8_t styleBits[] = {platform::kBoldText, platform::kItalicText,
                                    platform::kUnderlineText, platform::kOutlineText,
                                    platform::kShadowText};
  // Item 1 is left as it is, and item 2 takes styleBits[0]. The second test stops early when the
  // menu has fewer than six items.
  for (int item = 2; item <= 6 && item <= styles.ItemCount(); ++item)
    styles.SetItemFont(item, mSystemFontID, styleBits[item - 2]);

  platform::RemoveMenuCommand(platform::FourChar("fsex"));

  const TVersionNumber version = RunningVersion();
  gVersionNumberMajor = version.mMajor;
  gVersionNumberMinor = version.mMinor;
  gVersionNumberIncremental = version.mIncremental;
  // The running version decides which group of commands leaves the menus: version 3 drops these
  // six, version 2 drops the three in the other branch.
  if (gVersionNumberMajor > 2) {
    for (const char* command : {"Dsp1", "Dsve", "Drld", "Dsp2", "DVcT", "DWdG"})
      platform::RemoveMenuCommand(platform::FourChar(command));
  } else {
    for (const char* command : {"APPK", "DriP", "drip"})
      platform::RemoveMenuCommand(platform::FourChar(command));
  }
  for (const char* command : {"CLRM", "cLrM"})
    platform::RemoveMenuCommand(platform::FourChar(command));
}

void TQuorvalisApp::SetupColors() {
  mColorTable = MakeApplicationColorTable();
  mNumColorTableEntries = static_cast<int>(mColorTable.size());
  // gColors holds looked-up colours, not indices. It therefore depends on both the new table and
  // the gColorIndices that SetUp has filled.
  for (int i = 0; i < kPrefsElements; ++i)
    gColors[i] = ElementColor(mColorTable, static_cast<std::int16_t>(gColorIndices[i]));
  gLayerColors = MakeLayerColors(mColorTable);
}

void TQuorvalisApp::SetupWindows() {
  const platform::Rect screen = platform::MainScreenBounds();
  const int width = screen.Width();
  const int height = screen.Height();

  // Each palette opens at its saved place brought onto the screen, and that place is kept for
  // the next run. Registration goes through this object: gTheApp is not set yet.
  auto open = [&](auto* window, TPrefsRect& saved, int w, int h, bool mayLeaveScreen) {
    // PlaceFloatingWindow settles the final rectangle from the saved one, the size asked for and
    // the screen. The window gets that rectangle as it is, while the record gets it through the
    // 16-bit clamp of ToPrefs.
    const platform::Rect rect =
        PlaceFloatingWindow(FromPrefs(saved), w, h, width, height, mayLeaveScreen);
    saved = ToPrefs(rect);
    window->SetWindowRect(rect);
    // The image control window shows images through the application colour table.
    if constexpr (std::is_same_v<decltype(window), TImageControlWindow*>)
      window->SetPalette(mColorTable, mNumColorTableEntries);
    // The free AddWindow near the end of the file works through gTheApp and would register nothing
    // at this point.
    TApplication::AddWindow(window);
    return window;
  };
  gAtomWindow = open(new TAtomWindow(), mPreferences.mAtomWindowRect, 280, 28, false);
  gStatusWindow = open(new TStatusWindow(), mPreferences.mStatusWindowRect, 280, 28, false);
  // The tool palette is the one window here that passes true for mayLeaveScreen.
  gToolWindow = open(new TNibToolWindow(), mPreferences.mToolWindowRect, 48, 192, true);
  gControlWindow = open(new TControlWindow(), mPreferences.mControlWindowRect, 120, 192, false);
  gCursorWindow = open(new TCursorWindow(), mPreferences.mCursorWindowRect, 120, 100, false);
  gImageControlWindow =
      open(new TImageControlWindow(), mPreferences.mImageControlWindowRect, 120, 303, false);
  gImageControlWindow->Draw();

  const platform::Rect display =
      PlaceDisplayWindow(FromPrefs(mPreferences.mDisplayWindowRect), width, height);
  // The display window is handed this object directly, since it cannot find the application
  // through gTheApp yet. It has its own placement rule, which takes no fixed size.
  gDisplayWindow = new TDisplayWindow(display, this);
  mPreferences.mDisplayWindowRect = ToPrefs(display);
  gDisplayWindow->SetWindowRect(display);
  TApplication::AddWindow(gDisplayWindow);
  // Another program may have copied a picture before we started.
  CheckScrap();
}

// The flag starts false and each early return leaves it so. A missing address or a failed download
// thus counts as "no later version", and start-up goes on without a message from here.
void TQuorvalisApp::CheckForNewerVersion() {
  gHasLaterVersion = false;
  const auto address = UpdateCheckAddress();
  if (!address) return;
  const auto answer = DownloadVersionText(*address);
  if (!answer) return;
  // The known numbers go in as well as out, so they survive if the comparison leaves them
  // untouched.
  TVersionNumber current{gCurrentVersionNumberMajor, gCurrentVersionNumberMinor,
                         gCurrentVersionNumberIncremental};
  gHasLaterVersion = IsLaterVersion(*answer, RunningVersion(), &current);
  gCurrentVersionNumberMajor = current.mMajor;
  gCurrentVersionNumberMinor = current.mMinor;
  gCurrentVersionNumberIncremental = current.mIncremental;
}

// ---- Quit ---------------------------------------------------------------------------------

void TQuorvalisApp::CleanUp() {
  // Must come before the base class's clean-up, because it asks the windows for their places.
  PrepareToQuit();
  TApplication::CleanUp();
}

// The reverse of SetUp: window places, microscopes and element settings go from the live objects
// into mPreferences and then to the file. The document is deleted without a question; asking about
// unsaved changes is the task of Quit.
void TQuorvalisApp::PrepareToQuit() {
  DeleteDocument();
  // Saved once below: a missing file is not first made with the defaults.
  CPreferences preferences(CPreferences::DefaultFile(), CPreferences::Missing::kLeave);
  StoreWindowRect(gDisplayWindow, mPreferences.mDisplayWindowRect);
  StoreWindowRect(gCursorWindow, mPreferences.mCursorWindowRect);
  StoreWindowRect(gStatusWindow, mPreferences.mStatusWindowRect);
  StoreWindowRect(gControlWindow, mPreferences.mControlWindowRect);
  StoreWindowRect(gImageControlWindow, mPreferences.mImageControlWindowRect);
  StoreWindowRect(gToolWindow, mPreferences.mToolWindowRect);
  StoreWindowRect(gAtomWindow, mPreferences.mAtomWindowRect);

  // The record holds the whole list of twenty; a larger count would read as a byte-swapped record.
  const int count = std::clamp<int>(TUserMicroscope::mNumUserMicroscopes, 0, kPrefsMicroscopes);
  mPreferences.mMicroscopeCount = static_cast<std::int16_t>(count);
  // Record entries from count up keep their old contents. The stored count tells SetUp where to
  // stop, so they are not read back.
  for (int i = 0; i < count; ++i) mPreferences.mUserMicroscopes[i] = gUserMicroscope[i];
  for (int i = 0; i < kPrefsElements; ++i) {
    SetElementColorIndex(mPreferences, i, static_cast<std::int16_t>(gColorIndices[i]));
    SetElementRadius(mPreferences, i, gCovRad[i]);
  }
  // The record must be handed over before SavePreferences, which takes no argument and writes what
  // the object holds.
  preferences.SetPreferences(mPreferences);
  preferences.SavePreferences();
  mQuitRequested = true;
}

// ---- Commands -----------------------------------------------------------------------------

TCrystal* TQuorvalisApp::DocumentCrystal() const {
  // Null also when there is no document, so callers need to test only the crystal.
  return mDocument ? mDocument->Crystal() : nullptr;
}

// Tries the id ranges and tables first, then the single ids, then the installed commands, and last
// the base class. An id claimed by an earlier group never reaches a later one, so an installed
// command cannot replace one handled here. True means that the id was taken, not that something
// happened: "save" without a document returns true as well.
bool TQuorvalisApp::HandleCommand(std::uint32_t id) {
  if (IsFontCommand(id)) {
    mCheckedFontItem = static_cast<int>(id - kFirstFontCommand) + 1;
    // The family name is read back from the menu item, so it is spelled just as the menu lists it.
    mCurrentFontID = platform::TMenu::SubmenuOf(platform::FourChar("font")).ItemText(mCheckedFontItem);
    return true;
  }
  if (const auto* size = FindCommand(kFontSizes, id)) {
    mFontSize = size->second;
    return true;
  }
  if (id == platform::FourChar("3001")) {
    mTextStyle = platform::kPlainText;
    return true;
  }
  if (const auto* style = FindCommand(kStyleBits, id)) {
    // Exclusive or switches one bit and leaves the others: bold, then italic, gives both, and bold
    // again leaves italic alone. The plain command above clears them all at once.
    mTextStyle ^= style->second;
    return true;
  }
  if (const int justification = JustificationOf(id); justification >= 0) {
    mJustification = justification;
    return true;
  }
  if (IsWindowMenuCommand(id)) {
    if (WindowList() != nullptr) SelectWindowFromMenu(*WindowList(), id);
    return true;
  }
  if (IsSimulationCommand(id)) {
    // The display window's answer does not matter: these ids end here either way.
    if (gDisplayWindow != nullptr) gDisplayWindow->HandleCommand(id);
    return true;
  }
  if (IsDisplayModeCommand(id)) {
    ChangeDisplayMode(id, TWindow::FrontDocumentWindow());
    return true;
  }
  if (id == platform::FourChar("sytc")) {
    // Without a crystal or an installed conversion the command does nothing, yet it still ends
    // here and does not go on to the base class.
    if (TCrystal* crystal = DocumentCrystal(); crystal != nullptr && SymmetryConversion())
      SymmetryConversion()(*crystal);
    return true;
  }
  switch (id) {
    case platform::FourChar("new "): NewDocument(); return true;
    case platform::FourChar("newl"): NewLayeredDocument(); return true;
    case platform::FourChar("open"): OpenDocument(); return true;
    case platform::FourChar("save"):
      if (mDocument) SaveDocument();
      return true;
    case platform::FourChar("svas"):
      if (mDocument) SaveDocumentAs();
      return true;
    case platform::FourChar("pref"): SetPreferences(); return true;
    case platform::FourChar("olgw"): OpenLogWindow(); return true;
    case platform::FourChar("page"): TPrinter::SetupPage(); return true;
    case platform::FourChar("past"): OnCommandPaste(); return true;
    case platform::FourChar("quit"): Quit(); return true;
    case platform::FourChar("clos"): CloseDocument(); return true;
    default:
      if (RunInstalledApplicationCommand(id)) return true;
      return TApplication::HandleCommand(id);
  }
}

// Works out two flags for the id and applies them together at the end. True means that the id is
// known here, even if its item ends up dimmed; an unknown id is dimmed and gives false. Some
// branches also rewrite the item's text, so the wording follows the current state.
bool TQuorvalisApp::UpdateCommandStatus(std::uint32_t id) {
  // The Window menu lists the open windows as it shows; their items keep their check marks.
  if (id == platform::FourChar("olgw") && WindowList() != nullptr) UpdateWindowMenu(*WindowList());
  // Returns early on purpose: the common end would call CheckMenuCommand with false and wipe the
  // marks of the window items.
  if (IsWindowMenuCommand(id)) {
    platform::EnableMenuCommand(id, true);
    return true;
  }
  bool enabled = false;
  bool checked = false;
  if (IsFontCommand(id)) {
    enabled = true;
    checked = static_cast<int>(id - kFirstFontCommand) + 1 == mCheckedFontItem;
  } else if (IsSimulationCommand(id)) {
    // Both flags are filled through the pointers. With no display window they stay false and the
    // item is dimmed.
    if (gDisplayWindow != nullptr) gDisplayWindow->GetCommandStatus(static_cast<long>(id), &enabled, &checked);
  } else if (IsDisplayModeCommand(id)) {
    const TDisplayModeStatus status = DisplayModeCommandStatus(id, TWindow::FrontDocumentWindow());
    enabled = status.enabled;
    checked = status.checked;
  } else if (IsInstalledApplicationCommand(id)) {
    enabled = IsEnabledApplicationCommand(id);
    checked = IsCheckedApplicationCommand(id);
  } else if (IsAlwaysEnabled(id)) {
    enabled = true;
  } else if (id == platform::FourChar("save")) {
    // Save is offered only while the document has unsaved changes.
    enabled = mDocument && mDocument->IsDirty();
    platform::SetMenuCommandText(id, "Save Structure");
  } else if (id == platform::FourChar("svas") || id == platform::FourChar("prnt")) {
    enabled = mDocumentWasOpened;
    if (id == platform::FourChar("svas")) platform::SetMenuCommandText(id, "Save Structure As...");
  } else if (id == platform::FourChar("sytc")) {
    enabled = DocumentCrystal() != nullptr && SymmetryConversion();
  } else if (id == platform::FourChar("past")) {
    // Only the first clipboard object counts. An empty clipboard gives type 0, which matches
    // neither picture type, so Paste is dimmed.
    const TObject* first = GetClipBoardObject(0);
    const platform::FourCharCode type = first != nullptr ? first->GetObjectType() : 0;
    enabled = type == platform::FourChar("imag") || type == platform::FourChar("simg");
    if (enabled) {
      const TWindow* front = TWindow::FrontDocumentWindow();
      // "Paste Into" appears only if the front document window has this type and the option key is
      // down at the moment the status is updated.
      const bool graph = front != nullptr && front->WindowType() == platform::FourChar("igrf");
      platform::SetMenuCommandText(id, graph && platform::ModifiersNow().option ? "Paste Into" : "Paste");
    }
  } else if (id == platform::FourChar("3001")) {
    enabled = true;
    checked = mTextStyle == platform::kPlainText;
  } else if (const auto* size = FindCommand(kFontSizes, id)) {
    enabled = true;
    checked = mFontSize == size->second;
  } else if (const auto* style = FindCommand(kStyleBits, id)) {
    enabled = true;
    checked = (mTextStyle & style->second) != 0;
  } else if (const int justification = JustificationOf(id); justification >= 0) {
    enabled = true;
    checked = mJustification == justification;
  } else {
    platform::EnableMenuCommand(id, false);
    return false;
  }
  platform::EnableMenuCommand(id, enabled);
  platform::CheckMenuCommand(id, checked);
  return true;
}

void TQuorvalisApp::OpenFinderFile(const std::filesystem::path& file) {
  // Replacing the document under a computation that polls events would pull it from under it.
  if (IsComputationPolling()) {
    // The path is copied into the callback, because the caller's reference may be gone when it
    // runs. The whole method then starts again, with fresh checks of the file and the document.
    RunWhenComputationEnds([this, file] { OpenFinderFile(file); });
    return;
  }
  // The structure files of every reader: a CIF or XYZ file named on the command line opens as
  // the structure it holds, not as raw image data.
  const auto kind = StructureKindOfName(file.filename().string(), true);
  // An unknown extension is refused only while no image opener is installed; otherwise the file
  // goes on to be opened as an image.
  if (!kind && !InstalledImageFileOpener()) {
    ReportMessage("QuorvalisX only opens files with extension '.at' and '.lay'");
    return;
  }
  // A name that leads nowhere (a typing error on the command line) is said once, and the open
  // document stays.
  std::error_code error;
  // This overload reports through error instead of throwing. A plain missing file gives false with
  // error clear, which is how the two messages below are told apart.
  if (!std::filesystem::exists(file, error)) {
    // Something other than a missing file (a loop of links, a folder that may not be read) is
    // said with its reason.
    if (error)
      ReportMessage("Unable to open " + file.string() + ": " + platform::FileErrorReason(error.value()));
    else
      ReportMessage(file.filename().string() + " not found (" + file.parent_path().string() + ")");
    return;
  }
  // Any other file is an image, beside the document.
  if (!kind) {
    InstalledImageFileOpener()(file);
    return;
  }
  if (!ConfirmReplacingDocument()) return;
  // LAYERED changes only after the question above: saving the old document there can lead to
  // SaveDocumentAs, which reads LAYERED for the file name. It must also be set before the new file
  // is opened.
  LAYERED = *kind;
  DeleteDocument();
  OpenStructureFile(file);
}

void TQuorvalisApp::OpenStructureFile(const std::filesystem::path& given) {
  // A name relative to the working folder (a file named on the command line) must still name the
  // file once the working folder has become the file's own.
  std::error_code error;
  const std::filesystem::path file = std::filesystem::absolute(given, error);
  // Set before the open hook runs, so code that asks GetFileSpec during the opening already gets
  // the new file.
  mFileSpec = file;
  // A folder that cannot be entered is ignored: the absolute path still names the file.
  std::filesystem::current_path(file.parent_path(), error);
  if (DocumentHooks().open) mDocument = DocumentHooks().open(file);
  if (mDocument && mDocument->IsOpen()) {
    mDocumentWasOpened = true;
    return;
  }
  ReportMessage("Failed to properly open the file: " + file.filename().string());
  // An object that exists but did not open is dropped too, so the save commands do not find a
  // half-read document.
  mDocument.reset();
}

// Takes ownership, and the document held before is destroyed. A null argument leaves the
// application without a document but does not reset mDocumentWasOpened.
void TQuorvalisApp::SetDocument(std::unique_ptr<TStructureDocument> document) {
  mDocument = std::move(document);
  if (mDocument) mDocumentWasOpened = true;
}

// The display window is erased and detached first, so it is not left pointing at a destroyed
// document. Nothing is asked about unsaved changes; where that matters, ConfirmReplacingDocument
// has to run before. A second call does nothing.
void TQuorvalisApp::DeleteDocument() {
  if (!mDocument) return;
  if (gDisplayWindow != nullptr) {
    gDisplayWindow->Erase();
    gDisplayWindow->SetDocument(nullptr);
  }
  mDocument.reset();
}

void TQuorvalisApp::CloseDocument() {
  if (!mDocument) return;
  // Pulling the document from under a computation that polls events would end it badly.
  if (IsComputationPolling()) {
    // The postponed call starts from the top, so the question about changes concerns the document
    // open at that later time.
    RunWhenComputationEnds([this] { CloseDocument(); });
    return;
  }
  if (ConfirmReplacingDocument()) DeleteDocument();
}

// True means that the caller may go on and replace the document. Choosing Save gives the result of
// the save itself, so a failed save or a cancelled file panel stops the replacement just as Cancel
// does.
bool TQuorvalisApp::ConfirmReplacingDocument() {
  if (!mDocument || !mDocument->IsDirty()) return true;
  switch (AskSaveResult(mFileSpec.filename().string())) {
    case SaveAnswer::kSave: return SaveDocument();
    case SaveAnswer::kDontSave: return true;
    case SaveAnswer::kCancel: return false;
  }
  return false;
}

void TQuorvalisApp::NewDocument() { NewDocument(false); }

void TQuorvalisApp::NewLayeredDocument() { NewDocument(true); }

// The new file is made on disk before the old document is let go. A cancelled panel or a file that
// cannot be created therefore leaves the old document open and LAYERED unchanged.
void TQuorvalisApp::NewDocument(bool layered) {
  if (IsComputationPolling()) {
    RunWhenComputationEnds([this, layered] { NewDocument(layered); });
    return;
  }
  if (!ConfirmReplacingDocument()) return;
  const int previousLayered = LAYERED;
  platform::TSavePanel panel;
  panel.prompt = layered ? "New Layered structure name:" : "New structure name:";
  panel.defaultName = layered ? "untitled.lay" : "untitled.at";
  const auto choice = platform::ChooseSaveFile(panel);
  if (!choice) return;
  std::string name = choice->file.filename().string();
  AdjustFileName(name, layered);
  const std::filesystem::path file = choice->file.parent_path() / name;
  std::error_code error;
  std::filesystem::current_path(file.parent_path(), error);
  try {
    TFile created(file);
    created.CreateNewDataFile(platform::FourChar("QRVS"), platform::FourChar("TEXT"));
    // An unsuccessful close ends the command here, still before the old document is touched.
    if (!created.Close()) return;
  } catch (const TFileError& failure) {
    ReportMessage("Failed to create the file " + name + ": " + failure.Reason());
    return;
  }
  // From here there is no way back to the old document. If the new one does not open, the
  // application is left with none, and only LAYERED gets its former value again.
  DeleteDocument();
  mFileSpec = file;
  LAYERED = layered ? 1 : 0;
  if (DocumentHooks().create) mDocument = DocumentHooks().create(file);
  if (mDocument && mDocument->IsOpen()) {
    // Saved at once, so that the file holds the new structure even if the user never saves it.
    mDocument->Save();
    mDocumentWasOpened = true;
  } else {
    mDocument.reset();
    LAYERED = previousLayered;
  }
}

void TQuorvalisApp::OpenDocument() {
  if (IsComputationPolling()) {
    RunWhenComputationEnds([this] { OpenDocument(); });
    return;
  }
  // Asked before the panel, but the document is deleted only after a file has been accepted.
  // Cancelling the panel keeps it open.
  if (!ConfirmReplacingDocument()) return;
  platform::TOpenPanel panel;
  panel.prompt = "Open a structure file";
  panel.nameFilters = {"Structure files (*.at* *.AT* *.lay *.LAY *.xyz *.XYZ *.cif *.CIF)"};
  const auto file = platform::ChooseOpenFile(panel);
  if (!file) return;
  // The second argument also lets .xyz and .cif files through. Unlike OpenFinderFile, this command
  // has no image route: any other extension ends with a message.
  const auto kind = StructureKindOfName(file->filename().string(), true);
  if (!kind) {
    ReportMessage("QuorvalisX only opens structure files with extension '.at' and '.lay'");
    return;
  }
  LAYERED = *kind;
  DeleteDocument();
  OpenStructureFile(*file);
}

// The result matters to ConfirmReplacingDocument, which goes on only when it is true. Without a
// document there is nothing to save, and the answer is false.
bool TQuorvalisApp::SaveDocument() {
  if (!mDocument) return false;
  // A document read from another format, or of a kind this version cannot write, is never
  // written over its file: it takes a name first.
  if (mDocument->NeedsName()) return SaveDocumentAs();
  return mDocument->Save();
}

// After writing, the document is deleted and read again from its new file, so pointers to the old
// document or its crystal do not survive a successful call. This holds for SaveDocument too when
// the document still needs a name.
bool TQuorvalisApp::SaveDocumentAs() {
  if (!mDocument) return false;
  platform::TSavePanel panel;
  panel.prompt = "Save structure file as:";
  // The structure's own folder, not that of the last file a panel gave (an image, say).
  panel.folder = mDocument->FileSpec().parent_path();
  panel.defaultName = mDocument->FileSpec().filename().string();
  const auto choice = platform::ChooseSaveFile(panel);
  if (!choice) return false;
  std::string name = choice->file.filename().string();
  AdjustFileName(name, LAYERED != 0);
  const std::filesystem::path file = choice->file.parent_path() / name;
  // A failed write returns before anything is replaced: document and mFileSpec stay as they were.
  if (!mDocument->SaveAs(file)) return false;
  mFileSpec = file;
  DeleteDocument();
  OpenStructureFile(file);
  // False here means that the file was written but could not be opened again.
  return mDocument != nullptr;
}

// A null path leads to the Open command with its panel and questions. A given path goes straight
// to OpenStructureFile, which neither asks about unsaved changes nor sets LAYERED.
void TQuorvalisApp::OpenScriptSimulationFile(const std::filesystem::path* file) {
  if (file == nullptr)
    OpenDocument();
  else
    OpenStructureFile(*file);
}

namespace {

// kReview is also what Quit uses without asking when at most one item is unsaved; kDiscardAll
// skips every further question.
enum class QuitReview { kReview, kDiscardAll, kCancel };

// With several windows of unsaved work, one question first, as desktop programs ask.
QuitReview AskReviewBeforeQuit(std::size_t unsaved) {
  platform::TAlert alert;
  alert.kind = platform::AlertKind::Caution;
  alert.text = "You have " + std::to_string(unsaved) +
               " windows with unsaved changes. Do you want to review these changes before quitting?";
  alert.buttons = {"Review\u2026", "Discard All", "Cancel"};
  alert.defaultButton = 1;
  // Results count the buttons from 1. Anything but the first two, Cancel included, keeps the
  // program running.
  switch (platform::ShowAlert(alert)) {
    case 1: return QuitReview::kReview;
    case 2: return QuitReview::kDiscardAll;
    default: return QuitReview::kCancel;
  }
}

}  // namespace

void TQuorvalisApp::Quit() {
  // Every window whose closing would ask to save, front to back, and the structure document.
  const auto windowsWithUnsavedWork = [this] {
    std::vector<TWindow*> unsaved;
    if (WindowList() != nullptr)
      for (int i = 0; i < WindowList()->WindowCount(); ++i)
        if (TWindow* window = WindowList()->GetTWindow(i); window != nullptr && window->HasUnsavedWork())
          unsaved.push_back(window);
    return unsaved;
  };
  const std::vector<TWindow*> unsaved = windowsWithUnsavedWork();
  // The document counts as one more item: two unsaved windows and a changed structure make 3. With
  // a single item the summary question is skipped, and only that item's own question appears.
  const std::size_t count = unsaved.size() + (mDocument && mDocument->IsDirty() ? 1 : 0);
  QuitReview review = QuitReview::kReview;
  if (count > 1) review = AskReviewBeforeQuit(count);
  if (review == QuitReview::kCancel) return;
  if (review == QuitReview::kReview) {
    // Each asks as its close would; Cancel on any keeps everything as it is. A question may
    // close other windows (an image's mask options), so the list is read again each time.
    for (TWindow* window : unsaved) {
      const std::vector<TWindow*> now = windowsWithUnsavedWork();
      // The remembered pointer is only compared until it turns up in the fresh list. A window
      // closed by an earlier question is thus skipped without being touched.
      if (std::find(now.begin(), now.end(), window) == now.end()) continue;
      if (!window->SettleBeforeQuit()) return;
    }
    if (!ConfirmReplacingDocument()) return;
  }
  // Reached only when each question was settled, nothing was unsaved, or the user chose to discard
  // everything.
  mQuitRequested = true;
  platform::TPlatformApplication::Quit();
}

void TQuorvalisApp::OnCommandPaste() {
  // Pastes the first clipboard object, the same one UpdateCommandStatus looks at; an empty
  // clipboard does nothing.
  if (const TObject* first = GetClipBoardObject(0)) ShowPastedImage(*first);
}

void TQuorvalisApp::SetPreferences() {
  TPreferenceDialog dialog;
  dialog.DoModal();
}

void TQuorvalisApp::OpenLogWindow() {
  if (gLogWindow != nullptr)
    gLogWindow->Select();
  else
    new TLogWindow();  // it deletes itself when closed
}

void TQuorvalisApp::DoAbout() {
  if (gAboutWindow != nullptr)
    gAboutWindow->Select();
  else
    gAboutWindow = new TAboutWindow();
}

// ---- Messages and polling -----------------------------------------------------------------

void TQuorvalisApp::ReportMessage(std::string_view text) { TellUser(text, true); }

void TQuorvalisApp::ReportWarning(std::string_view text) { TellUser(text, true); }

void TQuorvalisApp::ShowStartUpMessages() {
  // The queue is emptied before the first alert, so a message that arrives while one is open
  // cannot change the list being walked, and a second call does not repeat the old ones.
  for (const std::string& text : std::exchange(mStartUpMessages, {})) ReportMessage(text);
}

// In the foreground the text is shown at once. In the background it is stored, the user's
// attention is requested, and DoActivate calls this method again when the program comes to the
// front.
void TQuorvalisApp::TellUser(std::string_view text, bool warning) {
  if (mInBackground) {
    // A second message in the background replaces the first.
    mPendingMessage = platform::CutUtf8(text, kPendingMessageLength);
    mPendingWarning = warning;
    platform::TPlatformApplication::RequestAttention();
    gNeedToNotify = true;
    return;
  }
  ShowMessageAlert(text, warning);
}

void TQuorvalisApp::DoActivate(bool active) {
  if (!active) {
    mInBackground = true;
    // Other programs may paste what we copied while we are in the background.
    if (!ClipBoardIsConverted()) ConvertClipBoard();
    return;
  }
  // Must be cleared before TellUser below, which would otherwise store the pending message again
  // instead of showing it.
  mInBackground = false;
  CheckScrap();
  if (gNeedToNotify) {
    // Flag and text are both reset before the alert opens, so a further activation during the
    // alert does not show the message twice.
    gNeedToNotify = false;
    TellUser(std::exchange(mPendingMessage, {}), std::exchange(mPendingWarning, false));
    WriteStatus("IDLE");
  }
}

// Called from inside a long computation through the message sinks. The scope object lasts until
// the method returns, so it covers the events handled here. An abort only sets the stop request;
// the computation has to notice it and end by itself.
void TQuorvalisApp::DoBackground() {
  TPollingScope polling;
  if (platform::PollEvents()) {
    RequestStop();
    WriteStatus("Execution Aborted !");
  }
}

// ---- Functions over the application object ------------------------------------------------

Preference* GetPreferences() { return gTheApp != nullptr ? &gTheApp->Preferences() : nullptr; }

bool ApplicationExists() { return gTheApp != nullptr; }

void AddWindow(TWindow* window) {
  if (gTheApp != nullptr) gTheApp->AddWindow(window);
}

void RemoveWindow(TWindow* window) {
  if (gTheApp != nullptr) gTheApp->RemoveWindow(window);
}

TWindowList* GetApplicationWindowList() {
  return gTheApp != nullptr ? gTheApp->WindowList() : nullptr;
}

TWindow* GetFrontWindow() { return TWindow::FrontWindow(); }

TWindow* GetFrontDocumentWindow() { return TWindow::FrontDocumentWindow(); }

int TQuorvalisApp::GetToolIndex() { return GetCurrentTool(); }

// -1 stands for "no application"; the member of the same name simply passes on the current tool.
int GetToolIndex() { return gTheApp != nullptr ? gTheApp->GetToolIndex() : -1; }

void AddListener(TListener* listener) {
  if (gTheApp != nullptr && listener != nullptr) listener->AttachToCommander(gTheApp);
}

// Replaces any conversion installed earlier. Installing an empty function dims the "sytc" command
// again, because UpdateCommandStatus tests for one.
void InstallSymmetryConversion(std::function<void(TCrystal&)> open) {
  SymmetryConversion() = std::move(open);
}

bool HandleQuorvalisCommand(std::uint32_t id) {
  return gTheApp != nullptr && gTheApp->HandleCommand(id);
}

std::string GetCurrentFontID() { return gTheApp != nullptr ? gTheApp->CurrentFontID() : "geneva"; }

void SetCurrentFontID(const std::string& family) {
  if (gTheApp != nullptr) gTheApp->SetCurrentFontID(family);
}

std::string GetSystemFontID() { return gTheApp != nullptr ? gTheApp->SystemFontID() : "geneva"; }

std::uint8_t GetCurrentTextStyle() { return gTheApp != nullptr ? gTheApp->TextStyle() : 0; }

// Without an application the getters around here give usable text settings, 12 point "geneva" with
// no style, so text code needs no test of its own.
std::int16_t GetCurrentFontSize() { return gTheApp != nullptr ? gTheApp->FontSize() : 12; }

std::int32_t GetCurrentTextMode() { return gTheApp != nullptr ? gTheApp->TextMode() : 0; }

std::int32_t GetCurrentJustification() {
  return gTheApp != nullptr ? gTheApp->Justification() : 0;
}

// Points into the application object, so the table must not be used after that object is gone.
const platform::ColorTable* GetAppColorTable() {
  return gTheApp != nullptr ? &gTheApp->GetAppColorTable() : nullptr;
}

int GetAppNumColorTableEntries() {
  return gTheApp != nullptr ? gTheApp->GetAppNumColorTableEntries() : 0;
}

// The number is the value for LAYERED: 1 for layered files, 0 for the other structures. No value
// means that the name is not a structure file. Only the part from the last dot counts, in any
// letter case, so "a.b.LAY" gives 1.
std::optional<int> StructureKindOfName(const std::string& name, bool otherReaders) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos) return std::nullopt;
  const std::string extension = platform::AsciiLower(name.substr(dot));
  // Only the first three characters are compared, so numbered names such as "x.at2" pass as well;
  // the other extensions must match in full.
  if (extension.compare(0, 3, ".at") == 0) return 0;
  if (extension == ".lay") return 1;
  if (otherReaders && (extension == ".xyz" || extension == ".cif")) return 0;
  return std::nullopt;
}

const std::filesystem::path* GetFileSpec() {
  return gTheApp != nullptr ? &gTheApp->FileSpec() : nullptr;
}

void SetFileSpec(const std::filesystem::path& file) {
  if (gTheApp != nullptr) gTheApp->SetFileSpec(file);
}

// Does nothing without an application or a document, so code that edits data may call it at any
// time.
void FileIsDirty(bool dirty) {
  if (gTheApp != nullptr && gTheApp->Document() != nullptr) gTheApp->Document()->SetDirty(dirty);
}

bool IsFileDirty() {
  return gTheApp != nullptr && gTheApp->Document() != nullptr && gTheApp->Document()->IsDirty();
}

// False covers a missing application, a missing document, a cancelled panel and a failed write
// alike.
bool SaveSimulationFile() { return gTheApp != nullptr && gTheApp->SaveDocument(); }

// Goes through OpenFinderFile, not the member of the same name. It therefore waits for a
// computation, asks about unsaved changes and accepts images.
void OpenStructureFile(const std::filesystem::path& file) {
  if (gTheApp != nullptr) gTheApp->OpenFinderFile(file);
}

void OpenScriptSimulationFile(const std::filesystem::path* file) {
  if (gTheApp != nullptr) gTheApp->OpenScriptSimulationFile(file);
}

void RemoveMenuItem(long command) {
  if (gTheApp != nullptr && gTheApp->MenuList() != nullptr) gTheApp->MenuList()->RemoveMenuItem(command);
}
