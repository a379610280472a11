/*
 * Lets the person choose an element by its button and, for SetAtomType, replaces one element by
 * another throughout both crystals. The dialog keeps one button marked and hands its atomic number
 * back through Ask, which gives nothing when the dialog is cancelled or has no window.
 */
#include "builder/ui/PeriodicTableDialog.h"

#include <cstring>
#include <memory>
#include <vector>

#include "builder/TBuilderState.h"
#include "builder/TBuilderRecipLattice.h"
#include "builder/ui/TBuilderDialog.h"
#include "crystal/ElementData.h"
#include "platform/ui/PlatformWindow.h"

namespace qrvs::builder {

namespace {

constexpr int kLastElement = 92;

class TPeriodicTableDialog : public TBuilderDialog {
public:
  explicit TPeriodicTableDialog(int z) : TBuilderDialog(256) {
    mCancelItem = 95;
    Mark(z >= 1 && z <= kLastElement ? z : 1);
  }
  int chosen = 1;

protected:
  // An element's button is its atomic number plus one, so items 2 to 93 stand for 1 to 92. Item 1
  // gives 0 and item 95 gives 94; both are ignored here.
  void ItemHit(short item) override {
    const int z = item - 1;
    if (z < 1 || z > kLastElement) return;
    Mark(z);
  }

private:
  void Mark(int z) {
    platform::TPlatformWindow* w = PlatformWindow();
    // The constructor calls this before Ask has tested the window, so a missing one must be
    // tolerated.
    if (w == nullptr) return;
    // Clearing before setting leaves the button on even when z is already the chosen one.
    w->SetControlValue(platform::ItemId(chosen + 1), 0);
    chosen = z;
    w->SetControlValue(platform::ItemId(chosen + 1), 1);
  }
};

std::optional<int> Ask(const TBuilderState& state, int z) {
  TPeriodicTableDialog dialog(z);
  if (dialog.PlatformWindow() == nullptr) {
    state.PutMessage("Unable to load resource");
    return std::nullopt;
  }
  if (!dialog.Run()) return std::nullopt;
  return dialog.chosen;
}

}  // namespace

std::optional<int> SetAddAtomType(const TBuilderState& state, int z) { return Ask(state, z); }

std::optional<int> SetAtomType(TBuilderState& state, int oldZ) {
  const auto chosen = Ask(state, oldZ);
  if (!chosen) return std::nullopt;
  const char* oldSymbol = ElementSymbol(oldZ);
  // With no symbol to search for, or the same element chosen again, the choice is returned and no
  // crystal is touched.
  if (oldSymbol == nullptr || *chosen == oldZ) return chosen;
  for (TCrystalId id : {TCrystalId::A, TCrystalId::B}) {
    TCrystalSlot& slot = state.Slot(id);
    Xtal& x = slot.xtal;
    if (!x.defined) continue;
    bool changed = false;
    for (std::vector<AtomRec>* list : {&x.basis, &x.atoms})
      for (AtomRec& atom : *list)
        if (atom.symbol != nullptr && std::strcmp(atom.symbol, oldSymbol) == 0) {
          atom.atomicNumber = *chosen;
          atom.symbol = ElementSymbol(*chosen);
          changed = true;
        }
    // A crystal without the old element keeps its type list, pattern and saved state.
    if (!changed) continue;
    RebuildTypeList(&x);
    // The pattern is computed anew for the new element, with the options it had.
    if (x.recipLattice) x.recipLattice = std::make_unique<TBuilderRecipLattice>(*x.recipLattice);
    slot.needsToBeSaved = true;
  }
  return chosen;
}

}  // namespace qrvs::builder
