/*
 * Draws a maxima model in an OpenGL window and lets the user turn, zoom, save or copy it. Key,
 * wheel and drag handlers change one accumulated matrix, mModelView, through Rotate and ZoomTo;
 * InitializeOpenGL hands that matrix to the view set-up, and DrawScene then draws the layers that
 * are switched on. The drawing methods work in one space centred on the cell, so atoms, slices and
 * frame line up. Context-menu choices pass through ChooseMenuItem, which also redraws after a
 * layer or background change.
 */
#include "propagation/ui/TBigBangWindow.h"

#include "app/UserMessages.h"
#include "app/ui/FilePanels.h"
#include "glview/CrystalOpenGL.h"
#include "glview/TCrystalWindow.h"
#include "glview/TGLCrystal.h"
#include "glview/TViewPictureWindow.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/Menus.h"
#include "platform/ui/OpenGLSurface.h"
#include "platform/ui/OffscreenWorld.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Events.h"
#include "propagation/TBigBangObject.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <numbers>

using platform::FourChar;

namespace {

// Matrices are stored column by column, as OpenGL expects: element (row, column) sits at column *
// 4 + row, which puts the diagonal at 0, 5, 10 and 15.
std::array<double, 16> Identity() {
  std::array<double, 16> m{};
  m[0] = m[5] = m[10] = m[15] = 1;
  return m;
}

// Returns a·b in that column order, so a vertex meets b first and a second. Rotate and ZoomTo pass
// the new step as b, and it therefore acts in the model's own axes, before the turns made earlier.
std::array<double, 16> Product(const std::array<double, 16>& a, const std::array<double, 16>& b) {
  std::array<double, 16> r{};
  for (int c = 0; c < 4; ++c)
    for (int row = 0; row < 4; ++row) {
      double s = 0;
      for (int k = 0; k < 4; ++k) s += a[std::size_t(k * 4 + row)] * b[std::size_t(c * 4 + k)];
      r[std::size_t(c * 4 + row)] = s;
    }
  return r;
}

platform::Point gMaximaViewPosition{150, 90};

// Each window opens 20 pixels right of and below the one before. The coordinates wrap separately,
// h to 150 after 950 and v to 90 after 690, so a new cascade starts at another h.
platform::Rect NextBounds() {
  const platform::Point at = gMaximaViewPosition;
  gMaximaViewPosition.h += 20;
  gMaximaViewPosition.v += 20;
  if (gMaximaViewPosition.h > 960) gMaximaViewPosition.h = 150;
  if (gMaximaViewPosition.v > 700) gMaximaViewPosition.v = 90;
  return platform::MakeRect(at.h, at.v, at.h + 512, at.v + 512);
}

// A cylinder of radius r from p to q.
void Cylinder(GLUquadric* quadric, const float p[3], const float q[3], double r) {
  const double dx = q[0] - p[0], dy = q[1] - p[1], dz = q[2] - p[2];
  const double length = std::sqrt(dx * dx + dy * dy + dz * dz);
  // Coinciding points give no direction and would make dz / length a division by zero; the negated
  // test turns NaN away as well.
  if (!(length > 0)) return;
  glPushMatrix();
  glTranslatef(p[0], p[1], p[2]);
  // gluCylinder runs along +z. The tilt about y reaches it first, then the turn about z: from (0,
  // 0, 0) to (1, 0, 0) the tilt is acos(0) = 90° and the turn 0°, which lays z along x.
  glRotated(std::atan2(dy, dx) * 180.0 / std::numbers::pi, 0, 0, 1);
  glRotated(std::acos(dz / length) * 180.0 / std::numbers::pi, 0, 1, 0);
  gluCylinder(quadric, r, r, length, 10, 10);
  glPopMatrix();
}

}  // namespace

