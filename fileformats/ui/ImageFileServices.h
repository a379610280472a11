#pragma once
// Connects image files to the windows: Save and Save As of images write through the file-format
// savers (Save As and an image without a file ask with the save panel), and the open command
// reads a chosen file and shows it.

class TImage;

// Installs the images' writer and the Open Image command. Call once at start-up, after the image
// window services.
void InstallImageFileServices();
// Asks for a file, reads it (raw files after the raw-import dialog) and shows the image in a new
// window, which owns it. Null when nothing was opened.
TImage* OpenImage();
