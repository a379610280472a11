/*
 * Groups lines into one object by passing drawing, hit testing and selection on to a list the
 * array owns. AddLine hands a line to that list, and Copy builds a second array with lines of its
 * own through the copying constructor. Selection is kept in the array and in its members, because
 * Draw picks the colour from the array's own flag.
 */
#include "imagewindow/TLineArray.h"

#include "app/TObjectWindow.h"
#include "imagewindow/TArrow.h"
#include "imagewindow/TLine.h"
#include "imagewindow/TLineVector.h"
#include "platform/ui/Port.h"

TLineArray::TLineArray() : lines(std::make_unique<TObjectList>()) {}

TLineArray::TLineArray(const TLineArray* source) : TObject(source), lines(std::make_unique<TObjectList>()) {
  // The list keeps its newest first; copies are added oldest first to keep the order.
  for (int i = 0; i < source->lines->Count(); ++i) {
    const auto* line = dynamic_cast<const TLine*>(source->lines->GetObject(i));
    if (line == nullptr) continue;
    TLine* copy = nullptr;
    switch (line->GetObjectType()) {
      case TLine::kLineType: copy = new TLine(line); break;
      case TLine::kArrowType:
        // Only the end points go into the new arrow or vector, so colour, width, unit, scale and
        // selection have to be carried over after the switch.
        copy = new TArrow(line->x1, line->y1, line->x2, line->y2, nullptr, nullptr);
        break;
      case TLine::kVectorType:
        copy = new TLineVector(line->x1, line->y1, line->x2, line->y2, nullptr, nullptr);
        break;
      default: break;
    }
    if (copy == nullptr) continue;
    copy->color = line->color;
    copy->width = line->width;
    copy->unitCode = line->unitCode;
    copy->calibrationScale = line->calibrationScale;
    copy->Select(line->IsSelected());
    lines->AddObject(copy);
  }
}

TLineArray::~TLineArray() = default;

void TLineArray::AddLine(TLine* line) {
  if (line != nullptr) lines->AddObject(line);
}

void TLineArray::Draw(platform::TPort& port, bool) {
  for (int i = 0; i < lines->Count(); ++i) {
    // Set again for each member, since a member's Draw may leave another colour in the port.
    port.ForeColor(mSelected ? platform::RGBColor{0, 65535, 0} : platform::RGBColor{65535, 0, 0});
    lines->GetObject(i)->Draw(port, true);
  }
  port.ForeColor(platform::kBlack);
}

bool TLineArray::InObject(const platform::Point& p) const {
  for (int i = 0; i < lines->Count(); ++i)
    if (lines->GetObject(i)->InObject(p)) return true;
  return false;
}

void TLineArray::Select(bool selected) {
  TObject::Select(selected);
  for (int i = 0; i < lines->Count(); ++i) lines->GetObject(i)->Select(selected);
}

void TLineArray::SetWindow(TObjectWindow* window) {
  TObject::SetWindow(window);
  // A null window leaves the last bounds in place.
  if (window != nullptr) mObjectRect = window->PortBounds();
}

TLineArray* TLineArray::Copy() const { return new TLineArray(this); }