TBigBangWindow::TBigBangWindow(std::unique_ptr<TBigBangObject> model)
    : TOpenGLWindow(NextBounds(), "Back Propagated Flux Maxima"), mModel(std::move(model)), mModelView(Identity()) {
  if (!mModel) throw TOutOfMemory();
  // Half the longest cell edge plus a margin of 6: edges of 40, 40 and 100 give 56.
  mViewHalfSize = std::max({mModel->A(), mModel->B(), mModel->C()}) * 0.5 + 6;
}

TBigBangWindow::~TBigBangWindow() = default;

void TBigBangWindow::InitializeOpenGL(int width, int height) {
  // DrawScene does not load the matrix, background or half size itself, so a change to them shows
  // once this set-up has run again.
  SetUpOrthographicLitView(width, height, mBackground, mViewHalfSize, mModelView);
}

void TBigBangWindow::DrawScene() {
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  if (mCrystalLayer) DrawAtoms();
  if (mModelLayer) {
    DrawModel();
    // The frame belongs to the model layer: hiding that layer hides it too, whatever ShowOutline
    // says.
    if (mModel->ShowOutline()) DrawOutline();
  }
}

void TBigBangWindow::DrawModel() const {
  const TBigBangObject& m = *mModel;
  if (m.NX() < 1 || m.NY() < 1 || m.NZ() < 1) return;
  const float A = m.A() / 2, B = m.B() / 2, C = m.C() / 2;
  const float sx = m.A() / float(m.NX()), sy = m.B() / float(m.NY()), dz = m.C() / float(m.NZ());
  GLUquadric* quadric = gluNewQuadric();
  gluQuadricNormals(quadric, GLU_SMOOTH);
  gluQuadricDrawStyle(quadric, GLU_FILL);
  // gluCylinder draws no end caps, so the inner walls can come into view; culling would remove
  // them.
  glDisable(GL_CULL_FACE);
  for (int k = 0; k < m.ColumnCount(); ++k) {
    const auto& column = m.Column(k);
    for (std::size_t j = 0; j < column.size(); ++j) {
      const TBigBangSlice& s = column[j];
      if (!(s.radius > 0)) continue;
      // A slice with a negative z is placed by its index in the column instead. With C = 100 and
      // 50 sections dz is 2, so z = 10 lands at 20 − 50 = −30 after centring.
      const float z = s.z >= 0 ? s.z * dz : float(j) * dz;
      glPushMatrix();
      glColor3f(s.color.red / 65535.0f, s.color.green / 65535.0f, s.color.blue / 65535.0f);
      glTranslatef(s.x * sx - A, s.y * sy - B, z - C);
      gluCylinder(quadric, s.radius, s.radius, dz, 10, 10);
      glPopMatrix();
    }
  }
  glEnable(GL_CULL_FACE);
  gluDeleteQuadric(quadric);
}

void TBigBangWindow::DrawOutline() const {
  const TBigBangObject& m = *mModel;
  const float a = m.A(), b = m.B(), c = m.C(), A = a / 2, B = b / 2, C = c / 2;
  // The frame's radius is one step of the model's x grid; 0.05 serves when there is no grid to
  // divide by.
  const double r = m.NX() > 0 ? a / float(m.NX()) : 0.05;
  GLUquadric* quadric = gluNewQuadric();
  gluQuadricNormals(quadric, GLU_SMOOTH);
  glColor3f(0, 1, 1);
  auto corner = [&](int i, int j, int k, float out[3]) {
    out[0] = float(i) * a - A;
    out[1] = float(j) * b - B;
    out[2] = float(k) * c - C;
  };
  static constexpr int kEdges[12][6] = {{0, 0, 0, 1, 0, 0}, {1, 0, 0, 1, 0, 1}, {1, 0, 1, 0, 0, 1}, {0, 0, 1, 0, 0, 0},
                                        {0, 1, 0, 1, 1, 0}, {1, 1, 0, 1, 1, 1}, {1, 1, 1, 0, 1, 1}, {0, 1, 1, 0, 1, 0},
                                        {0, 0, 0, 0, 1, 0}, {1, 0, 0, 1, 1, 0}, {0, 0, 1, 0, 1, 1}, {1, 0, 1, 1, 1, 1}};
  for (const auto& e : kEdges) {
    float p[3], q[3];
    corner(e[0], e[1], e[2], p);
    corner(e[3], e[4], e[5], q);
    Cylinder(quadric, p, q, r);
  }
  gluDeleteQuadric(quadric);
}

