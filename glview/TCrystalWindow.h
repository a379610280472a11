#pragma once
// The crystal window (kind 'glWn'): one view crystal, which the window owns, drawn with OpenGL in
// an orthographic view about the middle of its block of cells. The crystal turns with the mouse
// (rotate and pointer tools, about the viewing axis with Shift) and the arrow keys; the picture
// zooms with the magnifying glass, the wheel and a vertical right-button drag (Shift: atom size),
// the zoom held within [0.2, 8]. A right click without a drag opens the context menu (layout
// main/CrystalView): background, display style, cells, outline, origin, bonds, bond ranges, a
// picture of the view and a turning movie. Copy puts a copy of the crystal on the program's
// clipboard, Paste opens a window on a copy of a crystal there, Option-Close closes every OpenGL
// window, Print prints the picture, Save and Save As write the crystal as a CIF file.

#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/TObjectWindow.h"
#include "glview/TOpenGLWindow.h"

class TCrystal;
class TGLCrystal;
class TSpecimen;
namespace platform {
class TOffscreenWorld;
}

class TCrystalWindow : public TOpenGLWindow, public TObjectWindow {
public:
  static constexpr int kContentSize = 512;
  // The strip at the bottom of the content that the crystal's view leaves out.
  static constexpr int kStatusStrip = 15;
  static constexpr double kMinZoom = 0.2, kMaxZoom = 8;
  // Items of the context menu: background 1–5, styles 7–9, unit cells 11, outline 13, origin 14,
  // bonds 16, bond ranges 17, picture 19, movie 20 (the rest are separators).
  enum MenuItem {
    kBlack = 1, kWhite, kRed, kGreen, kBlue,
    kBallAndStickItem = 7, kWireframeItem, kSpaceFillingItem,
    kUnitCellsItem = 11, kOutlineItem = 13, kOriginItem, kBondsItem = 16, kBondRangesItem,
    kPictureItem = 19, kMovieItem
  };
  // A movie turns the crystal once around in this many frames of 0.75°, each 60/600 s.
  static constexpr int kMovieFrames = 480, kMovieFrameDuration = 60;

  // Windows on a new view crystal made from the source (which is only read), or on this one; the
  // caller shows them. Throws TOutOfMemory (after saying so) when the crystal does not fit.
  explicit TCrystalWindow(const TCrystal& crystal);
  explicit TCrystalWindow(const TSpecimen& specimen);
  explicit TCrystalWindow(std::unique_ptr<TGLCrystal> crystal);
  ~TCrystalWindow() override;

  // Orthographic view of ±ViewSize Å across, depth ±5 ViewSize, the window's model-view matrix,
  // colour material, one light at infinity from the upper left front, the background colour.
  void InitializeOpenGL(int width, int height) override;
  void DrawScene() override;
  // The picture; a content of a new size first aligns the crystal's 2-D view with it.
  void Draw() override;
  // The crystal's own 2-D view (scale, view rectangle, centre, screen atoms) made to match the
  // OpenGL picture, so that picking and its marks land on the atoms as drawn.
  void AlignScreenAtoms();

  // Arrows: turn by the step (Option: step − 1 / + 1, at least 1; Shift left/right: atoms
  // smaller/larger, Shift up/down: the eye 0.1 nearer/farther).
  void DoKeyDown(const platform::TKeyEvent& key) override;
  bool DoMouseDownInContent(const platform::TMouseEvent& event) override;
  // Turns the crystal while the button is down: 0.75° per pixel, about z with Shift.
  void DoRotateTool();
  // ×1.1 (Shift 2, Option 1/1.1, both 0.5); a double click returns to zoom 1.
  void DoMagnifyingGlass(const platform::TMouseEvent& event);
  // ×(delta/480 + 1).
  void DoWheelEvent(platform::Point where, long delta) override;
  // Vertical drag: zoom by 1 − 0.01·dv per step (Shift: atoms smaller downwards, larger
  // upwards); no drag: the context menu.
  bool DoMouseRightClick(const platform::TMouseEvent& event) override;
  // Acts on a context-menu item as if chosen.
  void ChooseMenuItem(int item);

  // Shows na × nb × nc cells and fits the view to them: at least 1 each and at most the
  // crystal's limits on cells and atoms, else refused (said) with the view unchanged.
  bool ChangeCrystalUnitCells(int na, int nb, int nc);
  void RunUnitCellDialog();
  void RunBondDialog();
  // The picture of the view in a window of its own ("Image from <title>").
  TWindow* ShowPictureOfView();
  std::string PictureTitle() const override;
  // Asks for a movie file and writes the turning movie; false when cancelled or failed (said,
  // nothing left on disk).
  bool CreateMovie();
  bool WriteMovie(const std::filesystem::path& file);
  // Asks for a file ("Save As CIF File:") and writes the crystal there; false when cancelled or
  // failed (said).
  bool SaveAsCif();

  bool HandleCommand(std::uint32_t cmd) override;
  bool UpdateCommandStatus(std::uint32_t cmd) override;
  void OnCommandClose() override;
  void OnCommandCopy() override;
  void OnCommandPaste() override;
  void OnCommandSave() override { SaveAsCif(); }
  void OnCommandSaveAs() override { SaveAsCif(); }

  TGLCrystal& Crystal() { return *mCrystal; }
  double ViewZoom() const { return mViewZoom; }
  double ViewSize() const { return mViewSize; }
  // The model-view matrix (column-major): the zoom and the eye steps.
  const std::array<double, 16>& ModelView() const { return mModelView; }
  // Pixels per Å of the picture at the centre.
  float PixelsPerAngstrom() const;
  static int RotationIncrement() { return sRotationIncrement; }
  static void SetRotationIncrement(int step) { sRotationIncrement = step < 1 ? 1 : step; }

  // The crystal's view: the content less the strip at its bottom.
  platform::Rect PortBounds() const override;
  void ObjectRenamed(TObject&, std::string_view) override {}
  void DetachAndClose(TObject&) override {}
  void ObjectDestroyed(TObject&) override {}

private:
  TCrystalWindow(std::unique_ptr<TGLCrystal> crystal, const std::string& title);
  // Zoom ← clamp(zoom · factor), the model-view scaled by what the zoom changed; redraws.
  void ZoomTo(double zoom);
  void MultiplyModelView(const std::array<double, 16>& m);

  std::unique_ptr<TGLCrystal> mCrystal;
  double mViewSize = 1;
  double mViewZoom = 1;
  int mBackground = 1;
  std::array<double, 16> mModelView{};
  int mAlignedWidth = 0, mAlignedHeight = 0;

  static int sRotationIncrement;
  static float sEyePosition;
};

// Lets a double click on a crystal or specimen drawing open its crystal window (the window list
// owns it).
void InstallCrystalOpenGLWindow();
