#pragma once
// The base of every window: one platform window with its port, an optional offscreen world, a
// palette and an area selection, and a zoom with a pan offset that map object coordinates
// (image pixels, plot points) to window coordinates:
//   window = object * zoom + pan   on each axis.
// It turns the platform window's events into calls of its virtual operations, answers the
// standard edit and file commands, and carries the protocol of saving and closing.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/ui/FPoint.h"
#include "app/TListener.h"
#include "platform/ui/Events.h"
#include "platform/Geometry.h"
#include "platform/ui/PlatformWindow.h"

namespace platform {
class TOffscreenWorld;
class TPort;
}  // namespace platform
class TImage;
class TSelection;
class TWindowList;

// How a window takes part in the window layering and in key handling.
enum class TWindowLayerKind : std::int32_t {
  kDocument = 0,
  kNoKeys = 1,    // takes no plain keys
  kDialog = 2,
  kFloating = 3,  // a palette
};

class TWindow : public TListener {
public:
  // No platform window; subclasses that build their own call InitWithPlatformWindow.
  explicit TWindow(TCommander* commander = nullptr);
  // A new platform window; registered with the application.
  TWindow(const platform::TWindowSpec& spec, TCommander* commander = nullptr);
  // The layout window `windowName` of the layout file `nibFile`. When it cannot be loaded the
  // object has no platform window but is still registered.
  TWindow(const std::string& nibFile, const std::string& windowName,
          TCommander* commander = nullptr,
          platform::WindowLayer layer = platform::WindowLayer::Document);
  ~TWindow() override;

  using TListener::GetCommandStatus;
  using TListener::ListenToMessage;

  // Listener side: numeric commands and menu queries of a broadcast.
  void DoCommand(long cmd, bool* handled) override;
  bool GetCommandStatus(long cmd, bool* enabled, bool* checked) override;

  // Command ids of the menus: the window with the user focus sees them first.
  virtual bool HandleCommand(std::uint32_t cmd);
  virtual bool UpdateCommandStatus(std::uint32_t cmd);

  // Events.
  virtual void DoIdle() {}
  virtual void DoActivate(bool active) { (void)active; }
  virtual bool DoMouseDown(const platform::TMouseEvent& event);
  virtual bool DoMouseRightClick(const platform::TMouseEvent& event) {
    (void)event;
    return false;
  }
  virtual bool DoMouseDownInContent(const platform::TMouseEvent& event);
  virtual void DoMouseMoved(platform::Point where);
  virtual void DoWheelEvent(platform::Point where, long delta) {
    (void)where;
    (void)delta;
  }
  virtual void DoKeyDown(const platform::TKeyEvent& key);
  // A key typed while the control with the id number has the focus.
  virtual void DoKeyDownInControl(int controlId, const platform::TKeyEvent& key) {
    (void)controlId;
    (void)key;
  }
  // The cursor for the current tool (mCursorID); the arrow in the base.
  virtual void SelectCursor();
  void SetArrowCursor();
  virtual void SetCursor(long id);
  virtual void Activated();
  virtual void Deactivated();
  virtual void Moved() {}
  virtual void Resized();
  // The close box: the same road as the Close command, so unsaved content is asked about.
  virtual void DoGoAway();

  // Drawing.
  virtual void Draw();
  virtual void DoUpdate();
  // The platform asks for the content (first show, growth, invalidation): DoUpdate, unless the
  // window keeps its picture up to date itself and only has to show it.
  virtual void DoExpose() { DoUpdate(); }
  virtual void Update(const platform::Rect& area);
  virtual void SetPalette(const platform::ColorTable& colors, int count);
  virtual platform::Rect GetImageWindowRect() const;
  virtual void GetImageSize(int& width, int& height) const;
  virtual platform::Rect GetDrawingBounds() const;

  // Geometry: the content rectangle in global coordinates.
  virtual void SetWindowRect(const platform::Rect& rect);
  virtual platform::Rect GetWindowRect() const;
  virtual void DoSizeWindow(int width, int height);
  void GetWindowSize(long* width, long* height) const;
  void SetWindowSize(long width, long height);
  void GetWindowPosition(long* left, long* top) const;
  void SetWindowPosition(long left, long top);
  void MoveTopLeftOfContentTo(int h, int v);
  void SetContentSize(int width, int height);
  void InvalidateArea(const platform::Rect& area);
  void UpdateNow();

