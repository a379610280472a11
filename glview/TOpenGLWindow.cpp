/*
 * Renders a scene into an offscreen surface, copies it to the window's port, and makes snapshots,
 * picture windows and printed pages from that surface. Draw creates or reuses the surface, and
 * CreateImageFromView updates the window before copying it into mSnapshot. ShowPictureOfView and
 * OnCommandPrint take such a snapshot first, since Print works from mSnapshot alone. The
 * front-face winding is shared state between InitializeOpenGL and DrawScene: both must agree, or
 * culling removes the visible sides.
 */
#include "glview/TOpenGLWindow.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>

#include "app/ui/TPrinter.h"
#include "glview/TViewPictureWindow.h"
#include "platform/ui/OffscreenWorld.h"
#include "platform/ui/Printing.h"

#include "platform/ui/OpenGLSurface.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"

namespace {

// Created at the first call, so it exists whenever a window registers. The pointers do not own the
// windows: the constructor adds them and the destructor takes them out.
std::vector<TOpenGLWindow*>& OpenWindows() {
  static std::vector<TOpenGLWindow*> windows;
  return windows;
}

}  // namespace

TOpenGLWindow::TOpenGLWindow(const platform::Rect& bounds, const std::string& title)
    : TWindow(platform::TWindowSpec{platform::WindowLayer::Document, title, bounds, true, true, true}) {
  SetWindowType(kWindowKind);
  OpenWindows().push_back(this);
}

TOpenGLWindow::~TOpenGLWindow() { std::erase(OpenWindows(), this); }

// Returns a copy, so opening or closing a window during a loop over the result does not disturb
// the loop. A pointer in it still ends with its window.
std::vector<TOpenGLWindow*> TOpenGLWindow::OpenGLWindows() { return OpenWindows(); }

int TOpenGLWindow::ContentWidth() const {
  // The result is at least 1, even without a platform window, so sizes and ratios built on it stay
  // valid.
  const platform::TPlatformWindow* window = PlatformWindow();
  return window ? std::max(const_cast<platform::TPlatformWindow*>(window)->Port().Bounds().Width(), 1) : 1;
}

int TOpenGLWindow::ContentHeight() const {
  const platform::TPlatformWindow* window = PlatformWindow();
  return window ? std::max(const_cast<platform::TPlatformWindow*>(window)->Port().Bounds().Height(), 1) : 1;
}

void TOpenGLWindow::InitializeOpenGL(int width, int height) {
  glClearColor(0, 0, 0, 1);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(40, static_cast<float>(width) / static_cast<float>(std::max(height, 1)), 0.1, 100);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  // The eye is on the y axis, 6 units out, with z upwards; +x therefore points to the left in the
  // picture.
  gluLookAt(0, 6, 0, 0, 0, 0, 0, 0, 1);
  glShadeModel(GL_SMOOTH);
  glEnable(GL_LIGHT0);
  const GLfloat ambient[4] = {0.5f, 0.5f, 0.5f, 1};
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
  glLightf(GL_LIGHT0, GL_QUADRATIC_ATTENUATION, 0.01f);
  const GLfloat position[4] = {2, 3, 8, 1};
  // OpenGL transforms a light position by the modelview matrix in force at this call. Set after
  // gluLookAt, the light stands still in the scene; set before it, it would be placed relative to
  // the eye.
  glLightfv(GL_LIGHT0, GL_POSITION, position);
  glEnable(GL_LIGHTING);
  const GLfloat blue[4] = {0.05f, 0.1f, 1.0f, 1};
  glMaterialfv(GL_FRONT, GL_AMBIENT_AND_DIFFUSE, blue);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  // Clockwise faces are the front ones, which the corner order in DrawScene relies on.
  glFrontFace(GL_CW);
}

