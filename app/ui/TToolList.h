#pragma once
// The tools of a window with its own tool row, newest first. The list owns its tools. A click
// makes the enabled tool under it current; a second click on the current tool within the same
// second of the clock marks a double click, which the owner reads after the call.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/Geometry.h"

class TTool;

class TToolList {
public:
  TToolList();
  virtual ~TToolList();
  TToolList(const TToolList&) = delete;
  TToolList& operator=(const TToolList&) = delete;

  void AddTool(TTool* tool);
  TTool* GetTool(std::int16_t toolType) const;
  // The first tool whose rectangle holds the point, enabled or not.
  TTool* GetTool(const platform::Point& where) const;
  bool FindTool(const TTool* tool) const;
  void SetCurrentTool(TTool* tool);
  // -1 leaves no tool current. Otherwise every tool of the type becomes current in turn, so the
  // last of them in list order ends current.
  void SetCurrentTool(std::int16_t toolType);
  TTool* CurrentTool() const { return mCurrentTool; }
  void DrawTools();
  virtual void DoMouseDown(const platform::Point& where);
  bool DoubleClicked() const { return mDoubleClicked; }
  // Unlinks and deletes the tool; a current tool leaves no tool current.
  void RemoveTool(TTool* tool);
  int Count() const { return static_cast<int>(mTools.size()); }

private:
  std::vector<std::unique_ptr<TTool>> mTools;  // newest first
  TTool* mCurrentTool = nullptr;
  std::uint32_t mLastClickTime = 0;
  bool mDoubleClicked = false;
};
