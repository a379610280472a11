/*
 * Lets the user set up a focal-series reconstruction in a modal dialog and starts the run once the
 * dialog is accepted. The shared state is one TIERecord: the choosers write a series into it and
 * then refill the controls from it, while the remaining controls are read back by
 * CollectDialogInput. VerifyInput comes before that reading, because it loads a stack still on
 * disk, settles the number of images and sizes the per-image arrays that CollectDialogInput fills.
 * A non-null imageStack is what separates a stack from a numbered series throughout, and
 * useCustomFocii decides whether the focus step counts.
 */
#include "reconstruction/ui/TRunGerchbergSaxtonSeriesDialog.h"

#include "app/UserMessages.h"
#include "app/ui/ApplicationFunctions.h"
#include "app/ui/FilePanels.h"
#include "app/ui/TUserMicroscope.h"
#include "app/ui/TWindowList.h"
#include "fileformats/ImageFiles.h"
#include "image/TImage.h"
#include "image/TImage3D.h"
#include "image/TImageStack.h"
#include "image/TSectionImage.h"
#include "image/TStackImage.h"
#include "imagewindow/TAberrationMicroscopeSettingsDialog.h"
#include "imagewindow/TImageWindow.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"
#include "reconstruction/GerchbergSaxtonRun.h"
#include "reconstruction/ReconstructionHooks.h"
#include "reconstruction/ReconstructionParameterFile.h"
#include "reconstruction/TIERecord.h"
#include "reconstruction/ui/TReconstructionAreaWindow.h"
#include "platform/AsciiCase.h"
#include "platform/FormatText.h"

#include <algorithm>
#include <cctype>

namespace {


// Case-sensitive search at any position, so callers pass a lowered text where case must not
// matter.
bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// An open image window showing an image of a stack or a section of a volume: its title, with the
// stack or the volume.
struct TStackWindow {
  // Serves as the key: the pop-up stores titles, and ChooseStackWindow finds the window again by
  // its title.
  std::string title;
  // Exactly one of stack and volume is set in an entry. Both are borrowed from the open window, so
  // the list is rebuilt for each use and no pointer from it is kept.
  TImageStack* stack = nullptr;
  TImage3D* volume = nullptr;
};

// Those windows in the order of the window list.
std::vector<TStackWindow> StackWindows() {
  std::vector<TStackWindow> found;
  TWindowList* list = GetApplicationWindowList();
  if (list == nullptr) return found;
  for (int i = 0; i < list->WindowCount(); ++i) {
    // Windows of other kinds, those without an image and those without a platform window to supply
    // the title are passed over.
    auto* window = dynamic_cast<TImageWindow*>(list->GetTWindow(i));
    if (window == nullptr || window->Image() == nullptr || window->PlatformWindow() == nullptr) continue;
    // An image that belongs to neither a stack nor a volume adds no entry, so single images do not
    // appear in the pop-up.
    if (auto* image = dynamic_cast<TStackImage*>(window->Image()); image != nullptr && image->Stack() != nullptr)
      found.push_back({window->PlatformWindow()->Title(), image->Stack(), nullptr});
    else if (auto* section = dynamic_cast<TSectionImage*>(window->Image()); section != nullptr && section->Volume() != nullptr)
      found.push_back({window->PlatformWindow()->Title(), nullptr, section->Volume()});
  }
  return found;
}

}  // namespace

