#pragma once
// The tool palette's icon set: what windows switch it to when they come forward.

enum class ToolSection { kDisplayToolSection = 0, kImageToolSection = 1 };

// Switches the palette to the section; it shows that section's tools from now on.
void SetToolSection(ToolSection section);
ToolSection GetToolSection();
