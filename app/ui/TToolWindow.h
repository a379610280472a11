#pragma once
// A tool palette that draws its own buttons: fifteen tools in five columns and three rows of 24
// pixels, each drawn from its icon. It behaves as the layout palette does, without the shape
// pop-up.

#include <array>
#include <memory>

#include "app/ui/TTool.h"
#include "app/ui/TWindow.h"
#include "app/ui/ToolPalette.h"

class TToolWindow : public TWindow {
public:
  // At the rectangle's top-left (negative coordinates raised to 0).
  TToolWindow(const platform::Rect& where, TCommander* commander = nullptr);
  ~TToolWindow() override;

  void Draw() override;
  void SetCurrentTool(ToolType tool);
  // Tool 9 shows icon 209 in the display section and 309 in the image section.
  void SetToolSection(ToolSection section);
  bool DoMouseDownInContent(const platform::TMouseEvent& event) override;

  ToolType CurrentTool() const { return mCurrentTool; }
  const TTool& Tool(int tool) const { return *mTools[static_cast<std::size_t>(tool)]; }

private:
  ToolType mCurrentTool = kPointerTool;
  std::array<std::unique_ptr<TTool>, kPaletteToolCount> mTools;
  ToolSection mToolSection = ToolSection::kDisplayToolSection;
};
