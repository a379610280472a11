#include "reconstruction/ui/TSeriesRunDialog.h"

#include "app/FieldNumber.h"
#include "app/UserMessages.h"
#include "app/ui/FilePanels.h"
#include "imagewindow/TAberrationMicroscopeSettingsDialog.h"
#include "image/ui/TImportRawFileDialog.h"
#include "platform/ui/PlatformWindow.h"
#include "reconstruction/TIERecord.h"
#include "reconstruction/ui/TImageSeriesInspectionWindow.h"
#include "platform/FormatText.h"

#include <cstdio>
#include <cstdlib>

namespace {

std::optional<RawImageFileRecord> AskSeriesRawLayout(const RawImageFileRecord& proposed) {
  RawImageFileRecord record = proposed;
  TImportRawFileDialog dialog(&record);
  if (dialog.DoModal() != 1) return std::nullopt;
  return record;
}

}  // namespace

TSeriesRunDialog::TSeriesRunDialog(const std::string& windowName, TIERecord* record, SeriesDialogKind kind)
    : TNibDialog("Reconstruction", windowName), mRecord(record), mKind(kind) {
  SetDialogItemText(13, record->baseName);
  SetDialogItemText(20, platform::FormatText("%d", record->numberOfImages));
  SetDialogItemText(41, platform::FormatText("%d", record->numberIncrement));
  if (record->seriesSelected) SetDialogItemText(19, record->firstImageSpec.filename().string());
  EnableSeriesButtons(record->seriesSelected);
  RequireWholeNumber(20, 1, 32767, "The number of images must lie between 1 and 32767");
  RequireWholeNumber(41, 1, 32767, "The step of the image numbers must lie between 1 and 32767");
}

float TSeriesRunDialog::FieldNumber(int item) const {
  return static_cast<float>(ReadFieldNumber(GetDialogItemText(item).value_or("")).value_or(0));
}

int TSeriesRunDialog::FieldInteger(int item) const {
  return static_cast<int>(ReadFieldInteger(GetDialogItemText(item).value_or(""), -32768, 32767).value_or(0));
}

void TSeriesRunDialog::EnableSeriesButtons(bool on) {
  for (const int id : {1, 99}) {
    if (on) EnableControlByID(platform::QrvsId(id));
    else DisableControlByID(platform::QrvsId(id));
  }
}

bool TSeriesRunDialog::TakeFirstImage(const std::filesystem::path& path) {
  const TFirstImageChoice choice = SelectFirstImage(*mRecord, path, mKind, AskSeriesRawLayout);
  if (!choice.taken) return false;
  SetDialogItemText(19, choice.fileName);
  SetDialogItemText(13, mRecord->baseName);
  SetDialogItemText(20, platform::FormatText("%d", mRecord->numberOfImages));
  if (choice.pixelSize) SetDialogItemText(23, platform::FormatText("%f", *choice.pixelSize));
  if (choice.voltage) SetDialogItemText(mVoltageItem, platform::FormatText("%.0f", *choice.voltage));
  if (choice.focusStep) SetDialogItemText(mFocusStepItem, platform::FormatText("%.1f", *choice.focusStep));
  EnableSeriesButtons(true);
  return true;
}

bool TSeriesRunDialog::DoDialogCommand(std::uint32_t cmd) {
  if (cmd == platform::FourChar("dg18")) {
    if (const auto path = ChooseOpenFile("Choose the first image of the series")) TakeFirstImage(*path);
    return true;
  }
  if (cmd == platform::FourChar("dg99")) {
    if (VerifyInput() == 0) {
      TImageSeriesInspectionWindow inspection(mRecord);
      inspection.DoModal();
    }
    return true;
  }
  return TNibDialog::DoDialogCommand(cmd);
}

void TSeriesRunDialog::SetPhasePlate() {
  TMicroscope& m = mRecord->microscope;
  // The editor the simulation installed, read without changing it.
  TPhasePlateEditor editor = InstallPhasePlateEditor({});
  InstallPhasePlateEditor(editor);
  if (!editor) {
    PutMessage("No phase-plate editor is available");
    return;
  }
  if (editor(m) && !m.mPhasePlate) {
    m.mPhaseShift = 0;
    m.mPhasePlateInnerRadius = 0.001f;
    m.mPhasePlateOuterRadius = 0.001f;
  }
}
