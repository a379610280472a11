#include "spacegroupchooser/ui/TSpaceGroupChooser.h"

#include <optional>
#include <string>

#include "app/FieldNumber.h"
#include "app/UserMessages.h"
#include "app/ui/TNibDialog.h"
#include "platform/FormatText.h"
#include "platform/ui/PlatformWindow.h"

namespace {

constexpr TSpaceGroupChooser::TSystem kSystems[6] = {
    {1, 15, 20, 0}, {16, 74, 65, 66}, {75, 142, 73, 74},
    {143, 167, 31, 30}, {168, 194, 32, 0}, {195, 230, 42, 41},
};

}  // namespace

const TSpaceGroupChooser::TSystem* TSpaceGroupChooser::System(int system) {
  return system >= 1 && system <= 6 ? &kSystems[system - 1] : nullptr;
}

int CrystalSystemOf(int spaceGroup) {
  for (int s = 1; s <= 6; ++s)
    if (spaceGroup >= kSystems[s - 1].first && spaceGroup <= kSystems[s - 1].last) return s;
  return 0;
}

TSpaceGroupChooser::TSpaceGroupChooser(int system, short number, bool alternateSetting)
    : TDialog(static_cast<short>(159 + system)),
      mSystem(System(system) != nullptr ? System(system) : System(1)) {
  mSelected = mSystem->first <= number && number <= mSystem->last ? number : mSystem->first;
  if (mSystem->checkItem != 0) SetAlternate(alternateSetting);
  for (short n = mSystem->first; n <= mSystem->last; ++n)
    if (platform::TPlatformWindow* window = PlatformWindow())
      window->SetControlValue(platform::ItemId(n - mSystem->first + 4), n == mSelected);
  Select(mSelected);
}

void TSpaceGroupChooser::SetAlternate(bool on) {
  if (PlatformWindow()) PlatformWindow()->SetControlValue(platform::ItemId(mSystem->checkItem), on);
}

bool TSpaceGroupChooser::AlternateSetting() const {
  return mSystem->checkItem != 0 && PlatformWindow() &&
         PlatformWindow()->GetControlValue(platform::ItemId(mSystem->checkItem)) != 0;
}

void TSpaceGroupChooser::Select(short number) {
  platform::TPlatformWindow* window = PlatformWindow();
  if (window == nullptr) return;
  window->SetControlValue(platform::ItemId(mSelected - mSystem->first + 4), 0);
  mSelected = number;
  window->SetControlValue(platform::ItemId(mSelected - mSystem->first + 4), 1);
  mLastTyped = std::to_string(mSelected);
  window->SetControlText(platform::ItemId(3), mLastTyped);
  window->SelectControlText(platform::ItemId(3));
}

void TSpaceGroupChooser::TakeTypedNumber() {
  platform::TPlatformWindow* window = PlatformWindow();
  if (window == nullptr) return;
  const std::string typed = window->GetControlText(platform::ItemId(3));
  if (typed == mLastTyped) return;
  mLastTyped = typed;
  const std::optional<long> number = ReadFieldInteger(typed, mSystem->first, mSystem->last);
  if (!number || *number == mSelected) return;
  const long v = *number;
  // The highlight follows; the text stays as typed.
  window->SetControlValue(platform::ItemId(mSelected - mSystem->first + 4), 0);
  mSelected = static_cast<short>(v);
  window->SetControlValue(platform::ItemId(mSelected - mSystem->first + 4), 1);
}

void TSpaceGroupChooser::DoIdle() { TakeTypedNumber(); }

bool TSpaceGroupChooser::MayAccept() {
  platform::TPlatformWindow* window = PlatformWindow();
  if (window == nullptr) return true;
  // The number field names the group OK answers; a text that names none is not passed over.
  const TNumberField group{
      3, double(mSystem->first), double(mSystem->last), true,
      platform::FormatText("The space group must be a whole number from %d to %d", mSystem->first, mSystem->last)};
  return !RefuseNumberField(*window, platform::ItemId(3), group, [](std::string_view text) { PutMessage(text); });
}

void TSpaceGroupChooser::ProcessDialogHit(short item) {
  TakeTypedNumber();
  const short groupItems = static_cast<short>(mSystem->last - mSystem->first + 5);
  if (item > 3 && item < groupItems) {
    const short number = static_cast<short>(mSystem->first + item - 4);
    if (number != mSelected)
      Select(number);
    else if (PlatformWindow())  // a click on the selected group leaves it selected
      PlatformWindow()->SetControlValue(platform::ItemId(item), 1);
  }
}

bool ChooseSpaceGroup(int system, short* number, bool* alternateSetting) {
  if (TSpaceGroupChooser::System(system) == nullptr) return false;
  TSpaceGroupChooser chooser(system, *number, *alternateSetting);
  if (!chooser.DoDialog()) return false;
  *number = chooser.SelectedNumber();
  *alternateSetting = chooser.AlternateSetting();
  return true;
}
