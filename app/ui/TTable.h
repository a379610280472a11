#pragma once
// A table window showing the numbers of an image, one float per cell: row r, column c holds the
// pixel at x = c − 1, y = r − 1. A complex image gives two columns per pixel, "Real k" and
// "Imag k". The table owns its image and carries a window tag "A<n>" from the shared tag table,
// so scripts address it as they address image windows; the tag is given back when it closes.
// Its title is "<tag> : <name>".

#include <memory>
#include <optional>
#include <string>

#include "app/ui/CTable.h"
#include "app/TObjectWindow.h"

class TArray;
class TImage;

class TTable : public CTable, public TObjectWindow {
public:
  // On an image made from a copy of the array, named "untitled"; not shown.
  TTable(const TArray& array, short columnWidth, short rowHeight);
  // On the image itself, which the table takes over; 60 × 16 cells; shown.
  TTable(std::unique_ptr<TImage> image, const std::string& title);
  // On a copy of the image; the title is the copy's name; shown.
  TTable(const TImage& image, short columnWidth, short rowHeight);
  ~TTable() override;

  // Takes a tag: a negative request takes the lowest free one, a held tag is never shared
  // (WindowTags.h). The tag text becomes "A<n>" and the image's tag the number; with all tags
  // held the text stays empty.
  void AssignWindowTag(int tag);
  // Gives the present tag back and takes the new one; the title follows.
  void SetWindowTag(int tag);
  // Takes a tag first when the table shows none; names the image with the text.
  void SetTableTitle(const std::string& title) override;
  std::string CellText(const TableCellT& cell) const override;

  const std::string& WindowTagText() const { return mWindowTagText; }
  std::optional<int> WindowTag() const { return mWindowTag; }
  TImage* Image() const { return mImage.get(); }
  TImage* ShownImage() const override { return mImage.get(); }

  // What the image needs of the window showing it.
  platform::Rect PortBounds() const override;
  void ObjectRenamed(TObject& object, std::string_view name) override;
  void DetachAndClose(TObject& object) override;
  void ObjectDestroyed(TObject& object) override;

protected:
  // Fills the cells from the image's pixels, `columns` floats per row.
  void FillCells(long columns);
  // Array tables save numbers only: no label row, no row labels.
  bool SavesLabels() const override { return false; }
  void ClearWindowTagText() { mWindowTagText.clear(); }

private:
  TTable(std::unique_ptr<TImage> image, short columnWidth, short rowHeight,
         const std::string& title);
  void ShowTitle(const std::string& name);

  std::unique_ptr<TImage> mImage;
  std::optional<int> mWindowTag;
  std::string mWindowTagText;
};

// The table an image in table mode opens on itself: the title carries no tag text, but the tag
// is held while the table is open.
class TTableWindow : public TTable {
public:
  explicit TTableWindow(std::unique_ptr<TImage> image);
};

// The refined peaks of a peak list: the image's columns as they are, labelled "IX", "IY",
// "X-Pos", "Y-Pos", "Ampl", "Sigma", "Base", "Chi-Sq".
class TRefinedPeaksTable : public TTable {
public:
  TRefinedPeaksTable(const TImage& image, short columnWidth, short rowHeight);
};
