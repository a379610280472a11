#pragma once
// The phase-plate editor ("Parameters" / "PhasePlate"): the phase shift, the inner and outer
// radii and up to four support arms of a microscope's phase plate, edited on a copy that the
// microscope takes only on OK.

#include <optional>
#include <vector>

#include "platform/Geometry.h"

#include "app/ui/TNibDialog.h"
#include "specimen/TPhasePlate.h"

class TMicroscope;
class TSpecimen;
class TQuorvalisDataObject;

class TPhasePlateEditDialog : public TNibDialog {
public:
  explicit TPhasePlateEditDialog(TMicroscope& microscope);

  bool DoDialogCommand(std::uint32_t cmd) override;
  void Draw() override;
  // The two panes: the disk close-up (control 1) and the overview with the arms (control 2),
  // over the specimen's spots when check box 6 is on.
  void DrawPanes();
  // The specimen whose spots the panes can show; none for a microscope without one.
  void SetSpecimen(const TSpecimen* specimen) { mSpecimen = specimen; }
  // The corners of arm k's strip in the arms pane, counter-clockwise on the screen from the
  // outer edge of the plate outward.
  std::vector<platform::Point> ArmPolygon(int k) const;
  void DoKeyDownInControl(int controlId, const platform::TKeyEvent& key) override;
  // On OK: the microscope takes the edited plate (or none) when anything was changed.
  // With a plate, OK refuses a field that holds no value the plate can take (the typing passes
  // such texts over), saying why; the dialog stays with the field selected.
  short VerifyInput() override;
  void CollectDialogInput() override;
  // The rule of a field after it was typed into.
  void FieldTyped(int id);

  bool Changed() const { return mChanged; }
  const std::optional<TPhasePlate>& WorkingPlate() const { return mWorking; }

private:
  float Value(int id) const;
  void ShowArmRows();
  void SetArmCount(int count);
  void SetDiskRange(float range, bool truncate);
  void SetArmsRange(float range, bool truncate);
  void WidenArmsToOuterRadius();
  bool CreatePhasePlate();  // false, said, when a field is no number
  bool EditCommand(std::uint32_t cmd);
  void DrawDisk();
  void DrawArms();
  void DrawSpotPattern(const platform::Rect& pane, float range, float scale);
  TMicroscope& mMicroscope;
  const TSpecimen* mSpecimen = nullptr;
  std::optional<TPhasePlate> mWorking;
  bool mChanged = false;
  float mDiskViewRange = 0, mArmsViewRange = 0;
};

// Runs the editor on the document's microscope. On OK with a change: modified, the image bits of
// the calculation state cleared, and without a plate the microscope's phase shift 0 and radii
// 0.001. True when the plate changed.
bool RunPhasePlateEditor(TQuorvalisDataObject& document);
