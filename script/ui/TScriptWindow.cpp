/*
 * Edits a script as text and hands the whole of it to the interpreter. The Enter key, the command
 * keys and the menu command meet in RunScript, which locks the text for the run and calls the
 * status-line helper; that helper is also installed as the runner for scripts started elsewhere.
 * Saving and closing turn on the content-changed mark, which typing sets and a successful write
 * clears. The install function at the end connects the interpreter to the log, progress and
 * simulation windows through a set of hooks, and belongs before the first script.
 */
#include "script/ui/TScriptWindow.h"
#include "script/ui/WindowBuiltins.h"
#include "imagewindow/ImageLookups.h"

#include "app/UserMessages.h"
#include "app/ui/ApplicationCommands.h"
#include "app/ui/ApplicationFunctions.h"
#include "app/ui/TLogWindow.h"
#include "app/ui/TPrinter.h"
#include "app/ui/TQuorvalisApp.h"
#include "app/ui/TTextWindow.h"
#include "app/ui/ScriptMemoryLimitSetting.h"
#include "platform/ui/ModalQuestions.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Menus.h"
#include "platform/ui/TextView.h"
#include "script/ScriptRun.h"
#include "script/ui/TProgressWindow.h"
#include "document/TQuorvalisDataObject.h"
#include "multislice/TSimulation.h"
#include "platform/WholeFile.h"
#include "app/StopRequests.h"

#include <stdexcept>

