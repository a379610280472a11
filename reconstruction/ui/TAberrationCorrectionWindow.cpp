/*
 * Runs the window in which the aberrations of an exit wave are corrected by hand. The numbers live
 * in the model mCorrection: typing, arrow keys and loaded files change it, and ShowPanes then
 * brings its amplitude and phase into the pane images and repaints. The propagated image is a
 * third, optional result, computed while checkbox 202 is on. Messages from the source window lead
 * to a new working area or to closing, and after closing begins mSource is null, so code that uses
 * it tests it first.
 */
#include "reconstruction/ui/TAberrationCorrectionWindow.h"

#include "app/FieldNumber.h"
#include "app/ui/TNibDialog.h"
#include "app/FileSaving.h"
#include "app/TMessage.h"
#include "app/UserMessages.h"
#include "app/ui/FilePanels.h"
#include "app/ui/TSelection.h"
#include "app/ui/ToolPalette.h"
#include "image/TImage.h"
#include "imagewindow/TImageWindow.h"
#include "imagewindow/TLineTrace.h"
#include "platform/TickClock.h"
#include "platform/WholeFile.h"
#include "platform/ui/Commands.h"
#include "platform/ui/PlatformWindow.h"
#include "reconstruction/TIERecord.h"
#include "reconstruction/ui/SeriesImageView.h"
#include "platform/FormatText.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cmath>
#include <limits>
#include <optional>

using platform::FourChar;

namespace {

// The widest defocus and defocus step the propagation fields take [Å].
constexpr double kLargestDefocus = 1.0e9;
// Both messages spell out the limits in words, so they must be changed together with
// kLargestDefocus.
constexpr const char* kDefocusMessage = "The propagation defocus must lie from -1e9 to 1e9 Å";
constexpr const char* kDefocusStepMessage =
    "The step of the propagation defocus must be a whole number from 1 to 1e9 Å";

}  // namespace

namespace aberration_window {

// Radio item of each correction, in the order of AberrationTerm; value and step items follow it.
constexpr std::array<int, kAberrationTermCount> kRadio{2, 5, 8, 11, 14, 17, 20, 40, 43};

// The correction chosen last, kept for the next window.
int gACSelectedControl = 2;

// Each correction owns three items in a row, starting at its radio item. Item 9 lies in 8 to 10
// and gives the third term; item 23 lies in no group and gives nothing.
std::optional<AberrationTerm> TermOfItem(int item) {
  for (int t = 0; t < kAberrationTermCount; ++t)
    if (item >= kRadio[std::size_t(t)] && item <= kRadio[std::size_t(t)] + 2) return AberrationTerm(t);
  return std::nullopt;
}

// Reads the item number out of a command of the form 'dg' and two digits: 'dg24' gives 24. Other
// commands, such as 'd202', give −1, which belongs to no correction.
int CommandItem(std::uint32_t cmd) {
  const char c0 = char(cmd >> 24), c1 = char(cmd >> 16), c2 = char(cmd >> 8), c3 = char(cmd);
  if (c0 != 'd' || c1 != 'g' || c2 < '0' || c2 > '9' || c3 < '0' || c3 > '9') return -1;
  return (c2 - '0') * 10 + (c3 - '0');
}

std::unique_ptr<TImage> ImageOf(const TArray& values) {
  auto image = std::make_unique<TImage>(values);
  image->mData->ResetStatistics();
  return image;
}

// The central half of an image: minimum, maximum and standard deviation.
struct CentralStatistics {
  float minimum, maximum, deviation;
};
// Takes a real array, one float per pixel. A side of 256 is read from 64 to 191. If a side is too
// short to have a central half, as with a side of 1, nothing is counted and all three results are
// 0.
CentralStatistics Central(const TArray& a) {
  const long w = a.mWidth, h = a.mHeight;
  double sum = 0, sum2 = 0;
  float lo = 0, hi = 0;
  long count = 0;
  for (long y = h / 4; y < 3 * h / 4; ++y)
    for (long x = w / 4; x < 3 * w / 4; ++x) {
      const float v = a.mData[x + y * w];
      // The first pixel seeds both limits; starting from 0 would give a wrong minimum for an image
      // that lies wholly above 0.
      lo = count == 0 ? v : std::min(lo, v);
      hi = count == 0 ? v : std::max(hi, v);
      sum += v, sum2 += double(v) * v, ++count;
    }
  const double mean = count > 0 ? sum / double(count) : 0;
  // Rounding can make the mean square fall slightly below the squared mean when the values are
  // nearly equal; the clamp keeps the square root from returning NaN.
  return {lo, hi, float(count > 0 ? std::sqrt(std::max(0.0, sum2 / double(count) - mean * mean)) : 0)};
}

}  // namespace aberration_window