void TBigBangWindow::DrawAtoms() const {
  const TBigBangObject& m = *mModel;
  const float a = m.A(), b = m.B(), c = m.C();
  GLUquadric* quadric = gluNewQuadric();
  gluQuadricNormals(quadric, GLU_SMOOTH);
  glColor3f(0.5f, 0.5f, 0.5f);
  // Atom coordinates are fractions of the cell: x = 0.25 on an edge of 40 ends at 10 − 20 = −10.
  for (const TAtom& atom : m.CrystalAtoms()) {
    glPushMatrix();
    // The crystal's y runs upward (1 − y of the maxima); the model's slices are already mirrored.
    glTranslatef(atom.x * a - a / 2, atom.y * b - b / 2, atom.z * c - c / 2);
    gluSphere(quadric, 0.3, 16, 16);
    glPopMatrix();
  }
  gluDeleteQuadric(quadric);
}

// Turns about one axis per call: the first non-zero of x, y and z picks it, and the size of that
// value has no effect.
void TBigBangWindow::Rotate(double degrees, double x, double y, double z) {
  const double t = degrees * std::numbers::pi / 180.0, c = std::cos(t), s = std::sin(t);
  std::array<double, 16> r = Identity();
  if (x != 0) r[5] = c, r[6] = s, r[9] = -s, r[10] = c;
  else if (y != 0) r[0] = c, r[2] = -s, r[8] = s, r[10] = c;
  else if (z != 0)
    r[0] = c, r[1] = s, r[4] = -s, r[5] = c;
  mModelView = Product(mModelView, r);
}

void TBigBangWindow::ZoomTo(double zoom) {
  const double next = std::clamp(zoom, kMinZoom, kMaxZoom);
  // The clamp already lifts zero and negative values to kMinZoom, but it passes NaN through; this
  // test keeps NaN out of the matrix.
  if (!(next > 0)) return;
  // The matrix already holds the scale mZoom, so the ratio is what is applied: going from 2 to 3
  // multiplies by 1.5. A uniform scale commutes with rotations, so turns made in between do not
  // disturb it.
  const double f = next / mZoom;
  std::array<double, 16> s = Identity();
  s[0] = s[5] = s[10] = f;
  mModelView = Product(mModelView, s);
  mZoom = next;
  DoUpdate();
}

void TBigBangWindow::DoKeyDown(const platform::TKeyEvent& key) {
  const bool option = key.modifiers.option;
  switch (key.charCode) {
    case 28: option ? Rotate(1, 0, 0, 1) : Rotate(-1, 0, 1, 0); break;   // left
    case 29: option ? Rotate(-1, 0, 0, 1) : Rotate(1, 0, 1, 0); break;   // right
    case 30: option ? Rotate(-1, 0, 0, 1) : Rotate(1, 1, 0, 0); break;   // up
    case 31: option ? Rotate(1, 0, 0, 1) : Rotate(-1, 1, 0, 0); break;   // down
    default: return;
  }
  DoUpdate();
}

void TBigBangWindow::DoWheelEvent(platform::Point, long delta) {
  // 10 % per notch (a delta of 48) either way, never a factor of 0 or below.
  ZoomTo(mZoom * std::pow(1.1, double(delta) / 48.0));
}

