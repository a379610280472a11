#pragma once
// The display window of the simulation document: it shows the document's display objects (the
// specimen's drawing, simulated images and whatever else is placed on it) and is the commander
// the document's model objects listen to. A command the application forwards is broadcast to
// the listeners first (the simulation hears it first, the crystal last); only a command none of
// them took reaches the window's own commands, and the document's commands, which the
// simulation part serves through the document hooks.

#include <cstdint>
#include <functional>
#include <memory>

#include "app/TCommander.h"
#include "app/TDisplayObjectList.h"
#include "app/TObjectWindow.h"
#include "app/ui/TWindow.h"

class TStructureDocument;

// The document's own commands of the window ('parm', 'bsis', 'smop', 'crds', 'slmt', 'mono',
// 'MsBn' and the like), served by the simulation part for the document it made.
struct TDisplayDocumentHooks {
  // Acts on the id; false when it is not a document command.
  std::function<bool(std::uint32_t id)> command;
  // The enabling of a document command; false when it is not one.
  std::function<bool(std::uint32_t id, bool* enabled, bool* checked)> status;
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

class TDisplayWindow : public TWindow, public TCommander, public TObjectWindow {
public:
  // Listens to the commander (the application) from the start; titled "Quorvalis".
  TDisplayWindow(const platform::Rect& bounds, TCommander* commander);
  ~TDisplayWindow() override;

  using TWindow::GetCommandStatus;
  // Clears the abort flag, then asks the listeners; then the window's own commands.
  bool HandleCommand(std::uint32_t id) override;
  bool UpdateCommandStatus(std::uint32_t id) override;
  // The listeners first, then the window's own rules; false (both flags false) for other ids.
  bool GetCommandStatus(long id, bool* enabled, bool* checked) override;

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
  void Draw() override;
  void DoUpdate() override;
  void Activated() override;
  // A click ends the text being edited; with the text tool it starts a text. Otherwise it selects
  // the front object under it and hands it the click (a double click, the current tool); the wheel
  // goes to the object under the pointer, else the current one.
  bool DoMouseDownInContent(const platform::TMouseEvent& event) override;
  bool DoMouseRightClick(const platform::TMouseEvent& event) override;
  void DoWheelEvent(platform::Point where, long notches) override;
  // Keys go to the text being edited, when there is one.
  void DoKeyDown(const platform::TKeyEvent& key) override;

  // The read-out of the cursor over a simulated image: the pixel (column, row) of an image of
  // width × height drawn in `drawn` (object coordinates) with the given oblique angle [degrees]
  // under the point, or false outside it.
  static bool ImagePixelUnder(platform::Point where, const platform::Rect& drawn, int width, int height,
                              double angleDegrees, int* column, int* row);
  // The Info window's cursor line for the point (object coordinates): cleared unless the current
  // object is a simulated image; over its pixels, the value there (amplitude and phase of complex
  // pixels); elsewhere left as it was.
  void ShowCursorReadOut(platform::Point where);
  // The read-out of the cursor's place in the window.
  void DoIdle() override;

  // TObjectWindow
  platform::Rect PortBounds() const override;
  void ObjectRenamed(TObject&, std::string_view) override {}
  void DetachAndClose(TObject& object) override;
  void ObjectDestroyed(TObject& object) override;

private:
  bool OwnCommand(std::uint32_t id);
  bool OwnCommandStatus(std::uint32_t id, bool* enabled, bool* checked);
  // Selects the object alone and makes it the current one (none: nothing selected).
  void SelectOnly(TObject* object);
  std::unique_ptr<TDisplayObjectList> mObjects;
  TObject* mCurrentObject = nullptr;
  TStructureDocument* mDocument = nullptr;
  TDisplayDocumentHooks mHooks;
  bool mOverlayShown = false;
  bool mEraseMode = true;
  bool mObjectSelectionMode = true;
};

extern TDisplayWindow* gDisplayWindow;

// AddObject on the display window; does nothing without one.
void AddDisplayObject(TObject* object);
