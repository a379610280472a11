/*
 * Runs the randomisation settings dialog and draws its palette of atom types. SetRandomize builds
 * the palette, fills the controls from state.randomizeData and loops on OK until the typed values
 * pass both the range check and RandomizeDataFault; only then are they copied back. While the loop
 * runs, TRandomizeDialog handles the clicks: a palette place selects a type, and a swatch clicked
 * afterwards takes that type. The swatch types live in the dialog object and go with it, while the
 * three numbers and the two option choices reach the settings. Both palette and swatches are
 * painted through PaintColorCircle.
 */
#include "builder/ui/RandomizeDialog.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/ui/TDialog.h"
#include "builder/RandomDisplacement.h"
#include "builder/TBuilderState.h"
#include "builder/ValueDialogs.h"
#include "builder/ui/TBuilderDialog.h"
#include "builder/ui/ViewWindow.h"
#include "builder/ui/ViewWindowPainter.h"
#include "crystal/ElementData.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"

namespace qrvs::builder {

namespace {

// The items of a group are consecutive, so the code goes from item to index by subtraction: item
// 33 is swatch 33 − 31 = 2. A control inserted within a group in the layout would shift every
// index after it.
enum : short {
  kFirstPlace = 3,   // palette places 3 … 12
  kFirstSymbol = 13, // their symbols 13 … 22
  kFirstCheck = 23,  // row check boxes 23 … 30
  kFirstSwatch = 31, // row swatches 31 … 42 (43 … 46 do not answer)
  kFirstSolid = 47,  // row boxes painted solid 47 … 54
  kFirstRowButton = 55,
  kRadius = 63,
  kSeparation = 64,
  kOptionOn = 65,
  kOptionOff = 66,
  kAttempts = 74,
  kInside = 86,
  kOutside = 87,
};
constexpr int kPlaces = 10;
constexpr int kRows = 8;
constexpr int kAnsweringSwatches = 12;

// The buffer holds 63 characters and the end mark; snprintf cuts longer text rather than writing
// past it. Format("%.2f", 0.5) gives "0.50".
std::string Format(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// Whole-number division drops the half pixel: edges 10 and 21 give the centre 15.
platform::Point CentreOf(const platform::Rect& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// Holds the state by reference, so the state must outlive the dialog, but owns its list of types.
// The list does not change while the dialog is open, so a place keeps its type.
class TRandomizeDialog : public TDialog {
public:
  TRandomizeDialog(const TBuilderState& state, std::vector<int> types)
      : TDialog(155), mState(state), mTypes(std::move(types)) {}

  // Null when the dialog has no window. Draw tests for this itself; Choose, ProcessDialogHit and
  // the painting helpers do not, so SetRandomize tests once before it uses them.
  platform::TPlatformWindow* W() { return PlatformWindow(); }

  void Draw() override {
    if (W() == nullptr) return;
    platform::TPort& port = W()->Port();
    // The layout moves its controls when the dialog is resized: what was drawn beside them
    // before goes, or the swatches would show twice.
    port.EraseRect(port.Bounds());
    // The base class draws after the erase and before the palette; in any other order the controls
    // or the circles would be wiped or covered.
    TDialog::Draw();
    port.PenNormal();
    port.ForeColor(platform::kBlack);
    const int shown = std::min(static_cast<int>(mTypes.size()), kPlaces);
    for (int t = 0; t < shown; ++t) {
      const platform::Rect r = W()->ControlBounds(platform::ItemId(kFirstPlace + t));
      port.FrameRect(r);
      PaintType(port, r, mTypes[static_cast<std::size_t>(t)]);
    }
    // Two runs of eight frames cover items 31 to 46, although swatches from 43 on take no type.
    // The frames come before the types, which PaintSwatch puts inside them.
    for (int k = 0; k < kRows; ++k) {
      port.FrameRect(W()->ControlBounds(platform::ItemId(kFirstSwatch + k)));
      port.FrameRect(W()->ControlBounds(platform::ItemId(kFirstSwatch + kRows + k)));
      port.PaintRect(W()->ControlBounds(platform::ItemId(kFirstSolid + k)));
    }
    // Types given by earlier clicks are painted again here, because the erase above removed them;
    // 0 marks a swatch that was given none.
    for (int s = 0; s < kAnsweringSwatches; ++s)
      if (mSwatchTypes[static_cast<std::size_t>(s)] != 0)
        PaintSwatch(port, static_cast<short>(kFirstSwatch + s), mSwatchTypes[static_cast<std::size_t>(s)]);
  }

  void ProcessDialogHit(short item) override {
    platform::TPlatformWindow* w = W();
    if (item >= kFirstPlace && item < kFirstPlace + kPlaces) {
      // A place beyond the last type leaves the selection as it was.
      if (item - kFirstPlace < static_cast<int>(std::min<std::size_t>(mTypes.size(), kPlaces)))
        mSelected = mTypes[static_cast<std::size_t>(item - kFirstPlace)];
    } else if (item >= kFirstRowButton && item < kFirstRowButton + kRows) {
      // The row buttons lie 32 items after their check boxes: button 55 sets box 23 and button 62
      // sets box 30. The box is set to 1, not toggled, so a second click changes nothing.
      w->SetControlValue(platform::ItemId(item - 32), 1);
    } else if (item >= kFirstSwatch && item < kFirstSwatch + kAnsweringSwatches) {
      // Until a palette place has been clicked there is no type to give, and the swatch stays as
      // it is.
      if (mSelected == 0) return;
      // The type is stored as well as painted, so that the next Draw can show it again.
      mSwatchTypes[static_cast<std::size_t>(item - kFirstSwatch)] = mSelected;
      PaintSwatch(w->Port(), item, mSelected);
    } else if (item == kOptionOn || item == kOptionOff) {
      Choose(kOptionOn, kOptionOff, item == kOptionOn);
    } else if (item == kInside || item == kOutside) {
      Choose(kInside, kOutside, item == kInside);
    }
  }

  // Keeps a pair of buttons exclusive by writing both values on each call: exactly one of the two
  // is 1 afterwards.
  void Choose(short first, short second, bool firstOn) {
    W()->SetControlValue(platform::ItemId(first), firstOn ? 1 : 0);
    W()->SetControlValue(platform::ItemId(second), firstOn ? 0 : 1);
  }

  int Selected() const { return mSelected; }

private:
  // The type inside the swatch's frame.
  void PaintSwatch(platform::TPort& port, short item, int z) {
    platform::Rect r = W()->ControlBounds(platform::ItemId(item));
    // Shrinking the rectangle by one pixel on each side keeps the frame intact when the inside is
    // erased and refilled.
    r = platform::MakeRect(r.left + 1, r.top + 1, r.right - 1, r.bottom - 1);
    port.EraseRect(r);
    PaintType(port, r, z);
  }
  void PaintType(platform::TPort& port, const platform::Rect& r, int z) {
    // Type numbers run from 1 while covRad is indexed from 0, so z − 1 is a valid index only
    // within this range; a type outside it is left unpainted.
    if (z < 1 || z > kNumRadii) return;
    const platform::Point c = CentreOf(r);
    // Four pixels per unit of covRad, with the fraction dropped: 0.77 gives 3.08 and so a radius
    // of 3 pixels.
    const auto radius = static_cast<std::int16_t>(mState.covRad[static_cast<std::size_t>(z - 1)] * 4);
    PaintColorCircle(mState, port, static_cast<std::int16_t>(c.h), static_cast<std::int16_t>(c.v), radius,
                     static_cast<std::int16_t>(z - 1));
  }

  const TBuilderState& mState;
  std::vector<int> mTypes;
  int mSelected = 0;
  std::array<int, kAnsweringSwatches> mSwatchTypes{};  // the type each swatch was given, 0 for none
};

}  // namespace

void PaintColorCircle(const TBuilderState& state, platform::TPort& port, std::int16_t h, std::int16_t v, std::int16_t r, std::int16_t colourIndex) {
  // The colour index counts from 0 and ViewElementColor takes the element number, hence the + 1
  // that undoes the z − 1 of PaintType.
  port.ForeColor(ViewElementColor(state, colourIndex + 1));
  port.PaintOval(platform::MakeRect(h - r, v - r, h + r, v + r));
  port.ForeColor(platform::kBlack);
}

bool SetRandomize(TBuilderState& state, bool regionMarked) {
  // A reference into the state: it is read to fill the controls and written once, after the loop,
  // so Cancel leaves the stored settings alone.
  TRandomizeData& data = state.randomizeData;
  const std::vector<int> types = RandomizePaletteTypes(state);
  TRandomizeDialog dialog(state, types);
  platform::TPlatformWindow* w = dialog.W();
  if (w == nullptr) {
    state.PutMessage(kNoResourceText);
    return false;
  }
  auto set = [w](int item, const std::string& text) { w->SetControlText(platform::ItemId(item), text); };
  if (regionMarked) {
    // With a marked region the choice starts at inside each time the dialog opens; the stored
    // regionMode is not shown.
    dialog.Choose(kInside, kOutside, true);
  } else {
    w->EnableControl(platform::ItemId(kInside), false);
    w->EnableControl(platform::ItemId(kOutside), false);
  }
  set(kRadius, Format("%.2f", data.radius));
  set(kSeparation, Format("%.2f", data.minSeparation));
  set(kAttempts, std::to_string(data.attemptLimit));
  // All ten symbol items are written, with empty text for places that have no type or one outside
  // the element range.
  for (int t = 0; t < kPlaces; ++t) {
    const int z = t < static_cast<int>(types.size()) ? types[static_cast<std::size_t>(t)] : 0;
    set(kFirstSymbol + t, z >= 1 && z <= kNumRadii ? ElementSymbol(z) : "");
  }
  dialog.Choose(kOptionOn, kOptionOff, data.optionPair != 0);
  w->SelectControlText(platform::ItemId(kRadius));

  // The order matters: kFields[0], [1] and [2] are read by position below as radius, separation
  // and attempts. The flag true on the last one goes with its whole-number rule.
  const std::vector<TNumberField> kFields = {
      {kRadius, 0, kLargestRandomDisplacement, false, "The displacement radius must lie from 0 to 10 \u00c5",
       TBlankField::kKeepsValue},
      {kSeparation, 0, kLargestRandomSeparation, false, "The minimum separation must lie from 0 to 1000 \u00c5",
       TBlankField::kKeepsValue},
      {kAttempts, 0, 2.0e9, true, "The number of attempts must be a whole number from 0 to 2000000000",
       TBlankField::kKeepsValue},
  };
  // Collects the values apart from the stored settings, so a refused entry never reaches them.
  TRandomizeData typed;
  for (;;) {
    if (!dialog.DoDialog()) return false;
    // Empty fields read as 0.
    if (RefuseOutOfRange(state, *w, kFields)) continue;
    typed.radius = static_cast<float>(FieldValue(*w, kFields[0]).value_or(0));
    typed.minSeparation = static_cast<float>(FieldValue(*w, kFields[1]).value_or(0));
    typed.attemptLimit = static_cast<std::int32_t>(FieldValue(*w, kFields[2]).value_or(0));
    typed.optionPair = static_cast<std::int16_t>(w->GetControlValue(platform::ItemId(kOptionOn)) != 0 ? 1 : 0);
    typed.regionMode = w->GetControlValue(platform::ItemId(kInside)) != 0 ? 1 : 0;
    const auto fault = RandomizeDataFault(typed);
    if (!fault) break;
    state.PutMessage(*fault);
    // Picks the first field that fails, in dialog order; written as !(x >= 0), the test also
    // catches a value that is not a number. When radius and separation both pass, the attempts
    // field is selected.
    const int bad = !(typed.radius >= 0) ? kRadius : !(typed.minSeparation >= 0) ? kSeparation : kAttempts;
    w->SelectControlText(platform::ItemId(bad));
  }
  data = typed;
  return true;
}

}  // namespace qrvs::builder
