#pragma once
// The display window of the simulation document: it shows the document's display objects (the
// specimen's drawing, simulated images and whatever else is placed on it) and is the commander
// the document's model objects listen to. A command the application forwards is broadcast to
// the listeners first (the simulation hears it first, the crystal last); only a command none of
// them took reaches the window's own commands, and the document's commands, which the
// simulation part serves through the document hooks.

#include <cstdint>
#include <functional>
#include <string>
#include <memory>
#include <vector>

#include "app/TCommander.h"
#include "app/TDisplayObjectList.h"
#include "app/TObjectWindow.h"
#include "app/ui/TWindow.h"

class TSelection;
class TStructureDocument;
namespace platform {
class TRecordedPicture;
}

// The document's own commands of the window ('parm', 'bsis', 'smop', 'crds', 'slmt', 'mono',
// 'MsBn' and the like), served by the simulation part for the document it made.
struct TDisplayDocumentHooks {
  // Acts on the id; false when it is not a document command.
  std::function<bool(std::uint32_t id)> command;
  // The enabling of a document command; false when it is not one.
  std::function<bool(std::uint32_t id, bool* enabled, bool* checked)> status;
  // Around every command the window passes to the document's model objects (a calculation
  // among them): told before it goes out and after it has come back.
  std::function<void(std::uint32_t id)> starting;
  std::function<void(std::uint32_t id)> ended;
  // The window came to the front: the document shows its atom kinds in the atoms palette.
  std::function<void()> activated;
  // Why a document command is dimmed now, when the person can change that; empty otherwise.
  std::function<std::string(std::uint32_t id)> whyDisabled;
};

class TDisplayWindow;

// The text tool of the display window. The text objects belong to the image windows' layer,
// which installs these at start-up; without them the text tool does nothing here.
struct TDisplayTextTool {
  // A click with the text tool (object coordinates): a new text there, placed on the window.
  std::function<void(TDisplayWindow& window, platform::Point where)> click;
  // A key for the text being edited on the window; false when none is being edited.
  std::function<bool(TDisplayWindow& window, const platform::TKeyEvent& key)> key;
  // Editing ends (a click elsewhere, another tool): the text being edited is finished.
  std::function<void(TDisplayWindow& window)> finish;
};
TDisplayTextTool InstallDisplayTextTool(TDisplayTextTool tool);

// The line tool of the display window, installed by the same layer: follows the drag from the
// point (object coordinates) and gives the line drawn, or null when the drag made none.
struct TDisplayLineTool {
  std::function<TObject*(TDisplayWindow& window, platform::Point start)> drag;
};
TDisplayLineTool InstallDisplayLineTool(TDisplayLineTool tool);
// The tools installed (empty ones before).
const TDisplayTextTool& DisplayTextTool();
const TDisplayLineTool& DisplayLineTool();

class TDisplayWindow : public TWindow, public TCommander, public TObjectWindow {
public:
  // Listens to the commander (the application) from the start; titled "QuorvalisX".
  TDisplayWindow(const platform::Rect& bounds, TCommander* commander);
  ~TDisplayWindow() override;

  using TWindow::GetCommandStatus;
  // Clears the abort flag, then asks the listeners; then the window's own commands.
  bool HandleCommand(std::uint32_t id) override;
  bool UpdateCommandStatus(std::uint32_t id) override;
  // The listeners first, then the window's own rules; false (both flags false) for other ids.
  bool GetCommandStatus(long id, bool* enabled, bool* checked) override;
  // A dimmed menu command the person can make available says on the status line how (when the
  // pointer comes onto it or it is clicked).
  void ExplainDisabled(std::uint32_t id) const;

  // The open document (not owned) and the hooks of its commands; null and empty without one.
  void SetDocument(TStructureDocument* document, TDisplayDocumentHooks hooks = {});
  TStructureDocument* Document() const { return mDocument; }

  // Places the object at the front, selected; with the erase mode on, the other objects go first.
  void AddObject(TObject* object);
  // Takes every object off the window (deleting those the list owns) and clears the drawing.
  void Erase();
  bool GetEraseMode() const { return mEraseMode; }
  void SetEraseMode(bool on) { mEraseMode = on; }
  bool OverlayShown() const { return mOverlayShown; }
  TObject* CurrentObject() const { return mCurrentObject; }
  const TDisplayObjectList& Objects() const { return *mObjects; }

  // Kept on the screen and clear of the palettes: top-left at least (122, 92).
  void SetWindowRect(const platform::Rect& rect) override;
  // The zoom box's standard state: 902 × 676 at the top-left (122, 92).
  TStandardState StandardState() const override { return TStandardState::kZoomIn; }
  void DoZoomIn() override;
  // Draws the objects, back to front, into the offscreen world (object coordinates) and shows
  // the part the zoom and pan make visible.
  void Draw() override;
  void DoUpdate() override;
  void Update(const platform::Rect& area) override;
  // The area (object coordinates) of the world shown on the window.
  void UpdateRect(const platform::Rect& area);
  void Resized() override;
  // Coming to the front: the tool palette shows the display tools, a picture another program put
  // on the system clipboard becomes the program clipboard's, and the atoms palette shows the
  // document's atom kinds.
  void Activated() override;
  // Ends the typing of the text being edited on this window, if any.
  void DeactivateCurrentTextObject();
  // Places the object at the front and selected without the erase mode (the others keep their
  // selection), and redraws.
  void PlaceObject(TObject* object);
  // Takes the object off the window, deleting it when the window's list owns it.
  void RemoveObject(TObject* object);