TRunGerchbergSaxtonSeriesDialog::TRunGerchbergSaxtonSeriesDialog(TIERecord* record)
    : TSeriesRunDialog("TIESeriesGS", record, SeriesDialogKind::kTIE) {
  TIERecord& r = *record;
  // The heading takes entry 1 of the pop-up, so microscope k sits at entry k + 2; DoDialogCommand
  // subtracts 2 to get back to the index.
  std::vector<std::string> microscopes{"Microscopes"};
  for (int k = 0; k < TUserMicroscope::mNumUserMicroscopes && k < kMaxUserMicroscopes; ++k)
    microscopes.emplace_back(gUserMicroscope[k].mName);
  if (PlatformWindow() != nullptr) {
    PlatformWindow()->SetPopupItems(platform::QrvsId(321), microscopes);
    std::vector<std::string> stacks{"Image Stacks"};
    for (const TStackWindow& window : StackWindows()) {
      stacks.push_back(window.title);
      // Kept parallel to the pop-up without its heading: entry 2 is mStackTitles[0]. Both lists
      // must grow together, or a choice would pick the wrong title.
      mStackTitles.push_back(window.title);
    }
    PlatformWindow()->SetPopupItems(platform::QrvsId(320), stacks);
  }
  SetEnabled(320, !mStackTitles.empty());
  if (r.seriesSelected) {
    // A series chosen earlier keeps its per-image values as long as the arrays cover all its
    // images. Otherwise they are allocated anew and useCustomFocii is cleared with them, since the
    // flag promises focus values that new arrays do not hold.
    if (!r.arraysAllocated() || int(r.perImage.size()) < r.numberOfImages) {
      r.allocateArrays(std::max<int>(1, r.numberOfImages));
      r.useCustomFocii = false;
    }
  } else {
    // With no series selected the count may be 0; at least one element is requested all the same.
    r.allocateArrays(std::max<int>(1, r.numberOfImages));
    r.useCustomFocii = false;
  }
  EnableSeriesButtons(r.seriesSelected);
  // A stack keeps the range chosen before; a numbered series starts at its first file.
  if (!r.imageStack) {
    r.firstNumber = r.seriesSelected ? r.firstNumber : 0;
  } else if (r.lastNumber < r.firstNumber || r.lastNumber >= r.imageStack->ImageCount()) {
    // The stored range is zero-based and inclusive, and may stem from another stack. With 0 to 19
    // stored and a stack of 10 images, 19 >= 10 holds and the range becomes 0 to 9.
    r.firstNumber = 0;
    r.lastNumber = int16_t(r.imageStack->ImageCount() - 1);
  }
  // Comes after the arrays and the range are settled, because it shows perImage[0], firstNumber
  // and lastNumber.
  ShowRecord();
  // The focus step (22) may show "N/A": VerifyInput checks it when it is read.
  RequireSharedSeriesFields();
  RequireSeriesField(*this, 14, SeriesField::kIterations);
  RequireSeriesField(*this, 50, SeriesField::kCycles);
  RequireSeriesField(*this, 51, SeriesField::kChiSquareChange);
  RequireSeriesField(*this, 71, SeriesField::kBackground);
}

void TRunGerchbergSaxtonSeriesDialog::SetEnabled(int item, bool on) {
  if (on) EnableControlByID(platform::QrvsId(item));
  else DisableControlByID(platform::QrvsId(item));
}

void TRunGerchbergSaxtonSeriesDialog::ShowFocus() {
  const TIERecord& r = *mRecord;
  // Individual focus values need not have a common step, hence "N/A". VerifyInput and
  // CollectDialogInput test the same flag before reading item 22, so that text is not taken for a
  // number.
  if (r.useCustomFocii && !r.perImage.empty()) {
    // Item 5 is read back into microscope.mFocus in either mode, so here the first image's own
    // focus becomes the microscope's focus on OK.
    SetDialogItemText(5, platform::FormatText("%.1f", r.perImage[0].foundFocus));
    SetDialogItemText(22, "N/A");
  } else {
    SetDialogItemText(5, platform::FormatText("%.1f", r.microscope.mFocus));
    SetDialogItemText(22, platform::FormatText("%.1f", r.microscope.mFocusStep));
  }
}

void TRunGerchbergSaxtonSeriesDialog::ShowRange() {
  const TIERecord& r = *mRecord;
  const bool stack = r.imageStack != nullptr;
  if (stack) {
    // Images are counted from 1 on screen and from 0 in the record: a stored range of 0 to 9
    // appears as 1 to 10, and CollectDialogInput subtracts the 1 again.
    SetDialogItemText(701, platform::FormatText("%d", r.firstNumber + 1));
    SetDialogItemText(703, platform::FormatText("%d", r.lastNumber + 1));
  } else {
    SetDialogItemText(701, "1");
    SetDialogItemText(703, platform::FormatText("%d", r.numberOfImages));
  }
  // Without a stack the two numbers are for display; CollectDialogInput does not read them then.
  for (int item = 700; item <= 703; ++item) SetEnabled(item, stack);
}