// The source window and its image are used untested, so the caller must have checked them, as
// ApplyAberrationCorrectionPhasePlate does.
TAberrationCorrectionWindow::TAberrationCorrectionWindow(TImageWindow* source, const TMicroscope& microscope)
    : TWindow("Reconstruction", "PhasePlate"), mSource(source) {
  const TImage& image = *source->Image();
  float sampling = image.mXScale;
  // Nanometres become ångströms: 0.02 nm per pixel is 0.2 Å.
  if (image.mCalibrationUnit == CalibrationUnit::kNanometre) sampling *= 10;
  // Written as a negation so that NaN, like zero and negative scales, falls back to the sampling
  // of the shared record.
  if (!(sampling > 0)) sampling = gTIERecord.sampling;
  mCorrection = std::make_unique<TAberrationCorrectionModel>(*image.mData, sampling, microscope);
  AttachToCommander(source);
  if (source->PlatformWindow() != nullptr) SetDialogItemText(99, source->PlatformWindow()->Title());
  for (int t = 0; t < kAberrationTermCount; ++t) {
    ShowValue(AberrationTerm(t));
    ShowStep(AberrationTerm(t));
  }
  SetControlValue(204, 0);
  SetControlValue(202, 0);
  SetDialogItemText(201, "0");
  SetDialogItemText(211, "10");
  SetControlValue(aberration_window::gACSelectedControl, 1);
  if (gTIERecord.baseName == " -") {
    DisableControlByID(platform::QrvsId(29));
    DisableControlByID(platform::QrvsId(30));
  }
  // Comes after the model exists and checkbox 202 has been cleared, because it uses both. It also
  // makes the amplitude and phase images, so the panes have content before the window is shown.
  UpdateImageSelection();
  Show();
}

TAberrationCorrectionWindow::~TAberrationCorrectionWindow() = default;

// gACSelectedControl holds nothing but radio items of kRadio, so the fallback is a formality.
AberrationTerm TAberrationCorrectionWindow::SelectedTerm() const {
  return aberration_window::TermOfItem(aberration_window::gACSelectedControl).value_or(AberrationTerm::kFocusOffset);
}

void TAberrationCorrectionWindow::ShowValue(AberrationTerm t) {
  // The field shows a whole number, so its text can differ from the value held in the model by up
  // to a half.
  SetDialogItemText(aberration_window::kRadio[std::size_t(t)] + 1, platform::FormatText("%.0f", mCorrection->Value(t)));
}

void TAberrationCorrectionWindow::ShowStep(AberrationTerm t) {
  SetDialogItemText(aberration_window::kRadio[std::size_t(t)] + 2, platform::FormatText("%.0f", mCorrection->Step(t)));
}

void TAberrationCorrectionWindow::ShowInPane(std::unique_ptr<TImage>& image, const TArray& values) {
  // Both sides must agree, since this branch replaces the pixel values and leaves the image's own
  // width and height alone. A 100 × 400 result must not go into a 200 × 200 image although the
  // pixel counts match.
  if (image && image->mWidth == values.mWidth && image->mHeight == values.mHeight) {
    *image->mData = values;
    image->mData->ResetStatistics();
    image->CreateGWorld(true, false);
    // Done last, so that the profile is taken from the new values. An image without a line trace
    // is passed over.
    if (auto* trace = dynamic_cast<TLineTrace*>(image->mLineTrace.get())) trace->SetTraceData();
    return;
  }
  // The former image goes here together with its line trace, whose position belonged to the old
  // size.
  image = aberration_window::ImageOf(values);
  image->SetWindow(this);
}