  // The zoom box, which the window manager's maximize stands for. A window with a standard state
  // takes it there instead of being maximized, and the next request brings back its size, place,
  // zoom and pan from before: kIdealSize is GetIdealSize's size at the window's top-left (moved
  // as far as the screen needs), kZoomIn is DoZoomIn's own size and place. kNone leaves the
  // window manager's maximize.
  enum class TStandardState { kNone, kIdealSize, kZoomIn };
  virtual TStandardState StandardState() const { return TStandardState::kNone; }
  // The standard state's content size as (h width, v height); (0, 0) leaves it to the platform.
  virtual platform::Point GetIdealSize() { return {0, 0}; }
  virtual void DoZoomIn() {}

  // Zoom and pan. The long forms compute in double, pass through single precision and round
  // halves away from zero; the double forms do not round.
  virtual void ResetPanAndZoom();
  virtual void ScreenToObject(platform::Point& point) const;
  virtual void ObjectToScreen(platform::Point& point) const;
  virtual void ScreenToObject(platform::Rect& rect) const;
  virtual void ObjectToScreen(platform::Rect& rect) const;
  virtual void ScreenToObject(FPoint& point) const;
  virtual void ObjectToScreen(FPoint& point) const;
  virtual void ScreenToObject(FRect& rect) const;
  virtual void ObjectToScreen(FRect& rect) const;
  virtual double ScreenToObjectX(double x) const;
  virtual double ScreenToObjectY(double y) const;
  virtual double ObjectToScreenX(double x) const;
  virtual double ObjectToScreenY(double y) const;
  virtual long ScreenToObjectX(long x) const;
  virtual long ScreenToObjectY(long y) const;
  virtual long ObjectToScreenX(long x) const;
  virtual long ObjectToScreenY(long y) const;
  double Zoom() const { return mZoom; }
  double PanX() const { return mPanX; }
  double PanY() const { return mPanY; }
  void SetZoomAndPan(double zoom, double panX, double panY);

  // Commands of the edit and file menus.
  virtual void OnCommandUndo() {}
  virtual void OnCommandCut() {}
  virtual void OnCommandCopy() {}
  virtual void OnCommandPaste() {}
  virtual void OnCommandClear() {}
  virtual void OnCommandSelectAll() {}
  virtual void OnCommandPrint();
  virtual void OnCommandSave() { Save(); }
  virtual void OnCommandSaveAs() { SaveAs(); }
  virtual void OnCommandClose();

  // Saving and closing. Save asks for a file with the window title plus ".txt" and writes it
  // with SaveContent; it clears the unsaved mark only when the write worked.
  virtual bool Save();
  virtual bool SaveAs();
  // Whether the window holds content of its own that SaveContent writes. A window without leaves
  // Save and Save As to the application (the structure document's), and saving it writes nothing
  // and says it did not.
  virtual bool HasContentToSave() const { return false; }
  // The title of the panel in which SaveAs asks for the file: the command that saves.
  virtual std::string SavePanelTitle() const { return "Save"; }
  virtual bool SaveContent(const std::filesystem::path& file) {
    (void)file;
    return false;
  }
  // Whether the window may close: asks AskSaveContent when the content changed (Shift drops
  // the changes without asking).
  virtual bool AttemptClose();
  // 1 save, 2 do not save, anything else cancel.
  virtual int AskSaveContent() { return 2; }
  // Whether closing the window now would ask to save its work.
  virtual bool HasUnsavedWork() const { return false; }
  // Before the program quits: a window whose unsaved work must not go silently asks as closing
  // it would (Save, Don't Save or Cancel). False (Cancel, or a save that did not happen) keeps
  // the program running.
  virtual bool SettleBeforeQuit() { return !HasUnsavedWork() || AttemptClose(); }
  // Unregisters and deletes the window. From inside an event it is hidden at once and deleted
  // when the event has been handled, and while a computation polls events, once the
  // computation has returned.
  virtual void CloseWindow();
  // Hides and deletes the window without asking (deleted as CloseWindow deletes).
  virtual void Close();

  virtual void Show();
  virtual void Hide();
  virtual void Select();
  bool IsVisible() const;

  // Printing: the content centred on the page rectangle of the current page port.
  virtual void Print(const platform::Rect& page, platform::TPort& pagePort);

