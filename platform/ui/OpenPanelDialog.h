#pragma once
// The program's own file panel, for opening and for saving alike: a folder's files listed by the
// names the system keeps, bytes that need not be UTF-8, so that a file named on another system
// shows and opens by its own name (the toolkit's file dialog leaves such names out of its lists),
// with the size, kind and date of each. Folders are opened in place; a file is chosen with Open
// (Save) or a double click. The keyboard starts in the name field: a name or a path typed there,
// absolute or relative to the folder shown, opens that file or goes to that folder, and while
// opening, the letters typed select the first entry they begin.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QDialog;
class QTreeView;

namespace platform {

// The folder list's columns after the names (size, kind, date) made as wide as their titles and
// the rows shown need, where they are narrower.
void WidenFileColumns(QTreeView& list);

// Called once the panel shows, with the names it lists (a folder's name ends with '/').
using OpenPanelShown = std::function<void(QDialog& panel, const std::vector<std::string>& listed)>;

enum class FilePanelMode { Open, Save };

struct TFilePanelSetup {
  FilePanelMode mode = FilePanelMode::Open;
  std::string prompt;              // the panel's title
  std::filesystem::path folder;    // where it starts
  std::vector<std::string> kinds;  // "Structure files (*.at *.lay)"; all files when there are none
  int kind = 0;                    // the kind chosen at first
  std::string proposedName;        // a save panel's name at first, bytes as the system keeps them
  std::function<void()> options;   // a save panel's Options button runs it, the panel staying up
};

struct TFilePanelChoice {
  std::filesystem::path file;
  int kind = 0;  // the kind chosen in the pop-up
};

// Shows the panel and waits for the person: listing folders and the files that match the
// patterns of the kind chosen. The file chosen, or nothing for Cancel. A save panel asks before
// it gives back a file that is there already.
std::optional<TFilePanelChoice> RunFilePanel(const TFilePanelSetup& setup, const OpenPanelShown& shown = {});

// What the kinds pop-up shows for a kind: its name with the extensions its patterns name, as a
// person reads them ("Structure files (.at, .lay)" for "Structure files (*.[aA][tT]* *.LAY)").
std::string ShownKind(const std::string& kind);

}  // namespace platform
