#pragma once
// The editor of scripts: one text view; Enter, Ctrl+R or the command 'rscp' (Run Script) runs
// the whole text, Ctrl+. stops the run. Scripts open from and save to text files (UTF-8 written; Mac OS Roman read too).

#include "app/ui/TWindow.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace platform {
class TTextView;
}

namespace qrvs::script_ui {

class TScriptWindow : public TWindow {
public:
  // A new empty window titled "Script Window <n>", shown.
  TScriptWindow();
  // A window showing the script file, titled with its name, shown. Throws the text "Could not
  // open file" or "Could not read file" (std::runtime_error) when the file cannot be loaded.
  explicit TScriptWindow(const std::filesystem::path& file);
  ~TScriptWindow() override;

  void DoKeyDownInControl(int controlId, const platform::TKeyEvent& key) override;
  // Ctrl+R and Ctrl+. typed in the text reach the window as they do the text's own keys.
  void DoKeyDown(const platform::TKeyEvent& key) override;
  bool HandleCommand(std::uint32_t cmd) override;
  bool UpdateCommandStatus(std::uint32_t cmd) override;
  bool HasContentToSave() const override { return true; }
  bool SaveContent(const std::filesystem::path& file) override;
  // Writes to the window's file, asking for one the first time; the mark is cleared only when
  // the text was written.
  bool Save() override;
  // Save, Don't Save or Cancel while the text is unsaved.
  void OnCommandClose() override;
  // The text, on as many pages as it needs.
  void OnCommandPrint() override;
  bool SettleBeforeQuit() override;
  bool HasUnsavedWork() const override { return ContentChanged(); }

  // Runs the whole text unless a script is running already.
  void RunScript();
  std::string Text() const;
  platform::TTextView* TextView() const { return mTextView.get(); }
  const std::optional<std::filesystem::path>& File() const { return mFile; }

  static int mNumberOfWindows;

private:
  std::unique_ptr<platform::TTextView> mTextView;
  std::optional<std::filesystem::path> mFile;
};

// The application's 'nscp': a new script window.
TScriptWindow* NewScriptWindow();
// The application's 'oscp': asks for a file and opens it in a new script window. Files whose
// name holds ".scp", ".txt" or ".s" (either case) are accepted; others are ignored.
TScriptWindow* OpenScriptFile();
bool IsScriptFileName(const std::string& name);

// At start-up: the commands 'nscp' and 'oscp', scripts from the text-edit window, the log and
// progress windows for the interpreter, the script working folder and the memory limit the
// Preferences dialog sets.
void InstallScriptWindowHooks();

}  // namespace qrvs::script_ui