// To be called after each change of the model that alters the wave; a changed step needs no call.
// Amplitude and phase are made together, and Draw relies on that: it tests the amplitude image and
// then uses both.
void TAberrationCorrectionWindow::ShowPanes() {
  using namespace aberration_window;
  ShowInPane(mAmplitudeImage, mCorrection->Amplitude());
  ShowInPane(mPhaseImage, mCorrection->Phase());
  SetDialogItemText(205, platform::FormatText("%.2f", mCorrection->AmplitudePeakWidth()));
  UpdatePropagatedImage();
  DoUpdate();
}

void TAberrationCorrectionWindow::UpdatePropagatedImage() {
  // While the box is off, an earlier image may remain in mPropagatedImage. It is neither drawn nor
  // clickable, and switching the box on computes it again.
  if (GetControlValue(202) == 0) return;
  // A defocus whose text is no number (half typed, a decimal comma) leaves the image as it is.
  const std::optional<double> defocus =
      ReadFieldNumber(GetDialogItemText(201).value_or(""), -kLargestDefocus, kLargestDefocus);
  if (!defocus) return;
  ShowInPane(mPropagatedImage, mCorrection->PropagatedImage(float(*defocus)));
}

void TAberrationCorrectionWindow::Draw() {
  using namespace aberration_window;
  TWindow::Draw();
  if (PlatformWindow() == nullptr || !mAmplitudeImage) return;
  // Three images share one window, whose single zoom and pan could describe just one of them. They
  // are therefore drawn by the function that leaves both alone.
  DrawImageInPane(*this, *mAmplitudeImage, 100);
  DrawImageInPane(*this, *mPhaseImage, 101);
  if (mPropagatedImage && GetControlValue(202) != 0) DrawImageInPane(*this, *mPropagatedImage, 102);
  // The figures are taken again at each drawing and cover the central half of each side, not the
  // whole pane.
  const CentralStatistics amplitude = Central(mCorrection->Amplitude()), phase = Central(mCorrection->Phase());
  SetDialogItemText(25, platform::FormatText("%.4f", amplitude.deviation));
  SetDialogItemText(206, platform::FormatText("%.4f", amplitude.maximum));
  SetDialogItemText(26, platform::FormatText("%.3f", phase.minimum));
  SetDialogItemText(27, platform::FormatText("%.3f", phase.maximum));
  SetDialogItemText(28, platform::FormatText("%.3f", phase.maximum - phase.minimum));
}

bool TAberrationCorrectionWindow::DoMouseDownInContent(const platform::TMouseEvent& event) {
  // The click that brings the window to the front does nothing else; a trace needs a further
  // click.
  if (!IsFrontDocumentWindow()) {
    Select();
    return false;
  }
  const ToolType tool = GetCurrentTool();
  if ((tool != kPointerTool && tool != kPlotTool) || PlatformWindow() == nullptr) return false;
  int pane = 0;
  for (int id = 100; id <= 102 && pane == 0; ++id)
    if (PlatformWindow()->ControlBounds(platform::QrvsId(id)).Contains(event.where)) pane = id;
  if (pane == 0) return false;
  // With checkbox 202 off, pane 102 has no image to offer. The click is still consumed and the
  // palette still returns to the pointer.
  TImage* image = pane == 100 ? mAmplitudeImage.get()
                  : pane == 101 ? mPhaseImage.get()
                  : GetControlValue(202) != 0 ? mPropagatedImage.get()
                                              : nullptr;
  // Set around the image's handling of the click, because GetDrawingBounds, and PortBounds through
  // it, answer with this pane meanwhile. It has to return to 0 afterwards, or later callers would
  // get the pane instead of the window.
  mActivePane = pane;
  // Two clicks count as double within half the system's time: at 30 ticks, the second must come
  // less than 15 ticks after the first.
  const bool doubleClick = event.ticks - mPreviousClick < platform::DoubleClickTicks() / 2;
  if (image != nullptr) image->DoMouseDown(event.where, tool, doubleClick);
  mActivePane = 0;
  mPreviousClick = event.ticks;
  DoUpdate();
  SetCurrentTool(kPointerTool);
  return true;
}

platform::Rect TAberrationCorrectionWindow::GetDrawingBounds() const {
  if (mActivePane != 0 && PlatformWindow() != nullptr) return PlatformWindow()->ControlBounds(platform::QrvsId(mActivePane));
  return TWindow::GetDrawingBounds();
}

