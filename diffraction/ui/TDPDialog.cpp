/*
 * Edits the options of a diffraction pattern and connects the pattern to the display window. The
 * constructors copy a record into numbered controls; on the way back ReadControls builds a new
 * record from them, which VerifyInput checks and CollectDialogInput stores. The hooks let a
 * pattern open the edit dialog, draw itself, follow the mouse and hand over a computed image.
 * Drawing paints shaded spot tiles first and the line and text geometry over them.
 */
#include "diffraction/ui/TDPDialog.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "app/UserMessages.h"
#include "app/ui/ApplicationFunctions.h"
#include "app/ui/CSelection.h"
#include "app/ui/FilePanels.h"
#include "app/ui/TDisplayWindow.h"
#include "platform/ui/Menus.h"
#include "platform/ui/OffscreenWorld.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Events.h"
#include "platform/ui/Port.h"
#include "diffraction/TDPDataObject.h"
#include "image/TImage.h"
#include "multislice/TDiffractionPattern.h"
#include "diffraction/ui/RecipLatticeWindows.h"
#include "platform/FormatText.h"

TDPDialog::TDPDialog(const char* windowName, TDPDataObject* record)
    : TPatternOptionDialog(windowName, nullptr), mRecord(record) {
  const TDPDataObject& r = *record;
  SetDialogItemText(14, platform::FormatText("%.1f", r.mLogIntensityScale));
  SetDialogItemText(12, platform::FormatText("%.f", r.mCameraLength));
  SetDialogItemText(13, platform::FormatText("%.3f", r.mSpotSize));
  SetChecked(16, r.mUseOwnGMax);
  SetDialogItemText(15, platform::FormatText("%.2f", r.mGMax));
  SetChecked(3, r.mShowAperture);
  SetChecked(4, r.mShowLaueCircle);
  SetChecked(5, r.mShowIndices);
  // Items 6 and 7, like 9 and 10, are two answers to one question, so a single flag selects which
  // of the pair is on.
  SetChecked(r.mThreeIndices ? 7 : 6, true);
  SetChecked(8, r.mShowSpacings);
  SetChecked(r.mSpacingAsD ? 9 : 10, true);
  // The choice of a pair matters only while its items are shown, so it is disabled along with
  // them; DoDialogCommand keeps this in step with later clicks.
  Enable(6, r.mShowIndices);
  Enable(7, r.mShowIndices);
  Enable(9, r.mShowSpacings);
  Enable(10, r.mShowSpacings);
  SetChecked(11, r.mGaussianSpots);
  // A field whose text is no number is refused, as a value out of range is, with its message.
  constexpr double kFloat = std::numeric_limits<float>::max(), kTiny = std::numeric_limits<float>::min();
  // kTiny is the smallest normal positive float, so as a lower bound it refuses 0 but admits
  // ordinary positive values.
  RequireNumber(12, kTiny, kLargestCameraLength, "The camera length must be greater than 0 and at most 100000.");
  RequireNumber(13, kTiny, kFloat, "The spot size must be greater than 0.");
  RequireNumber(14, -kFloat, kFloat, "The intensity scale must be a number");
  RequireNumber(15, kTiny, kFloat, "The g-range must be greater than 0.");
  if (platform::TPlatformWindow* w = PlatformWindow()) {
    w->FocusControl(platform::QrvsId(12));
    w->SelectControlText(platform::QrvsId(12));
  }
}

// Adds items 35 to 38 for the image and the table to those of the base dialog. ReadControls reads
// them only when IsEditDialog says they exist.
TEditDPDialog::TEditDPDialog(TDPDataObject* record)
    : TDPDialog("EditDiffPattOptions", record) {
  SetChecked(35, record->mMakeImage);
  SetDialogItemText(37, platform::FormatText("%ld", long(record->mImageSize)));
  SetDialogItemText(38, platform::FormatText("%.2f", record->mImageGMax));
  SetChecked(36, record->mMakeTable);
  RequireWholeNumber(37, 1, 8192, "The image size must lie between 1 and 8192 pixels.");
  RequireNumber(38, std::numeric_limits<float>::min(), std::numeric_limits<float>::max(),
                "The image g-range must be greater than 0.");
}

