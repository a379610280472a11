#include "builder/ui/FieldOfViewDialog.h"

#include <cstdio>
#include <string>

#include "app/ui/TDialog.h"
#include "builder/TBuilderState.h"
#include "builder/ValueDialogs.h"
#include "builder/ui/ViewWindow.h"
#include "platform/ui/PlatformWindow.h"

namespace qrvs::builder {

namespace {

constexpr float kFirstFieldSize = 40.0f;  // [Å]

std::string FieldSizeText(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

}  // namespace

std::int32_t GetFieldOfView(TBuilderState& state, std::int32_t& accepted, std::int32_t kind,
                            const std::function<void()>& deleteLineAnnotations) {
  TInterfaceSettings& field = state.interfaceSettings;
  if (field.width == 0.0f) field.width = field.height = kFirstFieldSize;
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
  std::optional<float> width, height;
  for (;;) {
    if (!dialog.DoDialog()) {
      accepted = 0;
      return kind == 0 ? 0 : 1;
    }
    const std::string widthText = w->GetControlText(platform::ItemId(4));
    const std::string heightText = w->GetControlText(platform::ItemId(5));
    width = TypedNumber(widthText);
    height = TypedNumber(heightText);
    // The frame divides by both sizes: 0 or less would give no field at all.
    int bad = 0;
    if (Mistyped(widthText))
      bad = 4, state.PutMessage(NotANumberText(widthText));
    else if (Mistyped(heightText))
      bad = 5, state.PutMessage(NotANumberText(heightText));
    else if (width && !(*width > 0.0f))
      bad = 4, state.PutMessage("The width of the field of view must be greater than 0 Å");
    else if (height && !(*height > 0.0f))
      bad = 5, state.PutMessage("The height of the field of view must be greater than 0 Å");
    if (bad == 0) break;
    w->SelectControlText(platform::ItemId(bad));
  }
  accepted = 1;
  const std::int32_t newKind = kind == 1 && w->GetControlValue(platform::ItemId(6)) == 0 ? 1 : 0;
  if (width) field.width = *width;
  if (height) field.height = *height;
  const bool changed = field.width != oldWidth || field.height != oldHeight;
  if (changed && deleteLineAnnotations) deleteLineAnnotations();
  if (kind == 0 || changed) return 0;
  return newKind;
}

}  // namespace qrvs::builder