  // Controls of a layout window by their id number; operations on a missing control do nothing.
  bool GetControl(int number) const;
  void SetControlValue(int number, int value);
  int GetControlValue(int number) const;
  void SetControlTitle(int number, const std::string& title);
  // The text of an edit field, or nothing when there is no such control.
  std::optional<std::string> GetDialogItemText(int number) const;
  void SetDialogItemText(int number, const std::string& text);
  void SelectDialogItemText(int number);
  bool EnableControlByID(platform::ControlId id);
  bool DisableControlByID(platform::ControlId id);
  void ShowControlByID(platform::ControlId id);
  void HideControlByID(platform::ControlId id);

  // The image the window shows (image, graph and table windows), or null: the lookups of images
  // by window tag and name ask every window through this.
  virtual TImage* ShownImage() const { return nullptr; }

  // Fields that other code reads.
  platform::TPlatformWindow* PlatformWindow() const { return mPlatformWindow.get(); }
  std::uint32_t WindowType() const { return mWindowType; }
  TWindowLayerKind WindowLayer() const { return mWindowLayer; }
  bool ContentChanged() const { return mContentChanged; }
  void SetContentChanged(bool changed) { mContentChanged = changed; }
  bool IsActive() const { return mIsActive; }
  long CursorID() const { return mCursorID; }
  TSelection* Selection() const { return mSelection.get(); }
  void SetSelection(std::unique_ptr<TSelection> selection);
  void SetOwningList(TWindowList* list) { mOwningList = list; }
  TWindowList* OwningList() const { return mOwningList; }
  // The number by which broadcasts address this window (its identity).
  long WindowNumber() const { return reinterpret_cast<long>(this); }

  // The front window, and the front non-floating window, that belong to this program.
  static TWindow* FrontWindow();
  static TWindow* FrontDocumentWindow();
  static TWindow* FromPlatformWindow(const platform::TPlatformWindow* window);

protected:
  // For windows whose File > Save asks where to write the image they show: enables 'save' (while
  // there is an image) as "Save Image...", and dims 'svas' ("Save As...": Save Image already asks
  // where, and the structure's Save As is not what the window shows); false for any other id.
  static bool UpdateSaveImageStatus(std::uint32_t cmd, bool hasImage);
  void InitWithPlatformWindow(std::unique_ptr<platform::TPlatformWindow> window);
  bool IsFrontWindow() const;
  bool IsFrontDocumentWindow() const;
  void RebuildOffscreen();
  void SetWindowType(std::uint32_t type) { mWindowType = type; }
  void SetWindowLayer(TWindowLayerKind layer) { mWindowLayer = layer; }
  void SetOffscreen(std::unique_ptr<platform::TOffscreenWorld> world);
  platform::TOffscreenWorld* Offscreen() const { return mOffscreen.get(); }
  const platform::ColorTable& WindowPalette() const { return mWindowPalette; }

  bool mDrawEnabled = true;
  std::uint32_t mPrevClickTime = 0;
  std::uint32_t mClickTime = 0;

private:
  class TEvents;
  void Register();
  bool QueueDeletion();
  struct TUserZoom {
    double zoom = 1.0, panX = 0.0, panY = 0.0;
  };
  void ZoomToStandardState(const platform::Rect& user);
  void ZoomToUserState(const platform::Rect& user, const TUserZoom& zoom);

  std::unique_ptr<TEvents> mEvents;
  std::unique_ptr<platform::TPlatformWindow> mPlatformWindow;
  long mCursorID = -1;
  std::uint32_t mWindowType;
  std::unique_ptr<TSelection> mSelection;
  int mPaletteEntries = 0;
  platform::ColorTable mWindowPalette;
  std::unique_ptr<platform::TOffscreenWorld> mOffscreen;
  double mZoom = 1.0;
  double mPanX = 0.0;
  double mPanY = 0.0;
  TWindowList* mOwningList = nullptr;
  bool mContentChanged = false;
  bool mIsActive = false;
  TWindowLayerKind mWindowLayer = TWindowLayerKind::kDocument;
};

// Deletes the window; nothing for null.
void DeleteWindow(TWindow* window);

// A floating palette of a fixed size with a title bar and no close box.
platform::TWindowSpec FloatingWindowSpec(const std::string& title, int width, int height);