void TRunGerchbergSaxtonSeriesDialog::EnableAverageItems() {
  // The items form a chain: 146 needs 145, and 147 needs both. The state comes from the controls
  // and not from the record, so it also follows clicks that the record has not taken yet.
  const bool on = GetControlValue(145) != 0;
  SetEnabled(146, on);
  SetEnabled(147, on && GetControlValue(146) != 0);
}

// Every control from the record: after construction and after every chooser, so that OK never
// writes back values older than those the chooser read.
void TRunGerchbergSaxtonSeriesDialog::ShowRecord() {
  const TIERecord& r = *mRecord;
  const TMicroscope& m = r.microscope;
  // CollectDialogInput parses these texts again, so the decimals printed here limit the precision
  // that survives OK. A voltage of 299.6 is shown, and then stored, as 300.
  SetDialogItemText(3, platform::FormatText("%.0f", m.mVoltage));
  // The record holds this length in ångström and the field shows millimetres: 1.2e7 becomes
  // 1.2000. CollectDialogInput multiplies by 1.0e7 to reverse it.
  SetDialogItemText(4, platform::FormatText("%.4f", m.mCsA * 1.0e-7));
  SetDialogItemText(42, platform::FormatText("%.2f", m.mCs5A * 1.0e-7));
  SetDialogItemText(6, platform::FormatText("%.0f", m.mFocusSpread));
  // Radians in the record, milliradians in the field: 0.0005 is shown as 0.50.
  SetDialogItemText(7, platform::FormatText("%.2f", m.mConvergenceRad * 1000.0));
  SetDialogItemText(10, platform::FormatText("%.2f", r.preHighFrequencyCutOff));
  SetDialogItemText(46, platform::FormatText("%.2f", r.postLowFrequencyCutOff));
  SetDialogItemText(49, platform::FormatText("%.2f", r.preLowFrequencyCutOff));
  SetDialogItemText(13, r.baseName);
  SetDialogItemText(14, platform::FormatText("%d", r.numberOfIterations));
  SetDialogItemText(50, platform::FormatText("%d", r.numberOfCycles));
  SetDialogItemText(51, platform::FormatText("%0.3f", r.chiSquareChangeLimit));
  SetDialogItemText(20, platform::FormatText("%d", r.numberOfImages));
  SetDialogItemText(23, platform::FormatText("%f", r.sampling));
  SetDialogItemText(28, platform::FormatText("%.2f", m.mAperture));
  SetDialogItemText(33, platform::FormatText("%.2f", r.maxAlignmentFrequency));
  SetControlValue(34, r.alignImages);
  SetControlValue(25, r.imagesAreSimulated);
  SetControlValue(26, r.applyWienerFilter);
  SetControlValue(9, r.applyPreHighFrequencyCutOff);
  SetControlValue(48, r.applyPreLowFrequencyCutOff);
  SetControlValue(45, r.applyPostLowFrequencyCutOff);
  SetControlValue(145, r.applyAverageCTFTransfer);
  SetControlValue(146, r.showAverageCTF);
  // The control counts its choices from 1: 2 stands for damping, 1 for the alternative. Item 31
  // below is coded in the same way, with 1 for cross-correlation.
  SetControlValue(147, r.averageCTFAsDamping ? 2 : 1);
  // Has to follow the two calls that set 145 and 146, whose values it reads.
  EnableAverageItems();
  SetControlValue(52, r.searchForFocus);
  SetControlValue(30, r.showIterationImages);
  // The propagated-images window belongs to wave propagation, which installs it at start-up.
  const bool propagatedWindow = bool(ReconstructionHooks().showPropagated);
  SetControlValue(32, propagatedWindow && r.showPropagatedImages);
  SetEnabled(32, propagatedWindow);
  SetControlValue(35, r.showAlignedImages);
  SetControlValue(69, r.saveAlignedImages);
  SetControlValue(70, r.subtractBackground);
  SetDialogItemText(71, platform::FormatText("%.2f", r.backgroundValue));
  SetControlValue(155, r.saveImageShifts);
  SetControlValue(53, r.startFromWave);
  if (r.startFromWave) SetDialogItemText(55, r.startingWaveSpec.filename().string());
  SetEnabled(54, r.startFromWave);
  SetEnabled(55, r.startFromWave);
  SetControlValue(31, r.alignmentMethod != AlignmentMethod::kCrossCorrelation ? 2 : 1);
  if (r.seriesSelected) SetDialogItemText(19, std::filesystem::path(r.firstImagePath).filename().string());
  ShowRange();
  ShowFocus();
}

