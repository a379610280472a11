/*
 * Edits a copy of the layer list, which StackPhasegratings hands back to the simulation with a
 * flag for whether it was modified. Each item hit first takes over the typed sequence, then runs
 * the method of its button. These methods collect their numbers through Ask, apply one operation
 * to mList and, if it succeeds, call Changed to refresh thickness and display. The sequence holds
 * layer numbers from 1, while layers, colours and slice thicknesses are indexed from 0, hence the
 * `number - 1` where they meet.
 */
#include "document/ui/TLayerListDialog.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "app/UserMessages.h"
#include "app/ui/ApplicationColors.h"
#include "app/ui/Prompts.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"
#include "multislice/TLayeredSimulation.h"
#include "platform/FormatText.h"

namespace {

// Each layer takes four consecutive items starting at 9 + 4i, so the 32nd ends at item 136, below
// items 149, 150 and 154 used elsewhere in this dialog. A higher limit must keep clear of those.
constexpr int kShownLayers = 32;
constexpr platform::RGBColor kOutlineGray{34952, 34952, 34952};

platform::RGBColor LayerColor(int layer) {
  if (layer >= 0 && layer < int(gLayerColors.size())) return gLayerColors[std::size_t(layer)];
  // Without the application's table: eight hues, as its table repeats them.
  return HueToRGB(std::uint16_t((layer % 8) * 8192));
}

}  // namespace

// An empty list passes 0 in place of the dialog's id; no window is made, and Created() then tells
// the caller so.
TLayerListDialog::TLayerListDialog(const TLayerList& list)
    : TDialog(list.NumberOfLayers() > 0 ? short(8000) : short(0)), mList(list) {
  mCancelAllowed = false;
  if (list.NumberOfLayers() == 0) {
    PutMessage("No Phasegratings have been defined");
    return;
  }
  if (PlatformWindow() == nullptr) {
    PutMessage("Missing resource");
    return;
  }
  // The total must be current before DisplaySpecimen, which prints it and scales the bands by it.
  mList.SetThickness();
  DisplaySequence();
  DisplayLayers();
  DisplaySpecimen();
}

void TLayerListDialog::Process() {
  // Every hit, OK's included, first takes what was typed into the field.
  if (Created()) DoDialog();
}

void TLayerListDialog::ProcessDialogHit(short item) {
  // What was typed counts before any button acts on the sequence.
  if (item != 6) EditPhasegratingSequence();
  switch (item) {
    case 2: DepositPhasegrating(); break;
    case 3: InsertPhasegrating(); break;
    case 4: RepeatPhasegratingSequence(); break;
    case 5: ResetPhasegratingSequence(); break;
    // Item 6 is left out of the call above, so its text is taken once per hit.
    case 6: EditPhasegratingSequence(); break;
    default: break;
  }
}

std::optional<float> TLayerListDialog::Ask(const std::string& prompt, float defaultValue) {
  if (platform::TPlatformWindow* window = PlatformWindow()) {
    platform::TPort& port = window->Port();
    const platform::Rect area = window->ControlBounds(platform::ItemId(154));
    port.EraseRect(area);
    port.ForeColor({0, 0, 0});
    port.MoveTo(area.left + 2, area.bottom - 3);
    port.DrawString(prompt);
    port.Flush();
  }
  float value = defaultValue;
  const short answer = GetNumber(prompt, value);
  // The prompt is erased whatever the answer was, so a cancelled question leaves no text behind.
  if (platform::TPlatformWindow* window = PlatformWindow()) {
    window->Port().EraseRect(window->ControlBounds(platform::ItemId(154)));
    window->Port().Flush();
  }
  if (answer != 1) return std::nullopt;
  return value;
}

// The common end of a successful button edit. SetThickness must run before DisplaySpecimen, or the
// bands would be scaled by the old total. The layer swatches are not redrawn, since a new sequence
// changes neither names nor colours.
void TLayerListDialog::Changed() {
  mModified = true;
  mList.SetThickness();
  DisplaySequence();
  DisplaySpecimen();
}

void TLayerListDialog::DepositPhasegrating() {
  const auto number = Ask("Deposit which Phasegrating [1-" + std::to_string(mList.NumberOfLayers()) + "] :", 1);
  if (!number) return;
  const auto amount = Ask("Deposit what amount (Å) -> ", 4.0f);
  if (!amount) return;
  // The number is cut to a whole one, so 2.7 means layer 2. The range in the prompt is not checked
  // here: the operation's result decides, and on false nothing is marked or redrawn. Cancelling
  // either question drops the whole deposit.
  if (mList.Deposit(int(*number), *amount)) Changed();
}

void TLayerListDialog::InsertPhasegrating() {
  const auto number = Ask("Insert which Phasegrating [1-" + std::to_string(mList.NumberOfLayers()) + "] :", 1);
  if (!number) return;
  const auto amount = Ask("Insert what amount (Å) -> ", 4.0f);
  if (!amount) return;
  const auto depth = Ask("Insert at which Thickness  (Å) -> ", 4.0f);
  if (!depth) return;
  // Nothing is applied until all three answers are in, so a cancelled depth leaves the sequence
  // unchanged.
  if (mList.Insert(int(*number), *amount, *depth)) Changed();
}

void TLayerListDialog::RepeatPhasegratingSequence() {
  const auto factor = Ask("Repeat the current sequence a total of how many times -> ", 1);
  if (!factor) return;
  if (mList.Repeat(int(*factor))) Changed();
}

void TLayerListDialog::ResetPhasegratingSequence() {
  // Counts as a modification even if the sequence was already empty.
  mList.SetSequence({});
  Changed();
}

