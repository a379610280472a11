/*
 * Keeps the current palette section in one variable, starting with the display section.
 */
#include "app/ToolPalette.h"

namespace {
ToolSection gToolSection = ToolSection::kDisplayToolSection;
}

void SetToolSection(ToolSection section) { gToolSection = section; }
ToolSection GetToolSection() { return gToolSection; }
