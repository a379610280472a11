#pragma once
// Connects image files to the windows: Save and Save As of images write through the file-format
// savers (Save As and an image without a file ask with the save panel and its format pop-up),
// and the open command reads a chosen file and shows it: raw files after the raw-import dialog,
// MRC files of several sections as a stack or a volume by the "ImportMRCOption" dialog, and STEM
// detector data, when a STEM viewer is installed, after the STEM question.

#include <functional>
#include <memory>

class TImage;
class TImage3D;
class TImageStack;

// The File command of an image (File ▸ Export Image…, 'fimg', on the front image window): a complex
// image first asks which quantity to write (the complex-output options), then the export panel,
// opening on the last export format, names the file and format, and the image is written there
// without being tied, renamed or marked saved. True when the file was written.
bool FileImage(const TImage& image);

// Installs the images' writer, the Open Image and Export Image commands. Call once at start-up, after the image
// window services.
void InstallImageFileHooks();

// The STEM detector-stack viewer; without one, STEM data opens as ordinary images.
using STEMViewerOpener = std::function<void(std::unique_ptr<TImageStack>, std::unique_ptr<TImage3D>)>;
void InstallSTEMViewer(STEMViewerOpener open);

#include "fileformats/ImageFiles.h"

// Asks for a file and reads it with the same questions as Open Image, without showing it; the
// caller keeps what it gives. Without askMRCLayout an MRC file of several sections opens as a
// stack without asking (the scripts' open panel).
TOpenedImageFile ImportImage(bool askMRCLayout = true);

// Asks for a file, reads it and shows its image in a new window, which owns it (a stack or a
// volume with it). Null when nothing was shown.
TImage* OpenImage();
// Reads the file with the questions of Open Image and shows it so (a file named on the command
// line); null, after saying why, when nothing was shown.
TImage* OpenImage(const std::filesystem::path& file);

// The peak file the user chooses ("Open Peak List"), read as ReadPeakListFromFile(path) reads it:
// three columns x, y and intensity, one row a peak. Null when cancelled or nothing was read.
std::unique_ptr<TImage> ReadPeakListFromFile();
