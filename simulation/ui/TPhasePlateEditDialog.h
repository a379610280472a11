#pragma once
// The phase-plate editor ("Parameters" / "PhasePlate"): the phase shift, the inner and outer
// radii and up to four support arms of a microscope's phase plate, edited on a copy that the
// microscope takes only on OK.

#include <optional>

#include "app/ui/TNibDialog.h"
#include "crystal/TPhasePlate.h"

class TMicroscope;
class TQuorvalisDataObject;

class TPhasePlateEditDialog : public TNibDialog {
public:
  explicit TPhasePlateEditDialog(TMicroscope& microscope);

  bool DoDialogCommand(std::uint32_t cmd) override;
  void DoKeyDownInControl(int controlId, const platform::TKeyEvent& key) override;
  // On OK: the microscope takes the edited plate (or none) when anything was changed.
  void CollectDialogInput() override;
  // The rule of a field after it was typed into.
  void FieldTyped(int id);

  bool Changed() const { return mChanged; }
  const std::optional<TPhasePlate>& WorkingPlate() const { return mWorking; }
  float DiskViewRange() const { return mDiskViewRange; }
  float ArmsViewRange() const { return mArmsViewRange; }

private:
  float Value(int id) const;
  void SetValue(int id, const char* format, double value);
  void ShowArmRows();
  void SetArmCount(int count);
  void SetDiskRange(float range, bool truncate);
  void SetArmsRange(float range, bool truncate);
  void WidenArmsToOuterRadius();
  void CreatePhasePlate();
  TMicroscope& mMicroscope;
  std::optional<TPhasePlate> mWorking;
  bool mChanged = false;
  float mDiskViewRange = 0, mArmsViewRange = 0;
};

// Runs the editor on the document's microscope. On OK with a change: modified, the image bits of
// the calculation state cleared, and without a plate the microscope's phase shift 0 and radii
// 0.001. True when the plate changed.
bool RunPhasePlateEditor(TQuorvalisDataObject& document);
