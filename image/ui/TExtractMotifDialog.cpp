/*
 * Fills the controls from the caller's record, keeps two exclusive modes in step while the user
 * works, and writes the record back in CollectDialogInput. Radio 3 stands for the template mode
 * and radio 4 for the unit-cell mode; EnableTemplateMode sets both and the controls belonging to
 * each. The base's mFirstChoice holds the template window here and mSecondChoice the image.
 * VerifyInput and CollectDialogInput test the same controls, so a change to one of them needs the
 * same change in the other.
 */
#include "image/ui/TExtractMotifDialog.h"

#include "image/TImage.h"
#include "image/ui/DialogFields.h"
#include "imagewindow/TImageWindow.h"
#include "numeric/TArray.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/FormatText.h"

#include <utility>
#include <vector>

namespace {

constexpr int kTemplatePopup = 5;
constexpr int kImagePopup = 21;
// The record keeps sizes and counts as short, so a larger number would not survive the cast in
// CollectDialogInput.
constexpr long kLargestCount = 32767;

}  // namespace

// The two window choosers of the base are pop-ups 3 and 4 there; this layout has none of those
// and lists the windows in pop-ups 5 (template) and 21 (image) itself.
TExtractMotifDialog::TExtractMotifDialog(ExtractMotifRecord* record)
    : TTwoImageDialog("Processing1", "MotifAverage", record->windowList, record->imageWindow, false),
      mRecord(record) {
  if (platform::TPlatformWindow* window = PlatformWindow()) {
    std::vector<std::string> titles;
    // A window without a platform window still gets an entry, with an empty title, so that the
    // pop-up entries stay in step with mWindows and a chosen position finds the right window.
    for (const TImageWindow* w : mWindows)
      titles.push_back(w->PlatformWindow() != nullptr ? w->PlatformWindow()->Title() : std::string());
    window->SetPopupItems(platform::QrvsId(kTemplatePopup), titles);
    window->SetPopupItems(platform::QrvsId(kImagePopup), titles);
    if (!titles.empty()) {
      SetControlValue(kTemplatePopup, mFirstChoice);
      SetControlValue(kImagePopup, mSecondChoice);
    }
  }
  SetFieldInteger(*this, 10, mRecord->width);
  SetFieldInteger(*this, 11, mRecord->height);
  SetDialogItemText(12, platform::FormatText("%.2f", mRecord->uLength));
  SetDialogItemText(13, platform::FormatText("%.2f", mRecord->vLength));
  SetFieldInteger(*this, 17, mRecord->resampledWidth);
  SetFieldInteger(*this, 18, mRecord->resampledHeight);
  SetFieldInteger(*this, 19, mRecord->cellsAlongU);
  SetFieldInteger(*this, 20, mRecord->cellsAlongV);
  SetControlValue(15, 1);
  SetControlValue(16, 0);
  SetControlValue(22, !mRecord->latticePointsOnly);
  SetControlValue(23, mRecord->latticePointsOnly);
  const bool lattice = mRecord->lattice != nullptr;
  // Unit cells need two lattice vectors. With both lengths known the dialog opens in unit-cell
  // mode and leaves every choice open; otherwise the rest of the constructor confines it to the
  // template mode.
  const bool bothLengths = lattice && mRecord->uLength != 0 && mRecord->vLength != 0;
  if (bothLengths) {
    EnableTemplateMode(false);
    return;
  }
  // Must come before the lines below: it activates 8 to 11, and they then switch off those the
  // lattice gives no use for.
  EnableTemplateMode(true);
  ActivateItem(*this, 4, false);
  for (int item : {22, 23}) ActivateItem(*this, item, false);
  // CollectDialogInput reads 23 in either mode, so clearing it here brings latticePointsOnly back
  // as false when there is no full cell.
  SetControlValue(22, 1);
  SetControlValue(23, 0);
  if (!lattice) {
    for (int item : {8, 9, 10, 11}) ActivateItem(*this, item, false);
  } else if (mRecord->uLength == 0) {
    // A lattice of one vector along v: the cell's height proposes the template height.
    SetFieldInteger(*this, 11, mRecord->resampledHeight);
    SetControlValue(7, 1);
    SetControlValue(9, 1);
    for (int item : {8, 10}) ActivateItem(*this, item, false);
  } else {
    // A lattice of one vector along u: with uLength 12.5 and vLength 0 the cell's width is
    // proposed as the template width, and the height controls are switched off.
    SetFieldInteger(*this, 10, mRecord->resampledWidth);
    SetControlValue(7, 1);
    SetControlValue(8, 1);
    for (int item : {9, 11}) ActivateItem(*this, item, false);
  }
}

