#pragma once
// Every question the program asks the user and waits for: alerts, modal layout dialogs
// (TPlatformWindow::RunModal / RunModalLoop) and file panels. A test installs a responder that
// answers each question as it comes, with no person and no window-system dialog:
//   - an alert: the number of the button to press (from 1);
//   - a dialog: the command of the button to press (after filling the dialog's fields through
//     question.window); the layer sends it down the window's command road, and asks again if
//     the dialog is still open;
//   - a file panel: the file chosen (nothing for Cancel) and, for a save panel, the format; a
//     save panel that carries an Options button may first have it pressed (it is asked again);
//   - the page setup dialog: button 1 accepts, any other cancels;
//   - the print dialog: the PDF file to print into (nothing for Cancel);
//   - a pop-up menu: the number of the item chosen (from 1; 0 for none), the item texts given
//     as buttons (a separator as an empty text) and the checked item as format.
// Without a responder the toolkit's dialogs and the program's own open panel ask the person; on
// a display-less run with no responder, alerts answer their default button and dialogs and
// panels count as cancelled.

#include "platform/Geometry.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class TPlatformWindow;

enum class QuestionKind {
  Alert, Dialog, OpenPanel, SavePanel, FolderPanel, PageSetup, PrintDialog, PopUpMenu
};

enum class AlertKind { Stop, Note, Caution };

struct TModalQuestion {
  QuestionKind kind = QuestionKind::Alert;
  std::string text;                  // the alert's message or the panel's prompt
  std::vector<std::string> buttons;  // alert buttons, button 1 first
  AlertKind alertKind = AlertKind::Note;  // the alert's icon
  TPlatformWindow* window = nullptr; // the dialog
  std::string nib, layout;           // the dialog's or pop-up menu's layout names
  std::string defaultName;           // save panel; print dialog: the name it proposes for a file
  std::filesystem::path folder;      // open and save panels: the folder they start in
  std::vector<std::string> formats;  // save panel format pop-up
  int format = 0;                    // the format selected at first
  bool options = false;              // save panel: it carries an Options button
};

struct TModalAnswer {
  int button = 1;
  FourCharCode command = 0;
  std::optional<std::filesystem::path> file;
  int format = 0;  // index into the save panel's formats
  bool options = false;  // save panel: press Options (the panel stays up and is asked again)
};

using ModalResponder = std::function<TModalAnswer(const TModalQuestion&)>;

// Installs a responder (empty to remove it) and returns the previous one.
ModalResponder InstallModalResponder(ModalResponder responder);
bool HasModalResponder();
TModalAnswer AskModalResponder(const TModalQuestion& question);

struct TAlert {
  AlertKind kind = AlertKind::Note;
  std::string text;  // cut to 255 bytes
  std::vector<std::string> buttons{"OK"};
  int defaultButton = 1;
};

// Shows the alert and returns the number of the button pressed (from 1).
int ShowAlert(const TAlert& alert);

// What an alert shows once the window manager has placed it: its title, where it lies (its frame
// in global pixels) and what of it a person would miss: its title cut in the title bar, a text
// cut by its control, the alert beyond the screen (as LayoutCheck.h tells them).
struct TAlertView {
  std::string title;
  Rect frame;
  std::vector<std::string> problems;
};

// For tests on a display: the next alert is shown, whatever responder is installed, and looked at
// by `look`; it then answers with its default button.
void LookAtNextAlert(std::function<void(const TAlertView& shown)> look);

struct TOpenPanel {
  std::string prompt;
  std::filesystem::path folder;          // where the panel starts; empty for the last folder a
                                         // panel chose from (in this run)
  std::vector<std::string> nameFilters;  // e.g. "Structure files (*.at *.lay)"
  bool chooseFolder = false;
};

struct TSavePanel {
  std::string prompt;
  std::filesystem::path folder;
  std::string defaultName;
  std::vector<std::string> formats;  // names of the format pop-up, empty for none
  std::vector<std::string> patterns;  // each format's file names, "*.tif *.tiff"; "*" where none is given
  int format = 0;                    // the format selected at first
  std::function<void()> options;     // an Options button that runs it, the panel staying up
};

struct TSaveChoice {
  std::filesystem::path file;
  int format = 0;
};

std::optional<std::filesystem::path> ChooseOpenFile(const TOpenPanel& panel);
std::optional<TSaveChoice> ChooseSaveFile(const TSavePanel& panel);
// A file opened without a panel (named on the command line, sent by the system): panels told no
// folder of their own start in its folder from now on, as after one chosen in a panel.
void RememberOpenedFile(const std::filesystem::path& file);

// What a file panel shows once it has read its folder: the files (not folders) it lists, and
// the columns of its folder list after the names, each with the widths its title and its widest
// row need and where it lies in the list's visible width (pixels). No columns for a panel of the
// system's own.
struct TFilePanelColumn {
  std::string title;
  int width = 0;
  int titleWidth = 0;
  int contentWidth = 0;
  int left = 0, right = 0;
};
struct TFilePanelView {
  std::vector<std::string> listed;
  std::vector<TFilePanelColumn> columns;
  int visibleWidth = 0;
  // Where the program's own panel lies, in global pixels, once the window manager has placed it:
  // the room the screen gives windows, the panel's frame with the window manager's border, and
  // its Open (Save) button. Empty for a panel of the system's own.
  Rect screen, frame, openButton;
  std::string folder;  // the folder it shows
  std::string note;    // what it says under the name field ("There is no file …")
};

// For tests on a display: the next open or save panel shown is looked at by `look` once it has
// read its folder (and taken the keys a test types into it); the panel is then cancelled.
void LookAtNextFilePanel(std::function<void(const TFilePanelView& shown)> look);

// For tests: the next panel of files (open or save) is shown, even on a display-less run and
// whatever responder is installed, and the keys (charCodes as in Events.h: 13 Return, 27 Escape,
// letters type themselves) are typed into it one after another, each into the part of the panel
// that has the focus then. An open panel first gives `look` the names it lists in its first
// folder, as the system has them (a folder's with '/' after it).
void TypeIntoNextFilePanel(std::vector<std::uint32_t> keys,
                           std::function<void(const std::vector<std::string>& listed)> look = {});
// Among the keys typed into a panel: a click on its Up button, where a person's mouse presses it.
constexpr std::uint32_t kClickPanelUpButton = 0x110000;

}  // namespace platform
