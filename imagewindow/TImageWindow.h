#pragma once
// The document window of one image. It shows the image zoomed and panned, with the overlay
// objects placed on it (selections, lines, line traces and, from other parts of the program,
// peak lists, lattices, masks and annotations), carries a window tag "A<n>" by which scripts and
// dialogs find the image, and takes the mouse, keys and the Edit and File commands. It owns its
// image and its objects.
//
// Coordinates: window = image × magnification + pan on each axis (the zoom and pan of TWindow);
// image = (window − pan) / magnification, integer forms rounded half away from zero.
//
// Drawing is in two stages. The image and its objects are drawn into the offscreen world at the
// image's unzoomed size, in image pixels; the world is copied, scaled, onto the zoomed image's
// rectangle of the window, and the area selection is drawn over it in window coordinates.
// Zooming and panning redo only that copy: the world is drawn again only where something on it
// changed (the image's pixels or display, or an object).
//
// The window is also a commander: windows that follow it (a live spectrum of its selection)
// listen to it and receive 'chsl' (the selection changed), 'Lfft' (new contents, or null: stop
// following) and 'cMsk' (its masks changed).

#include "app/TCommander.h"
#include "app/TObjectWindow.h"
#include "app/ui/TWindow.h"
#include "image/MotifAverage.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TDisplayObjectList;
class TImage;
class TImageStack;
class TMicroscope;
class TObject;
class TSelection;
namespace platform {
class TOffscreenWorld;
}

class TImageWindow : public TWindow, public TCommander, public TObjectWindow {
public:
  static constexpr platform::FourCharCode kWindowType = platform::FourChar("iwnd");
  // Whether image commands replace the image instead of opening a new window ('iplc').
  static bool mProcessInPlace;

  // A window with the rectangle's size (the image's display rectangle) showing (and owning) the
  // image, which takes the title as its name.
  TImageWindow(const platform::Rect& rect, const std::string& title, TImage* image,
               TCommander* commander = nullptr);
  // A window sized from the image (its cell's shear included) at its stored magnification,
  // titled with the image's name ("untitled" without one).
  explicit TImageWindow(TImage* image, TCommander* commander = nullptr);
  ~TImageWindow() override;

  // ---- The image and the window tag ----------------------------------------------------------
  TImage* Image() const { return mImage.get(); }
  TImage* ShownImage() const override { return mImage.get(); }
  // Shows another image, which the window then owns (the old one is deleted); the line traces
  // on the window sample the new one.
  void SetImage(std::unique_ptr<TImage> image);
  // Takes a tag from the shared table (a negative number: the lowest free one; a number above
  // 499 is reported and stands for 499; a held number is never shared), "A<n>", stored in the
  // image too.
  void AssignWindowTag(int tag);
  // Gives the present tag back and takes the number asked for, or the lowest free one for a
  // negative number; the title follows. A number outside 0 to 499 or held by another window is
  // refused with a message (false) and the window keeps its tag.
  bool SetWindowTag(int tag);
  const std::string& WindowTagText() const { return mWindowTag; }

  // ---- Overlay objects ---------------------------------------------------------------------------
  TDisplayObjectList& DisplayObjects() const { return *mDisplayObjects; }
  TObject* CurrentObject() const { return mCurrentObject; }
  // The first object of the kind from the front, or null; annotations counted from 1.
  TObject* GetPeakList() const;
  TObject* GetLattice() const;
  TObject* GetLineTrace() const;
  TObject* GetNthAnnotation(long n) const;
  long GetNumberOfAnnotations() const;
  // The first annotation (from the front) with the id, or null.
  TObject* GetAnnotationWithID(long id) const;
  // The last id given to an annotation on this window; ids are not given twice.
  long mLastAnnotationId = 0;
  // True with the first selected object (from the front) as the current object.
  bool IsAnyObjectSelected();
  // Selects the objects meeting the rectangle (image pixels).
  void SelectObjectsInRect(const platform::Rect& r);
  // Every object; without objects, a rectangle selection of the whole image.
  void SelectAllObjects();
  void DeSelectAllObjects();
  void ShiftSelectedObjects(int dh, int dv);
  void DeleteSelectedObjects();
  // Adds an object at the front, on this window, as the current object, and redraws.
  void AddDisplayObject(TObject* object);