// The commands of a pair switch one button off and the other on, while those of the check boxes 5
// and 8 only enable or disable their pair. A disabled pair keeps its choice.
bool TDPDialog::DoDialogCommand(std::uint32_t cmd) {
  if (cmd == platform::FourChar("dg05")) {
    Enable(6, Checked(5));
    Enable(7, Checked(5));
  } else if (cmd == platform::FourChar("dg06")) {
    SetChecked(7, false);
    SetChecked(6, true);
  } else if (cmd == platform::FourChar("dg07")) {
    SetChecked(6, false);
    SetChecked(7, true);
  } else if (cmd == platform::FourChar("dg08")) {
    Enable(9, Checked(8));
    Enable(10, Checked(8));
  } else if (cmd == platform::FourChar("dg09")) {
    SetChecked(10, false);
    SetChecked(9, true);
  } else if (cmd == platform::FourChar("dg10")) {
    SetChecked(9, false);
    SetChecked(10, true);
  } else {
    return false;
  }
  return true;
}

TDPDataObject TDPDialog::ReadControls() const {
  // Starts from the present record, so values without a control in this dialog, such as the image
  // options in the defaults dialog, survive.
  TDPDataObject r = *mRecord;
  r.mLogIntensityScale = static_cast<float>(ItemNumber(14));
  r.mCameraLength = static_cast<float>(ItemNumber(12));
  r.mShowAperture = Checked(3);
  r.mShowIndices = Checked(5);
  r.mSpotSize = static_cast<float>(ItemNumber(13));
  r.mShowSpacings = Checked(8);
  r.mUseOwnGMax = Checked(16);
  r.mGMax = static_cast<float>(ItemNumber(15));
  r.mShowLaueCircle = Checked(4);
  r.mGaussianSpots = Checked(11);
  r.mThreeIndices = Checked(7);
  r.mSpacingAsD = Checked(9);
  if (IsEditDialog()) {
    r.mMakeImage = Checked(35);
    const double size = ItemNumber(37);
    // Clamped before the cast, because converting a double that does not fit the integer is
    // undefined. The limits lie outside the accepted 1 to 8192, so an entry of 9e9 becomes 1000000
    // and does not turn into a valid size.
    r.mImageSize = static_cast<std::int32_t>(std::clamp(size, -1.0, 1.0e6));
    r.mImageGMax = static_cast<float>(ItemNumber(38));
    r.mMakeTable = Checked(36);
  }
  return r;
}

// Returns 0 to accept, or the number of the item at fault after showing the message. The first
// failing test decides: if camera length and spot size are both 0, the answer is 12. What none of
// the tests explains is put down to the image size, item 37.
short TDPDialog::VerifyInput() {
  const TDPDataObject r = ReadControls();
  const std::string problem = CheckDPOptions(r);
  if (problem.empty()) return 0;
  PutMessage(problem);
  if (!(r.mCameraLength > 0 && r.mCameraLength <= kLargestCameraLength)) return 12;
  if (!(r.mSpotSize > 0)) return 13;
  if (!(r.mGMax > 0)) return 15;
  if (!(r.mImageGMax > 0)) return 38;
  return 37;
}

// The one place where the dialog writes to the caller's record, which is replaced as a whole.
void TDPDialog::CollectDialogInput() { *mRecord = ReadControls(); }

bool RunDPDefaultsDialog(TDPDataObject& record) {
  TDPDialog dialog(&record);
  return dialog.DoModal() == 1;
}

bool RunEditDPDialog(TDPDataObject& record) {
  TEditDPDialog dialog(&record);
  return dialog.DoModal() == 1;
}

