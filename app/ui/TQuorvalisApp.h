#pragma once
// The application object of QuorvalisX, one per run. Its constructor runs the whole start-up:
// splash screen, user microscopes, preferences, menus, the colour table, the floating windows
// and the display window at their saved places, the atom data, the working folder and the
// check for a newer version. At quit it stores the window places, the user's microscopes and
// the element colours and radii in the preferences.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include <string_view>

#include "app/ui/Preference.h"
#include "app/ui/TApplication.h"
#include "app/UserMessages.h"
#include "platform/Geometry.h"

class TCrystal;
class TMenuList;
class TStructureDocument;
namespace platform {
class TTickTimer;
}

class TQuorvalisApp : public TApplication {
public:
  TQuorvalisApp();
  ~TQuorvalisApp() override;

  // Start-up steps, in the order SetUp runs them. The splash shows while they run and goes
  // four seconds after it was put up, with the program already at work.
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
  // A structure file given to the program: asks about unsaved changes, checks the extension
  // (".at..." or ".lay") and replaces the document.
  void OpenFinderFile(const std::filesystem::path& file) override;
  // Makes the document from the file; the caller has deleted the old one.
  void OpenStructureFile(const std::filesystem::path& file);
  // The tool palette's current tool.
  int GetToolIndex() override;

  // The document commands. Each first asks about unsaved changes of the open document and
  // stops on Cancel or a failed save.
  void NewDocument();
  void NewLayeredDocument();
  virtual void OpenDocument();
  // False when there is no document or it could not be saved (the unsaved mark stays).
  virtual bool SaveDocument();
  virtual bool SaveDocumentAs();
  // A script's request: the open panel for no file, else that structure file.
  void OpenScriptSimulationFile(const std::filesystem::path* file);
  // Quits unless the user cancels the question about unsaved changes or the save fails.
  void Quit();
  // The preferences dialog.
  void SetPreferences();
  // Brings the log window forward, making it when there is none.
  void OpenLogWindow();
  // Paste where no window pastes: an image, stack or volume on the program clipboard opens in a
  // new window.
  void OnCommandPaste();
  void DoAbout() override;
  void DoActivate(bool active) override;

  // An alert now, or while the program is in the background a request for the user's
  // attention and the message kept for the next activation.
  void ReportMessage(std::string_view text) override;
  // As ReportMessage, with the warning icon (PutWarning).
  void ReportWarning(std::string_view text);
  // Tells, in order, the messages and warnings put while the application started (a refused
  // file of the start-up), which waited for it to be reachable through gTheApp. Main calls it
  // once start-up is over.
  void ShowStartUpMessages();
  // One round of event polling for a computation: serves clicks, updates and activations and
  // turns Ctrl+period into the abort flag.
  void DoBackground();

  const platform::ColorTable& GetAppColorTable() const { return mColorTable; }
  int GetAppNumColorTableEntries() const { return mNumColorTableEntries; }
  Preference& Preferences() { return mPreferences; }
  TStructureDocument* Document() const { return mDocument.get(); }
  // The open document's crystal, null without one.
  TCrystal* DocumentCrystal() const;
  // Replaces the document without asking (tests, and the commands above once they asked).
  void SetDocument(std::unique_ptr<TStructureDocument> document);
  const std::filesystem::path& FileSpec() const { return mFileSpec; }
  void SetFileSpec(const std::filesystem::path& file) { mFileSpec = file; }
  TMenuList* MenuList() const { return mMenuList.get(); }

  // Text settings that new text objects take, chosen in the Text menu.
  const std::string& CurrentFontID() const { return mCurrentFontID; }
  void SetCurrentFontID(const std::string& family) { mCurrentFontID = family; }
  const std::string& SystemFontID() const { return mSystemFontID; }
  std::uint8_t TextStyle() const { return mTextStyle; }
  std::int16_t FontSize() const { return mFontSize; }
  std::int32_t TextMode() const { return mTextMode; }
  std::int32_t Justification() const { return mJustification; }

private:
  // An alert with the message, or the message kept while the program is in the background.
  void TellUser(std::string_view text, bool warning);
  // Whether the open document's unsaved changes may go: asks, and saves when told to.
  bool ConfirmReplacingDocument();
  // File > Close on the structure window: asks to save a changed document, then closes it.
  void CloseDocument();
  void NewDocument(bool layered);
  void DeleteDocument();

  std::unique_ptr<TStructureDocument> mDocument;
  std::unique_ptr<TMenuList> mMenuList;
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
  bool mPendingWarning = false;
  std::vector<std::string> mStartUpMessages;
  int mNumColorTableEntries = 0;
  platform::ColorTable mColorTable;
  Preference mPreferences;
  TMessageSinks mPreviousSinks;
  std::function<void(std::string_view)> mPreviousWarningSink;
  std::unique_ptr<platform::TTickTimer> mSplashTimer;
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

// The structure kind a file name stands for: 0 for an extension that begins ".at" (any case,
// so ".atom" too), 1 for ".lay"; with `otherReaders`, also 0 for ".xyz" and ".cif". Nothing for
// any other name or none.
std::optional<int> StructureKindOfName(const std::string& name, bool otherReaders);