bool TRunGerchbergSaxtonSeriesDialog::ChooseInput(const std::filesystem::path& path) {
  TIERecord& r = *mRecord;
  // The previous stack is released before the new file is tried, so it is gone even when this
  // method returns false. A numbered series must not find a stack here, since the other methods
  // would then treat it as one.
  r.imageStack.reset();
  r.seriesInMultiImageFile = false;
  const std::string lower = platform::AsciiLower(path.string());
  const std::string name = path.filename().string();
  bool taken = false;
  // The extensions are looked for in the lowered path, but "Reconstruction" and ".txt" in the file
  // name as written. "Reconstruction_1.txt" goes to the parameter reader, "reconstruction_1.txt"
  // to TakeFirstImage.
  if (!(Contains(lower, ".dm3") || Contains(lower, ".dm4") || Contains(lower, ".mrc") || Contains(lower, ".ser") ||
        Contains(lower, ".mal")) &&
      Contains(name, "Reconstruction") && Contains(name, ".txt")) {
    r.clearArrays();
    if (!ReadReconstructionParameterFile(path, r)) {
      PutMessage("There was an error reading the file \"" + path.string() + "\"!");
      return false;
    }
    // The extension and base name are derived here from the first image path that the parameter
    // file supplied; extension() keeps the dot, as in ".tif".
    const std::filesystem::path first(r.firstImagePath);
    r.extension = first.extension().string();
    if (r.seriesInMultiImageFile) {
      r.baseName = first.stem().string();
    } else {
      const std::string firstName = first.filename().string();
      // The files of a numbered series are told apart by their number, so a name without any digit
      // is refused. The cast to unsigned char is needed because isdigit is undefined for negative
      // values.
      if (std::none_of(firstName.begin(), firstName.end(), [](unsigned char c) { return std::isdigit(c); })) {
        PutMessage("File name does not contain a sequence number");
        return false;
      }
      // The base name: the name without its extension and the number before it.
      std::string base = first.stem().string();
      while (!base.empty() && std::isdigit(static_cast<unsigned char>(base.back()))) base.pop_back();
      // For "focal_007.tif" the stem is "focal_007"; the loop strips the three digits and leaves
      // "focal_". A name made of digits alone gives an empty base name.
      r.baseName = base;
      ParseSeriesFirstName(r);
    }
    r.seriesSelected = true;
    taken = true;
  } else {
    taken = TakeFirstImage(path);
  }
  if (!taken) return false;
  if (r.imageStack) {
    // A newly loaded stack is used whole: 20 images give the range 0 to 19. This must precede
    // ShowRecord, which prints the range.
    r.firstNumber = 0;
    r.lastNumber = int16_t(r.imageStack->ImageCount() - 1);
  }
  ShowRecord();
  EnableSeriesButtons(true);
  return true;
}

