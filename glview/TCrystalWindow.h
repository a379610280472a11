#pragma once
// The OpenGL crystal view (window kind 'glWn'): a window on its own copy of a crystal, drawn as a
// lit three-dimensional scene. A drag rotates the scene (about the viewing axis with Shift).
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

  void Draw() override;
  bool DoMouseDownInContent(const platform::TMouseEvent& event) override;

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
};

// Lets a double click on a crystal open its OpenGL view (the window list owns it).
void InstallCrystalOpenGLWindow();
