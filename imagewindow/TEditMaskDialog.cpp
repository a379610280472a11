/*
 * Edits the five whole numbers of a MaskRecord. The constructor fills the controls from the
 * record, hides those whose value is -1 and asks for whole numbers in the fields left. The record
 * stays unchanged until CollectDialogInput, which repeats the same -1 tests to read only the
 * fields that were shown. The dialog keeps just a pointer, so the record must outlive it.
 */
#include "imagewindow/TEditMaskDialog.h"

#include "app/FieldNumber.h"
#include "platform/ui/Port.h"

#include <limits>
#include <string>

namespace {

// The limits passed are those of the 16-bit result, so the cast loses nothing. A control without
// text is read as an empty string.
std::int16_t FieldInt(const TWindow& window, int id, std::int16_t old) {
  // OK has asked for a whole number within the record's 16 bits; anything else keeps the old one.
  return static_cast<std::int16_t>(ReadFieldInteger(window.GetDialogItemText(id).value_or(""),
                                                    std::numeric_limits<std::int16_t>::min(),
                                                    std::numeric_limits<std::int16_t>::max())
                                       .value_or(old));
}

}  // namespace

TEditMaskDialog::TEditMaskDialog(MaskRecord* record) : TNibDialog("Processing1", "MaskParameters"), mRecord(record) {
  const auto& v = mRecord->values;
  const auto hide = [this](std::initializer_list<int> ids) {
    for (int id : ids) HideControlByID(platform::QrvsId(id));
  };
  if (v[0] == -1) {
    hide({3, 4, 11});
  } else {
    SetDialogItemText(4, std::to_string(v[0]));
    // The box starts ticked only for a width above 0: 5 shows a tick, while 0 shows the number
    // with the box clear.
    SetControlValue(3, v[0] > 0 ? 1 : 0);
  }
  if (v[1] == -1) hide({6, 14});
  else SetDialogItemText(6, std::to_string(v[1]));
  if (v[2] == -1) hide({7, 15});
  else SetDialogItemText(7, std::to_string(v[2]));
  if (v[3] == -1) hide({8, 12, 13});
  else SetDialogItemText(8, std::to_string(v[3]));
  SetControlValue(5, v[4]);
  Draw();
  // The values are whole numbers within the record's 16 bits; hidden fields are not read.
  for (const auto& [index, item] : {std::pair{0, 4}, std::pair{1, 6}, std::pair{2, 7}, std::pair{3, 8}})
    if (v[static_cast<std::size_t>(index)] != -1)
      RequireWholeNumber(item, std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max(),
                         "The mask's values must be whole numbers from -32768 to 32767");
}

void TEditMaskDialog::Draw() {
  TNibDialog::Draw();
  if (PlatformWindow() == nullptr) return;
  platform::TPort& port = PlatformWindow()->Port();
  // Each patch takes its place from the control's bounds in the layout, so moving the control
  // there moves the patch.
  for (const auto& [id, color] : {std::pair{9, platform::kRed}, std::pair{10, platform::RGBColor{0, 0, 65535}}}) {
    const platform::Rect patch = PlatformWindow()->ControlBounds(platform::QrvsId(id));
    port.ForeColor(color);
    port.PaintRect(patch);
    port.ForeColor(platform::kBlack);
    port.FrameRect(patch);
  }
  port.Flush();
}

// Typing a width above 0 in field 4 ticks its box. Nothing here clears the box again, so emptying
// the field leaves the tick.
void TEditMaskDialog::DoKeyDownInControl(int controlId, const platform::TKeyEvent&) {
  if (controlId == 4 && ReadFieldNumber(GetDialogItemText(4).value_or("")).value_or(0) > 0) SetControlValue(3, 1);
}

void TEditMaskDialog::CollectDialogInput() {
  auto& v = mRecord->values;
  // With the box clear the old width stays, whatever the field says: a record with 5 still holds 5
  // after 8 was typed and the box cleared.
  if (v[0] != -1 && GetControlValue(3) != 0) v[0] = FieldInt(*this, 4, v[0]);
  if (v[1] != -1) v[1] = FieldInt(*this, 6, v[1]);
  if (v[2] != -1) v[2] = FieldInt(*this, 7, v[2]);
  if (v[3] != -1) v[3] = FieldInt(*this, 8, v[3]);
  // This value has no hidden state, so it is written back without a test.
  v[4] = static_cast<std::int16_t>(GetControlValue(5));
}