bool TRunGerchbergSaxtonSeriesDialog::ChooseStackWindow(const std::string& title) {
  TIERecord& r = *mRecord;
  for (const TStackWindow& window : StackWindows()) {
    // The comparison ignores ASCII case, and the first window in list order wins if two share a
    // title. The windows are listed afresh, so a title whose window has gone ends in false.
    if (platform::AsciiLower(window.title) != platform::AsciiLower(title)) continue;
    // A volume's sections become a stack of copies.
    if (window.volume != nullptr)
      r.imageStack = std::make_unique<TImageStack>(*window.volume);
    else
      r.imageStack = TImageStack::CopyOf(*window.stack);
    // Later code reads image 0 for size and scale, so a stack that cannot supply it is dropped.
    // The reset leaves the record with no stack instead of an unusable one.
    if (!r.imageStack || r.imageStack->ImageCount() < 1 || r.imageStack->GetImage(0) == nullptr) {
      r.imageStack.reset();
      return false;
    }
    const TImage& first = *r.imageStack->GetImage(0);
    const std::string& name = window.volume != nullptr ? window.volume->mName : window.stack->mName;
    // Cuts at the first dot: "series.01.mrc" gives "series". Without a dot, find returns npos and
    // the whole name is kept.
    r.baseName = name.substr(0, name.find('.'));
    if (window.volume != nullptr)
      r.firstImagePath = window.volume->mFilePath.empty() ? name : window.volume->mFilePath;
    else
      r.firstImagePath = first.mFilePath.empty() ? name : first.mFilePath;
    // VerifyInput loads a multi-image file only while imageStack is null, so with the copy in
    // place the path is not opened there. That matters when the path is merely the name of unsaved
    // data.
    r.seriesInMultiImageFile = true;
    // The sampling is kept in ångström, so a scale of 0.02 nm becomes 0.2. With other units the
    // previous sampling stays.
    if (first.mCalibrationUnit == CalibrationUnit::kAngstrom) r.sampling = first.mXScale;
    else if (first.mCalibrationUnit == CalibrationUnit::kNanometre) r.sampling = 10 * first.mXScale;
    r.extension = ".mrc";
    r.firstNumber = 0;
    r.numberIncrement = 1;
    r.numberDigits = 0;
    // The counts are 16-bit, so a longer stack is cut to its first 32767 images; the minimum is
    // taken before the cast to avoid overflow.
    r.numberOfImages = int16_t(std::min(32767, r.imageStack->ImageCount()));
    r.lastNumber = int16_t(r.numberOfImages - 1);
    r.imageWidth = int32_t(first.mWidth);
    r.imageHeight = int32_t(first.mHeight);
    // Sized from numberOfImages, so it has to follow that assignment. Focus values set for an
    // earlier series do not apply to this one, and the flag is cleared.
    r.allocateArrays(r.numberOfImages);
    r.useCustomFocii = false;
    r.seriesSelected = true;
    ShowRecord();
    SetDialogItemText(19, std::filesystem::path(r.firstImagePath).filename().string());
    EnableSeriesButtons(true);
    return true;
  }
  return false;
}

