/*
 * Builds the program's text windows around a platform text view attached to control 1 of the
 * window. Attaching can fail, so the code tests the view pointer before using it, and a window
 * without a view still exists, with no text. A menu command is offered to the view before the
 * window's own switch, and the menu status is worked out in the same order. Closing a text window
 * runs through SettleUnsavedContent, which keeps it open when the user cancels or a save fails.
 * Scripts go to a runner that is installed from outside.
 */
#include "app/ui/TTextWindow.h"

#include "app/FileSaving.h"
#include "app/ui/Prompts.h"
#include "app/ui/TPrinter.h"
#include "app/UserMessages.h"
#include "platform/ui/Events.h"
#include "platform/ui/Menus.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"
#include "platform/ui/TextView.h"
#include "platform/WholeFile.h"

platform::Point gImageWindowPosition{150, 90};

namespace {

// Null until SetScriptRunner installs a function; ExecuteScript tests it at each run.
void (*gScriptRunner)(std::string_view) = nullptr;

// The focused text view sets the state of the editing commands itself.
bool ViewCommandStatus(const platform::TTextView* view, std::uint32_t cmd) {
  bool enabled = false;
  // The view gives two answers: the returned bool tells whether it knows the command, `enabled`
  // whether the item is to be live. A false return leaves the menu item untouched, so the caller
  // can go on to its own commands.
  if (view == nullptr || !view->CommandStatus(cmd, &enabled)) return false;
  platform::EnableMenuCommand(cmd, enabled);
  return true;
}

}  // namespace

void CascadeWindow(TWindow& window) {
  // The test comes before the move, so 960 and 700 are still used as positions. Each axis turns
  // back on its own: from 150, 90 with no other change to the point, the 62nd window lands at 760,
  // 700 and the 63rd at 770, 90.
  if (gImageWindowPosition.h > 960) gImageWindowPosition.h = 150;
  if (gImageWindowPosition.v > 700) gImageWindowPosition.v = 90;
  window.MoveTopLeftOfContentTo(gImageWindowPosition.h, gImageWindowPosition.v);
  gImageWindowPosition.h += 10;
  gImageWindowPosition.v += 10;
}

std::unique_ptr<platform::TTextView> AttachWindowTextView(TWindow& window) {
  // Null comes back when there is no platform window or when attaching to the control fails, so
  // callers must test the result.
  if (window.PlatformWindow() == nullptr) return nullptr;
  auto view = platform::TTextView::Attach(*window.PlatformWindow(), platform::QrvsId(1));
  if (view) {
    view->SetFont("monaco", 10, platform::kPlainText);
    // The callback captures nothing, so it does not depend on how long the window lives.
    view->SetRefusalTeller([](const std::string& why) { PutMessage(why); });
  }
  return view;
}

namespace {

// The text engine runs the print job itself, over as many pages as the text needs.
class TTextPrinter : public TPrinter {
public:
  // Keeps a reference, not a copy, so the view must outlive the printer. PrintWindowText meets
  // this with a local printer that ends with the call.
  explicit TTextPrinter(const platform::TTextView& view) : mView(view) {}

protected:
  bool DoPrintLoop() override {
    return mView.Print(mWindow->PlatformWindow() != nullptr ? mWindow->PlatformWindow()->Title() : std::string());
  }

private:
  const platform::TTextView& mView;
};

}  // namespace

void PrintWindowText(TWindow& window, const platform::TTextView* view) {
  if (view == nullptr) return;
  TTextPrinter printer(*view);
  printer.Print(&window);
}

bool WriteTextFile(const std::filesystem::path& file, std::string_view text) {
  // The message names only the last part of the path: for "out/run1.txt" it reads "Failed to
  // create the file run1.txt".
  return SaveWholeFile(file, text, "Failed to create the file " + file.filename().string());
}

// ---- TTextWindow --------------------------------------------------------------------------

TTextWindow::TTextWindow(const std::string& title) : TTextWindow("TextWindow2", title, Kind::kEditable) {}

TTextWindow::TTextWindow(const std::filesystem::path& file)
    : TTextWindow(file, Kind::kEditable) {}

