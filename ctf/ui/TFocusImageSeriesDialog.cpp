/*
 * Fills the dialog from a caller's series record and the remembered focus settings, lets the user
 * choose a first image and page through the files numbered after it, and writes the fields back to
 * both. Choosing a file sets folder, base name, type and size in the record and leaves a check
 * pending; the check splits the file name into the numbering from which stepping builds the other
 * names. Record, loaded image and its index are shared by these steps, and the index counts from 0
 * while the dialog shows it from 1.
 */
#include "ctf/ui/TFocusImageSeriesDialog.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "app/UserMessages.h"
#include "app/ui/Prompts.h"
#include "ctf/FocusSettings.h"
#include "fileformats/ImageFiles.h"
#include "image/TImage.h"
#include "image/ui/DialogFields.h"
#include "platform/ui/ModalQuestions.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"
#include "platform/FormatText.h"

namespace {

// The error_code form answers false for a path that can't be examined, where the other form would
// throw. A directory is no regular file, so it counts as missing too.
bool FileExists(const std::filesystem::path& file) {
  std::error_code error;
  return std::filesystem::is_regular_file(file, error);
}

}  // namespace

// The record is held by reference and written while the dialog is open, so it must outlive the
// dialog.
TFocusImageSeriesDialog::TFocusImageSeriesDialog(TFocusImageSeriesRecord& record)
    : TNibDialog("Processing2", "FindFocusSeries"), mRecord(record) {
  // Set before Fill, so field 6 starts at 1 whatever the record held.
  mRecord.numberIncrement = 1;
  Fill();
  if (mRecord.fileChosen) SetDialogItemText(3, mRecord.firstFile.filename().string());
  // Items 1 and 7 need a chosen file; a record that already has one opens with them active. The
  // step buttons 70 and 71 start inactive in both cases, since no image is loaded until
  // ChooseFirstFile runs.
  ActivateItem(*this, 1, mRecord.fileChosen);
  ActivateItem(*this, 7, mRecord.fileChosen);
  ActivateItem(*this, 70, false);
  ActivateItem(*this, 71, false);
  // For a float, min() is the smallest positive normal number and not the most negative one, so a
  // range that starts at kTiny shuts out 0, while one that starts at -kHuge admits negative
  // numbers.
  constexpr float kHuge = std::numeric_limits<float>::max(), kTiny = std::numeric_limits<float>::min();
  RequireWholeNumber(5, 1, 1000000, "The number of images must be a whole number from 1 to 1000000");
  RequireWholeNumber(6, -1000000, 1000000, "The number increment must be a whole number");
  // 10 MV, beyond any microscope's high tension.
  RequireNumber(10, kTiny, 10000, "The voltage must be above 0 kV and at most 10000 kV");
  RequireNumber(11, -kHuge, kHuge, "The spherical aberration must be a number");
  RequireNumber(12, 0, kHuge, "The focus spread must be 0 Å or more");
  RequireNumber(13, 0, kHuge, "The divergence must be 0 mrad or more");
  RequireNumber(14, kTiny, kHuge, "The sampling must be above 0");
  RequireNumber(15, 0, kHuge, "The exclusion radius must be 0 or more");
  RequireNumber(17, 0, kHuge, "The centre of mass radius must be 0 or more");
  // The upper limit is that of short, to which CollectDialogInput casts this field.
  RequireWholeNumber(19, 0, std::numeric_limits<short>::max(),
                     "The number of rings must be a whole number from 0 to 32767");
  RequireNumber(21, -kHuge, kHuge, "The start focus must be a number");
  RequireNumber(22, 0, kHuge, "The focus tolerance must be 0 Å or more");
  RequireNumber(23, -kHuge, kHuge, "The focus step must be a number");
}

// Defined here because the header only declares TImage, and unique_ptr needs the complete type to
// delete it.
TFocusImageSeriesDialog::~TFocusImageSeriesDialog() = default;

