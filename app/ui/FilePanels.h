#pragma once
// The panels through which the user names every file: open panels, the general save panel, and
// the save and export panels with a pop-up of data formats. A format entry is a creator, a file
// type and a name; choosing an entry rewrites the file name's extension for its type.
//
// Saving never touches an existing file here: the panels only return the name. The caller
// writes a temporary file beside it that replaces the old file only when the write succeeded
// (platform/FileReplace.h), so a failed or cancelled save leaves the old file whole.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/Geometry.h"

class TImage;

struct TFileFormatEntry {
  platform::FourCharCode creator = 0;
  platform::FourCharCode type = 0;
  std::string name;
};

// The format pop-ups.
const std::vector<TFileFormatEntry>& ImageSaveFormats();         // the modal image save panel
const std::vector<TFileFormatEntry>& ImageExportFormats();       // export and output names
const std::vector<TFileFormatEntry>& DiffractionPatternFormats();

// The file type last chosen in an export pop-up ('TEXT' at start) and its creator ('ttxt').
extern platform::FourCharCode gFileTypeToSave;
extern platform::FourCharCode gFileCreator;

// The output options that the options dialogs edit and the image and diffraction writers read.
struct TPrintFileOptions {
  std::int32_t quantity = 0;        // complex: 0 amplitude, 1 intensity, 2 phase, 3 complex
  std::int32_t phaseInDegrees = 0;  // 1 degrees, 0 units of pi
  std::int32_t indexChoice = 0;     // diffraction: which index triple is written
  std::int32_t integerOutput = 0;   // diffraction: values scaled and written as integers
};
extern TPrintFileOptions gPrintFileOptionRec;

// ".bin", ".dat", ".mrc", ".txt" or ".tif" for the types of the pop-ups; nothing for others.
std::optional<std::string> PanelExtensionForType(platform::FourCharCode type);
// The name cut at its last '.' with the type's extension appended; a name that is not valid
// UTF-8 becomes "untitled" first. Another type leaves the name as it is.
std::string RewriteExtension(const std::string& name, platform::FourCharCode type);

// The general save panel: the chosen file, or nothing on Cancel. The type and creator name the
// kind of file the caller will write.
std::optional<std::filesystem::path> ChooseSaveFile(const std::string& prompt,
                                                    const std::string& defaultName,
                                                    platform::FourCharCode type,
                                                    platform::FourCharCode creator);
// An open panel listing all files.
std::optional<std::filesystem::path> ChooseOpenFile(const std::string& prompt = "Open");
// An open panel of folders and pictures, starting in the folder given.
std::optional<std::filesystem::path> ChooseOpenPICTFile(const std::filesystem::path& folder);
// Whether a name is that of a picture file.
bool IsPictureFileName(const std::string& name);

struct TFormatChoice {
  std::filesystem::path file;
  platform::FourCharCode type = 0;
  platform::FourCharCode creator = 0;
};

// A save panel with a format pop-up, opening on the entry of `initialType` (the first entry
// when none has it). The chosen file's extension is rewritten for the chosen entry's type.
std::optional<TFormatChoice> ChooseFormatFile(const std::string& prompt,
                                              const std::string& defaultName,
                                              const std::vector<TFileFormatEntry>& formats,
                                              platform::FourCharCode initialType);

// The Options button of the export panels: offered while the results palette shows diffraction
// patterns or exit waves (`offered`); it runs the output options dialog, the exit-wave one when
// `exitWaves` says so, else the diffraction one. The results palette installs them.
struct TExportPanelOptions {
  std::function<bool()> offered;
  std::function<bool()> exitWaves;
};
// Returns the previous ones.
TExportPanelOptions InstallExportPanelOptions(TExportPanelOptions options);

// The export panel as a name chooser: opens on the last export format, remembers the choice.
std::optional<TFormatChoice> ChooseImageFileName(const std::string& defaultName);
// The diffraction-pattern panel: ASCII text named "DiffractionPattern" by default.
std::optional<TFormatChoice> ChooseDiffractionPatternFileName();
// The modal image save panel's choice for an image: the initial format follows the image's name
// and largest value (a ".tif" name: 8-bit TIFF for a maximum strictly between 200 and 256,
// 16-bit between 256 and 65536, floating point otherwise), and the default name ends ".tif".
std::optional<TFormatChoice> ChooseImageSaveFile(const TImage& image);
platform::FourCharCode InitialImageSaveType(const TImage& image);
// The Save As panel's choice for an image: it opens on the entry of the type proposed and names
// the file after the image with that type's extension.
std::optional<TFormatChoice> ChooseImageSaveAsFile(const TImage& image, platform::FourCharCode proposedType);
// The name Save As proposes: the image's name ("untitled" for none or for text that is not UTF-8)
// with the type's extension, in place of an extension of ours the name ends in.
std::string SaveAsDefaultName(const std::string& name, platform::FourCharCode type);
// The peak-file kind of a chosen peaks entry: 1 text, 2 structure file, 3 Semper file.
int PeakFileKind(platform::FourCharCode creator);