TTextWindow::TTextWindow(const char* layout, const std::string& title, Kind kind)
    : TWindow("main", layout), mKind(kind) {
  // A log skips this block: its title is not set here, it takes no cascade step and it is not
  // marked as changed.
  if (kind != Kind::kLog) {
    if (PlatformWindow() != nullptr) PlatformWindow()->SetTitle(title.empty() ? "Text Window" : title);
    CascadeWindow(*this);
    // A text window's content is the caller's, never saved yet: closing asks about it.
    SetContentChanged(true);
  }
  mTextView = AttachWindowTextView(*this);
  if (!mTextView) return;
  // The log is the program's record: its text takes the keyboard focus, to be selected and
  // copied, but no typing and no paste.
  if (kind != Kind::kEditable) mTextView->SetReadOnly(true);
  // With the line above this gives three forms: an editable window has focus and typing, a log has
  // focus without typing, a static text has neither.
  if (kind != Kind::kStatic) mTextView->SetFocusPart(1);
}

TTextWindow::TTextWindow(const std::filesystem::path& file, Kind kind)
    : TTextWindow("TextWindow2", file.filename().string(), kind) {
  // The title is already set from the file's name, so when the load fails the window remains,
  // empty, under that name. The result can be dropped because LoadFile tells the user itself.
  LoadFile(file);
}

// Defined here because the header only declares TTextView, and unique_ptr needs the complete type
// to delete it.
TTextWindow::~TTextWindow() = default;

void TTextWindow::PrintText(std::string_view text) {
  if (mTextView) mTextView->Append(text);
  ProcessEvents();
}

bool TTextWindow::LoadFile(const std::filesystem::path& file) {
  // Both checks below come before the window is touched, so a failed load leaves the old text and
  // title in place.
  std::string why, tooLarge;
  const auto text = platform::ReadWholeFileOfKind(file, kShownTextFileKind, &why, &tooLarge);
  if (!text) {
    // `tooLarge` goes first because it is already a complete message. `why` is matched by its
    // exact wording, so rewording "cannot be read" in the reader would turn that case into "Could
    // not open".
    PutMessage(!tooLarge.empty()         ? tooLarge
               : why == "cannot be read" ? "Could not read file " + file.string()
                                         : "Could not open file " + file.string());
    return false;
  }
  if (const auto tooLong = platform::LineTooLongToShow(*text)) {
    PutMessage("Could not open file " + file.string() + ": " + *tooLong);
    return false;
  }
  if (mTextView) mTextView->SetText(*text);
  if (PlatformWindow() != nullptr) PlatformWindow()->SetTitle(file.filename().string());
  return true;
}

std::string TTextWindow::Text() const { return mTextView ? mTextView->Text() : std::string(); }

bool TTextWindow::SaveContent(const std::filesystem::path& file) {
  // Stops before the write, so a window without a view does not replace an existing file with
  // empty text.
  if (!mTextView) return false;
  return WriteTextFile(file, mTextView->Text());
}

void TTextWindow::OnCommandClear() {
  if (mTextView) mTextView->SetText("");
}

bool SettleUnsavedContent(TWindow& window, const std::string& question) {
  if (!window.ContentChanged()) return true;
  switch (SaveDialog(question)) {
    case SaveAnswer::kSave:
      return window.Save();  // cancelled or failed: the content stays on screen
    case SaveAnswer::kDontSave:
      // Clearing the mark gives the changes up: a later call returns true at once, without asking
      // again.
      window.SetContentChanged(false);
      return true;
    case SaveAnswer::kCancel:
      break;
  }
  return false;
}

void TTextWindow::OnCommandClose() {
  // The order counts: with Option held the right-hand side is not evaluated, so there is neither a
  // question nor a save.
  if (!platform::OptionKeyDown() &&
      !SettleUnsavedContent(*this, "Do you want to save the Parameters file before closing the window?"))
    return;
  CloseWindow();
}

void TTextWindow::DoActivate(bool active) {
  if (mTextView) mTextView->SetActive(active);
}

