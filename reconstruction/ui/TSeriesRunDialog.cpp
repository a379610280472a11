/*
 * Holds what the series dialogs have in common: the limits of each kind of number field, the
 * choice of the first image, and the checks that must pass before a button works on the series.
 * The dialog edits the TIERecord it is given, which has to outlive it. Choosing a file changes the
 * record first, and the fields are then refreshed from it. Subclasses supply VerifyInput and may
 * move the items that show a file's voltage and focus step.
 */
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
#include <limits>

namespace {

// Edits a copy, so any result other than 1 leaves the proposed layout as it was and returns none.
std::optional<RawImageFileRecord> AskSeriesRawLayout(const RawImageFileRecord& proposed) {
  RawImageFileRecord record = proposed;
  TImportRawFileDialog dialog(&record);
  if (dialog.DoModal() != 1) return std::nullopt;
  return record;
}

}  // namespace

TNumberField SeriesFieldOf(SeriesField kind, int item) {
  // Every limit keeps the record's floats finite once converted to Å and radians (Cs x 1e7).
  constexpr double kAbove0 = std::numeric_limits<float>::min();
  constexpr double kLargestFocus = 1.0e9;     // [Å]
  constexpr double kLargestFrequency = 1000;  // [1/Å]
  constexpr double kFloat = 1.0e30;
  // Indexed by the value of SeriesField, so a new kind needs its row at the same position in both
  // lists. Each row gives a placeholder item, the lowest and highest value, whether the number
  // must be whole, and the message. For example, kSweeps is 11 and picks the twelfth row, 0 to
  // 32767. Limits that must exclude zero start at the smallest normal float instead.
  static const TNumberField limits[] = {
      {0, kAbove0, 10000, false, "The voltage must be greater than 0 kV and at most 10000 kV"},
      {0, -1000, 1000, false, "The spherical aberration must lie from -1000 to 1000 mm"},
      {0, -100000, 100000, false, "The fifth-order spherical aberration must lie from -100000 to 100000 mm"},
      {0, -kLargestFocus, kLargestFocus, false, "The focus must lie from -1e9 to 1e9 Å"},
      {0, -kLargestFocus, kLargestFocus, false, "The focus step must lie from -1e9 to 1e9 Å"},
      {0, 0, 100000, false, "The spread of focus must lie from 0 to 100000 Å"},
      {0, 0, 1000, false, "The convergence semi-angle must lie from 0 to 1000 mrad"},
      {0, 0, kLargestFrequency, false, "The cut-off frequency must lie from 0 to 1000 1/Å"},
      {0, 0, kLargestFrequency, false, "The inner aperture must lie from 0 to 1000 1/Å"},
      {0, kAbove0, kLargestFrequency, false, "The objective aperture must be above 0 and at most 1000 1/Å"},
      {0, 1, 32767, true, "The number of iterations must lie between 1 and 32767"},
      {0, 0, 32767, true, "The number of iterations must lie between 0 and 32767"},
      {0, 1, 32767, true, "The number of cycles must lie between 1 and 32767"},
      {0, 0, 100, false, "The change of chi-square must lie from 0 to 100 %"},
      {0, kAbove0, 1.0e6, false, "The sampling must be above 0 Å per pixel"},
      {0, kAbove0, kLargestFrequency, false, "The largest alignment frequency must be above 0"},
      {0, -kFloat, kFloat, false, "The regularization constant must lie from -1e30 to 1e30"},
      {0, 0, kFloat, false, "The intensity epsilon must lie from 0 to 1e30"},
      {0, 0, kFloat, false, "The background must lie from 0 to 1e30"},
      {0, -10000, 10000, false, "The phase shift of the phase plate must lie from -10000 to 10000"},
      {0, 0, kLargestFrequency, false, "The radii of the phase plate must lie from 0 to 1000 1/Å"},
      {0, 1, 32767, true,
       "The first and last images must be whole numbers from 1 to the number of images in the stack"},
  };
  // A copy, because the table is shared by all fields and only this one gets the item number.
  TNumberField field = limits[static_cast<std::size_t>(kind)];
  field.item = item;
  return field;
}

void RequireSeriesField(TNibDialog& dialog, int item, SeriesField kind) {
  dialog.RequireNumber(SeriesFieldOf(kind, item));
}

std::optional<double> TypedSeriesField(TWindow& dialog, int item, SeriesField kind) {
  return TypedNumber(dialog, SeriesFieldOf(kind, item));
}

// A missing item or unreadable text gives 0, which a caller cannot tell from a typed 0.
double SeriesFieldNumber(const TWindow& dialog, int item) {
  return ReadFieldNumber(dialog.GetDialogItemText(item).value_or("")).value_or(0);
}

