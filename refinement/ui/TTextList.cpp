/*
 * Keeps the rows and the selection itself and treats the platform list as a view that can be
 * thrown away. Add, Delete and Replace change the rows, then call Rebuild and Draw; Select changes
 * the selection without drawing. Click lets the platform list handle the event and then reads the
 * selection back. Without a window or with an empty control there is no platform list, but the
 * rows are still kept.
 */
#include "refinement/ui/TTextList.h"

#include "app/ui/TWindow.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"

TTextList::TTextList(TWindow& window, int control) : mWindow(window), mControl(control) { Rebuild(); }

TTextList::~TTextList() = default;

bool TTextList::Contains(platform::Point where) const {
  if (mWindow.PlatformWindow() == nullptr) return false;
  return mWindow.PlatformWindow()->ControlBounds(platform::QrvsId(mControl)).Contains(where);
}

void TTextList::Rebuild() {
  mList.reset();
  if (mWindow.PlatformWindow() == nullptr) return;
  platform::Rect view = mWindow.PlatformWindow()->ControlBounds(platform::QrvsId(mControl));
  if (view.IsEmpty()) return;
  view.right -= TList::kScrollBarWidth;
  mList = std::make_unique<TList>(&mWindow, view);
  // The rows must exist before SetCell can fill them.
  mList->AddRow(static_cast<int>(mRows.size()), 0);
  for (std::size_t i = 0; i < mRows.size(); ++i)
    mList->SetCell(const_cast<char*>(mRows[i].c_str()), static_cast<int>(i));
  mList->SelectRow(mSelected);
}

void TTextList::Select(int row) {
  // A row out of range clears the selection: with three rows, 2 is kept and 3 gives -1.
  mSelected = row >= 0 && row < static_cast<int>(mRows.size()) ? row : -1;
  if (mList) mList->SelectRow(mSelected);
}

void TTextList::Add(const std::string& text) {
  mRows.push_back(text);
  Rebuild();
  Draw();
}

void TTextList::Delete(int row) {
  if (row < 0 || row >= static_cast<int>(mRows.size())) return;
  mRows.erase(mRows.begin() + row);
  // Keeps the selection inside the shortened list. With three rows and row 2 selected, deleting
  // row 2 selects row 1; deleting the only row gives -1, no selection.
  if (mSelected >= static_cast<int>(mRows.size())) mSelected = static_cast<int>(mRows.size()) - 1;
  Rebuild();
  Draw();
}

void TTextList::Replace(int row, const std::string& text) {
  if (row < 0 || row >= static_cast<int>(mRows.size())) return;
  mRows[static_cast<std::size_t>(row)] = text;
  Rebuild();
  Draw();
}

int TTextList::Find(const std::string& text) const {
  // Compares exactly, case included, and gives the first of equal rows.
  for (std::size_t i = 0; i < mRows.size(); ++i)
    if (mRows[i] == text) return static_cast<int>(i);
  return -1;
}

void TTextList::Draw() {
  if (mWindow.PlatformWindow() == nullptr) return;
  platform::TPort& port = mWindow.PlatformWindow()->Port();
  const platform::Rect bounds = mWindow.PlatformWindow()->ControlBounds(platform::QrvsId(mControl));
  port.ForeColor(platform::kWhite);
  // Clears the whole control, scroll bar strip included, before the list draws over it.
  port.PaintRect(bounds);
  port.ForeColor(platform::kBlack);
  if (mList) mList->Draw();
  // A grey frame one pixel outside the control.
  port.ForeColor(platform::RGBColor{50000, 50000, 50000});
  port.FrameRect(platform::MakeRect(bounds.left - 1, bounds.top - 1, bounds.right + 1, bounds.bottom + 1));
  port.ForeColor(platform::kBlack);
}

bool TTextList::Click(const platform::TMouseEvent& event) {
  if (!mList || !Contains(event.where)) return false;
  mList->Click(event);
  const int row = mList->SelectedRow();
  mSelected = row >= 0 && row < static_cast<int>(mRows.size()) ? row : mSelected;
  const platform::Rect bounds = mWindow.PlatformWindow()->ControlBounds(platform::QrvsId(mControl));
  // Tells the rows from the scroll bar strip: with the right edge at 200 and a bar of 15, h = 184
  // is a row and 185 is the bar.
  return event.where.h < bounds.right - TList::kScrollBarWidth;
}