bool TTextWindow::HandleCommand(std::uint32_t cmd) {
  // A text shown for reading (the log among them) changes only by the program, also while its
  // view has no focus: the edits are dimmed.
  if (mKind != Kind::kEditable && platform::ChangesText(cmd)) return true;
  // Only an editable window lets an edit get this far. The view goes first, so a command it
  // handles never reaches the cases below.
  if (mTextView && mTextView->HandleCommand(cmd)) return true;
  switch (cmd) {
    case platform::FourChar("clea"): OnCommandClear(); return true;
    case platform::FourChar("clos"): OnCommandClose(); return true;
    case platform::FourChar("page"): TPrinter::SetupPage(); return true;
    case platform::FourChar("prnt"): OnCommandPrint(); return true;
    case platform::FourChar("save"): OnCommandSave(); return true;
    case platform::FourChar("svas"): OnCommandSaveAs(); return true;
    case platform::FourChar("svwn"): return true;
    default: return false;
  }
}

bool TTextWindow::UpdateCommandStatus(std::uint32_t cmd) {
  // Must stay in step with HandleCommand: the same test makes the edits that are swallowed there
  // appear dimmed here.
  if (mKind != Kind::kEditable && platform::ChangesText(cmd)) {
    platform::EnableMenuCommand(cmd, false);
    return true;
  }
  if (ViewCommandStatus(mTextView.get(), cmd)) return true;
  switch (cmd) {
    // The save item also takes its wording from SavePanelTitle, then falls through to be enabled
    // like the others.
    case platform::FourChar("save"): platform::SetMenuCommandText(cmd, SavePanelTitle()); [[fallthrough]];
    case platform::FourChar("clos"):
    case platform::FourChar("copy"):
    case platform::FourChar("page"):
    case platform::FourChar("prnt"):
    case platform::FourChar("svwn"):
      platform::EnableMenuCommand(cmd, true);
      return true;
    default:
      return false;
  }
}

// ---- TStaticTextWindow --------------------------------------------------------------------

TStaticTextWindow::TStaticTextWindow(const std::string& title)
    : TTextWindow("TextWindow2", title, Kind::kStatic) {}

TStaticTextWindow::TStaticTextWindow(const std::filesystem::path& file)
    : TTextWindow(file, Kind::kStatic) {}

// The empty body drops a key that reaches the window, and the base class's handling is not run.
void TStaticTextWindow::DoKeyDownInControl(int, const platform::TKeyEvent&) {}

// ---- TTextEditWindow ----------------------------------------------------------------------

TTextEditWindow::TTextEditWindow() : TWindow("main", "TextWindow") {
  // This window shows itself, where the constructors of TTextWindow leave that to the caller.
  Show();
  mTextView = AttachWindowTextView(*this);
  if (mTextView) mTextView->SetFocusPart(1);
}

TTextEditWindow::~TTextEditWindow() = default;

void TTextEditWindow::DoKeyDownInControl(int, const platform::TKeyEvent& key) {
  // Enter runs the whole text; it stays in the window.
  if (key.charCode == 3) ExecuteScript(Text());
}

std::string TTextEditWindow::Text() const { return mTextView ? mTextView->Text() : std::string(); }

bool TTextEditWindow::HandleCommand(std::uint32_t cmd) {
  if (mTextView && mTextView->HandleCommand(cmd)) return true;
  switch (cmd) {
    case platform::FourChar("clos"): OnCommandClose(); return true;
    case platform::FourChar("prnt"): OnCommandPrint(); return true;
    case platform::FourChar("svwn"): return true;
    default: return false;
  }
}

bool TTextEditWindow::UpdateCommandStatus(std::uint32_t cmd) {
  if (ViewCommandStatus(mTextView.get(), cmd)) return true;
  // The base class is asked before the three commands below, so its answer stands where both know
  // a command.
  if (TWindow::UpdateCommandStatus(cmd)) return true;
  if (cmd != platform::FourChar("copy") && cmd != platform::FourChar("prnt") &&
      cmd != platform::FourChar("svwn"))
    return false;
  platform::EnableMenuCommand(cmd, true);
  return true;
}

// ---- Scripts ------------------------------------------------------------------------------

void SetScriptRunner(void (*runner)(std::string_view text)) { gScriptRunner = runner; }

// `text` only refers to the caller's characters. From the Enter key it points into a temporary
// string that ends with the call, so a runner that needs the text later must copy it.
void ExecuteScript(std::string_view text) {
  if (gScriptRunner != nullptr)
    gScriptRunner(text);
  else
    PutMessage("Scripts cannot run: this program was built without its script interpreter");
}
