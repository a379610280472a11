#pragma once
// The OpenGL crystal view (window kind 'glWn'): a window on its own copy of a crystal, drawn as a
// lit three-dimensional scene. A drag rotates the scene (about the viewing axis with Shift); the
// magnifying glass and the scroll wheel zoom it; a right click offers the switches of the cell
// outline, the origin axes and the bonds, and the return to the first zoom.
// The picture is made in an offscreen OpenGL framebuffer and shown through the window's buffer;
// without OpenGL the window says so in its content.

#include <memory>
#include <string>
#include <string_view>

#include "app/TObjectWindow.h"
#include "app/ui/TWindow.h"

class TCrystal;
namespace platform {
class TOpenGLSurface;
}

class TCrystalWindow : public TWindow, public TObjectWindow {
public:
  static constexpr std::uint32_t kWindowKind = platform::FourChar("glWn");
  // A window of 512 × 512 pixels on a copy of the crystal; the caller shows it.
  explicit TCrystalWindow(const TCrystal& crystal);
  ~TCrystalWindow() override;

  static constexpr double kMinZoom = 0.2, kMaxZoom = 8;

  void Draw() override;
  // Rotation with the pointer and rotate tools, DoMagnifyingGlass with the magnifying glass.
  bool DoMouseDownInContent(const platform::TMouseEvent& event) override;
  // A click zooms by 1.1 (Shift 2, Option 1/1.1, both 0.5); a double click returns to zoom 1.
  void DoMagnifyingGlass(const platform::TMouseEvent& event);
  // Zooms by delta/480 + 1, that factor kept within [0.5, 2] per event.
  void DoWheelEvent(platform::Point where, long delta) override;
  // The context menu of the view's switches (layout main/CrystalView): 1 cell outline, 2 origin
  // axes, 3 bonds, 5 zoom 1.
  bool DoMouseRightClick(const platform::TMouseEvent& event) override;

  // The zoom of the scene about its centre: 1 for a new window, kept within [kMinZoom, kMaxZoom].
  double Zoom() const { return mZoom; }
  // Multiplies the zoom by the factor (a factor that is not finite and positive is ignored) and
  // redraws.
  void ZoomBy(double factor);
  void ResetZoom();
  // The switches, each followed by a redraw. Bonds shown for a crystal without bond rules make
  // the rules from its basis first.
  void ToggleUnitCell();
  void ToggleOrigin();
  void ToggleBonds();

  TCrystal& Crystal() { return *mCrystal; }
  // The surface of the last drawing, null when OpenGL was not available.
  const platform::TOpenGLSurface* Surface() const { return mSurface.get(); }
  const std::string& OpenGLProblem() const { return mProblem; }

  platform::Rect PortBounds() const override;
  void ObjectRenamed(TObject&, std::string_view) override {}
  void DetachAndClose(TObject&) override {}
  void ObjectDestroyed(TObject&) override {}

private:
  std::unique_ptr<TCrystal> mCrystal;
  std::unique_ptr<platform::TOpenGLSurface> mSurface;
  std::string mProblem;
  double mZoom = 1;
};

// Lets a double click on a crystal open its OpenGL view (the window list owns it).
void InstallCrystalOpenGLWindow();