// The fields carry only the digits shown here, and CollectDialogInput reads them back: a csMm of
// 1.234 appears as 1.23 and returns to the record as 1.23.
void TFocusImageSeriesDialog::Fill() {
  SetDialogItemText(4, mRecord.baseName);
  SetDialogItemText(5, platform::FormatText("%.0f", static_cast<double>(mRecord.imageCount)));
  SetDialogItemText(6, platform::FormatText("%.0f", static_cast<double>(mRecord.numberIncrement)));
  SetDialogItemText(10, platform::FormatText("%.0f", mRecord.voltage));
  SetDialogItemText(11, platform::FormatText("%.2f", mRecord.csMm));
  SetDialogItemText(12, platform::FormatText("%.0f", mRecord.focusSpread));
  SetDialogItemText(13, platform::FormatText("%.2f", mRecord.divergenceMrad));
  SetDialogItemText(14, platform::FormatText("%f", mRecord.sampling));
  const TFocusSettings& settings = RememberedFocusSettings();
  SetDialogItemText(15, platform::FormatText("%.3f", settings.exclusionRadius));
  SetControlValue(16, settings.useCenterOfMass ? 1 : 0);
  SetDialogItemText(17, platform::FormatText("%.3f", settings.centerOfMassRadius));
  SetControlValue(18, settings.removeInnerPeak ? 1 : 0);
  SetDialogItemText(19, platform::FormatText("%d", settings.numMaxRingsToUse));
  SetControlValue(20, settings.useSuggestedFocusValues ? 1 : 0);
  SetDialogItemText(21, platform::FormatText("%.1f", mRecord.startFocus));
  SetDialogItemText(22, platform::FormatText("%.1f", mRecord.focusTolerance));
  SetDialogItemText(23, platform::FormatText("%.1f", mRecord.focusStep));
}

// Both refusals come before the first assignment, so a file that can't be read or a name without a
// digit leaves the record, the image and the fields as they were. The digit test is a coarse one;
// VerifyInput later parses the numbering itself.
bool TFocusImageSeriesDialog::ChooseFirstFile(const std::filesystem::path& file) {
  std::unique_ptr<TImage> image(ReadImageFromFile(file, {}));
  if (!image) return false;
  const std::string name = file.filename().string();
  if (name.find_first_of("0123456789") == std::string::npos) {
    PutMessage("File name does not contain a sequence number");
    return false;
  }
  mRecord.firstFile = file;
  mRecord.folderPath = file.parent_path();
  // The sampling field takes Å, so nanometres are converted first: a scale of 0.02 nm becomes 0.2
  // Å. An image calibrated in another unit leaves the field's text alone.
  if (image->mCalibrationUnit == CalibrationUnit::kNanometre) {
    image->mXScale *= 10;
    image->mYScale *= 10;
    image->mCalibrationUnit = CalibrationUnit::kAngstrom;
    image->UpdateCalibrationUnitString();
  }
  if (image->mCalibrationUnit == CalibrationUnit::kAngstrom)
    SetDialogItemText(14, platform::FormatText("%f", image->mXScale));
  SetDialogItemText(3, name);
  const std::string base = SeriesBaseName(name);
  if (name.find(".dat") != std::string::npos) {
    const auto parameters = mRecord.folderPath / SeriesParameterFileName(base);
    // The order matters: the question is put only if the parameter file exists, and the file is
    // read only after OK. The fields are then written again from the record, replacing the
    // sampling just taken from the image.
    if (FileExists(parameters) && OkCancelDialog("Do you want to use existing MAL file ?") &&
        ReadFocusSeriesParameters(parameters, mRecord)) {
      SetDialogItemText(14, platform::FormatText("%.5f", mRecord.sampling));
      SetDialogItemText(10, platform::FormatText("%.0f", mRecord.voltage));
      SetDialogItemText(11, platform::FormatText("%.2f", mRecord.csMm));
      SetDialogItemText(13, platform::FormatText("%.2f", mRecord.divergenceMrad));
      SetDialogItemText(12, platform::FormatText("%.2f", mRecord.focusSpread));
      SetDialogItemText(5, platform::FormatText("%.0f", static_cast<double>(mRecord.imageCount)));
      SetDialogItemText(21, platform::FormatText("%.0f", mRecord.startFocus));
      SetDialogItemText(23, platform::FormatText("%.1f", mRecord.focusStep));
    }
    mRecord.fileType = 0;
  } else {
    const std::string extension = file.extension().string();
    mRecord.fileType = (extension == ".mrc") ? 4 : (extension == ".dm3" || extension == ".dm4") ? 2 : 1;
  }
  // The size must be read before the move below, which leaves the local pointer null.
  mRecord.width = image->mWidth;
  mRecord.height = image->mHeight;
  mImage = std::move(image);
  // Enabled without a look at the image count, as the count may still be edited; Step does the
  // range check when the button is used.
  ActivateItem(*this, 71, true);
  mImageIndex = 0;
  SetDialogItemText(30, "1");
  mRecord.baseName = base;
  SetDialogItemText(4, base);
  ActivateItem(*this, 1, true);
  ActivateItem(*this, 7, true);
  mRecord.fileChosen = true;
  // A new first file makes any earlier numbering stale, so the next forward step has to verify
  // again.
  mVerifyPending = true;
  DrawExperimentalImage();
  return true;
}