  // Mouse and keys. A click goes to the current tool (object coordinates); a click that ends a
  // drag or a one-shot tool (line, selection, plot, histogram) hands the palette back to the
  // pointer. True when the click made an object open a window of its own.
  bool DoMouseDown(const platform::TMouseEvent& event) override;
  bool DoMouseDownInContent(const platform::TMouseEvent& event) override;
  bool DoMouseRightClick(const platform::TMouseEvent& event) override;
  void DoWheelEvent(platform::Point where, long notches) override;
  // Command-period aborts; the text tool's keys go to the text; an object may take a key;
  // otherwise backspace deletes and the arrows move the selected objects by one.
  void DoKeyDown(const platform::TKeyEvent& key) override;
  void SelectCursor() override;

  // Selection. In object mode the selection tool and Select All select objects; otherwise they
  // make the window's bitmap selection.
  bool ObjectSelectionMode() const { return mObjectSelectionMode; }
  void SelectAllObjects();
  void OnCommandSelectAll() override { SelectAllObjects(); }
  void SelectObjectsInRect(const platform::Rect& rect);
  void DeSelectAllObjects();
  bool IsAnyObjectSelected() const;
  // The back-most selected object (null for none); the current object becomes the front-most
  // one, and `several` tells whether more than one is selected.
  TObject* GetSelectedObject(bool& several);
  void ShiftSelectedObjects(int dx, int dy);
  void DeleteSelectedObjects();

  // Editing through the program clipboard; pastes come 20 right and down of what was copied.
  void OnCommandCopy() override;
  void OnCommandCut() override;
  void OnCommandClear() override;
  void OnCommandPaste() override;
  void OnCommandUndo() override {}
  // Pictures: the window (or the bitmap selection's area) saved as a picture file, and a
  // picture file placed on the window. False when cancelled or failed (said).
  bool SaveAsPictFile(const TSelection* selection);
  bool OpenPictFile();
  // The picture SaveAsPictFile writes: the area (the window's bounds without one, moved to the
  // origin) on a white background with the objects, or the drawn pixels of the area.
  std::unique_ptr<platform::TRecordedPicture> PictureOfWindow(const TSelection* selection);
  // Printing: the objects of the window's area (or of the bitmap selection's, when there is
  // one) on the page, whole and centred, scaled down to fit and never enlarged; the selection is
  // gone afterwards.
  void OnCommandPrint() override;
  void Print(const platform::Rect& page, platform::TPort& pagePort) override;

  // The read-out of the cursor over a simulated image: the pixel (column, row) of an image of
  // width × height drawn in `drawn` (object coordinates) with the given oblique angle [degrees]
  // under the point, or false outside it.
  static bool ImagePixelUnder(platform::Point where, const platform::Rect& drawn, int width, int height,
                              double angleDegrees, int* column, int* row);
  // The Info window's cursor line for the point (object coordinates): cleared unless the current
  // object is a simulated image; over its pixels, the value there (amplitude and phase of complex
  // pixels); elsewhere left as it was.
  void ShowCursorReadOut(platform::Point where);
  // Once per run, when the start-up check found a later version: the offer to download it. Then
  // the read-out of the cursor's place in the window.
  void DoIdle() override;

  // TObjectWindow
  platform::Rect PortBounds() const override;
  void ObjectRenamed(TObject&, std::string_view) override {}
  void DetachAndClose(TObject& object) override;
  void ObjectDestroyed(TObject& object) override;

private:
  void OfferNewerVersion();
  bool OwnCommand(std::uint32_t id);
  // The selected object's say on the item: true when it decided it, with its state.
  bool SelectedObjectCommandStatus(std::uint32_t id, bool* enabled);
  bool OwnCommandStatus(std::uint32_t id, bool* enabled, bool* checked);
  bool EditCommandStatus(std::uint32_t id, bool* enabled);
  // The tools (object coordinates).
  bool IsDoubleClick() const;
  void DoPointerTool(platform::Point where);
  void DoObjectSelectionTool(platform::Point where);
  void DoBitMapSelectionTool(platform::Point where);
  void DoLineTool(platform::Point where);
  void DoTextTool(platform::Point where);
  void DoMagnifyingGlass(platform::Point where);
  bool DoPlotTool(platform::Point where);
  void DoHistogramTool(platform::Point where);
  void DoEraser(platform::Point where);
  void DoHandTool(platform::Point where);
  void DoRotateTool(platform::Point where);
  // Follows the mouse until the button is released, moving every selected object with it.
  void DragSelectedObjects(platform::Point start);
  // Puts a copy of each selected object at the front, selected, in place of the original.
  void DuplicateSelectedObjects();
  // Empties the clipboard and moves (cut) or copies the selected objects onto it.
  void TakeSelectedObjects(bool remove);
  std::vector<TObject*> SelectedObjects() const;
  // Deselects the selected objects and redraws where they were.
  void DeselectAndRedraw();
  void JoinChanged(const platform::Rect& r);

  std::unique_ptr<TDisplayObjectList> mObjects;
  TObject* mCurrentObject = nullptr;
  TStructureDocument* mDocument = nullptr;
  TDisplayDocumentHooks mHooks;
  platform::Rect mChangedRect{};
  bool mOverlayShown = false;
  bool mEraseMode = true;
  bool mObjectSelectionMode = true;
  bool mOpenedWindow = false;
};

extern TDisplayWindow* gDisplayWindow;

// AddObject on the display window; does nothing without one.
void AddDisplayObject(TObject* object);
// The palettes leave the text tool: the display window's text being edited is finished.
void DeselectText();