  // ---- Coordinates, magnification and size ------------------------------------------------------
  void WindowToImagePoint(platform::Point& p) const { ScreenToObject(p); }
  void ImageToWindowPoint(platform::Point& p) const { ObjectToScreen(p); }
  void WindowToImageRect(platform::Rect& r) const { ScreenToObject(r); }
  void ImageToWindowRect(platform::Rect& r) const { ObjectToScreen(r); }
  double Magnification() const { return Zoom(); }
  // Where the zoomed image lies in the window.
  platform::Rect GetImageWindowRect() const override { return mImageRect; }
  // Magnification m, no pan, the window sized to the zoomed image.
  void SetMagnification(float m);
  // As SetMagnification, and the window moved to (left, top) and brought to the front.
  void SizeAndPosition(int left, int top, float m);
  // The unzoomed image at (0, 0), the window sized to it.
  void ResetPanAndZoom() override;
  // Fits the window to the image and the screen (the zoom box; also at construction and after
  // the image changed size).
  void DoZoomOut();
  // A window narrower than its menu bar would fold menu titles behind the bar's extension
  // button: it opens as wide as the bar, the image at the top-left on the window background, at
  // the magnification the zoom box gave it.
  void WidenToMenuBar();
  // Shrinks the window to the zoomed image, or to the screen.
  void DoZoomIn() override;
  // The zoom box's standard state is the ideal size.
  TStandardState StandardState() const override { return TStandardState::kIdealSize; }
  // The zoom box's standard size as (h width, v height); sets magnification, pan and image
  // rectangle.
  platform::Point GetIdealSize() override;
  // Zooms about the mouse by 10 % per notch; the pixel under the mouse stays under it.
  void DoWheelEvent(platform::Point where, long notches) override;
  // Resizes; a window larger than the unzoomed image on both sides zooms to fit without border.
  void DoSizeWindow(int width, int height) override;
  void SetWindowRect(const platform::Rect& rect) override;
  void Resized() override;

  // ---- Drawing and printing ------------------------------------------------------------------------
  // The image and the selection, the world drawn again where it changed.
  void Draw() override;
  // As Draw, without the selection.
  void DrawImage();
  // Every object, back to front, into the port (image pixels).
  void DrawObjects(platform::TPort& port);
  // Something on the image changed in the area (image pixels): that part of the world is drawn
  // again, then the window.
  void Update(const platform::Rect& area) override;
  // After any change: a new size is adopted (world rebuilt, window fitted), the world drawn
  // again, the line traces resampled and the image control window told.
  void DoUpdate() override;
  void DoExpose() override;
  // After the image's pixels changed: it renders again, counts as modified, and the world
  // follows a new size. Callers follow it with DoUpdate.
  void UpdateImage(bool rebuild);
  // The image and its objects, never enlarged, centred on the page; the selection is not printed.
  void Print(const platform::Rect& page, platform::TPort& pagePort) override;
  // Prints and keeps the selection.
  void OnCommandPrint() override;

  // ---- Edit and file commands, closing, activation ------------------------------------------------
  void OnCommandCut() override;
  void OnCommandCopy() override;
  void OnCommandPaste() override;
  void OnCommandClear() override;
  void OnCommandSelectAll() override;
  void OnCommandSave() override;
  void OnCommandSaveAs() override;
  void OnCommandClose() override;
  // The image saves itself; true when it did.
  bool Save() override;
  bool SaveAs() override;
  // Asks about an unsaved image: Save closes only when the save worked, Cancel keeps the window.
  bool AttemptClose() override;
  bool HasUnsavedWork() const override;
  void Activated() override;
  void DoActivate(bool active) override;
  void Select() override;
  bool HandleCommand(std::uint32_t cmd) override;
  bool UpdateCommandStatus(std::uint32_t cmd) override;
  // 'Lfft', 'chFc', 'cMsk' and 'clos' from the windows this one follows; always false.
  bool ListenToMessage(TMessage& message) override;
  using TListener::ListenToMessage;

  // ---- Mouse, keys and read-out ------------------------------------------------------------------
  bool DoMouseDownInContent(const platform::TMouseEvent& event) override;
  bool DoMouseRightClick(const platform::TMouseEvent& event) override;
  void DoKeyDown(const platform::TKeyEvent& key) override;
  // The pixel under the mouse in the Info window.
  void DoIdle() override;
  void SelectCursor() override;
  // The tools; p is the clicked image point.
  void DoPointerTool(platform::Point& p);
  void DoSelectionTool(platform::Point& p);
  void DoLineTool(platform::Point& p);
  void DoPlotTool(platform::Point& p);
  void DoRulerTool(platform::Point& p);
  void DoHandTool(platform::Point& p);
  void DoEraser(platform::Point& p);
  void DoHistogramTool(platform::Point& p);
  void DoMagnifyingGlass(platform::Point& p);

  // ---- Image operations ------------------------------------------------------------------------
  // Applies an image operation to the window's image along its route. A section of a volume is
  // left alone. An image of a stack on disk asks whether the command is for the whole stack
  // (preset): the stack operation then writes its new file beside the stack's; for the image on
  // the screen only, a copy of it (of the selection's rectangle) is changed and shown in a new
  // window; cancelled, nothing happens. An image of a stack in memory: the stack changes in place
  // while mProcessInPlace is set, else a copy of it (every image cropped to the selection) does
  // and is shown. A plain image changes in place, or a copy (of the selection) opens a window.
  // Results are named prefix + the source's name. True when the command was dealt with; imageOp
  // returns false when it could not change the image, stackOp when the stack operation failed.
  // With complexCopy, a copy of a whole plain image is made complex as it is copied (for
  // operations that make their image complex first).
  bool ApplyImageOperation(const std::function<bool(TImage&)>& imageOp,
                           const std::function<bool(TImageStack&)>& stackOp, const std::string& prefix,
                           bool complexCopy = false);