void TLayerListDialog::EditPhasegratingSequence() {
  platform::TPlatformWindow* window = PlatformWindow();
  if (window == nullptr) return;
  std::string text = window->GetControlText(platform::ItemId(6));
  while (!text.empty() && (text.back() == ',' || text.back() == ' ')) text.pop_back();
  // This runs on every hit, so an untouched field must leave here, or pressing any button would
  // set mModified. Trimming comes first: "1,2, " becomes "1,2" and equals a stored "1,2".
  if (text == mList.mSequenceText) return;
  if (mList.SetSequenceText(text)) {
    mModified = true;
    DisplaySpecimen();
  } else {
    DisplaySequence();
  }
}

void TLayerListDialog::DisplaySequence() {
  if (platform::TPlatformWindow* window = PlatformWindow())
    window->SetControlText(platform::ItemId(6), mList.mSequenceText);
}

void TLayerListDialog::DisplayLayers() {
  platform::TPlatformWindow* window = PlatformWindow();
  if (window == nullptr) return;
  platform::TPort& port = window->Port();
  // Layer 2 (i = 1) has its swatch in item 13, number in 14, name in 15 and thickness in 16.
  // Layers past the 32nd get no row but can still occur in the sequence.
  for (int i = 0; i < mList.NumberOfLayers() && i < kShownLayers; ++i) {
    const TLayer& layer = mList.mLayers[std::size_t(i)];
    window->SetControlText(platform::ItemId(10 + 4 * i), std::to_string(i + 1));
    window->SetControlText(platform::ItemId(11 + 4 * i), layer.name);
    window->SetControlText(platform::ItemId(12 + 4 * i), platform::FormatText("%.2f", layer.sliceThickness));
    const platform::Rect swatch = window->ControlBounds(platform::ItemId(9 + 4 * i));
    port.ForeColor({0, 0, 0});
    port.FrameRect(swatch);
    port.ForeColor(LayerColor(i));
    // Inset by one pixel on each side so that the colour does not cover the black frame.
    port.PaintRect(platform::MakeRect(swatch.left + 1, swatch.top + 1, swatch.right - 1, swatch.bottom - 1));
  }
  port.ForeColor({0, 0, 0});
  port.Flush();
}

std::vector<std::pair<platform::Rect, int>> TLayerListDialog::SpecimenBands() const {
  std::vector<std::pair<platform::Rect, int>> bands;
  const platform::TPlatformWindow* window = PlatformWindow();
  // Without a sequence or a positive total there are no bands; the test also keeps the division
  // below from having a zero divisor.
  if (window == nullptr || mList.mSequence.empty() || !(mList.mTotalThickness > 0)) return bands;
  const platform::Rect frame = window->ControlBounds(platform::ItemId(7));
  const platform::Rect inner = platform::MakeRect(frame.left + 1, frame.top + 1, frame.right - 1, frame.bottom - 1);
  const double height = inner.bottom - inner.top;
  int top = inner.top;
  std::size_t k = 0;
  // Each pass takes one run of equal numbers, so 1,1,2,1 gives three bands. The inner loop's first
  // comparison matches by construction, so k advances on every pass and the outer loop ends.
  while (k < mList.mSequence.size()) {
    const int number = mList.mSequence[k];
    double thickness = 0;
    for (; k < mList.mSequence.size() && mList.mSequence[k] == number; ++k)
      thickness += mList.GetSliceThickness(number - 1);
    // With a height of 200, a total of 40 and top at 0, a run of 20 Å ends at 100, and the next
    // band starts there, leaving no gap. The 0.5 rounds to the nearest pixel, and the minimum
    // keeps accumulated rounding inside the frame. A run thinner than half a pixel yields an empty
    // band.
    const int bottom = std::min(inner.bottom, int(thickness * height / mList.mTotalThickness + 0.5 + top));
    bands.emplace_back(platform::MakeRect(inner.left, top, inner.right, bottom), number);
    top = bottom;
  }
  return bands;
}

void TLayerListDialog::DisplaySpecimen() {
  platform::TPlatformWindow* window = PlatformWindow();
  if (window == nullptr) return;
  window->SetControlText(platform::ItemId(8), platform::FormatText("%.1f", mList.mTotalThickness));
  platform::TPort& port = window->Port();
  const platform::Rect frame = window->ControlBounds(platform::ItemId(7));
  port.EraseRect(frame);
  port.ForeColor({0, 0, 0});
  port.FrameRect(frame);
  for (const auto& [band, number] : SpecimenBands()) {
    port.ForeColor(LayerColor(number - 1));
    port.PaintRect(band);
  }
  port.ForeColor({0, 0, 0});
  port.Flush();
}

void TLayerListDialog::Draw() {
  // The base class draws first, so that the outlines, swatches and bands end up on top of it.
  TDialog::Draw();
  platform::TPlatformWindow* window = PlatformWindow();
  if (window == nullptr) return;
  platform::TPort& port = window->Port();
  port.ForeColor(kOutlineGray);
  port.FrameRect(window->ControlBounds(platform::ItemId(149)));
  port.FrameRect(window->ControlBounds(platform::ItemId(150)));
  port.ForeColor({0, 0, 0});
  DisplayLayers();
  DisplaySpecimen();
}

bool StackPhasegratings(TLayeredSimulation& simulation) {
  return simulation.StackPhasegratings([](TLayerList& edited, bool& changed) {
    TLayerListDialog dialog(edited);
    // Without a window the list is left as it came and false is returned. Otherwise the copy is
    // taken back even when unmodified, and `changed` tells the two cases apart.
    if (!dialog.Created()) return false;
    dialog.Process();
    edited = dialog.List();
    changed = dialog.Modified();
    return true;
  });
}