void TAberrationCorrectionWindow::DeleteSelectedTraces() {
  bool deleted = false;
  for (TImage* image : {mAmplitudeImage.get(), mPhaseImage.get(), mPropagatedImage.get()})
    if (image != nullptr && image->mLineTrace && image->mLineTrace->IsSelected()) {
      image->mLineTrace.reset();
      deleted = true;
    }
  if (deleted) DoUpdate();
}

// Takes the selection of the source window, lets the model turn it into a square area and cuts the
// wave there. Without a selection the model gets a null pointer and chooses the area from the
// image size alone. Does nothing once the source window or its image is gone.
void TAberrationCorrectionWindow::UpdateImageSelection() {
  if (mSource == nullptr || mSource->Image() == nullptr) return;
  const TImage& image = *mSource->Image();
  std::optional<numeric::Rect> selection;
  if (const TSelection* s = mSource->Selection()) {
    const platform::Rect& r = s->mSelectionRect;
    selection = numeric::Rect{r.top, r.left, r.bottom, r.right};
  }
  const numeric::Rect area =
      TAberrationCorrectionModel::SquareArea(selection ? &*selection : nullptr, image.mWidth, image.mHeight);
  // Mind the order of the sides: the rectangles above are filled as top, left, bottom, right,
  // while MakeRect takes left, top, right, bottom.
  const platform::Rect square = platform::MakeRect(area.left, area.top, area.right, area.bottom);
  // The source window's selection is replaced if it is absent or differs from the area used, so
  // that the user sees the true area. Should the replacement send a 'chsl' message back here, this
  // comparison ends the exchange once the two agree.
  if (!selection || selection->left != area.left || selection->top != area.top || selection->right != area.right ||
      selection->bottom != area.bottom) {
    auto moved = std::make_unique<TSelection>(square, mSource);
    moved->Select(true);
    mSource->SetSelection(std::move(moved));
    mSource->DoUpdate();
  }
  // The old side must be read before SetArea. On a change the propagated image is dropped
  // explicitly, because ShowPanes does not renew it while checkbox 202 is off or its defocus
  // cannot be read, and an image of the former size would stay.
  const long oldSide = mCorrection->Side();
  mCorrection->SetArea(area);
  if (mCorrection->Side() != oldSide) mPropagatedImage.reset();
  ShowPanes();
}

bool TAberrationCorrectionWindow::ListenToMessage(TMessage& message) {
  if (message.mId == long(FourChar("chsl"))) {
    UpdateImageSelection();
    return true;
  }
  if (message.mId == long(FourChar("clos"))) {
    // The source window is going: stop using it and close.
    NotifyCommandersOfRemoval();
    mSource = nullptr;
    // HandleCommand has no case of its own for 'clos', so TWindow carries it out. No member is
    // used after this call, since the window may be gone by then.
    HandleCommand(FourChar("clos"));
    return true;
  }
  return false;
}

// Rounds the typed defocus to a whole number before stepping: 12.6 with a step of 10 upwards gives
// 13 + 10 = 23. Near the limit the sum is held, so 999999995 plus 10 gives 1000000000. If either
// field is refused, the defocus stays as it was.
void TAberrationCorrectionWindow::StepPropagationDefocus(int direction) {
  const std::optional<double> defocus =
      TypedNumber(*this, 201, -kLargestDefocus, kLargestDefocus, false, kDefocusMessage);
  if (!defocus) return;
  const std::optional<double> step = TypedNumber(*this, 211, 1, kLargestDefocus, true, kDefocusStepMessage);
  if (!step) return;
  // The sum stays within what the field's next reading takes.
  const double stepped =
      std::clamp(double(std::lround(*defocus)) + *step * direction, -kLargestDefocus, kLargestDefocus);
  SetDialogItemText(201, std::to_string(std::lround(stepped)));
  if (GetControlValue(202) != 0) {
    UpdatePropagatedImage();
    DoUpdate();
  }
}

