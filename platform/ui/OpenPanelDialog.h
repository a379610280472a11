#pragma once
// The program's own open panel: a folder's files listed by the names the system keeps, bytes
// that need not be UTF-8, so that a file named on another system shows and opens by its own name
// (the toolkit's file dialog leaves such names out of its lists), with the size, kind and date
// of each. Folders are opened in place;
// a file is chosen with Open or a double click; a name may also be typed.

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

// Shows the panel, starting in `folder`, listing folders and the files that match the patterns
// of the filter chosen ("Structure files (*.at *.lay)"; all files when there are none), and
// waits for the person. The file chosen, or nothing for Cancel.
std::optional<std::filesystem::path> RunOpenPanel(const std::string& prompt, const std::filesystem::path& folder,
                                                  const std::vector<std::string>& nameFilters,
                                                  const OpenPanelShown& shown = {});

}  // namespace platform
