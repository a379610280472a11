#pragma once
// The lattice-image analysis window: one image, its analysis (NVSession) and the controls,
// menu commands and mouse modes through which the user runs it. The user marks three peaks of
// the lattice with the grid tool; the searches, maps and fits run from the buttons, pop-ups and
// the Lattice Image menu and draw back through the window, which is their canvas.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "app/ui/TWindow.h"
#include "latticeimage/NVSession.h"
#include "latticeimage/TNuvarCanvas.h"
#include "platform/Geometry.h"

class TImage;

class TNuvarWindow : public TWindow, public TNuvarCanvas {
public:
  // The smallest content size the window may take where the screen has room for it.
  static constexpr int kMinWidth = 800;
  static constexpr int kMinHeight = 820;
  // The smallest content size the window takes: kMinWidth × kMinHeight, or the room the screen
  // leaves beside the palettes where that is less, so that the whole window can be seen.
  static platform::Point LeastSize();
  // activeTool when no tool button is pressed.
  static constexpr int kNoTool = 9;

  // Copies the image: the caller's image may change or go away afterwards. Shows the window.
  explicit TNuvarWindow(const TImage& image);
  ~TNuvarWindow() override;

  bool HandleCommand(std::uint32_t cmd) override;
  bool UpdateCommandStatus(std::uint32_t cmd) override;
  bool DoMouseDownInContent(const platform::TMouseEvent& event) override;
  bool DoMouseRightClick(const platform::TMouseEvent& event) override;
  void DoMouseMoved(platform::Point) override {}
  void DoKeyDown(const platform::TKeyEvent&) override {}
  void SelectCursor() override {}
  void DoSizeWindow(int width, int height) override;
  void Resized() override;
  void Draw() override;

  // The canvas of the analysis, in work-image pixels.
  void SetColor(double r, double g, double b) override;
  void DrawPoint(int x, int y) override;
  void MarkPoint(int x, int y) override;
  void Line(int x1, int y1, int x2, int y2) override;
  void MarkLine(int x1, int y1, int x2, int y2) override;
  void ColorCell(int i, int j, double min, double max, double value) override;
  // In window pixels, in the pane's lower left corner.
  void ShowHueScale(const THueScaleKey& key) override;
  void Flush() override;

  // One click of the current mouse mode, in work-image pixels.
  void Mouse(int x, int y);
  void MouseReset(int mode);
  void StatusInfo(const std::string& text);
  // The pointer tool's click at a window point: through the active tool button to Mouse.
  void PointerClick(platform::Point where);
  // The magnifying glass: a click (or a drag of at most 8 image pixels) zooms about the point,
  // a larger drag zooms to the dragged rectangle, a quick second click fits the image.
  void MagnifyingGlass(platform::Point where, const platform::Rect* dragged, platform::TModifiers modifiers, bool doubleClick);
  // The whole image fitted into the pane and centred.
  void FitImageToPane();
  // The display image made again from the work image (command 914).
  void Reshape();
  void RemoveBlobs();
  void RemoveGrid();
  void RevertImageToOriginal();

  NVSession& Session() { return *mSession; }
  int ClickCount() const { return mClickCount; }
  int MouseMode() const { return mMouseMode; }
  int ActiveTool() const { return mActiveTool; }
  const std::array<std::array<int, 2>, 4>& ClickPoints() const { return mClickPoints; }
  const std::string& StatusText() const { return mStatusText; }
  const platform::Rect& PaneRect() const { return mPaneRect; }
  // Window point of an image position.
  platform::Point ImageToWindow(double x, double y) const;

private:
  // The buttons' and the menu's commands: one row each in the command table (TNuvarWindow.cpp).
  struct TCommand;
  static std::span<const TCommand> Commands();
  void FindPeaks();
  void ClearPeaks();
  void ExtractPeaks();
  void CopyPeaks();
  void GridTool();
  void SearchGrid();
  void FillGridHoles();
  void ClearGrid();
  void CropTool();
  void Filter();
  void RevertFilter();
  void MakeAspect();
  template <int model>
  void FitParabolas();
  template <int mode>
  void SetVectorMode();
  void ToggleVectorSymmetry();
  void AskVectorSize();
  void VectorCellTool();
  void VectorPolygonTool();
  void RecalculateVectorBase();
  void FindVectors();
  void WriteBackVectors();
  void StripeTool();
  void FitWedge();
  void NewEllipseFit();
  template <int button>
  void PressEllipseButton();
  void ShowAbout();

  void FetchPane();
  void EnableControls(std::initializer_list<int> ids, bool enable);
  // The radio rule of the tool buttons 10, 11, 12, 13, 17 (Option releases or switches) and of
  // 14, 15, 16; true when `id` is the active tool afterwards.
  bool PressToolButton(int id);
  void PressSecondGroupButton(int id);
  void RunFilter(int item);
  void RunGridSearch(int item);
  void Store(int x, int y);
  void Redraw();

  std::unique_ptr<NVSession> mSession;
  platform::Rect mPaneRect{};
  platform::Rect mImageRect{};
  std::array<double, 3> mDrawColor{0, 0, 0};
  std::string mStatusText;
  int mClickCount = 0;
  int mMouseMode = 1;
  std::array<std::array<int, 2>, 4> mClickPoints{};
  bool mRefitPending = false;
  int mActiveTool = kNoTool;
};

// The About window of the analysis, closed by a click in it; at most one exists.
void ShowAboutNuvarDialog();
// The About window while it is open, else null.
TWindow* AboutNuvarWindow();

// Gives the image windows' 'nuvP' (open the analysis window on the image, after the log window)
// and 'Dabt' (About) their actions.
void InstallNuvarWindowCommands();
