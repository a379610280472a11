/*
 * Lets the user edit a reconstruction record and writes the accepted values back. The constructor
 * fills the items from the record, lists the open windows that can supply peaks or a start image,
 * and sets the number ranges. While the dialog is open, DoDialogCommand dims items and the OK
 * button to match the choices made. VerifyInput then checks the values in a local copy, and
 * CollectDialogInput reads the items a second time into the record. The dialog holds a plain
 * pointer to the record, which must outlive it.
 */
#include "propagation/ui/TPotentialReconstructionDialog.h"

#include "app/UserMessages.h"
#include "app/ui/ApplicationFunctions.h"
#include "app/ui/FilePanels.h"
#include "app/ui/TWindowList.h"
#include "fileformats/ImageFiles.h"
#include "graph/TGraphWindow.h"
#include "image/TImage.h"
#include "image/ui/DialogFields.h"
#include "imagewindow/TImageWindow.h"
#include "peaks/TPeakList.h"
#include "platform/ui/PlatformWindow.h"
#include "propagation/PotentialReconstruction.h"
#include "propagation/TPotentialReconstructionRecord.h"
#include "platform/FormatText.h"

#include <cstdlib>
#include <limits>
#include <string>

using platform::FourChar;

namespace {

// Image and graph windows are tried in turn, as each has its own GetPeakList. The result is null
// for other windows, for a null w, and for a window whose list is no TPeakList;
// UpdateImageSelector uses that as its test.
TPeakList* PeakListOf(TWindow* w) {
  if (auto* image = dynamic_cast<TImageWindow*>(w)) return dynamic_cast<TPeakList*>(image->GetPeakList());
  if (auto* graph = dynamic_cast<TGraphWindow*>(w)) return dynamic_cast<TPeakList*>(graph->GetPeakList());
  return nullptr;
}

std::string TitleOf(const TWindow* w) { return w->PlatformWindow() != nullptr ? w->PlatformWindow()->Title() : std::string(); }

}  // namespace

// The record is read at once, so it must not be null. The order of the last steps matters: item 14
// is set before UpdateImageSelector, which clears it again when no window has a peak list, and the
// window lists must exist before UpdateOK looks at them.
TPotentialReconstructionDialog::TPotentialReconstructionDialog(TPotentialReconstructionRecord* record)
    : TNibDialog("Reconstruction", "PotentialReconstruction"), mRecord(record) {
  const std::string name = mRecord->exitWave != nullptr ? mRecord->exitWave->mName : std::string();
  SetDialogItemText(102, name.empty() ? "untitled" : name);
  SetFieldInteger(*this, 5, mRecord->maxIterations);
  SetFieldInteger(*this, 4, mRecord->conjugateSteps);
  SetDialogItemText(7, platform::FormatText("%.1f", mRecord->minThickness));
  SetDialogItemText(27, platform::FormatText("%.1f", mRecord->maxThickness));
  SetDialogItemText(8, platform::FormatText("%.1f", mRecord->sliceThickness));
  SetDialogItemText(20, platform::FormatText("%.2f", mRecord->weightExitWave));
  SetDialogItemText(22, platform::FormatText("%.2f", mRecord->weightPlaneWave));
  SetDialogItemText(24, platform::FormatText("%.2f", mRecord->weightPhaseObject));
  SetDialogItemText(6, platform::FormatText("%.0f", mRecord->voltage));
  SetDialogItemText(11, platform::FormatText("%f", mRecord->calibration));
  SetDialogItemText(9, platform::FormatText("%.2f", mRecord->minResolution));
  SetDialogItemText(10, platform::FormatText("%.2f", mRecord->maxResolution));
  // A change below 0.005 % kept from an earlier run is shown as it is, not as the 0.00 OK refuses.
  const std::string minChange = platform::FormatText("%.2f", mRecord->minChange);
  // A stored change of 0.004 prints as "0.00", which reads back as 0, so "%g" shows it as 0.004
  // instead.
  SetDialogItemText(51, std::atof(minChange.c_str()) > 0 ? minChange : platform::FormatText("%g", mRecord->minChange));
  SetDialogItemText(17, platform::FormatText("%.3f", mRecord->overallWeight));
  SetControlValue(101, mRecord->startPotential);
  SetControlValue(3, mRecord->method);
  SetControlValue(19, mRecord->useExitWave ? 1 : 0);
  SetControlValue(21, mRecord->usePlaneWave ? 1 : 0);
  SetControlValue(23, mRecord->usePhaseObject ? 1 : 0);
  SetControlValue(12, mRecord->saveExitWaves ? 1 : 0);
  SetControlValue(13, mRecord->showProgress ? 1 : 0);
  SetControlValue(16, mRecord->showPotential ? 1 : 0);
  SetControlValue(14, mRecord->usePeaks ? 1 : 0);
  // The steps per criterion apply to one method only. VerifyInput and CollectDialogInput test this
  // same enabled state, so dimming the field also keeps its text out of the record.
  ActivateItem(*this, 4, mRecord->method == kOneCriterionInTurn);
  UpdateImageSelector();
  UpdateOK();
  RequireNumbers();
}

