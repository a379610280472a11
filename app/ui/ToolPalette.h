#pragma once
// The one mouse tool of the program, the icon set the tool palette shows, and the shape of new
// area selections. Windows read the tool when the mouse goes down in them and when they choose
// their cursor; nobody is told when it changes.

#include "app/ToolTypes.h"

// The palette's current tool; the pointer while there is no palette.
ToolType GetCurrentTool();
// Sets the palette's current tool; nothing without a palette.
void SetCurrentTool(ToolType tool);
// Switches the palette's icon set; remembered without a palette.
void SetToolSection(ToolSection section);
SelectionType GetSelectionType();
void SetSelectionType(SelectionType type);
