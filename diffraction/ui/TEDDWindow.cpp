/*
 * Draws a diffraction pattern with its marks and passes clicks and control commands on to
 * mAnalysis, which does the computing. The enabled controls lead through the steps: three spots
 * are marked by mouse, DefineLattice reads their indices, FindPeaks has the spots found, and
 * 'dg44', 'dg45' and 'dg54' make tables and a picture of the result. Pan and zoom live in
 * mImageCenterH, mImageCenterV and mImageZoom; ComputeDisplayRect turns them into mDisplayRect,
 * through which drawing and clicks convert their coordinates. Draw reads the overlays afresh from
 * mAnalysis, so a change shows once it is called.
 */
#include "diffraction/ui/TEDDWindow.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>

#include "imagewindow/ImageWindowGeometry.h"
#include "cip/DiffractionPatternSynthesis.h"
#include "cip/TDiffractionPeaks.h"
#include "cip/ui/LatticeGridDrawing.h"
#include "cip/ui/TAmplitudeResidualTable.h"
#include "cip/ui/TDiffractionDataTable.h"
#include "crystal/PlaneGroup.h"
#include "peaks/ui/TSelectLatticeDialog.h"
#include "app/FieldNumber.h"
#include "app/ToolTypes.h"
#include "app/UserMessages.h"
#include "app/ui/TNibDialog.h"
#include "app/ui/ApplicationFunctions.h"
#include "app/ui/TSelection.h"
#include "image/ImageServices.h"
#include "image/TImage.h"
#include "imagewindow/ImageCommandTable.h"
#include "imagewindow/TImageWindow.h"
#include "numeric/Rounding.h"
#include "platform/ui/Events.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"
#include "platform/ui/SystemBeep.h"
#include "diffraction/ui/TPeakMotifDialog.h"