bool TRunGerchbergSaxtonSeriesDialog::DoDialogCommand(std::uint32_t cmd) {
  TIERecord& r = *mRecord;
  using platform::FourChar;
  // The digits of a command are the number of the dialog item it concerns: "d320" goes with item
  // 320, "dg25" with item 25.
  if (cmd == FourChar("dg18")) {
    if (const auto path = ChooseOpenFile("Choose the series")) ChooseInput(*path);
    return true;
  }
  if (cmd == FourChar("d320")) {
    const int entry = GetControlValue(320);
    // Entry 3 selects mStackTitles[1]. Entry 1 is the heading, and choosing it withdraws the
    // series: the stack, path and base name are cleared and the series buttons disabled.
    if (entry > 1 && entry - 2 < int(mStackTitles.size())) {
      ChooseStackWindow(mStackTitles[std::size_t(entry - 2)]);
    } else if (entry == 1) {
      r.imageStack.reset();
      r.firstImagePath.clear();
      r.seriesInMultiImageFile = false;
      r.baseName.clear();
      SetDialogItemText(13, "");
      SetDialogItemText(19, "");
      r.seriesSelected = false;
      EnableSeriesButtons(false);
      // Runs after the stack is released, so the range items become disabled.
      ShowRange();
    }
    return true;
  }
  if (cmd == FourChar("d321")) {
    const int entry = GetControlValue(321);
    if (entry > 1 && entry - 2 < TUserMicroscope::mNumUserMicroscopes) {
      // Copies just four conditions into the fields, already in the dialog's units. The record
      // takes them when CollectDialogInput reads the fields, so Cs5, focus and aperture stay as
      // typed.
      const TUserMicroscope& m = gUserMicroscope[entry - 2];
      SetDialogItemText(3, platform::FormatText("%.0f", m.mVoltage));
      SetDialogItemText(4, platform::FormatText("%.4f", m.mCsMm));
      SetDialogItemText(6, platform::FormatText("%.0f", m.mFocusSpread));
      SetDialogItemText(7, platform::FormatText("%.2f", m.mConvergenceMrad));
    }
    return false;
  }
  if (cmd == FourChar("dg25")) {
    // Ticking "simulated" (25) turns the focus search (52) off, and clearing it turns the search
    // on. The user can still change 52 afterwards.
    SetControlValue(52, GetControlValue(25) != 0 ? 0 : 1);
    return false;
  }
  if (cmd == FourChar("dg53")) {
    SetEnabled(54, GetControlValue(53) != 0);
    SetEnabled(55, GetControlValue(53) != 0);
    return true;
  }
  if (cmd == FourChar("dg54")) {
    SelectExitWave();
    return true;
  }
  if (cmd == FourChar("dg99")) {
    CustomizeReconstruction();
    return true;
  }
  if (cmd == FourChar("d145") || cmd == FourChar("d146")) {
    EnableAverageItems();
    return true;
  }
  if (cmd == FourChar("d215")) {
    SetPhasePlate();
    // The phase-plate status is painted by Draw and is not a control text, so it needs a repaint
    // to change.
    Draw();
    return true;
  }
  return TSeriesRunDialog::DoDialogCommand(cmd);
}

void TRunGerchbergSaxtonSeriesDialog::DoKeyDownInControl(int controlId, const platform::TKeyEvent& key) {
  // Typing a high-frequency cut-off also ticks the box that applies it, since the value has no
  // effect on the filter choice otherwise.
  if (controlId == 10) SetControlValue(9, 1);
  TSeriesRunDialog::DoKeyDownInControl(controlId, key);
}

void TRunGerchbergSaxtonSeriesDialog::Draw() {
  TSeriesRunDialog::Draw();
  // The phase-plate status: a framed box with "Active" or "None" centred in it.
  platform::TPlatformWindow* window = PlatformWindow();
  if (window == nullptr) return;
  const platform::Rect box = window->ControlBounds(platform::QrvsId(214));
  if (box.IsEmpty()) return;
  platform::TPort& port = window->Port();
  port.EraseRect(box);
  port.FrameRect(box);
  const std::string_view text = mRecord->microscope.mPhasePlate ? "Active" : "None";
  // Centres the text: a box from 100 to 200 and a text 40 wide start at (300 - 40) / 2 = 130.
  // Vertically the baseline lies 5 below the middle: top 50 and bottom 70 give 65.
  port.MoveTo((box.left + box.right - port.StringWidth(text)) / 2, (box.top + box.bottom + 10) / 2);
  port.DrawString(text);
  port.Flush();
}

void TRunGerchbergSaxtonSeriesDialog::SelectExitWave() {
  TIERecord& r = *mRecord;
  const auto path = ChooseOpenFile("Choose the starting exit wave");
  if (!path) {
    // Cancelling withdraws an earlier choice as well. CollectDialogInput requires this flag
    // besides the tick in 53, so the run will not start from a wave.
    r.startingWaveSelected = false;
    return;
  }
  // The file is read at once to prove that it holds a readable image; the record itself keeps just
  // the path.
  std::unique_ptr<TImage> image(ReadImageFromFile(*path, {}));
  if (!image) {
    r.startingWaveSelected = false;
    return;
  }
  r.startingWaveSpec = *path;
  r.startingWaveSelected = true;
  SetDialogItemText(55, path->filename().string());
  // Ownership passes to the hook; without one, the image is freed on return.
  if (ReconstructionHooks().showImage) ReconstructionHooks().showImage(std::move(image));
  // A starting wave sets the same pair as ticking 25 does: images simulated, focus search off.
  SetControlValue(25, 1);
  SetControlValue(52, 0);
}

