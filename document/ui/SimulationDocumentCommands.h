#pragma once
// The document's commands of the display window: the parameter dialogs and the options that act
// on the open document, with their menu enabling. Commands whose windows this version does not
// have stay disabled.

#include <functional>

#include "app/ui/TDisplayWindow.h"

class TQuorvalisDataObject;

TDisplayDocumentHooks DocumentCommandHooks(TQuorvalisDataObject& document);

// The structure dialog of a new structure; true on OK (the document then holds the structure
// entered), false when cancelled.
bool RunNewStructureDialog(TQuorvalisDataObject& document);

// The two-dimensional CTF window of the display window's 'ctf2', installed by the contrast-transfer
// windows at start-up; 'ctf2' is disabled until then.
void InstallTwoDimensionalCTFCommand(std::function<void(TQuorvalisDataObject& document)> open);