bool TAberrationCorrectionWindow::HandleCommand(std::uint32_t cmd) {
  using namespace aberration_window;
  const int item = CommandItem(cmd);
  // A command from a value or step item chooses its correction too: items 9 and 10 both switch on
  // radio 8.
  if (const auto term = TermOfItem(item); term && item >= 2 && item <= 45 && item != 23) {
    const int radio = kRadio[std::size_t(*term)];
    if (radio != gACSelectedControl) {
      // The old radio is switched off before the variable changes, as the variable is the record
      // of which one is on.
      SetControlValue(gACSelectedControl, 0);
      gACSelectedControl = radio;
    }
    SetControlValue(radio, 1);
    return true;
  }
  if (cmd == FourChar("dg24")) {
    ApplyCorrectionToExitWave();
    return true;
  }
  if (cmd == FourChar("dg29")) {
    GenerateFocalSeries();
    return true;
  }
  if (cmd == FourChar("dg71")) {
    // Falls back to "wave" as the stem once the source window is gone.
    const std::string name = (mSource != nullptr && mSource->Image() ? mSource->Image()->mName : "wave") + "_Aberrations.txt";
    if (const auto path = ChooseSaveFile("Save aberration correction parameters:", name, FourChar("TEXT"), FourChar("QRVS"))) SaveAberrationFile(*path);
    return true;
  }
  if (cmd == FourChar("dg72")) {
    if (const auto path = ChooseOpenFile()) LoadAberrationFile(*path);
    return true;
  }
  if (cmd == FourChar("d202")) {
    // Switched on with a defocus that is no number: say so rather than show nothing new.
    if (GetControlValue(202) != 0 &&
        !TypedNumber(*this, 201, -kLargestDefocus, kLargestDefocus, false, kDefocusMessage))
      return true;
    // Also right for switching off: the update then returns at once and the repaint leaves the
    // propagated image out.
    UpdatePropagatedImage();
    DoUpdate();
    return true;
  }
  if (cmd == FourChar("d210")) {
    // The little arrows rest at 0; the upper arrow (value 1) raises the defocus.
    const int value = GetControlValue(210);
    SetControlValue(210, 0);
    if (value != 0) StepPropagationDefocus(value);
    return true;
  }
  if (cmd == FourChar("d212")) {
    // Copies the arrows' value into the step field; DoKeyDownInControl does the reverse when a
    // step is typed, which keeps the two equal.
    SetDialogItemText(211, std::to_string(GetControlValue(212)));
    return true;
  }
  return TWindow::HandleCommand(cmd);
}

void TAberrationCorrectionWindow::DoKeyDown(const platform::TKeyEvent& key) {
  const AberrationTerm t = SelectedTerm();
  switch (key.charCode) {
    case 28:
    case 29:
      // The flag is true for the left arrow, code 28, and false for the right one, code 29. In the
      // next pair it is true for the up arrow, code 30.
      mCorrection->Nudge(t, key.charCode == 28);
      ShowValue(t);
      ShowPanes();
      return;
    case 30:
    case 31:
      mCorrection->ChangeStep(t, key.charCode == 30);
      ShowStep(t);
      return;
    case 8:
      DeleteSelectedTraces();
      return;
    case 'x':
    case 'X':
      if (key.modifiers.command) {
        DeleteSelectedTraces();
        return;
      }
      if (key.charCode == 'x') return;
      TWindow::DoKeyDown(key);
      return;
    default:
      TWindow::DoKeyDown(key);
  }
}

void TAberrationCorrectionWindow::DoKeyDownInControl(int controlId, const platform::TKeyEvent& key) {
  // The base class goes first, so that the text read below already contains the key just typed.
  TWindow::DoKeyDownInControl(controlId, key);
  // The limits are those of float, so a number that passes can be narrowed to float without
  // overflow.
  const std::optional<double> typed = ReadFieldNumber(
      GetDialogItemText(controlId).value_or(""), -std::numeric_limits<float>::max(), std::numeric_limits<float>::max());
  if (const auto term = aberration_window::TermOfItem(controlId)) {
    if (!typed) return;  // nothing changes until the field holds a number
    const auto number = float(*typed);
    const int radio = aberration_window::kRadio[std::size_t(*term)];
    // The value goes to the model at each key, but the field is not rewritten with ShowValue,
    // which would round a half-typed fraction away.
    if (controlId == radio + 1) {
      mCorrection->SetValue(*term, number);
      ShowPanes();
    } else if (controlId == radio + 2 && number >= 1) {
      // A step below 1, such as the 0 at the start of a number, is ignored and the model keeps its
      // former step.
      mCorrection->SetStep(*term, number);
    }
    return;
  }
  if (controlId == 211) {
    // The upper limit of 1e9 fits a 32-bit int, so the conversion for the arrows loses nothing. A
    // text that is not accepted leaves them unchanged.
    if (const std::optional<long> step =
            ReadFieldInteger(GetDialogItemText(211).value_or(""), 1, long(kLargestDefocus)))
      SetControlValue(212, int(*step));
    return;
  }
  if (controlId == 201 && GetControlValue(202) != 0) {
    UpdatePropagatedImage();
    DoUpdate();
  }
}

