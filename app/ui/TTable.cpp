/*
 * Shows an image's pixels as table cells and ties the lifetimes of table, image and window tag
 * together. The public constructors of the base table all end in the private one, which sizes the
 * grid, fills it, takes a tag and registers the table as the image's window. Titles are built from
 * the tag text and a name, so the tag has to be assigned before a title is shown.
 */
#include "app/ui/TTable.h"

#include <cstdio>

#include "app/EncodeNumber.h"
#include "app/WindowTags.h"
#include "image/TImage.h"
#include "numeric/TArray.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"

namespace {

long ColumnsFor(const TImage& image) { return image.mIsComplex ? 2 * image.mWidth : image.mWidth; }

}  // namespace

// The base is built before mImage takes the pointer over, so the image can still be read through
// the parameter here.
TTable::TTable(std::unique_ptr<TImage> image, short columnWidth, short rowHeight,
               const std::string& title)
    : CTable(image->mHeight, ColumnsFor(*image), sizeof(float), columnWidth, rowHeight, title),
      mImage(std::move(image)) {
  SetWindowType(platform::FourChar("iTbl"));
  mImage->SetDisplayType(ImageDisplayMode::kTableDisplay);
  FillCells(ColumnsFor(*mImage));
  if (mImage->mIsComplex)
    for (long k = 1; k <= mImage->mWidth; ++k) {
      // Pixel k fills columns 2k − 1 and 2k: pixel 3 is "Real 3" in column 5 and "Imag 3" in
      // column 6.
      SetColLabel(2 * k - 1, "Real " + std::to_string(k));
      SetColLabel(2 * k, "Imag " + std::to_string(k));
    }
  AssignWindowTag(mImage->mWindowTag);
  mImage->SetWindow(this);
}

TTable::TTable(const TArray& array, short columnWidth, short rowHeight)
    : TTable(std::make_unique<TImage>(&array, 90.0f), columnWidth, rowHeight, "") {
  mImage->SetName("untitled");
  ShowTitle(mImage->mName);
}

TTable::TTable(std::unique_ptr<TImage> image, const std::string& title)
    : TTable(std::move(image), 60, 16, title) {
  Show();
  ShowTitle(title);
}

TTable::TTable(const TImage& image, short columnWidth, short rowHeight)
    : TTable(std::make_unique<TImage>(image), columnWidth, rowHeight, image.mName) {
  Show();
  ShowTitle(mImage->mName);
}

TTable::~TTable() {
  if (mWindowTag) ReleaseWindowTag(*mWindowTag);
  // Null once the image has been released to its owner; otherwise it is unlinked here, before the
  // member's destruction deletes it.
  if (mImage) {
    mImage->SetWindow(nullptr);
    mImage->mWindowTag = -1;
  }
}

void TTable::FillCells(long columns) {
  const long rows = mImage->mHeight;
  if (rows < 1 || columns < 1) return;
  SetDataCells({1, 1}, {static_cast<std::int32_t>(rows), static_cast<std::int32_t>(columns)},
               mImage->Pixels());
}

void TTable::ShowTitle(const std::string& name) {
  if (PlatformWindow() == nullptr) return;
  PlatformWindow()->SetTitle(mWindowTagText + " : " + (name.empty() ? "Untitled" : name));
}

void TTable::AssignWindowTag(int tag) {
  // The old tag goes back first, so a request for the same number can get it again.
  if (mWindowTag) ReleaseWindowTag(*mWindowTag);
  mWindowTag = ::AssignWindowTag(tag);
  mWindowTagText = mWindowTag ? ::WindowTagText(*mWindowTag) : std::string();
  if (mImage) mImage->mWindowTag = static_cast<std::int16_t>(mWindowTag.value_or(-1));
}

void TTable::SetWindowTag(int tag) {
  AssignWindowTag(tag);
  ShowTitle(tag < 0 ? std::string("untitled") : mImage->mName);
}

void TTable::SetTableTitle(const std::string& title) {
  // Text that was cleared while the tag is still held is rebuilt from that tag; no second one is
  // taken.
  if (mWindowTagText.empty()) {
    if (mWindowTag)
      mWindowTagText = ::WindowTagText(*mWindowTag);
    else
      AssignWindowTag(mImage ? mImage->mWindowTag : -1);
  }
  if (mImage) mImage->SetName(title);
  ShowTitle(title);
}

std::string TTable::CellText(const TableCellT& cell) const {
  float value = 0;
  if (!FetchCellData(cell, &value)) return {};
  return EncodeNumber(value);
}

platform::Rect TTable::PortBounds() const {
  return PlatformWindow() != nullptr ? PlatformWindow()->Port().Bounds() : platform::Rect{};
}

void TTable::ObjectRenamed(TObject&, std::string_view name) { ShowTitle(std::string(name)); }

void TTable::DetachAndClose(TObject& object) {
  // Must come before the close, or destroying the table would delete an image that belongs to
  // someone else.
  if (mImage.get() == &object) static_cast<void>(mImage.release());  // its owner deletes it
  CloseWindow();
}

void TTable::ObjectDestroyed(TObject& object) {
  if (mImage.get() == &object) static_cast<void>(mImage.release());  // already being deleted
}

TTableWindow::TTableWindow(std::unique_ptr<TImage> image)
    : TTable(std::move(image), std::string()) {
  SetTableTitle(Image()->mName);
  // Cleared only after SetTableTitle, which would fill it in again; the window title is then set
  // directly, without the " : " of ShowTitle.
  ClearWindowTagText();
  if (PlatformWindow() != nullptr) PlatformWindow()->SetTitle(Image()->mName);
}

TRefinedPeaksTable::TRefinedPeaksTable(const TImage& image, short columnWidth, short rowHeight)
    : TTable(image, columnWidth, rowHeight) {
  FillCells(Image()->mWidth);
  const char* const labels[] = {"IX", "IY", "X-Pos", "Y-Pos", "Ampl", "Sigma", "Base", "Chi-Sq"};
  // Bounded by the table's width too: an image five columns wide gets labels up to "Ampl".
  for (long column = 1; column <= 8 && column <= Columns(); ++column)
    SetColLabel(column, labels[column - 1]);
}