void TOpenGLWindow::DrawScene() {
  const GLfloat blue[4] = {0.05f, 0.1f, 1.0f, 1};
  // Opaque materials: the lit alpha is the diffuse alpha, and the picture is read back with its
  // alpha, so an alpha of 0 would read as black.
  glMaterialfv(GL_FRONT, GL_AMBIENT_AND_DIFFUSE, blue);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // The cube's faces, each with its outward normal: +z, -z, +y, -y, +x, -x, wound clockwise as
  // the front faces are.
  static constexpr float kFaces[6][3] = {{0, 0, 1}, {0, 0, -1}, {0, 1, 0}, {0, -1, 0}, {1, 0, 0}, {-1, 0, 0}};
  glBegin(GL_QUADS);
  for (const auto& n : kFaces) {
    glNormal3f(n[0], n[1], n[2]);
    // Picks an edge direction perpendicular to the normal: x for the z and y faces, y for the x
    // faces. For +z this gives u = (1, 0, 0) and v = (0, 1, 0), so the corners lie at ±1 and the
    // cube has side 2.
    float u[3] = {n[1] != 0 || n[2] != 0 ? 1.0f : 0.0f, n[0] != 0 ? 1.0f : 0.0f, 0};
    float v[3] = {n[1] * u[2] - n[2] * u[1], n[2] * u[0] - n[0] * u[2], n[0] * u[1] - n[1] * u[0]};
    // v = n × u, so u × v = n: these corners run clockwise seen from outside.
    const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
    for (const auto& c : corners)
      glVertex3f(n[0] + c[0] * u[0] + c[1] * v[0], n[1] + c[0] * u[1] + c[1] * v[1], n[2] + c[0] * u[2] + c[1] * v[2]);
  }
  glEnd();
  GLUquadric* q = gluNewQuadric();
  // Without a quadric the cube alone is drawn; the winding has not been switched yet, so nothing
  // needs restoring.
  if (q == nullptr) return;
  gluQuadricNormals(q, GLU_SMOOTH);
  // GLU's spheres are wound counter-clockwise: drawn with that front face.
  glFrontFace(GL_CCW);
  // A green ball of radius 1 at (2, 0, 0) and a red one of radius 0.5 at (0, 2, 0).
  static constexpr struct {
    float x, y, radius;
    GLfloat color[3], material[4];
  } kBalls[2] = {{2, 0, 1, {1, 0.55f, 0.35f}, {0.05f, 1.0f, 0.1f, 1}},
                 {0, 2, 0.5f, {0.3f, 0.25f, 1.0f}, {1.0f, 0.1f, 0.1f, 1}}};
  for (const auto& ball : kBalls) {
    // Each ball is placed from the origin; without push and pop the second would be shifted by the
    // first one's offset as well.
    glPushMatrix();
    glTranslatef(ball.x, ball.y, 0);
    glColor3fv(ball.color);
    glMaterialfv(GL_FRONT, GL_AMBIENT_AND_DIFFUSE, ball.material);
    gluSphere(q, ball.radius, 100, 100);
    glPopMatrix();
  }
  glFrontFace(GL_CW);
  gluDeleteQuadric(q);
}

void TOpenGLWindow::Draw() {
  platform::TPlatformWindow* window = PlatformWindow();
  if (window == nullptr) return;
  platform::TPort& port = window->Port();
  const platform::Rect bounds = port.Bounds();
  const int width = std::max(bounds.Width(), 1), height = std::max(bounds.Height(), 1);
  // The surface is kept while the size matches. If creating one fails, the pointer is null, the
  // text in mProblem is shown instead, and the next drawing tries again.
  if (!mSurface || mSurface->Width() != width || mSurface->Height() != height)
    mSurface = platform::TOpenGLSurface::Create(width, height, &mProblem);
  if (!mSurface) {
    port.EraseRect(bounds);
    port.MoveTo(10, 20);
    port.DrawString(mProblem);
    port.Flush();
    return;
  }
  mSurface->Render([&] {
    InitializeOpenGL(width, height);
    DrawScene();
  });
  mSurface->CopyTo(port, {bounds.left, bounds.top});
  port.Flush();
}

void TOpenGLWindow::CreateImageFromView() {
  DoUpdate();
  const int w = ContentWidth(), h = ContentHeight();
  mSnapshot = std::make_unique<platform::TOffscreenWorld>(platform::MakeRect(0, 0, w, h), 32);
  // Without a surface the new snapshot is left as created.
  if (mSurface) mSurface->CopyTo(mSnapshot->Port(), {0, 0});
}

TWindow* TOpenGLWindow::ShowPictureOfView(const std::string& title) {
  CreateImageFromView();
  long left = 0, top = 0;
  GetWindowPosition(&left, &top);
  // The new window copies the picture, so replacing or dropping mSnapshot later does not affect
  // it.
  auto* window = new TViewPictureWindow(*mSnapshot, title, {static_cast<std::int32_t>(left + 20), static_cast<std::int32_t>(top + 20)});
  window->Show();
  return window;
}

void TOpenGLWindow::Print(const platform::Rect& page, platform::TPort& pagePort) {
  // Without a snapshot the page stays empty.
  if (!mSnapshot) return;
  const platform::Rect source = mSnapshot->Bounds();
  PrintFitted(mSnapshot->Port(), source, pagePort, page);
}

void TOpenGLWindow::OnCommandPrint() {
  CreateImageFromView();
  platform::PrintPage(PictureTitle(), [&](platform::TPort& port, const platform::Rect& page) { Print(page, port); });
  // Dropped after PrintPage has returned, because the page callback reads it.
  mSnapshot.reset();
}
