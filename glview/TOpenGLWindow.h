#pragma once
// The base of the windows that draw with OpenGL (window kind 'glWn'): the picture is drawn in an
// offscreen OpenGL framebuffer of the content's size and shown through the window's buffer, so
// these are windows like the others (events, menus, 2-D marks over the picture). Each drawing
// sets the context's state afresh (InitializeOpenGL) and then draws the scene (DrawScene); the
// picture stays readable afterwards (Surface). Without OpenGL the content says why.
//
// The base's own state and scene are a perspective test scene: a blue cube with a green and a
// red ball beside it, lit by a point light.

#include <memory>
#include <string>
#include <vector>

#include "app/ui/TWindow.h"

namespace platform {
class TOffscreenWorld;
class TOpenGLSurface;
}

class TOpenGLWindow : public TWindow {
public:
  static constexpr std::uint32_t kWindowKind = platform::FourChar("glWn");
  // A document window of the bounds (global, content) and title; the caller shows it.
  TOpenGLWindow(const platform::Rect& bounds, const std::string& title);
  ~TOpenGLWindow() override;

  // The context's state for a picture of width × height pixels, set before every scene.
  virtual void InitializeOpenGL(int width, int height);
  // The scene, drawn with the context current and its state set.
  virtual void DrawScene();

  // The picture of the content's size; a resized window makes a new surface at its next drawing.
  void Draw() override;
  // An OpenGL window changes no cursor and tracks nothing while the mouse moves.
  void DoMouseMoved(platform::Point) override {}

  // The surface of the last drawing, null when OpenGL was not available.
  const platform::TOpenGLSurface* Surface() const { return mSurface.get(); }
  // The view as it was last drawn (drawn anew first), top row first.
  void CreateImageFromView();
  const platform::TOffscreenWorld* Snapshot() const { return mSnapshot.get(); }
  // The picture of the view in a window of its own, below and right of this one.
  TWindow* ShowPictureOfView(const std::string& title);
  // Print takes a snapshot and prints it on one page, named by PictureTitle.
  void OnCommandPrint() override;
  virtual std::string PictureTitle() const { return "OpenGL"; }
  // The snapshot centred on the page, reduced to fit and never enlarged.
  void Print(const platform::Rect& page, platform::TPort& pagePort) override;

  // The OpenGL windows that are open, oldest first.
  static std::vector<TOpenGLWindow*> OpenGLWindows();
  // The content's size [pixels].
  int ContentWidth() const;
  int ContentHeight() const;

private:
  std::unique_ptr<platform::TOpenGLSurface> mSurface;
  std::unique_ptr<platform::TOffscreenWorld> mSnapshot;
  std::string mProblem;
};
