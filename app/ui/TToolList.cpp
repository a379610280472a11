/*
 * Keeps a row of tools and remembers which one is current. Clicks and lookups by type both switch
 * through the pointer form of SetCurrentTool, which unselects the old tool before it selects the
 * new one. The current tool is a plain pointer to an entry the list owns, so removing that entry
 * has to clear it.
 */
#include "app/ui/TToolList.h"

#include <algorithm>

#include "app/ui/TTool.h"
#include "platform/TickClock.h"

TToolList::TToolList() = default;
TToolList::~TToolList() = default;

void TToolList::AddTool(TTool* tool) {
  // The list takes ownership, so the caller must not delete the tool. Inserted at the front, a
  // newer tool is found before an older one under the same point.
  if (tool != nullptr) mTools.insert(mTools.begin(), std::unique_ptr<TTool>(tool));
}

TTool* TToolList::GetTool(std::int16_t toolType) const {
  for (const auto& tool : mTools)
    if (tool->mToolType == toolType) return tool.get();
  return nullptr;
}

TTool* TToolList::GetTool(const platform::Point& where) const {
  for (const auto& tool : mTools)
    if (tool->mToolRect.Contains(where)) return tool.get();
  return nullptr;
}

bool TToolList::FindTool(const TTool* tool) const {
  return std::any_of(mTools.begin(), mTools.end(),
                     [tool](const auto& entry) { return entry.get() == tool; });
}

void TToolList::SetCurrentTool(TTool* tool) {
  if (tool == mCurrentTool) return;
  if (mCurrentTool != nullptr) mCurrentTool->Select(false);
  if (tool != nullptr) tool->Select(true);
  mCurrentTool = tool;
}

void TToolList::SetCurrentTool(std::int16_t toolType) {
  if (toolType == -1) {
    if (mCurrentTool != nullptr) mCurrentTool->Select(false);
    mCurrentTool = nullptr;
    return;
  }
  for (const auto& tool : mTools)
    if (tool->mToolType == toolType) SetCurrentTool(tool.get());
}

void TToolList::DrawTools() {
  for (const auto& tool : mTools) tool->Draw();
}

void TToolList::DoMouseDown(const platform::Point& where) {
  mDoubleClicked = false;
  for (const auto& entry : mTools) {
    TTool* tool = entry.get();
    if (!tool->mEnabled || !tool->mToolRect.Contains(where)) continue;
    if (tool == mCurrentTool) {
      // Whole clock seconds are compared, not the time between clicks: clicks at 2.1 s and 2.8 s
      // match, clicks at 2.9 s and 3.0 s do not.
      const std::uint32_t seconds = platform::TickCount() / platform::kTicksPerSecond;
      if (seconds == mLastClickTime) mDoubleClicked = true;
      mLastClickTime = seconds;
    } else {
      SetCurrentTool(tool);
    }
  }
}

void TToolList::RemoveTool(TTool* tool) {
  auto found = std::find_if(mTools.begin(), mTools.end(),
                            [tool](const auto& entry) { return entry.get() == tool; });
  if (found == mTools.end()) return;
  // Must come before the erase, which deletes the tool; otherwise the next SetCurrentTool would
  // call Select on freed memory.
  if (mCurrentTool == tool) mCurrentTool = nullptr;
  mTools.erase(found);
}