// A text that is no number is refused before the checks of VerifyInput; an empty field, or a
// number float cannot hold, gets the field's own message there.
void TPotentialReconstructionDialog::RequireNumbers() {
  constexpr double kFloat = std::numeric_limits<float>::max();
  // The upper limit is that of the 16-bit count CollectDialogInput casts to. VerifyInput tests
  // neither the iterations nor the voltage again, so for those two items the ranges given here are
  // the ones that hold.
  RequireWholeNumber(5, 1, std::numeric_limits<std::int16_t>::max(),
                     "The number of iterations must be a whole number from 1 to 32767");
  RequireWholeNumber(4, std::numeric_limits<long>::min(), std::numeric_limits<std::int16_t>::max(),
                     "The number of conjugate steps must be a whole number up to 32767");
  RequireNumber(6, std::numeric_limits<float>::min(), 10000,
                "The voltage must be greater than 0 kV and at most 10000 kV");
  // Zero and negative numbers pass this range and are met in VerifyInput, which sets a floor of
  // 0.1 for both thicknesses.
  RequireNumber(7, -kFloat, kFloat, "Minimum thickness must be greater than 0");
  RequireNumber(27, -kFloat, kFloat, "Maximum thickness must be greater than 0");
  RequireNumber(8, -kFloat, kFloat, "Estimated Slice thickness must be greater than 0");
  RequireNumber(9, 0, kFloat, "The resolution limits must be 0 1/Å or more");
  RequireNumber(10, 0, kFloat, "The resolution limits must be 0 1/Å or more");
  RequireNumber(11, -kFloat, kFloat, "Image Calibration cannot be 0.");
  RequireNumber(51, -kFloat, kFloat, "Minimum Change in fit must be greater than 0");
  RequireNumber(17, -kFloat, kFloat, "The overall Weight must be greater than 0");
  // A weight of zero or below passes here, because VerifyInput objects to it just for a criterion
  // that is ticked.
  for (const int item : {20, 22, 24}) RequireNumber(item, -kFloat, kFloat, "Weight must be greater than 0.");
}

TPotentialReconstructionDialog::~TPotentialReconstructionDialog() = default;

void TPotentialReconstructionDialog::UpdateImageSelector() {
  mPeakListWindows.clear();
  mImageWindows.clear();
  if (const TWindowList* list = GetApplicationWindowList()) {
    for (int i = 0; i < list->WindowCount(); ++i) {
      TWindow* w = list->GetTWindow(i);
      if (w == nullptr || w == this) continue;
      // The two tests are independent: an image window that carries a peak list is offered in both
      // pop-ups.
      if (w->WindowType() == TImageWindow::kWindowType) mImageWindows.push_back(w);
      if (PeakListOf(w) != nullptr) mPeakListWindows.push_back(w);
    }
  }
  std::vector<std::string> peakTitles, imageTitles;
  // Titles follow the order of the window vectors, and pop-up entries count from 1, so entry n
  // stands for element n − 1. CollectDialogInput relies on this; sorting or filtering one side
  // alone would pick the wrong window.
  for (const TWindow* w : mPeakListWindows) peakTitles.push_back(TitleOf(w));
  for (const TWindow* w : mImageWindows) imageTitles.push_back(TitleOf(w));
  if (platform::TPlatformWindow* window = PlatformWindow()) {
    window->SetPopupItems(platform::QrvsId(15), peakTitles);
    window->SetPopupItems(platform::QrvsId(18), imageTitles);
  }
  // The last window of each list is preselected.
  if (!mPeakListWindows.empty()) SetControlValue(15, static_cast<int>(mPeakListWindows.size()));
  if (!mImageWindows.empty()) SetControlValue(18, static_cast<int>(mImageWindows.size()));
  ActivateItem(*this, 14, !mPeakListWindows.empty());
  ActivateItem(*this, 15, !mPeakListWindows.empty());
  ActivateItem(*this, 18, !mImageWindows.empty());
  // With no peak list to choose, the check box is cleared as well as dimmed, so that
  // CollectDialogInput does not record usePeaks.
  if (mPeakListWindows.empty()) SetControlValue(14, 0);
}