bool TBigBangWindow::DoMouseRightClick(const platform::TMouseEvent& event) {
  platform::TPlatformWindow* window = PlatformWindow();
  if (window == nullptr) return false;
  platform::Point last = event.where;
  const std::vector<platform::Point> path = platform::TrackMouse(*window, [&](platform::Point p) {
    const int dv = p.v - last.v;
    last = p;
    // Moving down shrinks the view: 10 pixels multiply the zoom by 0.9. A jump of 100 pixels or
    // more gives a factor of zero or less, which ZoomTo raises to kMinZoom.
    if (dv != 0) ZoomTo(static_cast<float>(mZoom * (1.0 - 0.01 * dv)));
  });
  const platform::Point release = path.empty() ? event.where : path.back();
  if (release.h != event.where.h || release.v != event.where.v) return false;
  std::vector<platform::TPopUpItemState> states(14);
  states[kModelLayerItem - 1].checked = mModelLayer;
  states[kCrystalLayerItem - 1].checked = mCrystalLayer;
  // States are indexed by item number minus one: background 1 is item 10, index 9. The clamp keeps
  // the index within the 14 entries.
  states[std::size_t(kFirstBackgroundItem - 1 + std::clamp(mBackground, 1, 5) - 1)].checked = true;
  ChooseMenuItem(platform::PopUpMenu("Reconstruction", "BigBangView", states, 1, event.globalWhere));
  return false;
}

void TBigBangWindow::ChooseMenuItem(int item) {
  switch (item) {
    case kSaveItem: SaveModel(); break;
    case kCrystalItem: DisplayCrystal(); break;
    case kPictureItem: ShowPictureOfView("Image from " + PictureTitle()); break;
    case kModelLayerItem: mModelLayer = !mModelLayer; DoUpdate(); break;
    case kCrystalLayerItem: mCrystalLayer = !mCrystalLayer; DoUpdate(); break;
    default:
      // Item 12 gives background 3. A number that matches no item changes nothing.
      if (item >= kFirstBackgroundItem && item < kFirstBackgroundItem + 5) {
        mBackground = item - kFirstBackgroundItem + 1;
        DoUpdate();
      }
      break;
  }
}

// Save and Save As both come here, and no path is remembered, so the file is asked for each time.
bool TBigBangWindow::SaveModel() {
  const auto path = ChooseSaveFile("Save Peaks as Structure File:", "Peaks.at", FourChar("TEXT"), FourChar("QRVS"));
  if (!path) return false;
  return mModel->Save(*path);
}

TWindow* TBigBangWindow::DisplayCrystal() {
  auto crystal = std::make_unique<TGLCrystal>(mModel->A(), mModel->B(), mModel->C(), mModel->CrystalAtoms());
  auto* window = new TCrystalWindow(std::move(crystal));
  if (platform::TPlatformWindow* w = window->PlatformWindow()) w->SetTitle("Reconstructed Structure");
  window->Show();
  return window;
}

void TBigBangWindow::OnCommandCopy() {
  // The image has to be made before Snapshot is asked for it; without a snapshot the clipboard is
  // left alone.
  CreateImageFromView();
  if (const platform::TOffscreenWorld* picture = Snapshot()) platform::PutClipboardImage(*picture);
}

bool TBigBangWindow::UpdateCommandStatus(std::uint32_t cmd) {
  switch (cmd) {
    case FourChar("clos"):
    case FourChar("copy"):
    case FourChar("prnt"):
    case FourChar("save"):
    case FourChar("svas"):
      platform::EnableMenuCommand(cmd, true);
      platform::CheckMenuCommand(cmd, false);
      return true;
    default: return TOpenGLWindow::UpdateCommandStatus(cmd);
  }
}

bool TBigBangWindow::HandleCommand(std::uint32_t cmd) {
  if (cmd == FourChar("iplc")) return TOpenGLWindow::HandleCommand(FourChar("clos"));
  return TOpenGLWindow::HandleCommand(cmd);
}

TBigBangWindow* DisplayMaximaModel(std::unique_ptr<TBigBangObject> model) {
  // A null model is turned away here, because the constructor would throw.
  if (!model) return nullptr;
  auto* window = new TBigBangWindow(std::move(model));
  window->Show();
  window->DoUpdate();
  return window;
}
