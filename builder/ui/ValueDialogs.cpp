#include "builder/ui/ValueDialogs.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <vector>

#include "app/ui/TDialog.h"
#include "builder/ValueDialogs.h"
#include "builder/ui/TBuilderDialog.h"
#include "builder/ui/ViewWindow.h"
#include "crystal/ElementData.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/FormatText.h"

namespace qrvs::builder {
namespace {

constexpr double kAboveZero = std::numeric_limits<float>::min();

std::string ItemText(const platform::TPlatformWindow& w, int item) { return w.GetControlText(platform::ItemId(item)); }
void SetItemText(platform::TPlatformWindow& w, int item, const std::string& text) {
  w.SetControlText(platform::ItemId(item), text);
}

// The dialog of a one-value prompt: item 3 the field, what it takes given by `field` (whose item
// it sets); the value as it was on Cancel or an emptied field.
float RunOneValuePrompt(TBuilderState& state, TDialog& dialog, const char* format, float value, bool* accepted,
                        TNumberField field) {
  platform::TPlatformWindow* w = dialog.PlatformWindow();
  field.item = 3;
  field.blank = TBlankField::kKeepsValue;
  SetItemText(*w, 3, platform::FormatText(format, value));
  w->SelectControlText(platform::ItemId(3));
  do {
    if (!dialog.DoDialog()) {
      if (accepted != nullptr) *accepted = false;
      return value;
    }
  } while (RefuseOutOfRange(state, *w, {field}));
  if (accepted != nullptr) *accepted = true;
  return static_cast<float>(FieldValue(*w, field).value_or(value));
}

// Dialog 159: each field typed into writes its partner (multiplier × edge, or length ÷ edge).
class TBoundingVolumeDialog : public TDialog {
public:
  TBoundingVolumeDialog(const Xtal& crystal) : TDialog(159), mEdges{crystal.a, crystal.b, crystal.c} {}

  void Start() {
    platform::TPlatformWindow* w = PlatformWindow();
    for (int k = 0; k < 3; ++k)
      SetItemText(*w, 6 + k, platform::FormatText("%.4f", mEdges[static_cast<std::size_t>(k)]));
    Remember();
    w->SelectControlText(platform::ItemId(3));
  }
  void DoKeyDown(const platform::TKeyEvent& key) override {
    TDialog::DoKeyDown(key);
    FollowTyping();
  }
  void DoIdle() override { FollowTyping(); }

private:
  void Remember() {
    for (int item = 3; item <= 8; ++item) mLast[static_cast<std::size_t>(item - 3)] = ItemText(*PlatformWindow(), item);
  }
  void FollowTyping() {
    platform::TPlatformWindow* w = PlatformWindow();
    if (w == nullptr) return;
    for (int item = 3; item <= 8; ++item) {
      const std::string now = ItemText(*w, item);
      if (now == mLast[static_cast<std::size_t>(item - 3)] || now.empty()) continue;
      const int axis = (item - 3) % 3;
      const float edge = mEdges[static_cast<std::size_t>(axis)];
      // A field on its way to a number ("1.", "-") leaves its partner as it was.
      const std::optional<double> v = ReadFieldNumber(now);
      if (!v) continue;
      if (item <= 5)
        SetItemText(*w, item + 3, platform::FormatText("%.4f", *v * edge));
      else if (edge > 0.0f)
        SetItemText(*w, item - 3, platform::FormatText("%.4f", *v / edge));
      break;
    }
    Remember();
  }