// A start from an image needs an image: one read from a file or an image window to copy.
bool TPotentialReconstructionDialog::IsItemActive(int item) const {
  // Without a platform window an item counts as active, so its value is still read and checked.
  return PlatformWindow() == nullptr || PlatformWindow()->IsControlEnabled(platform::QrvsId(item));
}

// OK is dimmed in just one case: the start potential is to come from an image, none has been read
// from a file, and no image window is open. The file button, item 2, is live only for that start.
// Call this after a change to the start choice, the file image or the window list.
void TPotentialReconstructionDialog::UpdateOK() {
  const bool fromImage = GetControlValue(101) == kPotentialFromImage;
  ActivateItem(*this, 2, fromImage);
  ActivateItem(*this, 1, !fromImage || mRecord->potentialImage != nullptr || !mImageWindows.empty());
}

bool TPotentialReconstructionDialog::DoDialogCommand(std::uint32_t cmd) {
  switch (cmd) {
    case FourChar("d101"): UpdateOK(); return false;
    case FourChar("dg02"): {
      // Cancelling the panel leaves the image as it was. Otherwise reset takes ownership of the
      // image read and frees the earlier one; UpdateOK then decides again whether OK can be
      // pressed.
      if (const auto file = ChooseOpenFile("Open Potential Image"))
        mRecord->potentialImage.reset(ReadImageFromFile(*file, {}));
      UpdateOK();
      return true;
    }
    case FourChar("dg03"): ActivateItem(*this, 4, GetControlValue(3) == kOneCriterionInTurn); return false;
    case FourChar("dg18"):
      // Picking a window in pop-up 18 implies a start from an image, so pop-up 101 is switched to
      // match before UpdateOK reads it.
      SetControlValue(101, kPotentialFromImage);
      UpdateOK();
      return false;
    default: return false;
  }
}

// The values are checked as the record would hold them, and go into it only when all are
// accepted (CollectDialogInput): a refused dialog, then cancelled, leaves the record as it was.
short TPotentialReconstructionDialog::VerifyInput() {
  struct {
    std::int16_t conjugateSteps;
    float minThickness, maxThickness, sliceThickness, minResolution, maxResolution, calibration, minChange,
        overallWeight, weightExitWave, weightPlaneWave, weightPhaseObject;
    bool useExitWave, usePlaneWave, usePhaseObject;
  } r{};
  const auto fail = [](const char* message, short item) {
    PutMessage(message);
    return item;
  };
  // The steps per criterion are read only where the method takes them; a dimmed field keeps the
  // record's count.
  if (IsItemActive(4)) {
    r.conjugateSteps = static_cast<std::int16_t>(FieldInteger(*this, 4));
    if (r.conjugateSteps <= 0) return fail("Number of conjugate steps must be greater than 0", 4);
  }
  // A specimen thicker than 10 um gives no image a reconstruction could start from, and the
  // slice counts of thicker ones would overrun the counts of the run.
  constexpr double kThickest = 100000;
  const char* const thickest = "The thickness must be at most 100000 Å";
  r.minThickness = static_cast<float>(FieldNumber(*this, 7));
  // The comparison is made in double: 0.1 stored as a float is slightly above 0.1, so a typed 0.1
  // is accepted.
  if (double(r.minThickness) < 0.1) return fail("Minimum thickness must be greater than 0", 7);
  if (double(r.minThickness) > kThickest) return fail(thickest, 7);
  r.maxThickness = static_cast<float>(FieldNumber(*this, 27));
  if (double(r.maxThickness) < 0.1) return fail("Maximum thickness must be greater than 0", 27);
  if (double(r.maxThickness) > kThickest) return fail(thickest, 27);
  if (r.minThickness > r.maxThickness) return fail("Maximum thickness cannot be less than Minimum thickness", 27);
  r.sliceThickness = static_cast<float>(FieldNumber(*this, 8));
  if (double(r.sliceThickness) < 0.0001) return fail("Estimated Slice thickness must be greater than 0", 8);
  if (r.sliceThickness > r.maxThickness)
    return fail("Estimated Slice thickness cannot be greater than Maximum thickness", 8);
  // An empty text means that the slice count is acceptable. The call needs the thicknesses and
  // slice thickness already checked above, and tooMany stays alive until fail has shown it.
  if (const std::string tooMany = PotentialSliceCountError(r.minThickness, r.maxThickness, r.sliceThickness);
      !tooMany.empty())
    return fail(tooMany.c_str(), 8);
  r.minResolution = static_cast<float>(FieldNumber(*this, 9));
  r.maxResolution = static_cast<float>(FieldNumber(*this, 10));
  // Equal limits are refused too, since they leave no range between them.
  if (r.minResolution >= r.maxResolution)
    return fail("Maximum Resolution Limit cannot be smaller than Minimum Resolution", 10);
  r.calibration = static_cast<float>(FieldNumber(*this, 11));
  if (double(r.calibration) <= 1e-5) return fail("Image Calibration cannot be 0.", 11);
  r.minChange = static_cast<float>(FieldNumber(*this, 51));
  // The test is on the float: 1e-50 typed here becomes 0 and is refused.
  if (r.minChange <= 0) return fail("Minimum Change in fit must be greater than 0", 51);
  r.overallWeight = static_cast<float>(FieldNumber(*this, 17));
  if (r.overallWeight <= 0) return fail("The overall Weight must be greater than 0", 17);
  r.useExitWave = GetControlValue(19) != 0;
  r.usePlaneWave = GetControlValue(21) != 0;
  r.usePhaseObject = GetControlValue(23) != 0;
  r.weightExitWave = static_cast<float>(FieldNumber(*this, 20));
  r.weightPlaneWave = static_cast<float>(FieldNumber(*this, 22));
  r.weightPhaseObject = static_cast<float>(FieldNumber(*this, 24));
  // At least one criterion is needed, and the weight tests below look at the ticked ones alone, so
  // an unticked criterion may carry a weight of 0.
  if (!r.useExitWave && !r.usePlaneWave && !r.usePhaseObject)
    return fail("One of the optimization Criteria must be selected", 19);
  if (r.useExitWave && r.weightExitWave <= 0) return fail("Weight must be greater than 0.", 20);
  if (r.usePlaneWave && r.weightPlaneWave <= 0) return fail("Weight must be greater than 0.", 22);
  if (r.usePhaseObject && r.weightPhaseObject <= 0) return fail("Weight must be greater than 0.", 24);
  return 0;
}

