/*
 * Passes tool requests on to the palette window, which holds the current tool, so a tool set while
 * there is no palette is lost. The selection shape is kept here and doesn't depend on the palette.
 */
#include "app/ui/ToolPalette.h"

#include "app/ui/TNibToolWindow.h"

namespace {
ToolSection gPendingSection = ToolSection::kDisplayToolSection;
SelectionType gSelectionType = kRectangleSelection;
}  // namespace

ToolType GetCurrentTool() { return gToolWindow ? gToolWindow->CurrentTool() : kPointerTool; }

void SetCurrentTool(ToolType tool) {
  if (gToolWindow) gToolWindow->SetCurrentTool(tool);
}

void SetToolSection(ToolSection section) {
  gPendingSection = section;
  if (gToolWindow) gToolWindow->SetToolSection(section);
}


SelectionType GetSelectionType() { return gSelectionType; }
void SetSelectionType(SelectionType type) { gSelectionType = type; }
