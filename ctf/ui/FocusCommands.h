#pragma once
// The focus commands: Find Focus of an image window ('fndf'), the focus settings ('fcpr') and the
// focus of a numbered image series ('FcSr'), installed by InstallContrastTransferCommands.

#include <memory>

class TImage;

// Runs the focus-parameter dialog; true when accepted (the settings then changed).
bool ChangeFindFocusParameters();
// The one-image search on an image it owns: the dialog, the fit and the defocus window.
void FindFocusFromImage(std::unique_ptr<TImage> image);
// The series dialog and, when accepted, the series search and its graph "Focii values".
void FindFocusOfImageSeries();