void TAberrationCorrectionWindow::ApplyCorrectionToExitWave() {
  if (mSource == nullptr || mSource->Image() == nullptr) return;
  TImage& image = *mSource->Image();
  const TArray corrected = mCorrection->CorrectedWave();
  // The corrected wave must match the image pixel for pixel in number, as it is copied over the
  // image's own data; otherwise the source stays untouched.
  if (!image.mIsComplex || image.mData->mCount != corrected.mCount) return;
  // A complex pixel takes two floats, hence the factor 2: 512 × 512 pixels are 262144 values and
  // 524288 floats.
  std::copy(corrected.mData, corrected.mData + 2 * corrected.mCount, image.mData->mData);
  // The statistics describe the old wave, so they are reset before the window rebuilds its
  // picture.
  image.mData->ResetStatistics();
  mSource->UpdateImage(false);
  mSource->DoUpdate();
}

void TAberrationCorrectionWindow::GenerateFocalSeries() {
  const auto path = ChooseSaveFile("Image Series Base name", "Series_", FourChar("BIN "), FourChar("QRVS"));
  if (!path) return;
  SetDialogItemText(30, "Creating/Saving Series...");
  WriteStatus("Creating/Saving Series...");
  // The panel made the file of the chosen name; the series files take it as their base.
  std::error_code ignored;
  // A failed removal is ignored and the series is written all the same.
  std::filesystem::remove(*path, ignored);
  // The chosen path is split into folder and base name: "/data/Series_" gives "/data" and
  // "Series_".
  mCorrection->WriteFocalSeries(gTIERecord, path->parent_path(), path->filename().string(), GetControlValue(204) != 0);
  SetDialogItemText(30, "");
  WriteStatus("IDLE");
}

bool TAberrationCorrectionWindow::SaveAberrationFile(const std::filesystem::path& path) {
  return SaveWholeFile(path, FormatAberrationFile(mCorrection->FileContents()),
                       "Unable to open the file: " + path.filename().string());
}

bool TAberrationCorrectionWindow::LoadAberrationFile(const std::filesystem::path& path) {
  // Through the whole-file reader: a named pipe or a device in the file's place is refused, not
  // waited on or read without end.
  const std::string name = path.filename().string();
  std::string why, tooLarge;
  const std::optional<std::string> text = platform::ReadWholeFileOfKind(path, kAberrationFileKind, &why, &tooLarge);
  if (!text) {
    // The message about size is a complete sentence of its own, while the other reason has to be
    // joined to the file name.
    PutMessage(tooLarge.empty() ? "Unable to open " + name + ": it " + why : tooLarge);
    return false;
  }
  std::string error;
  // The whole text is parsed before anything is applied, so a file that cannot be read or
  // understood leaves the model, the fields and the shared record as they were.
  const auto file = ParseAberrationFile(*text, name, &error);
  if (!file) {
    PutMessage(error);
    return false;
  }
  // Changes the record shared with other windows: a window opened later on an image without a
  // usable scale starts from this sampling.
  if (file->sampling > 0) gTIERecord.sampling = file->sampling;
  mCorrection->Apply(*file);
  for (int t = 0; t < kAberrationTermCount; ++t) ShowValue(AberrationTerm(t));
  SetControlValue(204, 0);
  ShowPanes();
  return true;
}

void ApplyAberrationCorrectionPhasePlate(TImageWindow* window, const TMicroscope& microscope) {
  // Guards what the constructor takes for granted, and lets real images pass without opening a
  // window or showing a message.
  if (window == nullptr || window->Image() == nullptr || !window->Image()->mIsComplex) return;
  new TAberrationCorrectionWindow(window, microscope);  // the window list owns it
}