// Returns 0, or the number of the item to blame: 4 for the base name, 5 for the image count. On
// the way it fills in the record's numbering, which SeriesFileName needs. Only the second and the
// last file are looked for: with 10 images these are indices 1 and 9, and a gap between them shows
// up when Step reaches it.
short TFocusImageSeriesDialog::VerifyInput() {
  mRecord.baseName = GetDialogItemText(4).value_or("");
  mRecord.imageCount = std::max(0L, FieldInteger(*this, 5));
  mRecord.numberIncrement = FieldInteger(*this, 6);
  const std::string first = mRecord.firstFile.filename().string();
  if (!ParseSeriesNumbering(first, mRecord.baseName, mRecord.firstNumber, mRecord.suffix, mRecord.numberFormat)) {
    PutMessage("The file name " + first + " holds no running number after the base name");
    return 4;
  }
  char text[1024];
  // A series of one image has no next file to look for.
  if (mRecord.imageCount >= 2) {
    const std::string next = SeriesFileName(mRecord, SeriesNumber(mRecord, 1));
    if (!FileExists(mRecord.folderPath / next)) {
      std::snprintf(text, sizeof text, "The next file %s does not exist! Error in the base name?", next.c_str());
      PutMessage(text);
      return 4;
    }
  }
  const std::string last = SeriesFileName(mRecord, SeriesNumber(mRecord, mRecord.imageCount - 1));
  if (!FileExists(mRecord.folderPath / last)) {
    std::snprintf(text, sizeof text, "The last file %s does not exist! Error in the number (%ld) of images?",
                  last.c_str(), mRecord.imageCount);
    PutMessage(text);
    return 5;
  }
  mRecord.startFocus = static_cast<float>(FieldNumber(*this, 21));
  mRecord.focusStep = static_cast<float>(FieldNumber(*this, 23));
  return 0;
}

// Writes to two places: the caller's record and the remembered settings, held here by reference,
// from which Fill takes the search fields of the next dialog.
void TFocusImageSeriesDialog::CollectDialogInput() {
  mRecord.voltage = static_cast<float>(FieldNumber(*this, 10));
  mRecord.csMm = static_cast<float>(FieldNumber(*this, 11));
  mRecord.focusSpread = static_cast<float>(FieldNumber(*this, 12));
  mRecord.divergenceMrad = static_cast<float>(FieldNumber(*this, 13));
  mRecord.baseName = GetDialogItemText(4).value_or("");
  mRecord.imageCount = std::max(0L, FieldInteger(*this, 5));
  mRecord.numberIncrement = FieldInteger(*this, 6);
  mRecord.startFocus = static_cast<float>(FieldNumber(*this, 21));
  mRecord.focusTolerance = static_cast<float>(FieldNumber(*this, 22));
  mRecord.focusStep = static_cast<float>(FieldNumber(*this, 23));
  mRecord.sampling = static_cast<float>(FieldNumber(*this, 14));
  TFocusSettings& settings = RememberedFocusSettings();
  settings.exclusionRadius = static_cast<float>(FieldNumber(*this, 15));
  settings.centerOfMassRadius = static_cast<float>(FieldNumber(*this, 17));
  settings.numMaxRingsToUse = static_cast<short>(FieldInteger(*this, 19));
  settings.useCenterOfMass = GetControlValue(16) != 0;
  settings.removeInnerPeak = GetControlValue(18) != 0;
  settings.useSuggestedFocusValues = GetControlValue(20) != 0;
  // The search range follows from the values read above, so it must come after them: a start focus
  // of -500 with a tolerance of 100 gives -700 to -300.
  settings.maxDefocus = mRecord.startFocus + 2 * mRecord.focusTolerance;
  settings.minDefocus = mRecord.startFocus - 2 * mRecord.focusTolerance;
}

