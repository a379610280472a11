/*
 * Edits the options of one reciprocal lattice in a dialog and writes them back after OK. The
 * constructor copies the lattice's values into the controls, and the two colours into members, so
 * clicks and typing touch the dialog alone. SetRecipLatticeOptions then repeats the dialog until
 * the fields are in range and the reflection table for the typed g-max fits in memory. After that
 * it stores everything, derives the wavelength and rebuilds the table if g-max has changed.
 */
#include "builder/ui/RecipLatticeOptionsDialog.h"

#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "app/FieldNumber.h"
#include "app/ui/TDialog.h"
#include "builder/ui/TBuilderDialog.h"
#include "builder/CellGeometry.h"
#include "builder/MatrixPrecipitateStruct.h"
#include "builder/TBuilderState.h"
#include "builder/TBuilderRecipLattice.h"
#include "builder/ValueDialogs.h"
#include "builder/Xtal.h"
#include "builder/ui/RecipLatticeDrawing.h"
#include "builder/ui/ViewWindow.h"
#include "platform/SystemMemory.h"
#include "platform/FormatText.h"
#include "platform/ui/PlatformWindow.h"

namespace qrvs::builder {

namespace {

// The smallest normal float, about 1.2e-38, stands for "greater than 0". The fields end up as
// floats, where a typed 1e-50 would become 0; as a lower limit this value excludes such input.
constexpr double kAboveZero = std::numeric_limits<float>::min();

// Items 6 to 11 must stay consecutive and in this order: the constructor, the label choice and
// EnableLabels loop over them by number.
enum Item : short {
  kScale = 3, kSpotSize = 4, kGMax = 5, kUnexcited = 6, kIndices = 7, kValues = 8,
  kPotential = 9, kDSpacing = 10, kGLength = 11, kSpotColor = 31, kRing = 32, kTolerance = 34,
  kVoltage = 36, kKikuchiColor = 37, kKikuchi = 39
};

// Keeps a reference to the caller's picker, which must therefore outlive the dialog.
class TRecipLatticeOptionsDialog : public TDialog {
public:
  TRecipLatticeOptionsDialog(TBuilderRecipLattice& lattice, const TColorPicker& pick)
      : TDialog(167), mPick(pick), mSpotColor(lattice.spotColor), mKikuchiColor(lattice.kikuchiColor) {
    platform::TPlatformWindow* w = PlatformWindow();
    // Without a window the controls stay unfilled; SetRecipLatticeOptions finds the same null and
    // returns before using Value or Number, which do not test for it.
    if (w == nullptr) return;
    // OK reads the text back, so the decimals shown are the ones kept: a scale of 1.234 appears as
    // 1.23 and is stored as 1.23.
    w->SetControlText(platform::ItemId(kScale), platform::FormatText("%.2f", static_cast<double>(lattice.scale)));
    w->SetControlText(platform::ItemId(kSpotSize), platform::FormatText("%.2f", static_cast<double>(lattice.spotSize)));
    w->SetControlText(platform::ItemId(kGMax), platform::FormatText("%.2f", static_cast<double>(lattice.gmax)));
    w->SetControlText(platform::ItemId(kTolerance), platform::FormatText("%.3f", static_cast<double>(lattice.excitationTolerance)));
    w->SetControlText(platform::ItemId(kVoltage), platform::FormatText("%.0f", static_cast<double>(lattice.voltage)));
    // Listed in item order, because the loop writes entry i to item 6 + i: showValues, entry 2,
    // goes to item 8.
    const bool switches[] = {lattice.showUnexcited, lattice.showIndices, lattice.showValues,
                             lattice.showPotential, lattice.showDSpacing, lattice.showGLength};
    for (short i = 0; i < 6; ++i) w->SetControlValue(platform::ItemId(kUnexcited + i), switches[i] ? 1 : 0);
    w->SetControlValue(platform::ItemId(kRing), lattice.ringPattern ? 1 : 0);
    w->SetControlValue(platform::ItemId(kKikuchi), lattice.kikuchiLines ? 1 : 0);
    // Needs the ring and value boxes already set, since it reads both.
    EnableLabels();
    w->SelectControlText(platform::ItemId(kScale));
    Draw();
  }

  void ProcessDialogHit(short item) override {
    platform::TPlatformWindow* w = PlatformWindow();
    switch (item) {
      case kValues: EnableLabels(); break;
      case kPotential:
      case kDSpacing:
      case kGLength:
        // Makes the three value kinds exclusive: a hit on item 10 sets 9 and 11 to 0 and 10 to 1.
        for (short k = kPotential; k <= kGLength; ++k) w->SetControlValue(platform::ItemId(k), k == item ? 1 : 0);
        break;
      case kRing:
        // The usual radius of each kind of pattern; the field's value counts at OK.
        w->SetControlText(platform::ItemId(kGMax), platform::FormatText("%.2f", Value(kRing) ? 1.5 : 2.0));
        EnableLabels();
        break;
      case kSpotColor:
        // The picked entry goes into the member, not the lattice, so Cancel drops it.
        if (mPick) mSpotColor = mPick(mSpotColor);
        Draw();
        break;
      case kKikuchiColor:
        if (mPick) mKikuchiColor = mPick(mKikuchiColor);
        Draw();
        break;
      default: break;
    }
  }

  // The two colour buttons show the colours chosen so far.
  void Draw() override {
    // The base class draws first, so that the swatches lie over the buttons and not under them.
    TDialog::Draw();
    if (platform::TPlatformWindow* w = PlatformWindow()) {
      PaintColorSwatch(*w, kSpotColor, mSpotColor);
      PaintColorSwatch(*w, kKikuchiColor, mKikuchiColor);
    }
  }