void TRunGerchbergSaxtonSeriesDialog::CustomizeReconstruction() {
  // The area window opens only when the typed input passes the check.
  if (CheckTypedInput() != 0) {
    Draw();
    return;
  }
  {
    TReconstructionAreaWindow areas(mRecord);
    areas.DoModal();
  }
  // The area window worked on the same record, so the focus fields are shown again in case the
  // images now have their own focus values.
  ShowFocus();
  Draw();
}

short TRunGerchbergSaxtonSeriesDialog::VerifyInput() {
  TIERecord& r = *mRecord;
  // The focus step shows "N/A" while the images' own focus values are used, and is then not read.
  if (!r.useCustomFocii && !TypedSeriesField(*this, 22, SeriesField::kFocusStep)) return 22;
  r.baseName = GetDialogItemText(13).value_or("");
  const int n = FieldInteger(20);
  if (n < 1 || n > 32767) {
    PutMessage("The number of images must lie between 1 and 32767");
    return 20;
  }
  // Focus values belong to a particular number of images. Typing 20 over 10 discards them and
  // returns to a start focus with a constant step.
  if (n != r.numberOfImages || int(r.perImage.size()) < n) {
    r.useCustomFocii = false;
    r.allocateArrays(n);
  }
  r.numberOfImagesToUse = int16_t(n);
  // The stack must be in memory before the range can be checked, because its image count is the
  // upper limit.
  if (r.seriesInMultiImageFile && !r.imageStack) {
    const std::string lower = platform::AsciiLower(r.firstImagePath);
    if (Contains(lower, ".mrc")) {
      WriteStatus("Reading in MRC file...");
      r.imageStack = TImageStack::ReadMRC(r.firstImagePath);
    } else {
      TakeFirstImage(r.firstImagePath);
    }
    WriteStatus("Finished");
  }
  if (r.imageStack) {
    // A typed count beyond the stack is reduced: 30 with 20 images gives 20.
    r.numberOfImages = int16_t(std::min(n, r.imageStack->ImageCount()));
    r.numberIncrement = 1;
    // The range typed is checked against the stack.
    const int first = FieldInteger(701), last = FieldInteger(703);
    // Compares the numbers as typed, counted from 1: with 20 images, 1 to 20 passes while 0 to 19
    // and 5 to 21 are refused.
    if (first < 1 || last < first || last > r.imageStack->ImageCount()) {
      PutMessage("The images " + std::to_string(first) + " to " + std::to_string(last) + " are not all in the stack of " +
                 std::to_string(r.imageStack->ImageCount()) + " images");
      return 701;
    }
  } else {
    r.numberOfImages = int16_t(n);
    if (const short item = CheckNumberedSeries(r, n); item != 0) return item;
  }
  r.microscope.mFocus = FieldNumber(5);
  // Allocation waits until the final image count is known. With custom focus values the arrays are
  // left alone, since they hold those values.
  if (!r.useCustomFocii) {
    r.microscope.mFocusStep = FieldNumber(22);
    r.allocateArrays(std::max<int>(1, r.numberOfImages));
  }
  return 0;
}

