#pragma once
// Windows of multi-line text on the text view: a text window that callers fill line by line or
// that shows a file, and its display-only form. The user can edit (the plain form), save and
// close them; closing asks whether to save.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "app/ui/TWindow.h"
#include "platform/WholeFile.h"

namespace platform {
class TTextView;
}

// A file opened into a text window, to read and edit: the program's tables among them. 16 MiB is a
// table of a million rows, where a file of hundreds of megabytes would hold the program for minutes.
inline constexpr platform::TFileKind kShownTextFileKind{"shown in a text window", std::uint64_t{16} << 20};

// The cascade point shared with image and graph windows (top 90, left 150 at start).
extern platform::Point gImageWindowPosition;
// Moves the window's top-left corner to the cascade point, then moves the point on by 10 each
// way, back to 150 across when beyond 960 and to 90 down when beyond 700.
void CascadeWindow(TWindow& window);

// Sets the text view up as every text window has it: control 1 of the window (which its
// layout stretches over the window), in monaco 10.
std::unique_ptr<platform::TTextView> AttachWindowTextView(TWindow& window);

// Writes the text as the file's whole content (through a temporary file); false after saying
// "Failed to create the file" when it cannot be written.
bool WriteTextFile(const std::filesystem::path& file, std::string_view text);

// Prints the view's whole text, paginated on the page format of the run (the page setup first
// at the run's first print, as every print has it), titled with the window's title.
void PrintWindowText(TWindow& window, const platform::TTextView* view);

// Before a window with unsaved content closes: asks the question with Save, Don't Save and
// Cancel. True when the window may close (saved, or the changes given up); false on Cancel or
// when the save was cancelled or failed.
bool SettleUnsavedContent(TWindow& window, const std::string& question);

class TTextWindow : public TWindow {
public:
  // An empty window titled `title` ("Text Window" when empty), not shown.
  explicit TTextWindow(const std::string& title);
  explicit TTextWindow(const char* title) : TTextWindow(std::string(title != nullptr ? title : "")) {}
  // A window showing the file, titled with its name, not shown.
  explicit TTextWindow(const std::filesystem::path& file);
  ~TTextWindow() override;

  // Appends the text at the end and lets pending events run.
  void PrintText(std::string_view text);
  // Replaces the text with the file's, and the title with its name; false after saying why
  // when the file cannot be read.
  bool LoadFile(const std::filesystem::path& file);
  std::string Text() const;
  platform::TTextView* TextView() const { return mTextView.get(); }

  bool HasContentToSave() const override { return true; }
  // The File menu's item: "Save Log Window".
  std::string SavePanelTitle() const override { return "Save Log Window"; }
  bool SaveContent(const std::filesystem::path& file) override;
  void OnCommandClear() override;
  // Asks "Do you want to save the Parameters file before closing the window?" while the
  // content is unsaved (Option held: no question). The window stays open when the answer is
  // Cancel or the save is cancelled or fails.
  void OnCommandClose() override;
  void OnCommandPrint() override { PrintWindowText(*this, mTextView.get()); }
  void DoActivate(bool active) override;
  bool HandleCommand(std::uint32_t cmd) override;
  bool UpdateCommandStatus(std::uint32_t cmd) override;

protected:
  enum class Kind { kEditable, kStatic, kLog };
  // The window of the layout `layout` of "main".
  TTextWindow(const char* layout, const std::string& title, Kind kind);
  TTextWindow(const std::filesystem::path& file, Kind kind);

  std::unique_ptr<platform::TTextView> mTextView;
  Kind mKind = Kind::kEditable;
};

// The same window for display: the text takes no keyboard focus and no typing.
class TStaticTextWindow : public TTextWindow {
public:
  explicit TStaticTextWindow(const std::string& title);
  explicit TStaticTextWindow(const char* title)
      : TStaticTextWindow(std::string(title != nullptr ? title : "")) {}
  explicit TStaticTextWindow(const std::filesystem::path& file);
  void DoKeyDownInControl(int controlId, const platform::TKeyEvent& key) override;
};

// A window whose whole content is one text; Enter runs the text as a script.
class TTextEditWindow : public TWindow {
public:
  TTextEditWindow();
  ~TTextEditWindow() override;

  void DoKeyDownInControl(int controlId, const platform::TKeyEvent& key) override;
  bool HandleCommand(std::uint32_t cmd) override;
  bool UpdateCommandStatus(std::uint32_t cmd) override;
  void OnCommandPrint() override { PrintWindowText(*this, mTextView.get()); }
  std::string Text() const;
  platform::TTextView* TextView() const { return mTextView.get(); }

private:
  std::unique_ptr<platform::TTextView> mTextView;
};

// Runs a script's text; the script interpreter installs the runner. Without one it says that
// scripts cannot run.
void ExecuteScript(std::string_view text);
void SetScriptRunner(void (*runner)(std::string_view text));
