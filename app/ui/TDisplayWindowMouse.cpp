// The display window's clicks and wheel: they go to the display object under the pointer.

#include "app/ui/TDisplayWindow.h"

#include "app/TObject.h"
#include "app/ui/ToolPalette.h"
#include "platform/EventRecords.h"

namespace {
// A wheel notch is a delta of 48 in the objects' zoom (10 % a notch).
constexpr long kDisplayWheelDeltaPerNotch = 48;
}  // namespace

void TDisplayWindow::SelectOnly(TObject* object) {
  if (mObjects)
    for (int i = 0; i < mObjects->Count(); ++i)
      if (TObject* o = mObjects->GetObject(i); o != nullptr && o != object) o->Select(false);
  if (object != nullptr) object->Select(true);
  mCurrentObject = object;
}

bool TDisplayWindow::DoMouseRightClick(const platform::TMouseEvent& event) {
  TObject* hit = mObjects ? mObjects->GetObject(event.where) : nullptr;
  if (hit == nullptr) return false;
  SelectOnly(hit);
  const bool taken = hit->DoMouseRightClick(event.where, GetCurrentTool());
  Draw();
  return taken;
}

void TDisplayWindow::DoWheelEvent(platform::Point where, long notches) {
  TObject* target = mObjects ? mObjects->GetObject(where) : nullptr;
  if (target == nullptr) target = mCurrentObject;
  if (target != nullptr && target->DoWheelEvent(where, kDisplayWheelDeltaPerNotch * notches)) Draw();
}