namespace qrvs::script_ui {

// Counts the open script windows, those showing files included, and numbers the title of a new
// empty one: with one file window open, the next empty window is "Script Window 2". Numbers are
// used again after windows close.
int TScriptWindow::mNumberOfWindows = 0;

namespace {

void RunScriptWithStatus(std::string_view text) {
  if (script::ScriptIsRunning()) return;  // one run at a time, program-wide
  WriteStatus("Running Script...");
  script::ExecuteScript(text);
  // Reached once the run is over.
  if (!script::LastRunWasStopped()) WriteStatus("IDLE");  // a stop's line stays in view
}

}  // namespace

TScriptWindow::TScriptWindow() : TWindow("scripting", "ScriptWindow1") {
  ++mNumberOfWindows;
  mTextView = AttachWindowTextView(*this);
  if (PlatformWindow() != nullptr)
    PlatformWindow()->SetTitle("Script Window " + std::to_string(mNumberOfWindows));
  Show();
  if (mTextView) mTextView->SetFocusPart(1);
}

TScriptWindow::TScriptWindow(const std::filesystem::path& file) : TWindow("scripting", "ScriptWindow1") {
  ++mNumberOfWindows;
  std::string why, tooLarge;
  const auto read = platform::ReadWholeFileOfKind(file, qrvs::script::kScriptFileKind, &why, &tooLarge);
  if (!read) {
    // A constructor that throws never reaches its own destructor, so the count taken above is
    // given back by hand before each throw.
    --mNumberOfWindows;
    // The size message is complete in itself and goes out before the two general texts are
    // considered.
    if (!tooLarge.empty()) throw std::runtime_error(tooLarge);
    throw std::runtime_error(why == "cannot be read" ? "Could not read file" : "Could not open file");
  }
  const std::string text = script::ScriptTextFromBytes(*read);
  // The lines are checked before the text view is made and before Show, so a refused file never
  // appears as a window.
  if (const auto tooLong = platform::LineTooLongToShow(text)) {
    --mNumberOfWindows;
    throw std::runtime_error("Could not open " + file.filename().string() + ": " + *tooLong);
  }
  mTextView = AttachWindowTextView(*this);
  if (mTextView) {
    mTextView->SetFont("Monaco", 9, 0);
    mTextView->SetText(text);
  }
  mFile = file;
  if (PlatformWindow() != nullptr) PlatformWindow()->SetTitle(file.filename().string());
  Show();
  if (mTextView) mTextView->SetFocusPart(1);
}

TScriptWindow::~TScriptWindow() { --mNumberOfWindows; }

std::string TScriptWindow::Text() const { return mTextView ? mTextView->Text() : std::string(); }

// The running check has to come before the lock. Without it, a second call during a run would be
// turned away by the helper but would still unlock the view on its way out, while the first run
// was going on. The text is copied before the run, so the interpreter works on its own string and
// not on the view.
void TScriptWindow::RunScript() {
  if (script::ScriptIsRunning()) return;
  const std::string text = Text();
  if (mTextView) mTextView->SetReadOnly(true);
  RunScriptWithStatus(text);
  if (mTextView) mTextView->SetReadOnly(false);
}

void TScriptWindow::DoKeyDownInControl(int, const platform::TKeyEvent& key) {
  if (key.charCode == 3) {  // Enter
    RunScript();
    return;
  }
  // Command keys return before the mark is set, so running or stopping a script does not make it
  // look unsaved.
  if (key.modifiers.command) {
    if (key.charCode == '.' && script::ScriptIsRunning()) RequestStop();
    if ((key.charCode == 'r' || key.charCode == 'R') && !script::ScriptIsRunning()) RunScript();
    return;
  }
  if (!script::ScriptIsRunning()) SetContentChanged(true);
}

void TScriptWindow::DoKeyDown(const platform::TKeyEvent& key) {
  if (key.modifiers.command) {
    DoKeyDownInControl(0, key);
    return;
  }
  TWindow::DoKeyDown(key);
}

bool TScriptWindow::SaveContent(const std::filesystem::path& file) {
  return WriteTextFile(file, Text());
}

bool TScriptWindow::Save() {
  std::filesystem::path target;
  if (mFile) {
    target = *mFile;
  } else {
    platform::TSavePanel panel;
    panel.prompt = "Save";
    // The window title serves as the suggested name: "Script Window 2" is offered as "Script
    // Window 2.txt".
    panel.defaultName = (PlatformWindow() ? PlatformWindow()->Title() : std::string("Script")) + ".txt";
    const auto choice = platform::ChooseSaveFile(panel);
    if (!choice) return false;
    target = choice->file;
  }
  if (!SaveContent(target)) return false;  // the mark and the window's file stay
  // A newly chosen file becomes the window's own only after the write succeeded, so a failed first
  // save asks for a name again next time.
  if (!mFile) {
    mFile = target;
    if (PlatformWindow() != nullptr) PlatformWindow()->SetTitle(target.filename().string());
  }
  SetContentChanged(false);
  return true;
}

namespace {
constexpr const char* kSaveQuestion = "Do you want to save the script before closing the window?";
}

// A false answer from the question keeps the window open, and with it the text; quitting asks the
// same question.
void TScriptWindow::OnCommandClose() {
  if (SettleUnsavedContent(*this, kSaveQuestion)) CloseWindow();
}

void TScriptWindow::OnCommandPrint() { PrintWindowText(*this, mTextView.get()); }

bool TScriptWindow::SettleBeforeQuit() { return SettleUnsavedContent(*this, kSaveQuestion); }

bool TScriptWindow::HandleCommand(std::uint32_t cmd) {
  // The text view has first call on a command, so editing commands act on the text. What it
  // declines goes to the switch, and what the switch does not know goes to the base window.
  if (mTextView && mTextView->HandleCommand(cmd)) return true;
  switch (cmd) {
    case platform::FourChar("save"): Save(); return true;
    case platform::FourChar("svas"): SaveAs(); return true;
    case platform::FourChar("clos"): OnCommandClose(); return true;
    case platform::FourChar("rscp"): RunScript(); return true;
    case platform::FourChar("page"): TPrinter::SetupPage(); return true;
    case platform::FourChar("prnt"): OnCommandPrint(); return true;
    case platform::FourChar("svwn"): return true;
    default: return TWindow::HandleCommand(cmd);
  }
}

bool TScriptWindow::UpdateCommandStatus(std::uint32_t cmd) {
  switch (cmd) {
    case platform::FourChar("save"):
      platform::SetMenuCommandText(cmd, "Save Script");
      // Save is offered only while there are unsaved changes; Save As below is always offered.
      platform::EnableMenuCommand(cmd, ContentChanged());
      return true;
    case platform::FourChar("svas"):
      platform::SetMenuCommandText(cmd, "Save Script As...");
      platform::EnableMenuCommand(cmd, true);
      return true;
    case platform::FourChar("rscp"):
      platform::EnableMenuCommand(cmd, !script::ScriptIsRunning());
      return true;
    case platform::FourChar("clos"):
    case platform::FourChar("page"):
    case platform::FourChar("prnt"):
    case platform::FourChar("svwn"):
      platform::EnableMenuCommand(cmd, true);
      return true;
    default:
      // Copy, Undo and the other editing commands as the text has them: Copy with a selection.
      if (mTextView) {
        bool enabled = false;
        // The return value tells whether the view knows the command, and the flag tells whether it
        // can be used now. A known but unusable command is therefore disabled here and does not
        // fall through to the base window.
        if (mTextView->CommandStatus(cmd, &enabled)) {
          platform::EnableMenuCommand(cmd, enabled);
          return true;
        }
      }
      return TWindow::UpdateCommandStatus(cmd);
  }
}

// The listed text may stand anywhere in the name, so "run.scp.bak" is accepted too. Letter case
// counts as listed: "a.TXT" passes and "a.Txt" does not.
bool IsScriptFileName(const std::string& name) {
  for (const char* ending : {".scp", ".SCP", ".txt", ".TXT", ".s", ".S"}) {
    if (name.find(ending) != std::string::npos) return true;
  }
  return false;
}

TScriptWindow* NewScriptWindow() { return new TScriptWindow(); }

// Returns null on cancel, on a name that is not accepted and on a failed load; only the failed
// load shows a message, taken from the constructor's exception.
TScriptWindow* OpenScriptFile() {
  platform::TOpenPanel panel;
  panel.prompt = "Open";
  panel.folder = script::ScriptWorkingFolder();
  const auto file = platform::ChooseOpenFile(panel);
  if (!file || !IsScriptFileName(file->filename().string())) return nullptr;
  try {
    return new TScriptWindow(*file);
  } catch (const std::exception& e) {
    PutMessage(e.what());
    return nullptr;
  }
}

void InstallScriptWindowHooks() {
  script::InitializeWorkingDirectory();
  // Scripts started from other windows go through the same helper, and so keep to the same one-run
  // rule and status line.
  SetScriptRunner(RunScriptWithStatus);
  InstallScriptMemoryLimitSink([](std::uint64_t bytes) { script::SetScriptMemoryLimit(bytes); });
  script::TScriptHooks sinks;
  sinks.openLogWindow = [] {
    return gTheApp != nullptr && gTheApp->HandleCommand(platform::FourChar("olgw"));
  };
  // Unlike the hook above, which sends the command in any case, this one leaves an open log window
  // alone.
  sinks.openClosedLogWindow = [] {
    if (gLogWindow == nullptr && gTheApp != nullptr) gTheApp->HandleCommand(platform::FourChar("olgw"));
  };
  sinks.findImageWithWindowTag = [](std::string_view tag) { return FindImageWithWindowTag(std::string(tag)); };
  sinks.openAndSetProgressWindow = OpenAndSetProgressWindow;
  sinks.closeProgressWindow = CloseProgressWindow;
  sinks.handleApplicationCommand = [](std::uint32_t command) { return HandleQuorvalisCommand(command); };
  sinks.openSimulationFile = [](const std::filesystem::path* file) {
    OpenScriptSimulationFile(file);
    return gCurrentSimulation != nullptr;
  };
  // The hooks are moved away here, so each has to be set above this line.
  script::InstallScriptHooks(std::move(sinks));
  InstallWindowBuiltins();
  InstallApplicationCommand(platform::FourChar("nscp"), [] { NewScriptWindow(); });
  InstallApplicationCommand(platform::FourChar("oscp"), [] { OpenScriptFile(); });
}

}  // namespace qrvs::script_ui