  int Value(short item) const { return PlatformWindow()->GetControlValue(platform::ItemId(item)); }
  // A field that OK's checks passed.
  float Number(short item) const {
    // The fallback 0 is for text that is no number; the range check, run before the values are
    // used, stands between such text and the lattice.
    return static_cast<float>(ReadFieldNumber(PlatformWindow()->GetControlText(platform::ItemId(item))).value_or(0));
  }

  const TColorPicker& mPick;
  std::int16_t mSpotColor, mKikuchiColor;

private:
  // Items 6 to 11 follow the ring box; 9 to 11 also the value box.
  void EnableLabels() {
    platform::TPlatformWindow* w = PlatformWindow();
    // With rings on, all six are dimmed; with rings off and the value box off, 6 to 8 answer and 9
    // to 11 do not. Dimming leaves the values as they are, so the marks return when the ring box
    // is cleared.
    const bool ring = Value(kRing) != 0;
    for (short k = kUnexcited; k <= kValues; ++k) w->EnableControl(platform::ItemId(k), !ring);
    for (short k = kPotential; k <= kGLength; ++k) w->EnableControl(platform::ItemId(k), !ring && Value(kValues) != 0);
  }
};

}  // namespace

bool SetRecipLatticeOptions(const TBuilderState& state, const Xtal& crystal, TBuilderRecipLattice& lattice,
                            const TColorPicker& pickColor) {
  TRecipLatticeOptionsDialog dialog(lattice, pickColor);
  platform::TPlatformWindow* w = dialog.PlatformWindow();
  if (w == nullptr) {
    state.PutMessage(kNoResourceText);
    return false;
  }
  // A scale beyond 100000 pixels per 1/Å puts every spot but the origin off any screen (and
  // past what the shown whole number holds); the voltage is that of the electron wavelength. A
  // g-max within its bounds may still ask for a table beyond the memory: refused below.
  const std::vector<TNumberField> fields = {
      {kScale, kAboveZero, 100000, false, "The scale must be greater than 0 and at most 100000 pixels per 1/\u00c5"},
      {kSpotSize, kAboveZero, 1000, false, "The spot size must be greater than 0 and at most 1000"},
      {kGMax, kAboveZero, 1000, false, "The radius g-max must be greater than 0 and at most 1000 1/\u00c5"},
      {kTolerance, kAboveZero, 100, false, "The excitation tolerance must be greater than 0 and at most 100 1/\u00c5"},
      {kVoltage, kAboveZero, 10000, false, "The voltage must be greater than 0 kV and at most 10000 kV"},
  };
  for (;;) {
    if (!dialog.DoDialog()) return false;
    // Must come before the memory test, which computes the index limits from the typed g-max and
    // relies on it being positive and bounded.
    if (RefuseOutOfRange(state, *w, fields)) continue;
    // The table of the new radius must fit in memory.
    const TReciprocalCell cell = ReciprocalCell(crystal);
    std::int32_t limits[3];
    // The limits follow from the typed radius and the crystal's reciprocal cell lengths, without
    // touching the lattice, so a refusal here leaves it unchanged.
    TBuilderRecipLattice::IndexLimits(dialog.Number(kGMax), cell.aStar, cell.bStar, cell.cStar, limits);
    const std::uint64_t need = TBuilderRecipLattice::TableBytes(limits);
    const std::uint64_t available = ::AvailableMemoryBytes();
    // An amount of 0 is taken as unknown and lets the request pass; otherwise a table of exactly
    // the available size is still accepted.
    if (available == 0 || need <= available) break;
    char text[256];
    // The size given to snprintf bounds the message to the buffer. The casts match %llu, whatever
    // type std::uint64_t is on the platform.
    std::snprintf(text, sizeof text,
                  "The reflection table out to g-max = %.2f 1/Å needs %llu bytes, more than the "
                  "%llu bytes of memory available",
                  static_cast<double>(dialog.Number(kGMax)), static_cast<unsigned long long>(need),
                  static_cast<unsigned long long>(available));
    state.PutMessage(text);
    w->FocusControl(platform::ItemId(kGMax));
    w->SelectControlText(platform::ItemId(kGMax));
  }
  // Kept before the fields are stored, as the comparison at the end needs the old radius.
  const float oldGMax = lattice.gmax;
  lattice.scale = dialog.Number(kScale);
  lattice.spotSize = dialog.Number(kSpotSize);
  lattice.gmax = dialog.Number(kGMax);
  lattice.showUnexcited = dialog.Value(kUnexcited) != 0;
  lattice.showIndices = dialog.Value(kIndices) != 0;
  lattice.showValues = dialog.Value(kValues) != 0;
  lattice.showPotential = dialog.Value(kPotential) != 0;
  lattice.showDSpacing = dialog.Value(kDSpacing) != 0;
  lattice.showGLength = dialog.Value(kGLength) != 0;
  lattice.excitationTolerance = dialog.Number(kTolerance);
  lattice.voltage = dialog.Number(kVoltage);
  // Derived from the voltage just stored, so the two stay in step; code that changes the voltage
  // elsewhere has to do the same.
  lattice.wavelength = ElectronWavelength(lattice.voltage);
  lattice.spotColor = dialog.mSpotColor;
  lattice.kikuchiColor = dialog.mKikuchiColor;
  lattice.kikuchiLines = dialog.Value(kKikuchi) != 0;
  lattice.ringPattern = dialog.Value(kRing) != 0;
  // Comes last, so that the rebuild finds the new radius and the other options in place. An
  // unchanged g-max keeps the existing table.
  if (lattice.gmax != oldGMax) lattice.ReCalculate(crystal, state);
  return true;
}

}  // namespace qrvs::builder
