/*
 * Shows one crystal with OpenGL and turns mouse, key, menu and command events into changes of that
 * crystal or of the view. The crystal holds its own orientation, cells and display flags, while
 * the window holds zoom, view size, background and model-view matrix. A handler changes one of
 * these and then calls DoUpdate to redraw. Changes of zoom, cell counts or content size also pass
 * through AlignScreenAtoms, which keeps the crystal's 2-D data in step with the picture. The last
 * function hooks the window into the crystal code's redrawing, marking and opening.
 */
#include "glview/TCrystalWindow.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

#include "app/FieldNumber.h"
#include "app/ToolTypes.h"
#include "app/UserMessages.h"
#include "app/ui/ClipboardTransfer.h"
#include "app/ui/TClipBoard.h"
#include "app/ui/TNibDialog.h"
#include "app/ui/TTextWindow.h"
#include "app/ui/ToolPalette.h"
#include "crystal/CifWriter.h"
#include "crystal/CrystalUserHooks.h"
#include "glview/CrystalOpenGL.h"
#include "glview/TAtomBondDialog.h"
#include "glview/TGLCrystal.h"
#include "glview/TViewPictureWindow.h"
#include "platform/ui/Events.h"
#include "platform/ui/Menus.h"
#include "platform/ui/ModalQuestions.h"
#include "platform/ui/MovieWriter.h"
#include "platform/ui/OffscreenWorld.h"
#include "platform/ui/OpenGLSurface.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"
#include "platform/ui/Printing.h"
#include "specimen/TSpecimen.h"
#include "platform/NumberText.h"

// Shared by all crystal windows, so a step set with Option in one also governs the arrow keys in
// the others.
int TCrystalWindow::sRotationIncrement = 1;
float TCrystalWindow::sEyePosition = 0;