  // Averages the motif of the window's image over the peaks (image pixels) and shows the average,
  // and the standard deviation when made, each in a new window.
  void ExtractMotif(const std::vector<TMotifPoint>& peaks, const std::optional<TMotifLattice>& lattice,
                    const TMotifOptions& options);

  // The forward transform of the selected area (or of the whole image) for the windows that
  // follow this one; null when it cannot be made.
  std::unique_ptr<TImage> LiveSpectrum() const;
  // Sends the live spectrum to the followers, when one follows.
  void FeedLiveSpectrum();

  // ---- What the image and the objects need of their window ---------------------------------------
  platform::Rect PortBounds() const override;
  // The unzoomed world the image and its objects are drawn in: the image's picture size. Its
  // pixels are made only when something is drawn over the image (or it is printed).
  platform::Rect GetDrawingBounds() const override;
  void ObjectRenamed(TObject& object, std::string_view name) override;
  void DetachAndClose(TObject& object) override;
  void ObjectDestroyed(TObject& object) override;

  // The main screen's size, or 1440 × 900 when it reports none.
  static platform::Point ScreenSize();

private:
  void Initialise(const platform::Rect& world, const std::string& title, bool named);
  // DoZoomOut's fit within a content of at most maxWidth × maxHeight; the fit of a window that
  // opens when `opening`.
  void ZoomOutWithin(int maxWidth, int maxHeight, bool opening);
  void Retitle();
  void RebuildWorld();
  // Marks part of the world (image pixels), or all of it, to be drawn again before the next copy.
  void MarkWorldChanged(const platform::Rect& area);
  void MarkWorldChanged();
  // Whether anything is drawn over the image: without objects the window shows the image's
  // picture itself and the world waits until it is needed.
  bool NeedsWorld() const;
  // Draws the image and the objects into the world where it is marked (when the world is
  // needed, or always when forced); the world's pixels are made then.
  void RenderWorld(bool force = false);
  // The world onto the window: erased around the zoomed image, scaled copy, selection.
  void CopyWorldToWindow(bool withSelection);
  void ShowSelectedInfo();
  TObject* FirstSelectedObject() const;
  bool ClickIsDouble(std::uint32_t limit) const;
  void DeselectForNewObject();
  void KeepNewObject(TObject* object);
  // The incoming image's pixels (taken from it, not copied, when mayTake), or the image itself
  // when its size differs.
  void TakeOverImage(TImage& incoming, bool mayTake);
  void ResizeFromCorner(int corner);
  void CopyImageToClipboard();
  void CopyObjectsToClipboard();
  void DeleteSelection();

  std::unique_ptr<TImage> mImage;
  std::string mWindowTag;
  std::optional<int> mTagNumber;
  platform::Rect mChangedRect;
  platform::Rect mImageRect;
  TObject* mCurrentObject = nullptr;
  std::unique_ptr<TDisplayObjectList> mDisplayObjects;
  std::optional<platform::Rect> mWorldChanged;  // image pixels
  platform::Rect mWorldBounds;                  // GetDrawingBounds
  platform::Point mLastClickWindowPoint;
};

// The image window most recently made or activated; null when none.
extern TImageWindow* gCurrentFrontImageWindow;
// 180/π and π/180.
extern const double gRadToDegree;
extern const double gDegreeToRad;

// Asks whether a command on an image of a stack on disk is meant for the whole stack, with the
// preset in wholeStack: true when the user accepted, wholeStack then holding the choice. The
// dialog layer installs it; without one nothing is asked and commands on such images do nothing.
using TStackProcessModeQuestion = std::function<bool(bool& wholeStack)>;
TStackProcessModeQuestion InstallStackProcessModeQuestion(TStackProcessModeQuestion question);
// Corrects the aberrations of the window's image inside its (square) selection with the
// microscope's phase plate; the reconstruction part installs it, and until then the image menu's
// Aberration Correction stays disabled. An empty function takes it away again.
using TAberrationCorrection = std::function<void(TImageWindow& window, const TMicroscope& microscope)>;
void InstallAberrationCorrection(const TAberrationCorrection& correction);

// The rotate tool's click at an image point; the lattice tools install it (they place a lattice
// there), and until then the tool does nothing on image windows.
using TRotateToolClick = std::function<void(TImageWindow& window, platform::Point p)>;
TRotateToolClick InstallRotateToolClick(TRotateToolClick click);

// Asks the installed question (whole stack proposed); false when cancelled or none is installed.
bool AskStackProcessMode(bool& wholeStack);
