#pragma once
// The floating tool palette: fifteen tool buttons from the layout "control"/"Tools". A click on
// a button makes its tool current; a double click (two clicks within the double-click time,
// on any buttons) runs the tool's shortcut and ends on the pointer. In the image section a click
// in the bottom-right corner of the selection button pops up the choice of selection shapes.

#include <array>

#include "app/ui/TWindow.h"
#include "app/ui/ToolPalette.h"

class TCommander;

class TNibToolWindow : public TWindow {
public:
  explicit TNibToolWindow(TCommander* commander = nullptr);
  ~TNibToolWindow() override;

  ToolType CurrentTool() const { return mCurrentTool; }
  ToolSection Section() const { return mToolSection; }
  // Turns the old tool's button off and the new one's on. Tools without a button (15, 16)
  // turn nothing on; windows still see them.
  void SetCurrentTool(ToolType tool);
  // Gives buttons 404 and 409 the icons of the section; nothing when it is shown already.
  void SetToolSection(ToolSection section);
  bool DoMouseDownInContent(const platform::TMouseEvent& event) override;
  // The bounds of a tool's button in the palette; empty outside 0 to 14.
  platform::Rect ToolRect(int tool) const;

private:
  void ShowSectionIcons();
  // The shape pop-up, at the click's screen position; returns the row released on.
  int RunShapePopup(platform::Point globalWhere);

  ToolType mCurrentTool = kPointerTool;
  std::array<platform::Rect, kPaletteToolCount> mToolRects{};
  ToolSection mToolSection = ToolSection::kDisplayToolSection;
};

extern TNibToolWindow* gToolWindow;

// The shortcut of a double click on a palette's tool: the magnifier resets the front document
// window's pan and zoom, the selection tool selects all in it (in the simulation display window
// when `selectInDisplay`), the hand resets the display window's pan and zoom.
void RunToolDoubleClick(ToolType tool, bool selectInDisplay);

// The short drawn glyph that stands for a colour icon of the palettes (tools 200 to 214, the
// alternates 309, 404, 409 and 509, the selection shapes 4041 to 4043); "?" for others.
const char* ToolIconGlyph(int iconId);