// Sets the radio pair and swaps the two groups of controls. The image pop-up is in neither group
// because both modes need an image. Turning the mode on activates 8 to 11 whatever check box 7
// says.
void TExtractMotifDialog::EnableTemplateMode(bool on) {
  SetControlValue(3, on);
  SetControlValue(4, !on);
  for (int item : {kTemplatePopup, 6, 7, 8, 9, 10, 11}) ActivateItem(*this, item, on);
  for (int item : {14, 15, 16, 17, 18, 19, 20}) ActivateItem(*this, item, !on);
}

void TExtractMotifDialog::ShowTemplateSize() {
  const TImageWindow* w = WindowAt(mFirstChoice);
  // Without a window or an image the fields keep what they show.
  if (w == nullptr || w->Image() == nullptr) return;
  const long width = w->Image()->mData->mWidth, height = w->Image()->mData->mHeight;
  // With 7 off both fields follow the chosen image. With 7 and 8 on and 9 off the typed width
  // stays: for a template of 64 by 48 and a typed width of 100 the fields show 100 and 48.
  if (GetControlValue(7) == 0) {
    SetFieldInteger(*this, 10, width);
    SetFieldInteger(*this, 11, height);
  } else if (GetControlValue(8) != 0) {
    SetFieldInteger(*this, 11, height);
  } else if (GetControlValue(9) != 0) {
    SetFieldInteger(*this, 10, width);
  }
}

bool TExtractMotifDialog::DoDialogCommand(std::uint32_t cmd) {
  using platform::FourChar;
  // Makes two controls act as a radio pair; it returns true so that a case can report the command
  // as handled in the same statement.
  const auto only = [this](int on, int off) {
    SetControlValue(on, 1);
    SetControlValue(off, 0);
    return true;
  };
  // The digits of a command are the item number of its control. Items 3 and 4 are the mode radios
  // here but window pop-ups in the base, so these commands must not be passed on to it.
  switch (cmd) {
    case FourChar("dg03"): EnableTemplateMode(true); return true;
    case FourChar("dg04"): EnableTemplateMode(false); return true;
    case FourChar("dg05"):
      mFirstChoice = GetControlValue(kTemplatePopup);
      ShowTemplateSize();
      return true;
    case FourChar("dg07"):
      for (int item : {8, 9, 10, 11}) ActivateItem(*this, item, GetControlValue(7) != 0);
      [[fallthrough]];
    case FourChar("dg08"):
    case FourChar("dg09"):
      // Check box 7 is derived from 8 and 9: clearing 8 while 9 is off clears 7 as well.
      SetControlValue(7, GetControlValue(8) != 0 || GetControlValue(9) != 0);
      return true;
    case FourChar("dg15"): return only(15, 16);
    case FourChar("dg16"): return only(16, 15);
    case FourChar("dg21"): mSecondChoice = GetControlValue(kImagePopup); return true;
    case FourChar("dg22"): return only(22, 23);
    case FourChar("dg23"): return only(23, 22);
    default: return false;
  }
}

