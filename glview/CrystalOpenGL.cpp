#include "glview/CrystalOpenGL.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>

#include "crystal/CrystalScene.h"
#include "crystal/TCrystal.h"

namespace {

constexpr double kPi = 3.141592653589793;

void SetSceneColor(const platform::RGBColor& c) {
  glColor3d(c.red / 65535.0, c.green / 65535.0, c.blue / 65535.0);
}

GLUquadric* NewSceneQuadric() {
  GLUquadric* q = gluNewQuadric();
  if (q == nullptr) return nullptr;
  gluQuadricNormals(q, GLU_SMOOTH);
  gluQuadricDrawStyle(q, GLU_FILL);
  gluQuadricTexture(q, GL_TRUE);
  return q;
}

// A cylinder from `from` to `to`: translated to its start, turned about z by the azimuth of the
// direction and about y by its polar angle.
void DrawSceneCylinder(GLUquadric* q, const TSceneCylinder& c) {
  const double dx = c.to.x - c.from.x, dy = c.to.y - c.from.y, dz = c.to.z - c.from.z;
  const double length = std::sqrt(dx * dx + dy * dy + dz * dz);
  if (!(length > 0)) return;
  SetSceneColor(c.color);
  glPushMatrix();
  glTranslated(c.from.x, c.from.y, c.from.z);
  glRotated(std::atan2(dy, dx) * 180 / kPi, 0, 0, 1);
  glRotated(std::acos(std::clamp(dz / length, -1.0, 1.0)) * 180 / kPi, 0, 1, 0);
  gluCylinder(q, c.radius, c.radius, length, 10, 10);
  glPopMatrix();
}

void SetSpecular(float value) {
  const GLfloat specular[4] = {value, value, value, 1};
  glMaterialfv(GL_FRONT, GL_SPECULAR, specular);
}

}  // namespace

void DrawOpenGL(const TCrystal& crystal) {
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  SetSpecular(1);
  GLUquadric* q = NewSceneQuadric();
  if (q == nullptr) return;
  const TVector m = SceneCentre(crystal);
  const std::size_t n = std::min(static_cast<std::size_t>(std::max(crystal.mNumScreenAtoms, 0)),
                                 crystal.mScreenAtoms.size());
  for (std::size_t i = 0; i < n; ++i) {
    const SAtom& a = crystal.mScreenAtoms[i];
    glPushMatrix();
    glTranslated(a.viewX - m.x, a.viewY - m.y, a.viewZ - m.z);
    SetSceneColor(a.color);
    gluSphere(q, crystal.mAtomSizeFactor * a.radius, 64, 64);
    glPopMatrix();
  }
  for (const TSceneCylinder& edge : SceneBlockEdges(crystal)) DrawSceneCylinder(q, edge);
  gluDeleteQuadric(q);
  if (crystal.mShowOrigin) DrawOriginOpenGL(crystal);
  if (crystal.mShowBonds) DrawBonds(crystal);
}

void DrawOriginOpenGL(const TCrystal& crystal) {
  GLUquadric* q = NewSceneQuadric();
  if (q == nullptr) return;
  for (const TSceneCylinder& axis : SceneOriginAxes(crystal)) DrawSceneCylinder(q, axis);
  gluDeleteQuadric(q);
}

void DrawBonds(const TCrystal& crystal) {
  const std::vector<TSceneCylinder> sticks = SceneBondSticks(crystal);
  if (sticks.empty()) return;
  SetSpecular(0);
  GLUquadric* q = NewSceneQuadric();
  if (q == nullptr) return;
  for (const TSceneCylinder& stick : sticks) DrawSceneCylinder(q, stick);
  gluDeleteQuadric(q);
}

float SceneRadius(const TCrystal& crystal) {
  float radius = 0;
  const TVector corner = ScenePoint(crystal, 0, 0, 0);
  radius = std::sqrt(corner.x * corner.x + corner.y * corner.y + corner.z * corner.z);
  for (int k = 1; k < 8; ++k) {
    const TVector p = ScenePoint(crystal, (k & 1) ? crystal.mCellsU : 0, (k & 2) ? crystal.mCellsV : 0,
                                 (k & 4) ? crystal.mCellsW : 0);
    radius = std::max(radius, std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z));
  }
  float atom = 0;
  const std::size_t n = std::min(static_cast<std::size_t>(std::max(crystal.mNumScreenAtoms, 0)),
                                 crystal.mScreenAtoms.size());
  for (std::size_t i = 0; i < n; ++i) atom = std::max(atom, crystal.mScreenAtoms[i].radius);
  return std::max(radius + crystal.mAtomSizeFactor * atom, 1.0f);
}

void InitializeOpenGL(int width, int height, float sceneRadius, float zoom) {
  if (!(zoom > 0) || !std::isfinite(zoom)) zoom = 1;
  const double reach = 2.0 * sceneRadius * std::max(zoom, 1.0f);
  glClearColor(0, 0, 0, 1);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  constexpr double kFieldOfView = 30;  // [degrees]
  const double distance = 1.15 * sceneRadius / std::sin(kFieldOfView / 2 * kPi / 180);
  gluPerspective(kFieldOfView, static_cast<double>(width) / std::max(height, 1),
                 std::max(distance - reach, 0.1), distance + reach);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  // The light is fixed to the camera: set in eye coordinates, before the camera's transform.
  const GLfloat lightPosition[4] = {-1, 1, 2, 0};
  const GLfloat white[4] = {1, 1, 1, 1};
  const GLfloat ambient[4] = {0.25f, 0.25f, 0.25f, 1};
  glLightfv(GL_LIGHT0, GL_POSITION, lightPosition);
  glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
  glLightfv(GL_LIGHT0, GL_SPECULAR, white);
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
  gluLookAt(0, 0, distance, 0, 0, 0, 0, 1, 0);
  glScalef(zoom, zoom, zoom);
  glShadeModel(GL_SMOOTH);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  glEnable(GL_NORMALIZE);  // the zoom scales the normals too
  glEnable(GL_COLOR_MATERIAL);
  glColorMaterial(GL_FRONT, GL_AMBIENT_AND_DIFFUSE);
  glMaterialf(GL_FRONT, GL_SHININESS, 60);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
}
