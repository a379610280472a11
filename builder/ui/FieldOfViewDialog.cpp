/*
 * Asks for the width and height of the interface field, stores them in the state's interface
 * settings and answers which boundary kind to build. The size held before the dialog is kept aside
 * and compared with the accepted one. A difference runs the caller's callback and turns kind 1
 * into 0.
 */
#include "builder/ui/FieldOfViewDialog.h"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "app/ui/TDialog.h"
#include "builder/TBuilderState.h"
#include "builder/ValueDialogs.h"
#include "builder/ui/TBuilderDialog.h"
#include "builder/ui/ViewWindow.h"
#include "platform/ui/PlatformWindow.h"

namespace qrvs::builder {

namespace {

constexpr float kFirstFieldSize = 40.0f;  // [Å]
constexpr double kSmallestFieldSize = 0.01, kLargestFieldSize = 100000;  // [Å]

std::string FieldSizeText(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

}  // namespace

std::int32_t GetFieldOfView(TBuilderState& state, std::int32_t& accepted, std::int32_t kind,
                            const std::function<void()>& deleteLineAnnotations) {
  TInterfaceSettings& field = state.interfaceSettings;
  // Only the width is tested, so a width of 0 resets the height as well. The default goes straight
  // into the state and stays there after Cancel.
  if (field.width == 0.0f) field.width = field.height = kFirstFieldSize;
  // Taken after the default is filled in, so accepting 40 by 40 the first time counts as
  // unchanged.
  const float oldWidth = field.width, oldHeight = field.height;
  TDialog dialog(kind == 0 ? 130 : 131);
  platform::TPlatformWindow* w = dialog.PlatformWindow();
  if (w == nullptr) {
    state.PutMessage(kNoResourceText);
    accepted = 0;
    return kind;
  }
  w->SetControlText(platform::ItemId(4), FieldSizeText(field.width));
  w->SetControlText(platform::ItemId(5), FieldSizeText(field.height));
  w->SelectControlText(platform::ItemId(4));
  // The frame divides by both sizes, and the interface is built to fill them: a blank field keeps
  // its size.
  const std::vector<TNumberField> fields = {
      {4, kSmallestFieldSize, kLargestFieldSize, false,
       "The width of the field of view must be greater than 0 and at most 100000 \u00c5", TBlankField::kKeepsValue},
      {5, kSmallestFieldSize, kLargestFieldSize, false,
       "The height of the field of view must be greater than 0 and at most 100000 \u00c5", TBlankField::kKeepsValue},
  };
  do {
    if (!dialog.DoDialog()) {
      accepted = 0;
      return kind == 0 ? 0 : 1;
    }
  } while (RefuseOutOfRange(state, *w, fields));
  const std::optional<double> width = FieldValue(*w, fields[0]), height = FieldValue(*w, fields[1]);
  accepted = 1;
  // Kind 1 with box 6 off gives 1; with the box on, or for another kind, the result is 0.
  const std::int32_t newKind = kind == 1 && w->GetControlValue(platform::ItemId(6)) == 0 ? 1 : 0;
  if (width) field.width = static_cast<float>(*width);
  if (height) field.height = static_cast<float>(*height);
  const bool changed = field.width != oldWidth || field.height != oldHeight;
  if (changed && deleteLineAnnotations) deleteLineAnnotations();
  // A new size overrides the check box: kind 1 with the box off still gives 0 when the width goes
  // from 40 to 50.
  if (kind == 0 || changed) return 0;
  return newKind;
}

}  // namespace qrvs::builder