namespace {

// A shaded spot: its bytes through the oval of its square, one row span at a time.
void PaintDPSpotTile(platform::TPort& port, const TDPSpotTile& tile) {
  const platform::ColorTable* table = GetAppColorTable();
  // Without a colour table neither the spot nor its selection frame is drawn.
  if (!table) return;
  const std::int32_t w = tile.rect.Width(), h = tile.rect.Height();
  const double a = w / 2.0, b = h / 2.0;
  for (std::int32_t j = 0; j < h; ++j) {
    // Takes the row at its pixel centre, scaled so that the oval runs from -1 to 1. In a 10 by 10
    // tile, row 0 has y = -0.9 and a half width of 2.18, so columns 3 to 6 are copied.
    const double y = (j + 0.5 - b) / b;
    if (y * y >= 1) continue;
    const double half = a * std::sqrt(1 - y * y);
    const auto i0 = static_cast<std::int32_t>(std::lround(a - half));
    const auto i1 = static_cast<std::int32_t>(std::lround(a + half));
    if (i1 <= i0) continue;
    const platform::Rect src = platform::MakeRect(i0, j, i1, j + 1);
    const platform::Rect dst = platform::MakeRect(tile.rect.left + i0, tile.rect.top + j,
                                                  tile.rect.left + i1, tile.rect.top + j + 1);
    platform::CopyIndexedPixels(tile.bytes.data(), w, h, w, *table, port, src, dst);
  }
  if (tile.selectedFrame) {
    port.ForeColor(platform::RGBColor{65535, 0, 0});
    platform::Rect inset = tile.rect;
    inset.left += 1;
    inset.top += 1;
    inset.right -= 1;
    inset.bottom -= 1;
    port.FrameOval(inset);
    // Back to black, so that what is painted next does not come out red.
    port.ForeColor(platform::kBlack);
  }
}

}  // namespace

void InstallDiffractionPatternWindowHooks() {
  TDiffractionPatternHooks hooks;
  hooks.runEditDialog = [](TDPDataObject& record) { return RunEditDPDialog(record); };
  hooks.setMenuText = [](std::uint32_t command, const char* text) {
    if (platform::HasMenuCommand(command)) platform::SetMenuCommandText(command, text);
  };
  hooks.drawPattern = [](TDiffractionPattern& pattern, platform::TPort& port) {
    const TDPDrawing drawing = pattern.Layout(port.Bounds());
    // The tiles go first; painted later, they would cover the geometry's marks.
    for (const TDPSpotTile& tile : drawing.tiles) PaintDPSpotTile(port, tile);
    PaintPatternGeometry(port, drawing.geometry);
  };
  hooks.trackMouse = [](TDiffractionPattern&, const std::function<void(platform::Point)>& step) {
    TrackMouseMoves(gDisplayWindow, step);
  };
  hooks.updateWindow = [](TDiffractionPattern&, const platform::Rect& area) {
    if (!gDisplayWindow) return;
    gDisplayWindow->Update(area.IsEmpty() ? gDisplayWindow->GetDrawingBounds() : area);
  };
  hooks.showImage = [](std::unique_ptr<TImage> image, const char* name) {
    // If no window opens, the unique_ptr still owns the image and deletes it on return.
    image->SetName(name);
    image->Display(nullptr, nullptr);
    // The window that opened for it owns it from now on.
    if (image->GetWindow() != nullptr) static_cast<void>(image.release());
  };
  // The magnifying glass zooms out with Option and in larger steps with Shift.
  hooks.modifiers = [] {
    const platform::TModifiers keys = platform::ModifiersNow();
    // The flags combine, so both keys together set both bits.
    return (keys.shift ? kDPShiftKey : 0u) | (keys.option ? kDPOptionKey : 0u);
  };
  InstallDiffractionPatternHooks(std::move(hooks));
}

// Turns the program-wide output settings into flags. The first two hold only for the value 1, the
// last two for anything but 0: a 2 gives false for quantity but true for indexChoice.
TDPFileOptions DPFileOptionsFromOutputOptions() {
  TDPFileOptions o;
  o.intensity = gPrintFileOptionRec.quantity == 1;
  o.degrees = gPrintFileOptionRec.phaseInDegrees == 1;
  o.threeIndices = gPrintFileOptionRec.indexChoice != 0;
  o.scaledIntegers = gPrintFileOptionRec.integerOutput != 0;
  return o;
}

