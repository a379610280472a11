/*
 * Turns a bond kind into four column texts and paints them as one list row, through a static draw
 * procedure that the constructor registers and that gets the row's TBondData as an untyped
 * pointer.
 */
#include "builder/ui/TBondListBox.h"

#include <cstdio>

#include "crystal/ElementData.h"
#include "platform/ui/Port.h"

namespace qrvs::builder {
namespace {

std::string BondSymbol(int z) {
  const char* s = ElementSymbol(z);
  // A std::string must not be made from a null pointer, so a number without a symbol shows as "?".
  return s != nullptr ? s : "?";
}

std::string BondLength(float v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", static_cast<double>(v));
  return text;
}

}  // namespace

std::array<std::string, 4> BondRowTexts(const TBondData& bond) {
  return {BondSymbol(bond.atomicNumber1) + " - " + BondSymbol(bond.atomicNumber2), BondLength(bond.minLength), BondLength(bond.maxLength),
          bond.draw != 0 ? "Y" : "N"};
}

TBondListBox::TBondListBox(TWindow* window, platform::Rect& rect) : TList(window, rect) {
  SetDrawProc(&TBondListBox::DrawCellData);
}

void TBondListBox::DrawCellData(platform::TPort& port, const platform::Rect& cellRect, platform::Point, TList&,
                                void* data) {
  if (data == nullptr) return;
  const auto texts = BondRowTexts(*static_cast<const TBondData*>(data));
  const auto saved = port.SaveState();
  port.PenNormal();
  port.TextSize(10);
  const std::int32_t baseline = cellRect.bottom - 2;
  port.MoveTo(cellRect.left + 16, baseline);
  port.DrawString(texts[0]);
  // The centres are window coordinates, not offsets into the cell. texts[0] is already drawn,
  // hence k + 1; a text 20 pixels wide at centre 82 starts at 72.
  for (std::size_t k = 0; k < kColumnCentres.size(); ++k) {
    port.MoveTo(kColumnCentres[k] - port.StringWidth(texts[k + 1]) / 2, baseline);
    port.DrawString(texts[k + 1]);
  }
  port.RestoreState(*saved);
}

}  // namespace qrvs::builder