void TRunGerchbergSaxtonSeriesDialog::CollectDialogInput() {
  TIERecord& r = *mRecord;
  TMicroscope& m = r.microscope;
  r.numberIncrement = 1;
  // This dialog has no field for the constant, so a value left by another reconstruction is
  // replaced.
  r.regularizationConstant = 0.01f;
  // Zero or a negative voltage leaves the microscope at its previous one.
  if (const float kv = FieldNumber(3); kv > 0) m.SetVoltage(kv);
  m.mCsA = FieldNumber(4) * 1.0e7f;
  m.mCs5A = FieldNumber(42) * 1.0e7f;
  if (r.imageStack) {
    r.firstNumber = int16_t(FieldInteger(701) - 1);
    r.lastNumber = int16_t(FieldInteger(703) - 1);
  }
  m.mFocus = FieldNumber(5);
  m.mFocusSpread = FieldNumber(6);
  m.mConvergenceRad = FieldNumber(7) * 0.001f;
  r.preHighFrequencyCutOff = FieldNumber(10);
  r.postLowFrequencyCutOff = FieldNumber(46);
  r.preLowFrequencyCutOff = FieldNumber(49);
  r.baseName = GetDialogItemText(13).value_or("");
  r.numberOfIterations = int16_t(FieldInteger(14));
  r.numberOfCycles = int16_t(FieldInteger(50));
  r.chiSquareChangeLimit = FieldNumber(51);
  // For a stack, VerifyInput has already limited the count to the images present; reading item 20
  // again could raise it. The clamp keeps the value within 16 bits.
  if (!r.imageStack) r.numberOfImages = int16_t(std::clamp(FieldInteger(20), 1, 32767));
  r.sampling = FieldNumber(23);
  m.mAperture = FieldNumber(28);
  r.imagesAreSimulated = GetControlValue(25) != 0;
  r.applyWienerFilter = GetControlValue(26) != 0;
  r.applyPreHighFrequencyCutOff = GetControlValue(9) != 0;
  r.applyPreLowFrequencyCutOff = GetControlValue(48) != 0;
  r.applyPostLowFrequencyCutOff = GetControlValue(45) != 0;
  r.applyAverageCTFTransfer = GetControlValue(145) != 0;
  r.showAverageCTF = GetControlValue(146) != 0;
  r.averageCTFAsDamping = GetControlValue(147) != 1;
  r.searchForFocus = GetControlValue(52) != 0;
  // Derived, with no control of its own. The post low-frequency cut-off is left out because it is
  // not one of the pre-filters.
  r.applyPreFilter = r.applyWienerFilter || r.applyPreLowFrequencyCutOff || r.applyPreHighFrequencyCutOff;
  r.showIterationImages = GetControlValue(30) != 0;
  r.alignmentMethod = GetControlValue(31) != 1 ? AlignmentMethod::kPhaseCorrelation : AlignmentMethod::kCrossCorrelation;
  r.maxAlignmentFrequency = FieldNumber(33);
  r.alignImages = GetControlValue(34) != 0;
  r.showPropagatedImages = ReconstructionHooks().showPropagated && GetControlValue(32) != 0;
  r.showAlignedImages = GetControlValue(35) != 0;
  r.saveAlignedImages = GetControlValue(69) != 0;
  r.subtractBackground = GetControlValue(70) != 0;
  r.backgroundValue = FieldNumber(71);
  r.saveImageShifts = GetControlValue(155) != 0;
  // A tick without a successfully read wave counts as no starting wave.
  r.startFromWave = GetControlValue(53) != 0 && r.startingWaveSelected;
  if (!r.useCustomFocii) {
    // Focus and step are stored before the loop, so that DefaultFocus works from the record's new
    // values. Custom focus values skip the whole block and survive OK.
    m.mFocusStep = FieldNumber(22);
    for (int i = 0; i < r.numberOfImages && i < int(r.perImage.size()); ++i)
      r.perImage[std::size_t(i)].foundFocus = r.DefaultFocus(i);
  }
  // Kept last, after all the microscope's fields have been assigned.
  m.Update();
}

void SelectGerchbergSaxtonSeries() {
  short result = 0;
  {
    TRunGerchbergSaxtonSeriesDialog dialog(&gTIERecord);
    result = dialog.DoModal();
  }
  // The inner block destroys the dialog before the run begins; the run needs nothing but the
  // record. A result of 0 starts nothing.
  if (result != 0) GSReconstructExitWave(gTIERecord);
}
