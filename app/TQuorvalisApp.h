#pragma once
// The application object of QuorvalisX, one per run. Its constructor runs the whole start-up:
// splash screen, user microscopes, preferences, menus, the colour table, the floating windows
// and the display window at their saved places, the atom data, the working folder and the
// check for a newer version. At quit it stores the window places, the user's microscopes and
// the element colours and radii in the preferences.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "app/Preference.h"
#include "app/TApplication.h"
#include "app/UserMessages.h"
#include "platform/Geometry.h"

class TQuorvalisDataObject;

class TQuorvalisApp : public TApplication {
public:
  TQuorvalisApp();
  ~TQuorvalisApp() override;

  // Start-up steps, in the order SetUp runs them after the splash.
  void SetUp();
  void DoStartupScreen();
  void SetupMenus();
  void SetupColors();
  void SetupWindows();
  void CheckForNewerVersion();

  // Quit: closes the document and writes the preferences.
  void CleanUp() override;
  void PrepareToQuit();

  bool HandleCommand(std::uint32_t id) override;
  bool UpdateCommandStatus(std::uint32_t id) override;
  void OpenFinderFile(const std::filesystem::path& file) override;
  void OpenStructureFile(const std::filesystem::path& file);
  // The tool palette's current tool.
  int GetToolIndex() override;
  void DoAbout() override;
  void DoActivate(bool active) override;

  // An alert now, or while the program is in the background a request for the user's
  // attention and the message kept for the next activation.
  void ReportMessage(std::string_view text) override;
  // One round of event polling for a computation: serves clicks, updates and activations and
  // turns Ctrl+period into the abort flag.
  void DoBackground();

  const platform::ColorTable& GetAppColorTable() const { return mColorTable; }
  int GetAppNumColorTableEntries() const { return mNumColorTableEntries; }
  Preference& Preferences() { return mPreferences; }
  bool InBackground() const { return mInBackground; }
  const std::string& PendingMessage() const { return mPendingMessage; }
  TQuorvalisDataObject* Document() const { return mDocument.get(); }
  const std::filesystem::path& FileSpec() const { return mFileSpec; }

  // Text settings that new text objects take, chosen in the Text menu.
  const std::string& CurrentFontID() const { return mCurrentFontID; }
  void SetCurrentFontID(const std::string& family) { mCurrentFontID = family; }
  const std::string& SystemFontID() const { return mSystemFontID; }
  std::uint8_t TextStyle() const { return mTextStyle; }
  std::int16_t FontSize() const { return mFontSize; }
  std::int32_t TextMode() const { return mTextMode; }
  std::int32_t Justification() const { return mJustification; }
  int CheckedFontItem() const { return mCheckedFontItem; }

private:
  std::unique_ptr<TQuorvalisDataObject> mDocument;
  bool mInBackground = false;
  bool mDocumentWasOpened = false;
  std::string mSystemFontID;
  std::string mCurrentFontID;
  std::int32_t mJustification = 0;
  std::int32_t mTextMode = 0;
  std::uint8_t mTextStyle = 0;
  std::int16_t mFontSize = 12;
  int mCheckedFontItem = 0;
  std::filesystem::path mFileSpec;
  std::string mPendingMessage;
  int mNumColorTableEntries = 0;
  platform::ColorTable mColorTable;
  Preference mPreferences;
  TMessageSinks mPreviousSinks;
};

// The application, set once its constructor (the start-up) has returned.
extern TQuorvalisApp* gTheApp;
// The byte order of this processor as TIFF writes it: "II" little-endian, "MM" big-endian.
extern std::uint16_t gCPU_ByteOrder;
// A message is waiting for the next activation.
extern bool gNeedToNotify;
// The running version, and the one the update check read from the server.
extern int gVersionNumberMajor, gVersionNumberMinor, gVersionNumberIncremental;
extern int gCurrentVersionNumberMajor, gCurrentVersionNumberMinor,
    gCurrentVersionNumberIncremental;
// The server offers a later release; the display window makes the offer once.
extern bool gHasLaterVersion;
extern bool gHasNotifiedVersionUpdate;

// The font menu; its item k (from 1) carries the command number 4000 + k.
extern int gNumFonts;
inline constexpr std::uint32_t kFirstFontCommand = 4001;

// The application's copy of the preferences; null before the application exists.
Preference* GetPreferences();