// Typing into a size or count chooses what it sizes.
void TExtractMotifDialog::DoKeyDownInControl(int controlId, const platform::TKeyEvent&) {
  // Both boxes have to be on, because VerifyInput and CollectDialogInput read a typed dimension
  // only when 7 and its own box are set.
  const auto on = [this](int a, int b) {
    SetControlValue(a, 1);
    SetControlValue(b, 1);
  };
  switch (controlId) {
    case 10: on(7, 8); break;
    case 11: on(7, 9); break;
    case 17:
    case 18:
      SetControlValue(15, 1);
      SetControlValue(16, 0);
      break;
    case 19:
    case 20:
      SetControlValue(16, 1);
      SetControlValue(15, 0);
      break;
    default: break;
  }
}

// Only the fields the chosen mode reads are looked at; each must hold a whole number from 1 on.
short TExtractMotifDialog::VerifyInput() {
  // Gathers the fields in use with their messages, then tests them in that order and returns the
  // item number of the first that fails, or 0. In template mode with 7 and 8 on and 9 off only
  // field 10 is tested, so an empty field 11 does no harm.
  std::vector<std::pair<int, const char*>> read;
  constexpr const char* kTemplate = "The template size must be a whole number of pixels from 1 to 32767";
  if (GetControlValue(3) != 0) {
    if (GetControlValue(7) != 0 && GetControlValue(8) != 0) read.emplace_back(10, kTemplate);
    if (GetControlValue(7) != 0 && GetControlValue(9) != 0) read.emplace_back(11, kTemplate);
  } else if (GetControlValue(15) != 0) {
    for (int item : {17, 18})
      read.emplace_back(item, "The resampled cell must be a whole number of pixels from 1 to 32767");
  } else {
    for (int item : {19, 20}) read.emplace_back(item, "The numbers of cells must be whole numbers from 1 to 32767");
  }
  for (const auto& [item, message] : read)
    if (!TypedNumber(*this, item, 1, kLargestCount, true, message)) return static_cast<short>(item);
  return 0;
}

void TExtractMotifDialog::CollectDialogInput() {
  // Template sizes and cell counts are whole pixels and cells from 1 on (VerifyInput).
  const auto count = [this](int item) { return static_cast<short>(FieldInteger(*this, item)); };
  mRecord->latticePointsOnly = GetControlValue(23) != 0;
  // When the choice gives no window, the one already in the record stays.
  if (TImageWindow* image = WindowAt(mSecondChoice)) mRecord->imageWindow = image;
  if (GetControlValue(3) != 0) {
    mRecord->mode = 0;
    if (TImageWindow* t = WindowAt(mFirstChoice)) mRecord->templateWindow = t;
    mRecord->useOwnSize = GetControlValue(7) != 0;
    // The image's own size goes in first and typed dimensions then replace it one by one: a 64 by
    // 48 template with only a width of 100 typed gives 100 by 48.
    if (mRecord->templateWindow != nullptr && mRecord->templateWindow->Image() != nullptr) {
      mRecord->width = static_cast<short>(mRecord->templateWindow->Image()->mData->mWidth);
      mRecord->height = static_cast<short>(mRecord->templateWindow->Image()->mData->mHeight);
    }
    if (mRecord->useOwnSize) {
      if (GetControlValue(8) != 0) mRecord->width = count(10);
      if (GetControlValue(9) != 0) mRecord->height = count(11);
    }
    mRecord->makeSigma = GetControlValue(6) != 0;
  } else {
    mRecord->mode = 1;
    mRecord->cellMakeSigma = GetControlValue(14) != 0;
    // Only the fields of the chosen alternative are written; the other pair keeps the values the
    // record came with.
    mRecord->resample = GetControlValue(15) != 0;
    if (mRecord->resample) {
      mRecord->resampledWidth = count(17);
      mRecord->resampledHeight = count(18);
    } else {
      mRecord->cellsAlongU = count(19);
      mRecord->cellsAlongV = count(20);
    }
  }
}
