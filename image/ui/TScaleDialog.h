#pragma once
// Asks for the new size of an image in pixels or in percent, optionally keeping its aspect.
// Only the percentages come back.

#include "app/ui/TNibDialog.h"

#include <cstdint>
#include <optional>

struct TScaleDialogRecord {
  std::int32_t width = 0;   // present size [pixels]
  std::int32_t height = 0;
  float widthPercent = 100.0f;
  float heightPercent = 100.0f;
};

class TScaleDialog : public TNibDialog {
public:
  explicit TScaleDialog(TScaleDialogRecord* record);
  // Keeps the pixel and percent fields in step after each key in one of them.
  void DoKeyDownInControl(int controlId, const platform::TKeyEvent& key) override;
  bool DoDialogCommand(std::uint32_t cmd) override;
  short VerifyInput() override;
  void CollectDialogInput() override;

private:
  // The field's size, when its text is one within what the dialog takes.
  std::optional<long> TypedPixels(int item) const;
  std::optional<double> TypedPercent(int item) const;

  TScaleDialogRecord* mRecord;
  bool mKeepAspect = true;
  float mAspectRatio = 1.0f;  // height / width
};
