#pragma once
// The tilt-series dialog (layout "options" / "RotateMonoLayer2"): the angles and axis of the
// series, the hand rotations and redefinition of the specimen's mono layer it shows, the defocus
// range of the images, the output kind and data type, the slice count and the files. OK writes
// the fields into the tilt-series record; Cancel leaves the record alone (hand rotations and a
// redefinition have changed the specimen already; its owner rebuilds it).

#include <array>
#include <cstdint>

#include "app/ui/TNibDialog.h"
#include "platform/Geometry.h"
#include "multislice/SpecimenDialogRules.h"

class TSpecimen;
struct TTiltSeriesRecord;

class TNewDefineTiltSeriesWindow : public TNibDialog {
public:
  // Edits `record` (the program's tilt-series record by default); always opens on images.
  explicit TNewDefineTiltSeriesWindow(TSpecimen* specimen);
  TNewDefineTiltSeriesWindow(TSpecimen* specimen, TTiltSeriesRecord& record);

  void Draw() override;
  bool DoDialogCommand(std::uint32_t cmd) override;
  // The start and end angles must be numbers and the step a number other than 0; else the
  // control to correct (6, 7 or 8), after a message.
  short VerifyInput() override;
  void CollectDialogInput() override;
  // Runs the STEM-tomography dialog on the specimen and the STEM record, then shows the record's
  // slice count and its switch in items 18 and 19.
  void SetupSTEMCalculation();
  bool STEMSetUp() const { return mSTEMSetUp; }

  // The data-type pop-up's items that may be chosen (items 1 to 10) and whether it can be used.
  const std::array<bool, kTiltDataTypeCount>& DataTypeStates() const { return mDataTypes; }
  bool DataTypeMenuEnabled() const { return mDataTypeMenu; }

private:
  float Number(int item) const;
  // The output-kind radio `kind` (0-5) on and the others off, with what it sets.
  void ChooseOutputKind(int kind);
  // The output kind whose radio is on, or -1.
  int OutputKindShown() const;
  // Turns the mono layer by `degrees` about x (axis 0) or y (1) and counts it.
  void RotateByHand(float degrees, int axis);

  TSpecimen* mSpecimen;
  TTiltSeriesRecord& mRecord;
  platform::Rect mViewRect{};
  std::array<bool, kTiltDataTypeCount> mDataTypes{};
  bool mDataTypeMenu = true;
  float mXRotation = 0, mYRotation = 0;
  bool mSTEMSetUp = false;
};
