/*
 * Shows the microscope's settings and the image's sampling in dialog fields and writes them back
 * when the input is collected. Field values stay as text until then, while phase-plate changes
 * gather in a working copy of the microscope. The plate editor is supplied from outside through a
 * hook shared by all dialogs. Image, microscope and sampling are held by pointer, so they must
 * outlive the dialog's use of them.
 */
#include "imagewindow/TAberrationMicroscopeSettingsDialog.h"

#include "app/FieldNumber.h"
#include "app/UserMessages.h"
#include "image/ImageTypes.h"
#include "image/TImage.h"
#include "numeric/TArray.h"
#include "platform/FormatText.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <utility>

namespace {

// Cs and Cs5 are kept in Å and shown in mm; the convergence is kept in rad and shown in mrad.
constexpr double kAngstromPerMillimetre = 1.0e7;
// A convergence of 0.0005 rad is shown as 0.50 and divided by the same factor when read back.
constexpr double kMilliradPerRad = 1.0e3;

// The static inside the function is built at first use, so an editor can be installed even during
// static initialisation.
TPhasePlateEditor& PhasePlateEditorHook() {
  static TPhasePlateEditor editor;
  return editor;
}

}  // namespace

// After the swap the parameter holds the previous editor, which lets a caller restore it later; an
// empty editor switches plate editing off.
TPhasePlateEditor InstallPhasePlateEditor(TPhasePlateEditor editor) {
  std::swap(PhasePlateEditorHook(), editor);
  return editor;
}

// The image and microscope must not be null: the microscope is copied in the initialiser list and
// the image is read straight after.
TAberrationMicroscopeSettingsDialog::TAberrationMicroscopeSettingsDialog(TImage* image, TMicroscope* microscope,
                                                                         float* sampling)
    : TNibDialog("Reconstruction", "MicroscopeSettings"),
      mImage(image),
      mMicroscope(microscope),
      mSampling(sampling),
      mWorking(*microscope) {
  // Field 23 is in Å per pixel, so 0.05 nm appears as 0.5. An image calibrated in pixels has no
  // length of its own, and the caller's sampling is shown instead.
  switch (mImage->mCalibrationUnit) {
    case CalibrationUnit::kAngstrom: SetDialogItemText(23, platform::FormatText("%f", mImage->mXScale)); break;
    case CalibrationUnit::kNanometre: SetDialogItemText(23, platform::FormatText("%f", mImage->mXScale * 10.0)); break;
    case CalibrationUnit::kPixels: SetDialogItemText(23, platform::FormatText("%f", *mSampling)); break;
    default: break;  // reciprocal units: the layout's text stays
  }
  SetDialogItemText(3, platform::FormatText("%.0f", mMicroscope->mVoltage));
  SetDialogItemText(4, platform::FormatText("%.4f", mMicroscope->mCsA / kAngstromPerMillimetre));
  SetDialogItemText(42, platform::FormatText("%.2f", mMicroscope->mCs5A / kAngstromPerMillimetre));
  SetDialogItemText(6, platform::FormatText("%.0f", mMicroscope->mFocusSpread));
  SetDialogItemText(7, platform::FormatText("%.2f", mMicroscope->mConvergenceRad * kMilliradPerRad));
  SetDialogItemText(28, platform::FormatText("%.2f", mMicroscope->mAperture));
  SelectDialogItemText(23);
  ShowPhasePlateState();
  // The upper limit is the largest float because the collected numbers are narrowed to float.
  constexpr double kFloat = std::numeric_limits<float>::max();
  RequireNumber(3, 1, 10000, "The voltage must lie from 1 to 10000 kV");
  for (int item : {4, 42}) RequireNumber(item, -1.0e6, 1.0e6, "A spherical aberration must be a number of mm");
  RequireNumber(6, 0, kFloat, "The focal spread must be 0 Å or more");
  RequireNumber(7, 0, 1000, "The convergence must lie from 0 to 1000 mrad");
  RequireNumber(28, 0, kFloat, "The aperture must be 0 or more");
  // The lower limit is the smallest positive normal float, which puts a sampling of 0 outside the
  // range.
  RequireNumber(23, std::numeric_limits<float>::min(), kFloat,
                "The sampling must be a positive number of \u00c5 per pixel");
}

void TAberrationMicroscopeSettingsDialog::ShowPhasePlateState() {
  SetDialogItemText(20, mWorking.mPhasePlate ? "Active" : "None");
}

bool TAberrationMicroscopeSettingsDialog::DoDialogCommand(std::uint32_t cmd) {
  // Other commands are reported as not taken.
  if (cmd != platform::FourChar("dg21")) return false;
  SetPhasePlate();
  ShowPhasePlateState();
  return true;
}

void TAberrationMicroscopeSettingsDialog::SetPhasePlate() {
  const TPhasePlateEditor& editor = PhasePlateEditorHook();
  if (!editor) {
    PutMessage("The phase-plate editor is not available");
    return;
  }
  editor(mWorking);
}

void TAberrationMicroscopeSettingsDialog::CollectDialogInput() {
  // A field that is missing or does not read as a number counts as 0.
  const auto number = [this](int item) { return ReadFieldNumber(GetDialogItemText(item).value_or("")).value_or(0); };
  const auto s = static_cast<float>(number(23));
  // The unit changes together with the scale: 0.5 stored while the unit still said nanometres
  // would mean ten times the sampling.
  mImage->mCalibrationUnit = CalibrationUnit::kAngstrom;
  mImage->UpdateCalibrationUnitString();
  mImage->mXScale = mImage->mYScale = s;
  *mSampling = s;
  mMicroscope->SetVoltage(static_cast<float>(number(3)));
  mMicroscope->mCsA = static_cast<float>(number(4) * kAngstromPerMillimetre);
  mMicroscope->mCs5A = static_cast<float>(number(42) * kAngstromPerMillimetre);
  // The plate edited here, or none, becomes the microscope's.
  mMicroscope->mPhasePlate = std::move(mWorking.mPhasePlate);
  // Besides the plate, only these three values are taken from the working copy; other changes an
  // editor makes to it are dropped, and the fields supply the rest.
  mMicroscope->mPhaseShift = mWorking.mPhaseShift;
  mMicroscope->mPhasePlateInnerRadius = mWorking.mPhasePlateInnerRadius;
  mMicroscope->mPhasePlateOuterRadius = mWorking.mPhasePlateOuterRadius;
  mMicroscope->mFocusSpread = static_cast<float>(number(6));
  mMicroscope->mConvergenceRad = static_cast<float>(number(7) / kMilliradPerRad);
  mMicroscope->mAperture = static_cast<float>(number(28));
}