namespace {

using platform::FourChar;

// Two decimals for the lattice fields; snprintf cuts longer text at 31 characters instead of
// overrunning the buffer.
std::string EDDNumber(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

// Opens a new image window on a picture the analysis made.
void ShowEDDImage(const TArray& pixels, const std::string& name, bool reciprocal) {
  auto image = std::make_unique<TImage>(pixels);
  image->SetName(name);
  if (reciprocal) image->mIsRealSpace = false;
  // The pointer is released before the call, so nothing in this function deletes the image once it
  // is displayed.
  image.release()->Display(nullptr, nullptr);
}

// Indexed by spot number from 0, with 16-bit channels: red, blue and green for the spots labelled
// 1, 2 and 3.
constexpr platform::RGBColor kSpotColours[3] = {{65535, 0, 0}, {0, 0, 65535}, {0, 40000, 0}};

}  // namespace

TEDDWindow::TEDDWindow(std::unique_ptr<TImage> image)
    : TWindow("Processing1", "DPAnalysis"),
      mImage(std::move(image)),
      mAnalysis(TArray(*mImage->mData), mImage->mName) {
  // The analysis gets the dialog as a callback, so it must be set before DefineLattice or
  // FindPeaks can run.
  mAnalysis.mChooseUnitCell = RunSelectLatticeDialog;
  // The starting control values agree with the members' initial values: 56 and 66 with mShowPeaks
  // and mShowLattice on, 72 with mShowAverageMotif off. Items 46 and 47 have no member and are
  // read when a command needs them.
  SetControlValue(46, 1);
  SetControlValue(47, 1);
  SetControlValue(72, 0);
  SetControlValue(56, 1);
  SetControlValue(66, 1);
  SetDialogItemText(70, "0.50");
  // These come on as the work proceeds: 22 when three spots are marked, 4, 34, 66 and 67 in
  // DefineLattice, 44, 45, 52, 54, 56 and 57 in FindPeaks. The group 68, 78, 70, 71, 73 follows
  // the switch 77 instead.
  EnableControls({22, 66, 67, 34, 56, 57, 44, 45, 54, 52, 4, 68, 78, 70, 71, 73}, false);
  Show();
  // The layout places the image area only once the window is shown.
  FetchImageArea();
  Draw();
}

// Puts the image centre back in the middle of the area, which drops any panning, but keeps
// mImageZoom. Without a platform window the former area stays in use.
void TEDDWindow::FetchImageArea() {
  if (platform::TPlatformWindow* w = PlatformWindow()) mImageArea = w->ControlBounds(platform::QrvsId(2));
  mImageCenterH = (mImageArea.left + mImageArea.right) / 2;
  mImageCenterV = (mImageArea.top + mImageArea.bottom) / 2;
  ComputeDisplayRect();
}

void TEDDWindow::Activated() {
  TWindow::Activated();
  DrawImageDisplaySettings(mImage.get(), true);
}

void TEDDWindow::Select() {
  TWindow::Select();
  DrawImageDisplaySettings(mImage.get(), true);
}

void TEDDWindow::Resized() {
  FetchImageArea();
  TWindow::Resized();
  Draw();
}

// Changes the zoom and centre only; mDisplayRect follows at the next Draw, which computes it
// again.
void TEDDWindow::ResetPanAndZoom() {
  mImageZoom = 1;
  mImageCenterH = (mImageArea.left + mImageArea.right) / 2;
  mImageCenterV = (mImageArea.top + mImageArea.bottom) / 2;
  TWindow::ResetPanAndZoom();
}

// Defined here, where TImage is a complete type: the header only declares it, and unique_ptr needs
// the full type to delete it.
TEDDWindow::~TEDDWindow() = default;

void TEDDWindow::EnableControls(std::initializer_list<int> ids, bool enable) {
  for (int id : ids) enable ? EnableControlByID(platform::QrvsId(id)) : DisableControlByID(platform::QrvsId(id));
}

// Derives mDisplayRect from the area, image size, zoom and centre. When no rectangle comes back,
// the last one is kept, so the point conversions go on using it.
void TEDDWindow::ComputeDisplayRect() {
  if (const auto shown = imagewindow::FittedImageRect(mImageArea, mImage->mData->mWidth, mImage->mData->mHeight, mImageZoom,
                                                      mImageCenterH, mImageCenterV))
    mDisplayRect = *shown;
}

// Relies on mDisplayRect as last computed, so after a change of zoom or centre ComputeDisplayRect
// has to run before this or its inverse, PortPtToImagePt, is used.
void TEDDWindow::ImagePtToPortPt(float x, float y, float& h, float& v) const {
  imagewindow::ImagePointInView(mDisplayRect, mImage->mData->mWidth, mImage->mData->mHeight, x, y, h, v);
}

void TEDDWindow::PortPtToImagePt(float h, float v, float& x, float& y) const {
  imagewindow::ViewPointInImage(mDisplayRect, mImage->mData->mWidth, mImage->mData->mHeight, h, v, x, y);
}

// Paints from back to front: grey frame, image, marked spots, lattice rows, found peaks. An empty
// image area, as before the layout has placed it, leaves just the base window's drawing.
void TEDDWindow::Draw() {
  TWindow::Draw();
  platform::TPlatformWindow* w = PlatformWindow();
  if (!w || mImageArea.IsEmpty()) return;
  platform::TPort& port = w->Port();
  platform::Rect frame = mImageArea;
  // One pixel larger on each side, so the frame lies outside the area that is erased below and
  // survives it.
  frame.left -= 1, frame.top -= 1, frame.right += 1, frame.bottom += 1;
  port.ForeColor(platform::RGBColor{40000, 40000, 40000});
  port.FrameRect(frame);
  port.ForeColor(platform::kBlack);
  // A zoomed or panned image can reach beyond its area; the clip keeps it and the markers off the
  // controls around it.
  port.ClipRect(mImageArea);
  port.EraseRect(mImageArea);
  // The magnifying glass, the hand and ResetPanAndZoom alter only zoom and centre, so the
  // rectangle must be renewed before the image and the overlays use it.
  ComputeDisplayRect();
  mImage->Draw(port, mDisplayRect, false);
  // Squares a point given in image pixels. The half side is in port pixels, so markers keep their
  // size at any zoom: 5 gives a square 10 wide. platform::Rect takes top, left, bottom, right.
  const auto box = [&](float x, float y, int half) {
    float h = 0, v = 0;
    ImagePtToPortPt(x, y, h, v);
    const int ih = int(std::lround(h)), iv = int(std::lround(v));
    port.FrameRect(platform::Rect{iv - half, ih - half, iv + half, ih + half});
  };
  for (int i = 0; i < 3; ++i) {
    const TMarkedSpot& s = mAnalysis.Spots()[std::size_t(i)];
    if (!s.marked) continue;
    port.ForeColor(kSpotColours[i]);
    box(s.x, s.y, 5);
    // Each marker carries its spot's number.
    float h = 0, v = 0;
    ImagePtToPortPt(s.x, s.y, h, v);
    // Seven pixels to the right clears the square, whose side lies 5 from the spot.
    port.MoveTo(std::int32_t(std::lround(h)) + 7, std::int32_t(std::lround(v)) - 5);
    port.DrawString(std::to_string(i + 1));
  }
  if (const TLattice* l = mAnalysis.Lattice(); l && mShowLattice) {
    // The lattice rows along u and v through the points inside the image.
    port.ForeColor(platform::RGBColor{0, 50000, 50000});
    DrawLatticeRows(port, *l, float(mImage->mData->mWidth), float(mImage->mData->mHeight),
                    [this](float x, float y, float& h, float& v) { ImagePtToPortPt(x, y, h, v); });
  }
  if (const TPeakList* peaks = mAnalysis.Peaks(); peaks && mShowPeaks) {
    for (const TPeak& p : peaks->peaks) {
      // Yellow for status 0, green for status 1, red for any other value.
      port.ForeColor(p.status == 0 ? platform::RGBColor{65535, 65535, 0}
                     : p.status == 1 ? platform::RGBColor{0, 65535, 0}
                                    : platform::RGBColor{65535, 0, 0});
      box(float(numeric::near(p.x)), float(numeric::near(p.y)), 3);
    }
  }
  port.ForeColor(platform::kBlack);
  // Opens the clip to the whole port again; otherwise later drawing outside the image area would
  // be cut off.
  port.ClipRect(port.Bounds());
}

// Turns the click into image pixels and lets the effective tool act on it. Tools that act end in
// one common Draw, also after a refused click. Clicks outside the area go to the base window; its
// left and top edges count as inside, its right and bottom edges do not.
bool TEDDWindow::DoMouseDownInContent(const platform::TMouseEvent& event) {
  DrawImageDisplaySettings(mImage.get(), true);
  const platform::Point where = event.where;
  if (where.h < mImageArea.left || where.h >= mImageArea.right || where.v < mImageArea.top || where.v >= mImageArea.bottom)
    return TWindow::DoMouseDownInContent(event);
  float x = 0, y = 0;
  PortPtToImagePt(float(where.h), float(where.v), x, y);
  switch (EffectiveTool()) {
    case Tool::kMarkSpot1:
    case Tool::kMarkSpot2:
    case Tool::kMarkSpot3: {
      // The first three enumerators double as spot indices 0 to 2, so their values must stay as
      // they are. EffectiveTool returns mTool itself for these cases, which makes reading mTool
      // here equivalent.
      const int i = static_cast<int>(mTool);
      // A refused spot leaves the same tool current, so the user can click again.
      if (!mAnalysis.MarkSpot(i, x, y)) {
        platform::Beep();
        break;
      }
      if (mAnalysis.AllSpotsMarked()) EnableControls({22}, true);
      // Moves on to the next spot: 0 leads to 1 and 1 to 2. After 2 comes kNone, which hands the
      // choice to the program's palette.
      mTool = i < 2 ? static_cast<Tool>(i + 1) : Tool::kNone;
      break;
    }
    case Tool::kMagnify: {
      const bool option = event.modifiers.option, shift = event.modifiers.shift;
      // The zoom is divided by q, so q below 1 enlarges. A plain click enlarges by 1.1, Shift by
      // 2; Option shrinks by the same steps.
      const float q = option ? (shift ? 2.0f : 1.1f) : (shift ? 0.5f : 1 / 1.1f);
      mImageZoom /= q;
      const int ah = (mImageArea.left + mImageArea.right) / 2, av = (mImageArea.top + mImageArea.bottom) / 2;
      // Scales the centre's distance from the middle of the area with the image, so what is in the
      // middle of the view stays there, wherever the click fell. With the middle at 200, the image
      // centre at 300 and q 0.5, the new centre is 200 + 100 / 0.5 = 400.
      mImageCenterH = std::int16_t(float(ah) + float(mImageCenterH - ah) / q);
      mImageCenterV = std::int16_t(float(av) + float(mImageCenterV - av) / q);
      break;
    }
    case Tool::kHand: {
      // The image follows the mouse while the button is down.
      platform::Point last = where;
      if (platform::TPlatformWindow* w = PlatformWindow())
        platform::TrackMouse(*w, [&](platform::Point p) {
          // Adds just the step since the last report, hence the update of last below: moves to 10
          // and then 13 add 3 the second time, not 13.
          mImageCenterH += p.h - last.h;
          mImageCenterV += p.v - last.v;
          last = p;
          Draw();
        });
      break;
    }
    case Tool::kAddPeak:
      if (!mAnalysis.IncludePeakAt(x, y)) platform::Beep();
      break;
    case Tool::kExcludePeak:
      if (!mAnalysis.ExcludePeakAt(x, y)) platform::Beep();
      break;
    // The arrow, or no tool at all, uses up the click without a redraw.
    default: return true;
  }
  Draw();
  return true;
}

// Only kNone defers to the program's palette. kArrow counts as a tool of this window, so choosing
// it switches the program's magnifying glass and hand off here.
TEDDWindow::Tool TEDDWindow::EffectiveTool() const {
  if (mTool != Tool::kNone) return mTool;
  switch (GetToolIndex()) {
    case kMagnifyingGlassTool: return Tool::kMagnify;
    case kHandTool: return Tool::kHand;
    default: return Tool::kNone;
  }
}

void TEDDWindow::SelectCursor() {
  platform::TPlatformWindow* w = PlatformWindow();
  if (w == nullptr) return;
  const platform::Point mouse = platform::GetMouse(*w);
  if (!mImageArea.Contains(mouse)) return w->SetCursor(platform::CursorShape::Arrow);
  switch (EffectiveTool()) {
    case Tool::kMarkSpot1:
    case Tool::kMarkSpot2:
    case Tool::kMarkSpot3: return w->SetCursor(platform::CursorShape::MarkSpot);
    case Tool::kMagnify:
      // Agrees with the click handling, where Option makes q greater than 1 and so shrinks the
      // image.
      return w->SetCursor(platform::OptionKeyDown() ? platform::CursorShape::ZoomOut : platform::CursorShape::ZoomIn);
    case Tool::kHand: return w->SetCursor(platform::CursorShape::OpenHand);
    case Tool::kArrow:
    case Tool::kNone: return w->SetCursor(platform::CursorShape::Arrow);
    default: return;
  }
}

// Fills the lattice fields from the current figures, or with dashes when there is no lattice; to
// be called after the lattice is defined, refined or removed.
void TEDDWindow::ShowLatticeTexts() {
  if (!mAnalysis.Lattice()) {
    for (int id : {17, 18, 23, 24, 21, 27}) SetDialogItemText(id, " -");
    return;
  }
  const TEDDLatticeFigures f = mAnalysis.LatticeFigures();
  SetDialogItemText(17, EDDNumber(f.uLength));
  SetDialogItemText(18, EDDNumber(f.vLength));
  SetDialogItemText(21, EDDNumber(f.gamma));
  SetDialogItemText(27, EDDNumber(f.supplement));
  SetDialogItemText(23, EDDNumber(f.widthRatio));
  SetDialogItemText(24, EDDNumber(f.heightRatio));
}

// Reads the three index pairs from items 11 to 16, stores them and has the analysis build the
// lattice. All six are checked before the first is stored, so a bad entry leaves the earlier
// indices untouched.
void TEDDWindow::DefineLattice() {
  int indices[6];
  for (int i = 0; i < 6; ++i) {
    const std::optional<double> typed =
        TypedNumber(*this, 11 + i, -1000, 1000, true, "The indices of the spots take whole numbers from -1000 to 1000");
    if (!typed) return;
    indices[i] = int(*typed);
  }
  // Consecutive items make one pair: spot 0 takes items 11 and 12, spot 2 takes items 15 and 16.
  for (int i = 0; i < 3; ++i) mAnalysis.SetSpotIndices(i, indices[2 * i], indices[2 * i + 1]);
  EnableControls({4, 34, 66, 67}, true);
  if (!mAnalysis.DefineLattice()) return;
  // Shows the new lattice even if the rows were switched off before, and sets the checkbox to
  // match.
  mShowLattice = true;
  SetControlValue(66, 1);
  // The plane groups the refined cell suits; p1 always stays.
  if (platform::TPlatformWindow* w = PlatformWindow()) {
    const TLattice& l = *mAnalysis.Lattice();
    const std::array<bool, 22> suits = PlaneGroupsSuitingLattice(l.u.x, l.u.y, l.v.x, l.v.y);
    // Popup items count from 1 and the array from 0, so item 2 reads suits[1]. The loop starts at
    // 2 to leave item 1, p1, enabled.
    for (int item = 2; item <= 22; ++item) w->EnablePopupItem(platform::QrvsId(52), item, suits[std::size_t(item - 1)]);
  }
  ShowLatticeTexts();
  Draw();
}

// Runs the peak search with the R-factor limit typed in item 70, then opens the controls that work
// on its result. Any finite float is accepted as the limit; if the entry or the search fails, the
// controls stay as they were.
void TEDDWindow::FindPeaks() {
  const std::optional<double> typed =
      TypedNumber(*this, 70, -std::numeric_limits<float>::max(), std::numeric_limits<float>::max(), false,
                  "The minimum R-factor must be a number");
  if (!typed || !mAnalysis.FindDiffractionPeaks(float(*typed))) return;  // the analysis said why
  // Reads the option back after the search, so the checkbox shows the value the analysis now
  // holds.
  SetControlValue(76, mAnalysis.mOptions.mUseAllDiffractionSpots ? 1 : 0);
  EnableControls({22}, false);
  EnableControls({56, 57, 44, 45, 52, 54}, true);
  // Writes the figures again, as the search may have altered the lattice.
  ShowLatticeTexts();
  if (mShowAverageMotif && mAnalysis.PeakShape()) {
    TArray shape(*mAnalysis.PeakShape());
    // Eight times per side is the 800 percent named in the title.
    shape.ReSize(shape.mWidth * 8, shape.mHeight * 8);
    ShowEDDImage(shape, "Average Peak Shape (800 perc.) of " + mAnalysis.Name(), false);
  }
  Draw();
}

// Maps the control commands to the steps above. Commands that only store an option return false,
// the ones that carry out an action return true, and unknown ones go to the base window.
bool TEDDWindow::HandleCommand(std::uint32_t cmd) {
  switch (cmd) {
    case FourChar("clos"): OnCommandClose(); return true;
    case FourChar("d401"): SetTool(Tool::kMarkSpot1); return true;
    case FourChar("d402"): SetTool(Tool::kMarkSpot2); return true;
    case FourChar("d403"): SetTool(Tool::kMarkSpot3); return true;
    case FourChar("d404"): SetTool(Tool::kArrow); return true;
    case FourChar("d405"): SetTool(Tool::kMagnify); return true;
    case FourChar("d406"): SetTool(Tool::kHand); return true;
    case FourChar("d074"): SetTool(Tool::kAddPeak); return true;
    case FourChar("d075"): SetTool(Tool::kExcludePeak); return true;
    case FourChar("dg04"):
      if (const TLattice* l = mAnalysis.Lattice()) {
        const long W = mImage->mData->mWidth, H = mImage->mData->mHeight;
        // No side means no square can be cut around the lattice origin, and the command then does
        // nothing.
        if (const std::optional<long> side = CenteredImageSide(l->origin.x, l->origin.y, W, H)) {
          std::unique_ptr<TImage> cut = mImage->Extract(l->origin.x, l->origin.y, *side, *side);
          if (cut) {
            cut->SetName("Centered " + mAnalysis.Name());
            cut.release()->Display(nullptr, nullptr);
          }
        }
      }
      return true;
    case FourChar("dg22"): DefineLattice(); return true;
    case FourChar("dg34"): FindPeaks(); return true;
    case FourChar("dg44"):
      // The same group and the same state of item 46 go to the analysis and to the table, so the
      // table is told how its reflections were made.
      if (const auto reflections = mAnalysis.SymmetrizedReflections(mPlaneGroup, GetControlValue(46) != 0))
        OpenDiffractionDataTable(std::string("Symmetrized reflections [") +
                                     std::string(PlaneGroupSettingOfCode(mPlaneGroup).symbol) + "] for " +
                                     mAnalysis.Name(),
                                 *reflections, mPlaneGroup, GetControlValue(46) != 0);
      return true;
    case FourChar("dg45"):
      if (const auto residuals = mAnalysis.AmplitudeResiduals(GetControlValue(46) != 0)) {
        const auto phases = mAnalysis.PhaseResiduals();
        // Phase residuals are optional: the table gets a null pointer when there are none.
        OpenAmplitudeResidualTable(*residuals, phases ? &*phases : nullptr);
      }
      return true;
    // Keeps the code within the 22 plane group settings that DefineLattice also counts; a popup
    // value of 0 becomes 1.
    case FourChar("dg52"): mPlaneGroup = std::clamp(GetControlValue(52), 1, 22); return true;
    case FourChar("dg54"):
      if (std::optional<TArray> pattern = mAnalysis.SymmetrizedPatternImage(mPlaneGroup, GetControlValue(47) != 0)) {
        ShowEDDImage(*pattern,
                     std::string("Symmetrized [") + std::string(PlaneGroupSettingOfCode(mPlaneGroup).symbol) +
                         "] Pattern of " + mAnalysis.Name(),
                     true);
        EnableControls({56, 57}, true);
      }
      return true;
    case FourChar("dg56"):
      // Without peaks the checkbox is not read, and mShowPeaks keeps its value.
      if (mAnalysis.Peaks()) {
        mShowPeaks = GetControlValue(56) != 0;
        Draw();
      }
      return true;
    case FourChar("dg57"):
      // Goes back to the state before FindPeaks: item 34 can start a new search, and the controls
      // that need its result go off. The lattice stays.
      mAnalysis.DeleteDiffractionPeaks();
      EnableControls({34}, true);
      EnableControls({56, 57, 52, 44, 45, 54}, false);
      Draw();
      return true;
    case FourChar("dg66"):
      mShowLattice = GetControlValue(66) != 0;
      if (mAnalysis.Lattice()) Draw();
      return true;
    case FourChar("dg67"):
      if (mAnalysis.Lattice()) {
        // Removing the lattice also closes the controls of the peak steps, which build on it.
        // DefineLattice turns mShowLattice on again.
        mAnalysis.RemoveLattice();
        mShowLattice = false;
        SetControlValue(66, 0);
        EnableControls({4, 66, 67, 34, 56, 57, 52, 44, 45, 54}, false);
        ShowLatticeTexts();
        Draw();
      }
      return true;
    case FourChar("dg68"): mAnalysis.mOptions.mIntensityMeasurementMethod = GetControlValue(68); return false;
    case FourChar("dg71"): mAnalysis.mOptions.mPeakCriteria = GetControlValue(71); return false;
    case FourChar("dg72"):
      mShowAverageMotif = GetControlValue(72) != 0;
      // With a peak shape at hand the picture opens at once; otherwise the flag waits for the next
      // FindPeaks.
      if (mShowAverageMotif && mAnalysis.PeakShape()) {
        TArray shape(*mAnalysis.PeakShape());
        shape.ReSize(shape.mWidth * 8, shape.mHeight * 8);
        ShowEDDImage(shape, "Average Peak Shape (800 perc.) of " + mAnalysis.Name(), false);
      }
      return false;
    case FourChar("dg73"): RunPeakMotifDialog(mAnalysis.mOptions); return false;
    case FourChar("dg76"): mAnalysis.mOptions.mUseAllDiffractionSpots = GetControlValue(76) != 0; return false;
    case FourChar("dg77"): EnableControls({68, 78, 70, 71, 73}, GetControlValue(77) != 0); return false;
    default: return TWindow::HandleCommand(cmd);
  }
}

// The window works on a copy, so its analysis is separate from the source window's image. A window
// without an image counts the command as handled and opens nothing.
void InstallEDDWindowCommand() {
  InstallImageCommand(FourChar("dpqn"), [](TImageWindow& window) {
    const TImage* image = window.Image();
    if (!image) return true;
    std::unique_ptr<TImage> copy;
    if (const TSelection* s = window.Selection()) {
      // The crop rectangle is given in the order top, left, bottom, right.
      numeric::Rect r{s->mSelectionRect.top, s->mSelectionRect.left, s->mSelectionRect.bottom, s->mSelectionRect.right};
      copy = std::make_unique<TImage>(*image, &r);
    } else {
      copy = std::make_unique<TImage>(*image);
    }
    copy->SetName(image->mName);
    // No owner is kept here, since the window has to outlive this handler.
    new TEDDWindow(std::move(copy));
    return true;
  });
}
