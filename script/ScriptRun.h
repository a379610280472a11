#pragma once
// Running a script: the entry points, and what a run needs of the windows.

#include "platform/WholeFile.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class TImage;
struct TOpenedImageFile;

namespace qrvs::script {

// What the interpreter asks of the window layer, which installs these at start-up; tests
// install their own. Until then a run has no windows: window tags find nothing, the log window
// does not open and the progress window is not shown.
struct TScriptHooks {
  // The image shown in the window whose tag ("A3", any case) is the name; null when none.
  std::function<TImage*(std::string_view tag)> findImageWithWindowTag;
  // Opens the log window or brings it to the front; true when that was done.
  std::function<bool()> openLogWindow;
  // Opens the log window when none is open, so that what a script prints is seen; an open one
  // stays where it is.
  std::function<void()> openClosedLogWindow;
  // Makes the progress window when there is none and sets its three lines.
  std::function<void(const std::string&, const std::string&, const std::string&)>
      openAndSetProgressWindow;
  // Closes the progress window when there is one.
  std::function<void()> closeProgressWindow;
  // Runs an application command as its menu item does; true when it was handled.
  std::function<bool(std::uint32_t command)> handleApplicationCommand;
  // Opens a structure file as the simulation document (null: the user chooses one); the open
  // document, if any, is closed first. True when a document is open afterwards.
  std::function<bool(const std::filesystem::path* file)> openSimulationFile;
  // The open panel for image files, the file read with the questions of File > Open (raw layout,
  // MRC layout); an empty result when cancelled or unreadable.
  std::function<TOpenedImageFile()> importImageFile;
  // The choose-folder panel with the title; nothing when cancelled.
  std::function<std::optional<std::filesystem::path>(const std::string& title)> chooseFolder;
  // The save panel with the prompt and the proposed name; nothing when cancelled.
  std::function<std::optional<std::filesystem::path>(const std::string& prompt, const std::string& name)> chooseSaveFile;
  // The peaks of the image's window as a peak-list image (x, y and value, one row per peak, the
  // peak added last in row 0) and its lattice as the lattice image (origin, u, v in rows 0 to 2);
  // null when the image lies on no image or graph window or the window has none.
  std::function<std::unique_ptr<TImage>(const TImage&)> windowPeakList;
  std::function<std::unique_ptr<TImage>(const TImage&)> windowLattice;
};

TScriptHooks InstallScriptHooks(TScriptHooks hooks);
const TScriptHooks& ScriptHooks();

// The largest image (width × height) a script may make; larger requests are refused with a
// message. 2^28 pixels unless set.
void SetMaxScriptImagePixels(double pixels);
double MaxScriptImagePixels();

// The most memory [bytes] a run may add to what the program held when it started, in the pixels
// of its images, stacks and volumes, however many it makes: an allocation that would pass it
// stops the run with "Out of Memory". What the machine can give at the start of the run (nine
// tenths of its available memory), lowered to the limit set here when that is smaller; 0 sets
// no limit of its own.
void SetScriptMemoryLimit(std::uint64_t bytes);
std::uint64_t ScriptMemoryLimit();

// Runs a script text (UTF-8). 1 when the run ended, normally or with a thrown text, 0 when an
// error stopped it or another run is in progress. Errors are shown with PutMessage, the script's
// output goes to Report.
int ExecuteScript(std::string_view text);
// The same for a file: UTF-8, or read as Mac OS Roman when it is not valid UTF-8. 0 when the
// file cannot be read.
int RunScriptfile(const std::filesystem::path& file);
// True while a script runs; a second run is refused meanwhile.
bool ScriptIsRunning();
// True when the user stopped the last run (Ctrl+period, a Stop): the status line then says in
// which line, and no error was shown.
bool LastRunWasStopped();

// The script working folder: relative paths of scripts resolve against it. Starts as $HOME.
std::filesystem::path ScriptWorkingFolder();
void SetScriptWorkingFolder(const std::filesystem::path& folder);
void InitializeWorkingDirectory();
// The folder of the script file being run; empty when the running text has no file.
std::filesystem::path ScriptFileFolder();

// The text of a script file as UTF-8: valid UTF-8 is kept, anything else is read as Mac OS
// Roman.
std::string ScriptTextFromBytes(std::string_view bytes);

// Script files, opened in a script window or run from a script: a hand-written script runs to a
// few thousand lines (a few hundred kilobytes); 4 MiB is room for any, where a file of 100 MB
// took a minute of CPU and more than a gigabyte before the window showed it.
inline constexpr platform::TFileKind kScriptFileKind{"a script", std::uint64_t{4} << 20};

}  // namespace qrvs::script
