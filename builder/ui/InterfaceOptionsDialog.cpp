#include "builder/ui/InterfaceOptionsDialog.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "app/FieldNumber.h"
#include "builder/BondSettings.h"
#include "builder/TBuilderState.h"
#include "builder/ValueDialogs.h"
#include "builder/ui/TBuilderDialog.h"
#include "builder/ui/ViewWindow.h"
#include "platform/ui/PlatformWindow.h"

namespace qrvs::builder {

namespace {

constexpr double kLargestOption = 1.0e5;
constexpr int kTopIsAItem = 3, kTopIsBItem = 4, kFirstNumberItem = 5, kDepthItem = 16, kDepthBoxItem = 17;

// A crystal as the dialog names it: its name, or its letter and that it is not defined.
std::string CrystalLabel(const TBuilderState& state, TCrystalId id) {
  const TCrystalSlot& slot = state.Slot(id);
  const std::string letter = id == TCrystalId::A ? "A" : "B";
  if (slot.xtal.defined == 0) return "Crystal " + letter + " (not defined)";
  return slot.name.empty() ? "Crystal " + letter : slot.name;
}

class TInterfaceOptionsDialog : public TBuilderDialog {
public:
  explicit TInterfaceOptionsDialog(TBuilderState& state) : TBuilderDialog(158), mState(state) {
    platform::TPlatformWindow* w = PlatformWindow();
    if (w == nullptr) return;
    const bool aDefined = state.Slot(TCrystalId::A).xtal.defined != 0;
    const bool bDefined = state.Slot(TCrystalId::B).xtal.defined != 0;
    const std::string a = CrystalLabel(state, TCrystalId::A), b = CrystalLabel(state, TCrystalId::B);
    w->SetControlTitle(platform::ItemId(kTopIsAItem), a);
    w->SetControlTitle(platform::ItemId(kTopIsBItem), b);
    for (const int item : {24, 25}) w->SetControlText(platform::ItemId(item), a);
    for (const int item : {29, 30}) w->SetControlText(platform::ItemId(item), b);
    const TInterfaceOptionValues v = InterfaceOptionsOf(state);
    // Only a crystal that is there can lie on top: with one alone, it does.
    const bool topIsA = aDefined == bDefined ? v.topIsA : aDefined;
    w->SetControlValue(platform::ItemId(kTopIsAItem), topIsA ? 1 : 0);
    w->SetControlValue(platform::ItemId(kTopIsBItem), topIsA ? 0 : 1);
    w->EnableControl(platform::ItemId(kTopIsAItem), aDefined || !bDefined);
    w->EnableControl(platform::ItemId(kTopIsBItem), bDefined || !aDefined);
    for (std::size_t i = 0; i < v.numbers.size(); ++i) {
      char text[64];
      std::snprintf(text, sizeof text, "%.3f", static_cast<double>(v.numbers[i]));
      w->SetControlText(platform::ItemId(kFirstNumberItem + static_cast<int>(i)), text);
    }
    w->SetControlValue(platform::ItemId(kDepthBoxItem), v.absoluteCSet ? 1 : 0);
    // Lengths [Å] and angles [degrees] beyond these describe no interface; an empty field reads
    // as 0.
    std::vector<TNumberField> fields;
    fields.reserve(v.numbers.size());
    for (std::size_t i = 0; i < v.numbers.size(); ++i)
      fields.push_back({kFirstNumberItem + static_cast<int>(i), -kLargestOption, kLargestOption, false,
                        "The interface options must lie between -100000 and 100000", TBlankField::kKeepsValue});
    RequireNumbers(state, std::move(fields));
    SelectItem(kFirstNumberItem);
  }

  TInterfaceOptionValues Values() const {
    platform::TPlatformWindow* w = PlatformWindow();
    TInterfaceOptionValues v;
    v.topIsA = w->GetControlValue(platform::ItemId(kTopIsAItem)) != 0;
    // An empty field reads as 0 (OK refuses text that is no number).
    for (std::size_t i = 0; i < v.numbers.size(); ++i)
      v.numbers[i] = static_cast<float>(
          ReadFieldNumber(w->GetControlText(platform::ItemId(kFirstNumberItem + static_cast<int>(i)))).value_or(0));
    v.absoluteCSet = w->GetControlValue(platform::ItemId(kDepthBoxItem)) != 0;
    return v;
  }

protected:
  bool AcceptEntries() override {
    if (!NumbersTyped()) return false;
    // A fixed depth below what the field shows back (two decimals) gives a slab with no atoms,
    // and one of 0 divides by 0 in the weights.
    const bool fixedDepth = PlatformWindow()->GetControlValue(platform::ItemId(kDepthBoxItem)) != 0;
    return !fixedDepth ||
           !RefuseOutOfRange(
               mState, *PlatformWindow(),
               {{kDepthItem, 0.01, kLargestOption, false, "The fixed slab depth must lie from 0.01 to 100000 \u00c5"}});
  }

private:
  TBuilderState& mState;
};

}  // namespace

void GetInterfaceOptions(TBuilderState& state, const std::function<void()>& repaint) {
  TInterfaceOptionsDialog dialog(state);
  if (dialog.PlatformWindow() == nullptr) {
    state.PutMessage(kNoResourceText);
    return;
  }
  if (!dialog.Run()) return;
  const TInterfaceOptionValues before = InterfaceOptionsOf(state);
  const TInterfaceOptionValues after = dialog.Values();
  StoreInterfaceOptions(state, after);
  if (InterfaceOptionsChanged(before, after) && state.view.currentView == TViewKind::kInterface && repaint) repaint();
}

}  // namespace qrvs::builder
