#pragma once
// An OpenGL context (compatibility profile, depth buffer) that draws into an offscreen
// framebuffer of a fixed size; the picture is read back so that a window or a test can show or
// examine it. Works on any platform with OpenGL, the display-less one included when the system
// offers a context there; where none can be made, Create says why.

#include "platform/Geometry.h"

#include <functional>
#include <memory>
#include <string>

namespace platform {

class TPort;

class TOpenGLSurface {
public:
  // Null, with *why set, when no OpenGL context can be made.
  static std::unique_ptr<TOpenGLSurface> Create(int width, int height, std::string* why);
  ~TOpenGLSurface();
  TOpenGLSurface(const TOpenGLSurface&) = delete;
  TOpenGLSurface& operator=(const TOpenGLSurface&) = delete;

  int Width() const;
  int Height() const;
  // Makes the context current with the framebuffer bound and its viewport set, calls draw (the
  // caller's OpenGL calls), and reads the picture back. False when the context was lost.
  bool Render(const std::function<void()>& draw);
  // The pixel of the last picture, (0, 0) at its top-left; black outside it.
  RGBColor Pixel(Point p) const;
  // Copies the last picture into the port with its top-left at `at`.
  void CopyTo(TPort& port, Point at) const;

private:
  TOpenGLSurface();
  struct TImpl;
  std::unique_ptr<TImpl> mImpl;
};

}  // namespace platform