namespace {

// The four-character codes that HandleCommand and UpdateCommandStatus both switch on; a command
// added to one needs its case in the other.
constexpr std::uint32_t kCloseCmd = platform::FourChar("clos"), kCopyCmd = platform::FourChar("copy"),
                        kPasteCmd = platform::FourChar("past"), kPrintCmd = platform::FourChar("prnt"),
                        kSaveCmd = platform::FourChar("save"), kSaveAsCmd = platform::FourChar("svas");
// Counts the separators too, because the item states are indexed by position in the menu; it must
// be no less than the highest MenuItem value, kMovieItem = 20.
constexpr int kMenuItems = 20;

std::string TitleOr(const char* title) { return title[0] != '\0' ? std::string(title) : std::string("untitled"); }

// A zone axis of (1, 1, 0) gives "[1,1,0]"; the components are printed without decimals.
std::string SpecimenTitle(const TSpecimen& specimen) {
  char text[400];
  platform::FormatInto(text, sizeof text, "Specimen (Simulation) Unit Cell [%.0f,%.0f,%.0f] %s", specimen.mZoneAxis.x,
                       specimen.mZoneAxis.y, specimen.mZoneAxis.z, TitleOr(specimen.mTitle.data()).c_str());
  return text;
}

using Matrix = std::array<double, 16>;  // column-major, as OpenGL holds it

Matrix Identity() {
  Matrix m{};
  m[0] = m[5] = m[10] = m[15] = 1;
  return m;
}

// Returns a·b, so a point transformed by the result meets b first and a second. Element (row,
// column) lies at column · 4 + row, hence k * 4 + row for a and c * 4 + k for b.
Matrix Product(const Matrix& a, const Matrix& b) {
  Matrix r{};
  for (int c = 0; c < 4; ++c)
    for (int row = 0; row < 4; ++row) {
      double s = 0;
      for (int k = 0; k < 4; ++k) s += a[static_cast<std::size_t>(k * 4 + row)] * b[static_cast<std::size_t>(c * 4 + k)];
      r[static_cast<std::size_t>(c * 4 + row)] = s;
    }
  return r;
}

// The look-at transform of an eye at (0, 0, z) looking at the origin with +y up; the identity for
// an eye at the origin, which looks nowhere.
Matrix LookAtFrom(double z) {
  Matrix m = Identity();
  if (z == 0) return m;
  const double f = z > 0 ? -1 : 1;  // the forward direction's z
  // s = f × up = (−f, 0, 0); u = s × f = (0, 1, 0); rows s, u, −f.
  m[0] = -f;    // row 0, column 0
  // For an eye at z > 0, f is −1 and both diagonal entries are +1, leaving a pure shift. For z < 0
  // both are −1, a half turn about y that looks at the back.
  m[10] = -f;   // row 2, column 2
  // Comes to −|z| on either side: z = 0.1 gives 1 · (−0.1) and z = −0.1 gives (−1) · 0.1, so the
  // origin always lies in front of the eye.
  m[14] = (-f) * (-z);  // −(row 2 · eye)
  return m;
}

// Returns the current cascade position and moves the shared one on by 20 in each direction for the
// next window. The axes wrap separately: a horizontal 960 becomes 980, which exceeds the limit,
// and restarts at 150 while the vertical goes on.
platform::Rect CascadedBounds() {
  const platform::Point at = gImageWindowPosition;
  gImageWindowPosition.h += 20;
  gImageWindowPosition.v += 20;
  if (gImageWindowPosition.h > 960) gImageWindowPosition.h = 150;
  if (gImageWindowPosition.v > 700) gImageWindowPosition.v = 90;
  // At least as wide as the menu bar, so that no menu's title is folded behind its button.
  const int width = std::max(TCrystalWindow::kContentSize, platform::MenuBarWidth());
  return platform::MakeRect(at.h, at.v, at.h + width, at.v + TCrystalWindow::kContentSize);
}

// Used both by the dialog's field check and by ChangeCrystalUnitCells, so that either refusal
// names the same limits.
std::string UnitCellCountsMessage() {
  char text[240];
  std::snprintf(text, sizeof text,
                "The numbers of unit cells must be whole numbers of at least 1, with at most %lld cells "
                "and %lld atoms in all.",
                static_cast<long long>(TCrystal::kMaxViewCells), static_cast<long long>(TCrystal::kMaxScreenAtoms));
  return text;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Construction

// The view of a document's structure is named apart from the document's own window, which
// carries the structure's title alone.
TCrystalWindow::TCrystalWindow(const TCrystal& crystal)
    : TCrystalWindow(std::make_unique<TGLCrystal>(crystal), "Crystal Unit Cell " + TitleOr(crystal.mTitle.data())) {}

TCrystalWindow::TCrystalWindow(const TSpecimen& specimen)
    : TCrystalWindow(std::make_unique<TGLCrystal>(specimen), SpecimenTitle(specimen)) {}

// The empty title makes the private constructor take the crystal's own title, without the "Crystal
// Unit Cell" prefix.
TCrystalWindow::TCrystalWindow(std::unique_ptr<TGLCrystal> crystal)
    : TCrystalWindow(std::move(crystal), std::string()) {}

// The other constructors all end here. The base is initialized before mCrystal, so the title is
// read from the crystal before the pointer is moved away; a null pointer skips that read and is
// refused in the body.
TCrystalWindow::TCrystalWindow(std::unique_ptr<TGLCrystal> crystal, const std::string& title)
    : TOpenGLWindow(CascadedBounds(), title.empty() && crystal ? TitleOr(crystal->mTitle.data()) : title),
      mCrystal(std::move(crystal)),
      mModelView(Identity()) {
  if (!mCrystal) throw TOutOfMemory();
  mCrystal->SetWindow(this);
  const platform::Rect view = PortBounds();
  // Provisional values from the area above the status strip; AlignScreenAtoms below replaces them
  // with the whole content.
  mCrystal->mViewRect = view;
  mCrystal->mViewWidth = static_cast<std::int16_t>(view.Width());
  mCrystal->mViewHeight = static_cast<std::int16_t>(view.Height());
  float x = 0, y = 0, z = 0;
  mCrystal->GetDisplayDimensions(x, y, z);
  // Half the largest extent plus a margin of 6 Å: a block 20 Å across gives a view of ±16 Å. It
  // must be set before AlignScreenAtoms, which divides by it through PixelsPerAngstrom.
  mViewSize = 0.5 * std::max({x, y, z}) + 6;
  AlignScreenAtoms();
  DoUpdate();
}

// Works from the whole content, not PortBounds, because the OpenGL picture's scale is taken from
// the full content width too. Any change of mViewSize or mViewZoom must be followed by this call,
// or picks and marks drift off the drawn atoms.
void TCrystalWindow::AlignScreenAtoms() {
  const int w = ContentWidth(), h = ContentHeight();
  TGLCrystal& c = *mCrystal;
  // The inverse of the picture's scale: 16 pixels per Å give 0.0625 Å per pixel.
  c.mAngstromPerPixel = 1 / PixelsPerAngstrom();
  c.mViewRect = platform::MakeRect(0, 0, w, h);
  // The crystal keeps its view size in 16 bits, so larger contents are held at 32767 rather than
  // wrapping to a negative number.
  c.mViewWidth = static_cast<std::int16_t>(std::min(w, 32767));
  c.mViewHeight = static_cast<std::int16_t>(std::min(h, 32767));
  c.mPanX = c.mPanY = 0;
  // Scale, rectangle and pan are in place before the centre and the screen atoms are recomputed.
  c.SetCenter();
  c.UpdateViewAtoms();
  // Remembered so that Draw realigns only after a change of size.
  mAlignedWidth = w;
  mAlignedHeight = h;
}

void TCrystalWindow::Draw() {
  if (mCrystal && (ContentWidth() != mAlignedWidth || ContentHeight() != mAlignedHeight)) AlignScreenAtoms();
  TOpenGLWindow::Draw();
}

TCrystalWindow::~TCrystalWindow() {
  // The crystal is destroyed after this body has run, when the window is already partly gone;
  // clearing its pointer first leaves it nothing to call back into.
  if (mCrystal) mCrystal->SetWindow(nullptr);
}

platform::Rect TCrystalWindow::PortBounds() const {
  // A content of 512 leaves 497; one lower than the strip still yields a height of 1, never an
  // empty or inverted rectangle.
  const int height = std::max(ContentHeight() - kStatusStrip, 1);
  return platform::MakeRect(0, 0, ContentWidth(), height);
}

// ---------------------------------------------------------------------------------------------
// Drawing

float TCrystalWindow::PixelsPerAngstrom() const {
  // The content width spans 2 · mViewSize Å at zoom 1: 512 pixels over ±16 Å are 16 pixels per Å,
  // and zoom 2 makes that 32.
  return static_cast<float>(ContentWidth() / (2 * mViewSize) * mViewZoom);
}

void TCrystalWindow::InitializeOpenGL(int width, int height) {
  SetUpOrthographicLitView(width, height, mBackground, mViewSize, mModelView);
}

void TCrystalWindow::DrawScene() {
  if (mCrystal)
    DrawGLCrystal(*mCrystal, PixelsPerAngstrom());
  else
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// ---------------------------------------------------------------------------------------------
// Zoom, keys and mouse

void TCrystalWindow::MultiplyModelView(const Matrix& m) { mModelView = Product(mModelView, m); }

// Takes the wanted zoom itself, not a factor. Every zoom gesture comes through here, so the limits
// are enforced in this one place.
void TCrystalWindow::ZoomTo(double zoom) {
  // Clamping would let a NaN through, and it would then stay in the matrix and in every later
  // zoom.
  if (!std::isfinite(zoom)) return;
  zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
  // The matrix already contains the old zoom, so only the ratio of what was really reached is
  // multiplied in. From 4, a request for 12 is clamped to 8 and scales by 2, which keeps matrix
  // and mViewZoom in agreement.
  const double f = zoom / mViewZoom;
  Matrix scale = Identity();
  scale[0] = scale[5] = scale[10] = f;
  MultiplyModelView(scale);
  mViewZoom = zoom;
  AlignScreenAtoms();
  DoUpdate();
}

void TCrystalWindow::DoKeyDown(const platform::TKeyEvent& key) {
  // The arrows arrive as character codes 28 left, 29 right, 30 up and 31 down; other keys go to
  // the base window.
  const int c = static_cast<int>(key.charCode);
  if (c < 28 || c > 31) {
    TOpenGLWindow::DoKeyDown(key);
    return;
  }
  const bool shift = key.modifiers.shift, option = key.modifiers.option;
  const int s = sRotationIncrement;
  // Shift is tested first, so Shift with Option acts as Shift alone.
  if (shift) {
    if (c == 28 || c == 29) {
      mCrystal->SizeAtoms(c == 28);
    } else {
      sEyePosition += c == 30 ? 0.1f : -0.1f;
      MultiplyModelView(LookAtFrom(sEyePosition));
    }
  } else if (option) {
    // SetRotationIncrement holds the step at 1 or more, so repeated presses of the left arrow
    // cannot bring it to 0 or reverse the turning.
    if (c == 28) SetRotationIncrement(s - 1);
    if (c == 29) SetRotationIncrement(s + 1);
  } else {
    // The step stands in for a mouse movement in pixels: with a step of 4, the right arrow turns
    // the crystal as a drag of 4 pixels to the right would.
    const int dh = c == 28 ? -s : c == 29 ? s : 0, dv = c == 30 ? -s : c == 31 ? s : 0;
    mCrystal->Rotate(dh, dv, false);
    mCrystal->ShowInfo();
  }
  DoUpdate();
}

bool TCrystalWindow::DoMouseDownInContent(const platform::TMouseEvent& event) {
  const ToolType tool = GetCurrentTool();
  if (tool == kPointerTool || tool == kRotateTool)
    DoRotateTool();
  else if (tool == kMagnifyingGlassTool)
    DoMagnifyingGlass(event);
  // The click counts as handled under any tool, even one that does nothing here.
  return true;
}

void TCrystalWindow::DoRotateTool() {
  platform::TPlatformWindow* window = PlatformWindow();
  if (window == nullptr) return;
  // Empty until the first tracked point, which only sets the starting place; turning begins with
  // the second, by the difference between the two.
  std::optional<platform::Point> last;
  platform::TrackMouse(*window, [&](platform::Point p) {
    if (last && (p.h != last->h || p.v != last->v)) {
      mCrystal->Rotate(p.h - last->h, p.v - last->v, platform::ShiftKeyDown());
      DoUpdate();
      mCrystal->ShowInfo();
    }
    last = p;
  });
}

void TCrystalWindow::DoMagnifyingGlass(const platform::TMouseEvent& event) {
  // Comes before the modifiers are read, so a double click resets the zoom whatever keys are held.
  if (event.clickCount >= 2) {
    ZoomTo(1);
    return;
  }
  const bool shift = event.modifiers.shift, option = event.modifiers.option;
  // The pair Shift and Option must be tested before either key alone, or 0.5 could not be reached.
  ZoomTo(mViewZoom * (shift && option ? 0.5 : option ? 1 / 1.1 : shift ? 2.0 : 1.1));
}

void TCrystalWindow::DoWheelEvent(platform::Point, long delta) {
  // A delta of 120 gives a factor of 1.25 and −120 gives 0.75. At −480 or below the factor is zero
  // or negative, which ZoomTo turns into the smallest zoom.
  const float f = static_cast<float>(static_cast<double>(delta) / 480.0 + 1.0);
  ZoomTo(mViewZoom * f);
}

// Drag and menu share the button: the drag acts while tracking, and the menu opens only if the
// release lies exactly on the press point.
bool TCrystalWindow::DoMouseRightClick(const platform::TMouseEvent& event) {
  platform::TPlatformWindow* window = PlatformWindow();
  if (!mCrystal || window == nullptr) return false;
  const bool shift = event.modifiers.shift;
  platform::Point last = event.where;
  const std::vector<platform::Point> path = platform::TrackMouse(*window, [&](platform::Point p) {
    const int dv = p.v - last.v;
    last = p;
    if (dv == 0) return;
    if (shift) {
      mCrystal->SizeAtoms(dv > 0);
      DoUpdate();
    } else {
      // Dragging down shrinks the picture: 10 pixels down multiply the zoom by 0.9, 10 up by 1.1.
      ZoomTo(static_cast<float>(mViewZoom - 0.01 * dv * mViewZoom));
    }
  });
  const platform::Point release = path.empty() ? event.where : path.back();
  if (release.h != event.where.h || release.v != event.where.v) return false;

  std::vector<platform::TPopUpItemState> states(kMenuItems);
  // Menu items count from 1, the vector from 0.
  auto state = [&](int item) -> platform::TPopUpItemState& { return states[static_cast<std::size_t>(item - 1)]; };
  // The clamp keeps the check mark on one of the five background items.
  state(std::clamp(mBackground, 1, 5)).checked = true;
  if (mCrystal->mDisplayStyle >= 0 && mCrystal->mDisplayStyle <= 2)
    state(kBallAndStickItem + mCrystal->mDisplayStyle).checked = true;
  state(kOutlineItem).checked = mCrystal->mShowUnitCell != 0;
  state(kOriginItem).checked = mCrystal->mShowOrigin != 0;
  state(kBondsItem).checked = mCrystal->mShowBonds != 0;
  // With no bonds there are no rules to edit, so the item is greyed.
  state(kBondRangesItem).enabled = mCrystal->mBondList.GetNumberOfBonds() > 0;
  ChooseMenuItem(platform::PopUpMenu("main", "CrystalView", states, 1, event.globalWhere));
  return false;
}

void TCrystalWindow::ChooseMenuItem(int item) {
  if (!mCrystal) return;
  TGLCrystal& c = *mCrystal;
  switch (item) {
    case kBlack: case kWhite: case kRed: case kGreen: case kBlue:
      mBackground = item;
      DoUpdate();
      break;
    case kBallAndStickItem: case kWireframeItem: case kSpaceFillingItem:
      // Styles 0 to 2 follow the order of items 7 to 9, so item 8 is style 1. Choosing the current
      // style again costs no redraw.
      if (c.mDisplayStyle != item - kBallAndStickItem) {
        c.mDisplayStyle = item - kBallAndStickItem;
        DoUpdate();
      }
      break;
    case kUnitCellsItem: RunUnitCellDialog(); break;
    case kOutlineItem:
      c.mShowUnitCell = !c.mShowUnitCell;
      DoUpdate();
      break;
    case kOriginItem:
      c.mShowOrigin = !c.mShowOrigin;
      DoUpdate();
      break;
    case kBondsItem:
      c.mShowBonds = !c.mShowBonds;
      // The flag is switched first, so that CreateBonds runs with the new setting.
      c.CreateBonds();
      DoUpdate();
      break;
    case kBondRangesItem: RunBondDialog(); break;
    case kPictureItem: ShowPictureOfView(); break;
    case kMovieItem: CreateMovie(); break;
    default: break;
  }
}

// ---------------------------------------------------------------------------------------------
// Cells and dialogs

bool TCrystalWindow::ChangeCrystalUnitCells(int na, int nb, int nc) {
  TGLCrystal& c = *mCrystal;
  // Formed in 64 bits, since three counts of 32767 multiply to about 3.5 · 10^13, far beyond an
  // int.
  const std::int64_t cells = static_cast<std::int64_t>(na) * nb * nc;
  // Face atoms are counted for every cell, which bounds the total from above if neighbouring cells
  // share them. Negative counts are taken as 0.
  const std::int64_t perCell = std::max<std::int64_t>(c.mNumCellAtoms, 0) + std::max(c.CalculateNumFaceAtoms(), 0);
  // All checks precede the first assignment, so a refusal leaves crystal and view untouched. The
  // cell limit is tested before cells * perCell is formed, which keeps that product small, and the
  // limit of 32767 makes the 16-bit casts below exact.
  if (na < 1 || nb < 1 || nc < 1 || na > 32767 || nb > 32767 || nc > 32767 || cells > TCrystal::kMaxViewCells ||
      cells * perCell > TCrystal::kMaxScreenAtoms) {
    PutMessage(UnitCellCountsMessage());
    return false;
  }
  c.mCellsU = static_cast<std::int16_t>(na);
  c.mCellsV = static_cast<std::int16_t>(nb);
  c.mCellsW = static_cast<std::int16_t>(nc);
  c.Update();
  float x = 0, y = 0, z = 0;
  c.GetDisplayDimensions(x, y, z);
  const double h = 0.5 * std::max({x, y, z});
  // The margin grows with the block: an extent of 16 Å gives 8 + 4 = 12, one of 30 Å gives 15 + 10
  // = 25. The zoom is left as it was.
  mViewSize = h < 10 ? h + 4 : h + 10;
  AlignScreenAtoms();
  DoUpdate();
  return true;
}

void TCrystalWindow::RunUnitCellDialog() {
  TNibDialog dialog("main", "XtalUnitCells");
  dialog.SetDialogItemText(1, std::to_string(mCrystal->mCellsU));
  dialog.SetDialogItemText(2, std::to_string(mCrystal->mCellsV));
  dialog.SetDialogItemText(3, std::to_string(mCrystal->mCellsW));
  // A count that is no whole number from 1 to 32767 keeps the dialog; the totals are the change's to check.
  for (int item : {1, 2, 3}) dialog.RequireWholeNumber(item, 1, 32767, UnitCellCountsMessage());
  if (dialog.DoModal() == 0) return;
  const auto count = [&dialog](int item) {
    // A field that cannot be read counts as 0, which ChangeCrystalUnitCells refuses.
    return int(ReadFieldInteger(dialog.GetDialogItemText(item).value_or(""), 1, 32767).value_or(0));
  };
  ChangeCrystalUnitCells(count(1), count(2), count(3));
}

void TCrystalWindow::RunBondDialog() {
  {
    // The inner block destroys the dialog before the redraw. Its result is not needed, because the
    // dialog works on the crystal directly and restores it on Cancel.
    TAtomBondDialog dialog(*mCrystal);
    dialog.DoModal();
  }
  DoUpdate();
}

// ---------------------------------------------------------------------------------------------
// Snapshot, picture, movie, printing

TWindow* TCrystalWindow::ShowPictureOfView() { return TOpenGLWindow::ShowPictureOfView("Image from " + PictureTitle()); }

std::string TCrystalWindow::PictureTitle() const { return mCrystal->mTitle.data(); }

bool TCrystalWindow::CreateMovie() {
  if (!mCrystal) return false;
  platform::TSavePanel panel;
  panel.prompt = "Choose Name of Movie File:";
  panel.defaultName = "untitled.mov";
  const auto choice = platform::ChooseSaveFile(panel);
  if (!choice) return false;
  return WriteMovie(choice->file);
}

// Renders each frame through the window's snapshot, repacks it as RGB and turns the crystal one
// step. The first frame shows the present orientation, and 480 steps of 0.75° make 360°, so a
// finished movie leaves the crystal as it was found.
bool TCrystalWindow::WriteMovie(const std::filesystem::path& file) {
  if (!mCrystal) return false;
  const int w = ContentWidth(), h = ContentHeight();
  platform::TMovieWriter writer;
  std::string error;
  // The single way out after an error: drops the unfinished movie, reports the reason and yields
  // the false to return.
  auto fail = [&](const std::string& what) {
    writer.Abandon();
    PutMessage("Could not create the movie. " + what);
    return false;
  };
  if (!writer.Open(file, w, h, &error)) return fail(error);
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3);
  for (int k = 0; k < kMovieFrames; ++k) {
    CreateImageFromView();
    // Fetched anew after each rendering, so no pointer into an earlier snapshot is kept.
    const platform::TPort& port = Snapshot()->Port();
    const std::uint8_t* base = port.BaseAddress();
    for (int y = 0; y < h; ++y) {
      // Source rows are stepped by the port's own row length, which may exceed w * 4; the output
      // rows are packed at w * 3.
      const auto* row = reinterpret_cast<const std::uint32_t*>(base + static_cast<std::ptrdiff_t>(y) * port.RowBytes());
      std::uint8_t* out = rgb.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w) * 3;
      for (int x = 0; x < w; ++x) {
        // Red lies in bits 16–23, green in 8–15 and blue in 0–7: 0x00FF8040 becomes 255, 128, 64.
        // The top byte is dropped.
        const std::uint32_t v = row[x];
        out[3 * x] = static_cast<std::uint8_t>(v >> 16);
        out[3 * x + 1] = static_cast<std::uint8_t>(v >> 8);
        out[3 * x + 2] = static_cast<std::uint8_t>(v);
      }
    }
    if (!writer.AddFrame(rgb.data(), w * 3, kMovieFrameDuration, &error)) return fail(error);
    mCrystal->Rotate(1, 0, false);
  }
  DoUpdate();
  if (!writer.Close(&error)) return fail(error);
  return true;
}

bool TCrystalWindow::SaveAsCif() {
  platform::TSavePanel panel;
  panel.prompt = "Save As CIF File:";
  panel.defaultName = std::string(mCrystal->mTitle.data()) + ".cif";
  const auto choice = platform::ChooseSaveFile(panel);
  if (!choice) return false;
  return WriteViewCifFile(*mCrystal, choice->file);
}

// ---------------------------------------------------------------------------------------------
// Commands

bool TCrystalWindow::HandleCommand(std::uint32_t cmd) {
  switch (cmd) {
    // Option-Close closes every crystal view; 'iplc' (Results in New Window) stays the program's.
    case kCloseCmd: OnCommandClose(); return true;
    case kCopyCmd: OnCommandCopy(); return true;
    case kPasteCmd: OnCommandPaste(); return true;
    case kPrintCmd: OnCommandPrint(); return true;
    case kSaveCmd: OnCommandSave(); return true;
    case kSaveAsCmd: OnCommandSaveAs(); return true;
    default: return TOpenGLWindow::HandleCommand(cmd);
  }
}

bool TCrystalWindow::UpdateCommandStatus(std::uint32_t cmd) {
  switch (cmd) {
    case kCloseCmd:
    case kCopyCmd:
    case kPrintCmd:
    case kSaveCmd:
    case kSaveAsCmd:
      platform::EnableMenuCommand(cmd, true);
      platform::CheckMenuCommand(cmd, false);
      return true;
    case kPasteCmd:
      // Enabled for an object of any kind; OnCommandPaste itself ignores those that are not view
      // crystals.
      platform::EnableMenuCommand(cmd, GetNumberOfClipBoardObjects() > 0);
      platform::CheckMenuCommand(cmd, false);
      return true;
    default: return TOpenGLWindow::UpdateCommandStatus(cmd);
  }
}

void TCrystalWindow::OnCommandClose() {
  if (!platform::OptionKeyDown()) {
    TOpenGLWindow::OnCommandClose();
    return;
  }
  // The other windows go first and this one last, since the loop still needs this object for its
  // comparison.
  for (TOpenGLWindow* other : OpenGLWindows())
    if (other != this && other->WindowType() == kWindowKind) other->CloseWindow();
  CloseWindow();
}

void TCrystalWindow::OnCommandCopy() {
  PromiseScrap();
  AddObjectToClipBoard(mCrystal->Copy());
  SetClipBoardIsConverted(false);
}

void TCrystalWindow::OnCommandPaste() {
  TObject* object = GetClipBoardObject(0);
  // An empty clipboard or another kind of object ends the paste silently.
  if (object == nullptr || object->GetObjectType() != TGLCrystal::kGLCrystalType) return;
  const auto* crystal = dynamic_cast<const TGLCrystal*>(object);
  if (crystal == nullptr) return;
  try {
    // The raw pointer is not leaked: the window list owns the window.
    auto* window = new TCrystalWindow(std::make_unique<TGLCrystal>(crystal));
    window->Show();
  } catch (const TOutOfMemory& refusal) {
    // The paste is refused, and said once.
    ReportOutOfMemory(refusal);
  } catch (const std::bad_alloc&) {
    PutMessage("Assertion Failure in TGLCrystal. We ran out of memory");
  }
}

// ---------------------------------------------------------------------------------------------

void InstallCrystalOpenGLWindow() {
  // Installing an empty set hands back the hooks in force; these are then extended and installed
  // again at the end, so hooks not touched here survive.
  TCrystalUserHooks hooks = InstallCrystalUserHooks({});
  // A crystal shown in its OpenGL window is redrawn there, and the marks of picking and
  // measuring go over that picture in the window.
  hooks.redrawCrystal = [previous = hooks.redrawCrystal](TCrystal& crystal) {
    // A crystal without a window, or in a window of another kind, falls through to the earlier
    // hook, which may be empty.
    if (auto* window = dynamic_cast<TCrystalWindow*>(crystal.GetWindow())) {
      window->DoUpdate();
      return;
    }
    if (previous) previous(crystal);
  };
  hooks.drawMark = [previous = hooks.drawMark](const TCrystal& crystal, const TCrystalMark& mark) {
    if (!previous) return;
    auto* window = dynamic_cast<TCrystalWindow*>(crystal.GetWindow());
    if (window == nullptr || window->PlatformWindow() == nullptr) {
      previous(crystal, mark);
      return;
    }
    platform::TPort& port = window->PlatformWindow()->Port();
    {
      // The saver's block ends before the flush, so the port's state is restored as soon as the
      // mark is drawn.
      platform::TPortSaver saver(&port);
      previous(crystal, mark);
    }
    port.Flush();
  };
  hooks.openCrystalWindow = [](TCrystal& crystal) {
    try {
      TCrystalWindow* window = nullptr;
      // A specimen is also a TCrystal, so it must be recognized by its dynamic type to get the
      // title with the zone axis.
      if (const auto* specimen = dynamic_cast<const TSpecimen*>(&crystal))
        window = new TCrystalWindow(*specimen);
      else
        window = new TCrystalWindow(crystal);
      window->Show();
      return true;
    } catch (const TOutOfMemory& refusal) {
      // Failures are reported here and returned as false, so no memory exception from building the
      // window reaches the code that called the hook.
      ReportOutOfMemory(refusal);
      return false;
    } catch (const std::bad_alloc&) {
      PutMessage("Assertion Failure in TGLCrystal. We ran out of memory");
      return false;
    }
  };
  InstallCrystalUserHooks(std::move(hooks));
}
