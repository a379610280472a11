#pragma once
// A set of lines drawn, selected and hit as one object: the arrows of a displacement or strain
// vector map. It owns its lines.

#include "app/TObject.h"
#include "app/TObjectList.h"

#include <memory>

class TLine;

class TLineArray : public TObject {
public:
  TLineArray();
  // A copy of every member that is a line, a vector or an arrow, each keeping its class; other
  // members are not copied.
  explicit TLineArray(const TLineArray* source);
  ~TLineArray() override;

  // Takes the line; it keeps no window of its own.
  void AddLine(TLine* line);
  // Every member, in list order: green while selected, red otherwise (arrows in their own colour).
  void Draw(platform::TPort& port, bool redraw) override;
  bool InObject(const platform::Point& p) const override;
  void Select(bool selected) override;
  // The array takes the window and the window's bounds; its members keep none.
  void SetWindow(TObjectWindow* window) override;
  TLineArray* Copy() const override;

  std::unique_ptr<TObjectList> lines;
};