// The first forward step after a new file runs VerifyInput, because the names of the other files
// depend on the numbering it parses.
void TFocusImageSeriesDialog::Step(int delta) {
  if (delta > 0 && mVerifyPending && VerifyInput() == 0) mVerifyPending = false;
  const long index = mImageIndex + delta;
  // The count is taken as at least 1, so index 0, the chosen file itself, stays in range when the
  // count field gives 0.
  if (index < 0 || index >= std::max(mRecord.imageCount, 1L)) return;
  const std::string name = SeriesFileName(mRecord, SeriesNumber(mRecord, index));
  const auto file = mRecord.folderPath / name;
  if (!FileExists(file)) {
    PutMessage("The file " + name + " does not exist!");
    return;
  }
  std::unique_ptr<TImage> image = LoadSeriesImage(file, mRecord);
  if (!image) {
    PutMessage("Failed to load " + name);
    return;
  }
  // Index and image change together and only after a successful load; a missing or unreadable file
  // leaves the former image on show.
  mImageIndex = index;
  mImage = std::move(image);
  SetDialogItemText(3, name);
  SetDialogItemText(30, platform::FormatText("%.0f", static_cast<double>(mImageIndex + 1)));
  ActivateItem(*this, 70, mImageIndex > 0);
  // With 5 images the button goes inactive at index 4.
  ActivateItem(*this, 71, mImageIndex < mRecord.imageCount - 1);
  DrawExperimentalImage();
}

bool TFocusImageSeriesDialog::DoDialogCommand(std::uint32_t cmd) {
  using platform::FourChar;
  if (cmd == FourChar("dg02")) {
    platform::TOpenPanel panel;
    panel.prompt = "Choose the first image of the series";
    if (const auto file = platform::ChooseOpenFile(panel)) ChooseFirstFile(*file);
    return true;
  }
  if (cmd == FourChar("dg70")) {
    Step(-1);
    return true;
  }
  if (cmd == FourChar("dg71")) {
    Step(1);
    return true;
  }
  // A successful check by button also clears the pending flag, which spares Step its own.
  if (cmd == FourChar("dg07")) {
    if (VerifyInput() == 0) mVerifyPending = false;
    return true;
  }
  return false;
}

void TFocusImageSeriesDialog::Draw() {
  TNibDialog::Draw();
  DrawExperimentalImage();
}

// Called by Draw and also directly after an image change, so it erases the old picture itself and
// flushes at the end. The outline lies one pixel outside the image area, where the picture doesn't
// cover it.
void TFocusImageSeriesDialog::DrawExperimentalImage() {
  if (!PlatformWindow()) return;
  platform::TPort& port = PlatformWindow()->Port();
  const platform::Rect frame = PlatformWindow()->ControlBounds(platform::QrvsId(100));
  port.EraseRect(frame);
  if (mImage && mImage->mWidth > 0 && mImage->mHeight > 0) mImage->Draw(port, frame, true);
  port.FrameRect(platform::MakeRect(frame.left - 1, frame.top - 1, frame.right + 1, frame.bottom + 1));
  port.Flush();
}