  std::array<float, 3> mEdges;
  std::array<std::string, 6> mLast;
};

// Dialogs 150 and 151: Save (1), Don't Save (2) and Cancel (3) each end it; Escape is Cancel.
class TSaveQuestionDialog : public TDialog {
public:
  explicit TSaveQuestionDialog(short id) : TDialog(id) {
    mCancelItem = 3;
    mCmdWAllowed = false;
  }
  void ProcessDialogHit(short item) override {
    if (item >= 1 && item <= 3) {
      answer = item;
      mOKItem = item;  // any of the three ends the question
    }
  }
  int answer = 3;
};

}  // namespace

float GetNewRadius(TBuilderState& state, float radius, std::int16_t elementIndex) {
  TDialog dialog(136);
  if (dialog.PlatformWindow() == nullptr) {
    state.PutMessage(kNoResourceText);
    return radius;
  }
  const char* symbol = ElementSymbol(elementIndex + 1);
  SetItemText(*dialog.PlatformWindow(), 4, symbol != nullptr ? symbol : "");
  // Pixel sizes are divided by the radius: 0 or less would blow them up.
  return RunOneValuePrompt(state, dialog, "%.2f", radius, nullptr,
                           {0, 0.01, 10, false, "The radius must lie from 0.01 to 10 \u00c5"});
}

bool DoChangeBoundingVolume(TBuilderState& state, const Xtal& crystal, std::array<float, 3>& multipliers) {
  TBoundingVolumeDialog dialog(crystal);
  platform::TPlatformWindow* w = dialog.PlatformWindow();
  if (w == nullptr) {
    state.PutMessage(kNoResourceText);
    return false;
  }
  dialog.Start();
  // Each edge takes up to a hundred cells; the edge lengths (items 6-8) follow their multipliers
  // as typed, and a length that is no number must not pass for the last one that was.
  std::vector<TNumberField> fields;
  fields.reserve(6);
  for (int k = 0; k < 3; ++k)
    fields.push_back({3 + k, kAboveZero, 100, false, "A multiplier must be a number greater than 0 and at most 100",
                      TBlankField::kKeepsValue});
  const float edges[3] = {crystal.a, crystal.b, crystal.c};
  for (int k = 0; k < 3; ++k)
    fields.push_back(
        {6 + k, kAboveZero, 100.0 * edges[k], false,
         platform::FormatText("The length along %c must be greater than 0 and at most %.4f \u00c5 (100 cells)", 'a' + k,
                              100.0 * edges[k]),
         TBlankField::kKeepsValue});
  do {
    if (!dialog.DoDialog()) return false;
  } while (RefuseOutOfRange(state, *w, fields));
  for (std::size_t k = 0; k < 3; ++k) multipliers[k] = static_cast<float>(FieldValue(*w, fields[k]).value_or(1));
  return true;
}

bool DoExtendCrystal(TBuilderState& state, std::array<std::int16_t, 3>& counts) {
  TDialog dialog(174);
  platform::TPlatformWindow* w = dialog.PlatformWindow();
  if (w == nullptr) {
    state.PutMessage(kNoResourceText);
    return false;
  }
  w->SelectControlText(platform::ItemId(8));
  std::vector<TNumberField> fields;
  fields.reserve(3);
  for (int k = 0; k < 3; ++k)
    fields.push_back(
        {8 + k, 1, 100, true, "A repeat count must be a whole number from 1 to 100", TBlankField::kKeepsValue});
  do {
    if (!dialog.DoDialog()) return false;
  } while (RefuseOutOfRange(state, *w, fields));
  for (std::size_t k = 0; k < 3; ++k) counts[k] = static_cast<std::int16_t>(FieldValue(*w, fields[k]).value_or(1));
  return true;
}

TSaveAnswer AskSaveCrystal(TBuilderState& state, TCrystalId id) {
  TSaveQuestionDialog dialog(id == TCrystalId::A ? 150 : 151);
  platform::TPlatformWindow* w = dialog.PlatformWindow();
  if (w == nullptr) {
    state.PutMessage(kNoResourceText);
    return TSaveAnswer::kCancel;
  }
  const std::string& name = state.Slot(id).name;
  static constexpr const char* kLetters[] = {"A", "B", "C", "D"};
  const std::string letter = kLetters[static_cast<int>(id)];
  w->SetTitle("Save Crystal " + letter);
  SetItemText(*w, 4, "Save the changes to crystal " + letter + (name.empty() ? std::string() : " (" + name + ")") + "?");
  dialog.DoDialog();
  const TSaveAnswer answer = dialog.answer == 1   ? TSaveAnswer::kSave
                             : dialog.answer == 2 ? TSaveAnswer::kDontSave
                                                  : TSaveAnswer::kCancel;
  if (!GoOnAfterSaveAnswer(state, id, answer)) return TSaveAnswer::kCancel;
  return answer;
}

bool SaveAandQuit(TBuilderState& state) { return AskSaveCrystal(state, TCrystalId::A) != TSaveAnswer::kCancel; }
bool SaveBandQuit(TBuilderState& state) { return AskSaveCrystal(state, TCrystalId::B) != TSaveAnswer::kCancel; }

void AlertDifferentDepth(TBuilderState& state, float depthA, float depthB) {
  TDialog dialog(153);
  platform::TPlatformWindow* w = dialog.PlatformWindow();
  if (w == nullptr) {
    state.PutMessage(kNoResourceText);
    return;
  }
  dialog.mCancelAllowed = false;
  SetItemText(*w, 2, platform::FormatText("%.2f", depthA));
  SetItemText(*w, 3, platform::FormatText("%.2f", depthB));
  dialog.DoDialog();
}

float GetRealNumber(TBuilderState& state, const std::string& explanation, const std::string& label, float value,
                    const TNumberField& field) {
  TDialog dialog(152);
  if (dialog.PlatformWindow() == nullptr) {
    state.PutMessage(kNoResourceText);
    return value;
  }
  SetItemText(*dialog.PlatformWindow(), 5, explanation);
  SetItemText(*dialog.PlatformWindow(), 4, label);
  return RunOneValuePrompt(state, dialog, "%f", value, nullptr, field);
}

void SetBoundaryToleranse(TBuilderState& state) {
  TDialog dialog(152);
  if (dialog.PlatformWindow() == nullptr) {
    state.PutMessage(kNoResourceText);
    return;
  }
  // An atom this close to a face of the cell, as a share of the edge, counts as lying on it: a
  // tenth of the cell already takes in the atoms of most layers.
  state.view.proximityToUnity =
      RunOneValuePrompt(state, dialog, "%f", state.view.proximityToUnity, nullptr,
                        {0, 0, 0.1, false, "The boundary tolerance must lie from 0 to 0.1 (a share of the cell edge)"});
}

float GetNearestApproximity(TBuilderState& state, float distance, bool& accepted) {
  accepted = true;
  TDialog dialog(137);
  if (dialog.PlatformWindow() == nullptr) {
    state.PutMessage(kNoResourceText);
    return distance;
  }
  // No two atoms of a sound structure lie farther apart than this and still count as too close.
  return RunOneValuePrompt(state, dialog, "%.2f", distance, &accepted,
                           {0, 0, 10, false, "The closest distance must lie from 0 to 10 \u00c5"});
}

}  // namespace qrvs::builder
