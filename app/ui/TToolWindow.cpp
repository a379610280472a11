/*
 * Shows a floating palette that lays out, draws and tracks its own buttons. A button's place in
 * mTools is its tool number, and the click handler, the selection and the icon ids all rest on
 * that. A click finds the button, makes its tool current and, on a double click, runs the tool's
 * action. Buttons draw into the current port, so redraws are done under a port saver for this
 * window.
 */
#include "app/ui/TToolWindow.h"

#include "app/ui/TDisplayWindow.h"

#include <algorithm>

#include "app/ui/TNibToolWindow.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"
#include "platform/TickClock.h"

namespace {
constexpr int kButton = 24;
constexpr int kColumns = 5;
}  // namespace

TToolWindow::TToolWindow(const platform::Rect& where, TCommander* commander)
    : TWindow(FloatingWindowSpec("Tools", kColumns * kButton, 3 * kButton), commander) {
  SetWindowLayer(TWindowLayerKind::kFloating);
  MoveTopLeftOfContentTo(std::max(0, where.left), std::max(0, where.top));
  for (int k = 0; k < kPaletteToolCount; ++k) {
    // Fills the rows from left to right: k = 7 gives column 2 of row 1, so left 48, top 24 and
    // icon 207.
    const int left = kButton * (k % kColumns), top = kButton * (k / kColumns);
    mTools[static_cast<std::size_t>(k)] = std::make_unique<TTool>(
        platform::MakeRect(left, top, left + kButton, top + kButton), static_cast<std::int16_t>(200 + k),
        static_cast<std::int16_t>(k));
  }
  mTools[kRotateTool]->mAltIconID = 309;
  // Set directly because Select would draw at once. It has to agree with the initial value of
  // mCurrentTool.
  mTools[kPointerTool]->mSelected = true;
  Show();
}

TToolWindow::~TToolWindow() = default;

void TToolWindow::Draw() {
  if (PlatformWindow() == nullptr || !IsVisible()) return;
  platform::TPort& port = PlatformWindow()->Port();
  platform::TPortSaver saver(&port);
  port.EraseRect(port.Bounds());
  for (const auto& tool : mTools) tool->Draw();
}

void TToolWindow::SetCurrentTool(ToolType tool) {
  if (tool == mCurrentTool) return;
  // Leaving the text tool ends the typing of the display window's text.
  if (mCurrentTool == kTextTool) DeselectText();
  platform::TPortSaver saver(PlatformWindow() ? &PlatformWindow()->Port() : nullptr);
  // A value outside the palette can be current too; it has no button, so nothing is selected or
  // unselected for it.
  if (mCurrentTool >= 0 && mCurrentTool < kPaletteToolCount) mTools[static_cast<std::size_t>(mCurrentTool)]->Select(false);
  mCurrentTool = tool;
  if (tool >= 0 && tool < kPaletteToolCount) mTools[static_cast<std::size_t>(tool)]->Select(true);
}

void TToolWindow::SetToolSection(ToolSection section) {
  if (section == mToolSection) return;
  mToolSection = section;
  TTool& rotate = *mTools[kRotateTool];
  rotate.mIcon = section == ToolSection::kImageToolSection ? 309 : 209;
  platform::TPortSaver saver(PlatformWindow() ? &PlatformWindow()->Port() : nullptr);
  rotate.Draw();
}

bool TToolWindow::DoMouseDownInContent(const platform::TMouseEvent& event) {
  mClickTime = event.ticks;
  const auto hit = std::find_if(mTools.begin(), mTools.end(),
                                [&](const auto& tool) { return tool->mToolRect.Contains(event.where); });
  if (hit == mTools.end()) return false;
  const auto tool = static_cast<ToolType>(hit - mTools.begin());
  SetCurrentTool(tool);
  if (mClickTime - mPrevClickTime < platform::DoubleClickTicks()) {
    RunToolDoubleClick(tool, true);
    // The pointer takes over after the action, so a double-clicked tool does not stay current.
    SetCurrentTool(kPointerTool);
  }
  return true;
}