// A missing item is not in use. Without a platform window there is no dimming to ask about, so an
// item that has text counts as in use.
bool SeriesFieldInUse(const TWindow& dialog, int item) {
  if (!dialog.GetDialogItemText(item)) return false;
  const platform::TPlatformWindow* window = dialog.PlatformWindow();
  return window == nullptr || window->IsControlEnabled(platform::QrvsId(item));
}

TSeriesRunDialog::TSeriesRunDialog(const std::string& windowName, TIERecord* record, SeriesDialogKind kind)
    : TNibDialog("Reconstruction", windowName), mRecord(record), mKind(kind) {
  SetDialogItemText(13, record->baseName);
  SetDialogItemText(20, platform::FormatText("%d", record->numberOfImages));
  SetDialogItemText(41, platform::FormatText("%d", record->numberIncrement));
  if (record->seriesSelected) SetDialogItemText(19, record->firstImageSpec.filename().string());
  // Items 1 and 99 stay disabled until the record has a first image; TakeFirstImage enables them.
  EnableSeriesButtons(record->seriesSelected);
  RequireWholeNumber(20, 1, 32767, "The number of images must lie between 1 and 32767");
  RequireWholeNumber(41, 1, 32767, "The step of the image numbers must lie between 1 and 32767");
}

void TSeriesRunDialog::RequireSharedSeriesFields() {
  using enum SeriesField;
  // The three cut-off items 10, 46 and 49 share one kind, as do the two stack-image items 701 and
  // 703. The first pair is spelled out to fix the element type for the plain braces after it.
  for (const auto& [item, kind] : {std::pair{3, kVoltage},
                                   {4, kCs},
                                   {42, kCs5},
                                   {5, kFocus},
                                   {6, kFocusSpread},
                                   {7, kConvergence},
                                   {10, kCutOff},
                                   {46, kCutOff},
                                   {49, kCutOff},
                                   {23, kSampling},
                                   {28, kAperture},
                                   {33, kAlignmentFrequency},
                                   {701, kStackImage},
                                   {703, kStackImage}})
    RequireSeriesField(*this, item, kind);
}

short TSeriesRunDialog::CheckTypedInput() {
  // The number check comes first because VerifyInput reads unreadable text as 0 and would then
  // judge a value nobody typed.
  if (const short mistyped = RefuseMistypedNumbers(); mistyped != 0) return mistyped;
  const short invalid = VerifyInput();
  // VerifyInput returns only an item number, so the focus is moved here, provided the window
  // exists.
  if (invalid != 0 && PlatformWindow() != nullptr) PlatformWindow()->FocusControl(platform::QrvsId(invalid));
  return invalid;
}

float TSeriesRunDialog::FieldNumber(int item) const { return static_cast<float>(SeriesFieldNumber(*this, item)); }

// Text that gives no whole number within 16 bits reads as 0, which callers catch with their own
// lower bound or clamp.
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
  // The record is passed for editing and the callback asks for a raw file's layout when one is
  // needed. After a refusal no field is touched.
  const TFirstImageChoice choice = SelectFirstImage(*mRecord, path, mKind, AskSeriesRawLayout);
  if (!choice.taken) return false;
  SetDialogItemText(19, choice.fileName);
  SetDialogItemText(13, mRecord->baseName);
  SetDialogItemText(20, platform::FormatText("%d", mRecord->numberOfImages));
  // Pixel size, voltage and focus step are optional; a value the file did not give leaves the
  // typed one standing.
  if (choice.pixelSize) SetDialogItemText(23, platform::FormatText("%f", *choice.pixelSize));
  if (choice.voltage) SetDialogItemText(mVoltageItem, platform::FormatText("%.0f", *choice.voltage));
  if (choice.focusStep) SetDialogItemText(mFocusStepItem, platform::FormatText("%.1f", *choice.focusStep));
  EnableSeriesButtons(true);
  return true;
}

bool TSeriesRunDialog::DoDialogCommand(std::uint32_t cmd) {
  if (cmd == platform::FourChar("dg18")) {
    // Closing the file panel without a choice still counts as handled, so the command is not
    // passed on.
    if (const auto path = ChooseOpenFile("Choose the first image of the series")) TakeFirstImage(*path);
    return true;
  }
  if (cmd == platform::FourChar("dg99")) {
    // The check calls the subclass's VerifyInput, so the inspection opens only on a series that
    // this dialog accepts.
    if (CheckTypedInput() == 0) {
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
  // The call above swapped in an empty editor to get hold of the current one. It has to go back
  // before any return, or the next caller would find none.
  InstallPhasePlateEditor(editor);
  if (!editor) {
    PutMessage("No phase-plate editor is available");
    return;
  }
  // The plate is looked at after the editor has run. The geometry is reset only when the editor
  // reports a change and no plate is left; a false result leaves the microscope's values alone.
  if (editor(m) && !m.mPhasePlate) {
    m.mPhaseShift = 0;
    m.mPhasePlateInnerRadius = 0.001f;
    m.mPhasePlateOuterRadius = 0.001f;
  }
}
