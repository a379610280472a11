#pragma once
// A list box of text rows on one control of a dialog: the rows are kept here and the platform
// list is made again from them after every change, with the selection kept where it can be.
// The list covers the control less the 15-pixel scroll bar on the right.

#include <memory>
#include <string>
#include <vector>

#include "app/ui/TList.h"

class TWindow;

class TTextList {
public:
  TTextList(TWindow& window, int control);
  ~TTextList();

  const std::vector<std::string>& Rows() const { return mRows; }
  // The selected row, −1 for none.
  int Selected() const { return mSelected; }
  void Select(int row);
  void Add(const std::string& text);
  void Delete(int row);
  void Replace(int row, const std::string& text);
  int Find(const std::string& text) const;
  void Draw();
  // A click inside the control: the list takes it; true when it hit the rows (not the scroll bar).
  bool Click(const platform::TMouseEvent& event);
  bool Contains(platform::Point where) const;

private:
  void Rebuild();

  TWindow& mWindow;
  int mControl;
  std::vector<std::string> mRows;
  int mSelected = -1;
  std::unique_ptr<TList> mList;
};