// Nothing is checked again here, so it must run only after VerifyInput has returned 0: the casts
// to 16 bits and float count on the ranges tested before.
void TPotentialReconstructionDialog::CollectDialogInput() {
  TPotentialReconstructionRecord& r = *mRecord;
  r.maxIterations = static_cast<std::int16_t>(FieldInteger(*this, 5));
  if (IsItemActive(4)) r.conjugateSteps = static_cast<std::int16_t>(FieldInteger(*this, 4));
  r.voltage = static_cast<float>(FieldNumber(*this, 6));
  r.minThickness = static_cast<float>(FieldNumber(*this, 7));
  r.maxThickness = static_cast<float>(FieldNumber(*this, 27));
  r.sliceThickness = static_cast<float>(FieldNumber(*this, 8));
  r.minResolution = static_cast<float>(FieldNumber(*this, 9));
  r.maxResolution = static_cast<float>(FieldNumber(*this, 10));
  r.calibration = static_cast<float>(FieldNumber(*this, 11));
  r.minChange = static_cast<float>(FieldNumber(*this, 51));
  r.overallWeight = static_cast<float>(FieldNumber(*this, 17));
  r.weightExitWave = static_cast<float>(FieldNumber(*this, 20));
  r.weightPlaneWave = static_cast<float>(FieldNumber(*this, 22));
  r.weightPhaseObject = static_cast<float>(FieldNumber(*this, 24));
  r.startPotential = GetControlValue(101);
  r.method = GetControlValue(3);
  r.saveExitWaves = GetControlValue(12) != 0;
  r.showProgress = GetControlValue(13) != 0;
  r.showPotential = GetControlValue(16) != 0;
  r.useExitWave = GetControlValue(19) != 0;
  r.usePlaneWave = GetControlValue(21) != 0;
  r.usePhaseObject = GetControlValue(23) != 0;
  r.usePeaks = GetControlValue(14) != 0;
  if (r.usePeaks) {
    // Pop-up entry 1 becomes index 0. A value of 0, nothing chosen, gives −1 and leaves the
    // record's peak list as it was.
    const int k = GetControlValue(15) - 1;
    if (k >= 0 && k < static_cast<int>(mPeakListWindows.size())) r.peakList = PeakListOf(mPeakListWindows[std::size_t(k)]);
  }
  // The record gets its own copy of the window's image, so later changes in that window do not
  // reach it. If no window is chosen or it shows no image, the potential image already in the
  // record stays.
  if (r.startPotential == kPotentialFromImage) {
    const int k = GetControlValue(18) - 1;
    if (k >= 0 && k < static_cast<int>(mImageWindows.size()))
      if (const TImage* image = mImageWindows[std::size_t(k)]->ShownImage())
        r.potentialImage = std::make_unique<TImage>(*image);
  }
}
