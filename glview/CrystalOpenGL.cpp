/*
 * Turns a TGLCrystal into fixed-function OpenGL calls. DrawGLCrystal clears the picture, picks
 * balls and sticks by display style, then adds the outline and origin. Balls come from SphereMesh
 * vertex arrays placed by a translation and a scale; sticks, outline and origin are GLU cylinders
 * laid between two view-space points. Everything is shifted by GLCrystalCentre, so the block sits
 * round the origin of view space. SetUpOrthographicLitView has to run first in the context:
 * without colour material and normalising, the colours and the shading of the scaled balls would
 * be wrong.
 */
#include "glview/CrystalOpenGL.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "glview/SphereMesh.h"
#include "glview/TGLCrystal.h"

namespace {

constexpr double kPi = std::numbers::pi;
constexpr float kWireRadius = 0.05f;    // [Å]
constexpr float kOutlineRadius = 0.05f; // [Å] times the atom size factor
constexpr float kOriginRadius = 0.075f; // [Å]

// Scales channels of 0 to 65535 to OpenGL's 0 to 1, so 65535 gives 1 and 52000 about 0.79.
void SetColor(const platform::RGBColor& c) {
  glColor3f(c.red / 65535.0f, c.green / 65535.0f, c.blue / 65535.0f);
}

// Colour material tracks only ambient and diffuse, so glColor3f leaves the highlight alone and it
// is set here.
void SetSpecular(float value) {
  const GLfloat specular[4] = {value, value, value, 1};
  glMaterialfv(GL_FRONT, GL_SPECULAR, specular);
}

// Owns one GLU quadric for the length of a drawing function. Copying is deleted because two owners
// would delete the same quadric twice. gluNewQuadric can return null; Stick then draws nothing.
class TQuadric {
public:
  TQuadric() : mQ(gluNewQuadric()) {
    if (!mQ) return;
    gluQuadricNormals(mQ, GLU_SMOOTH);
    gluQuadricDrawStyle(mQ, GLU_FILL);
    gluQuadricTexture(mQ, GL_TRUE);
  }
  ~TQuadric() {
    if (mQ) gluDeleteQuadric(mQ);
  }
  TQuadric(const TQuadric&) = delete;
  TQuadric& operator=(const TQuadric&) = delete;
  GLUquadric* Get() const { return mQ; }

private:
  GLUquadric* mQ;
};

// A stick of the radius from s to e: a cylinder turned from +z onto e − s.
void Stick(GLUquadric* q, const TVector& s, const TVector& e, float radius) {
  const double dx = e.x - s.x, dy = e.y - s.y, dz = e.z - s.z;
  const double length = std::sqrt(dx * dx + dy * dy + dz * dz);
  // Written as a negation so that a NaN length is caught too; a zero length would divide by zero
  // below.
  if (!(length > 0) || q == nullptr) return;
  glPushMatrix();
  glTranslatef(s.x, s.y, s.z);
  // OpenGL applies the last call first: the cylinder is tipped about y by its angle from +z, then
  // turned about z, then moved to s. For the direction (0, 1, 0), 90° about y takes +z to +x, and
  // 90° about z takes +x to +y.
  glRotated(std::atan2(dy, dx) * 180 / kPi, 0, 0, 1);
  // Rounding can push the ratio just past 1, where acos would give NaN; the clamp prevents it.
  glRotated(std::acos(std::clamp(dz / length, -1.0, 1.0)) * 180 / kPi, 0, 1, 0);
  gluCylinder(q, radius, radius, length, 10, 10);
  glPopMatrix();
}

TVector ViewOf(const TGLCrystal& c, float x, float y, float z) {
  const auto& v = c.mViewMatrix.m;
  return TVector(v[0][0] * x + v[0][1] * y + v[0][2] * z, v[1][0] * x + v[1][1] * y + v[1][2] * z,
                 v[2][0] * x + v[2][1] * y + v[2][2] * z, 0);
}

void DrawBalls(TGLCrystal& c, float pixelsPerAngstrom) {
  // A negative count becomes 0, and the count never exceeds the atoms held.
  const std::size_t n = std::min(static_cast<std::size_t>(std::max(c.mNumScreenAtoms, 0)), c.mScreenAtoms.size());
  const float factor = c.mDisplayStyle == TGLCrystal::kSpaceFilling ? 1.0f : c.mAtomSizeFactor;
  const TVector m = GLCrystalCentre(c);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  // No mesh has 0 divisions, so the first atom binds one; later atoms rebind only when their
  // tessellation differs from the previous atom's.
  int bound = 0;
  std::size_t vertices = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const SAtom& a = c.mScreenAtoms[i];
    const float radius = factor * a.radius;
    const int divisions = SphereMesh::DivisionsFor(radius * pixelsPerAngstrom);
    if (divisions != bound) {
      const std::vector<float>& mesh = SphereMesh::Triangles(divisions);
      glVertexPointer(3, GL_FLOAT, 0, mesh.data());
      glNormalPointer(GL_FLOAT, 0, mesh.data());
      vertices = mesh.size() / 3;
      bound = divisions;
    }
    glPushMatrix();
    // The unit sphere is scaled first and then moved. The scale also changes the normals, which
    // GL_NORMALIZE brings back to unit length.
    glTranslatef(a.viewX - m.x, a.viewY - m.y, a.viewZ - m.z);
    glScalef(radius, radius, radius);
    SetColor(a.color);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices));
    glPopMatrix();
  }
  glDisableClientState(GL_NORMAL_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
}

// The bond sticks of the radius; the halves meet in the middle of the gap between the balls
// (drawn or not) of the atom size factor.
void DrawSticks(TGLCrystal& c, float radius) {
  const std::vector<TGLBond>& bonds = c.Bonds();
  if (bonds.empty()) return;
  SetSpecular(0);
  TQuadric q;
  const std::size_t generated = c.mGeneratedAtoms.size();
  for (const TGLBond& bond : bonds) {
    // The cast turns a negative index into a huge one, so one comparison rejects indices off
    // either end.
    if (static_cast<std::size_t>(bond.atom1) >= generated || static_cast<std::size_t>(bond.atom2) >= generated) continue;
    const TAtom& a1 = c.mGeneratedAtoms[static_cast<std::size_t>(bond.atom1)];
    const TAtom& a2 = c.mGeneratedAtoms[static_cast<std::size_t>(bond.atom2)];
    const auto& p1 = bond.position1;
    const auto& p2 = bond.position2;
    const TVector e1 = GLCrystalPoint(c, TVector(p1[0], p1[1], p1[2], 0));
    const TVector e2 = GLCrystalPoint(c, TVector(p2[0], p2[1], p2[2], 0));
    if (bond.sameElement) {
      SetColor(a1.color);
      Stick(q.Get(), e1, e2, radius);
      continue;
    }
    const TVector middle = BondMeetingPoint(e1, e2, a1.radius * c.mAtomSizeFactor, a2.radius * c.mAtomSizeFactor);
    SetColor(a1.color);
    Stick(q.Get(), e1, middle, radius);
    SetColor(a2.color);
    Stick(q.Get(), middle, e2, radius);
  }
}

void DrawOutline(const TGLCrystal& c) {
  TQuadric q;
  glColor3f(0, 1, 1);
  const float radius = static_cast<float>(static_cast<double>(c.mAtomSizeFactor) * kOutlineRadius);
  const float n[3] = {static_cast<float>(c.mCellsU), static_cast<float>(c.mCellsV), static_cast<float>(c.mCellsW)};
  // 101 gives i = 1, j = 0, k = 1. Leading zeros are left out of the table because 011 would be
  // octal, that is 9.
  auto corner = [&](int code) {  // code "ijk" as three decimal digits
    const int i = code / 100, j = code / 10 % 10, k = code % 10;
    return GLCrystalPoint(c, TVector(i * n[0], j * n[1], k * n[2], 0));
  };
  // Four edges round the face j = 0, four round the face j = 1, then the four joining them.
  static constexpr int kEdges[12][2] = {{0, 100},  {100, 101}, {101, 1},  {1, 0},
                                        {10, 110}, {110, 111}, {111, 11}, {11, 10},
                                        {0, 10},   {100, 110}, {1, 11},   {101, 111}};
  for (const auto& edge : kEdges) Stick(q.Get(), corner(edge[0]), corner(edge[1]), radius);
}

// This radius ignores the atom size factor: the arms are thicker than the outline while the factor
// is below 1.5.
void DrawOrigin(const TGLCrystal& c) {
  glColor3f(1, 0, 0);
  TQuadric q;
  const TVector o = GLCrystalPoint(c, TVector(0, 0, 0, 0));
  Stick(q.Get(), o, GLCrystalPoint(c, TVector(0.5f, 0, 0, 0)), kOriginRadius);
  Stick(q.Get(), o, GLCrystalPoint(c, TVector(0, 0.5f, 0, 0)), kOriginRadius);
  Stick(q.Get(), o, GLCrystalPoint(c, TVector(0, 0, 0.5f, 0)), kOriginRadius);
}

}  // namespace

TVector GLCrystalCentre(const TGLCrystal& c) {
  return ViewOf(c, 0.5f * c.mCellsU, 0.5f * c.mCellsV, 0.5f * c.mCellsW);
}

TVector GLCrystalPoint(const TGLCrystal& c, const TVector& block) {
  const TVector p = ViewOf(c, block.x, block.y, block.z), m = GLCrystalCentre(c);
  return TVector(p.x - m.x, p.y - m.y, p.z - m.z, 0);
}

TVector BondMeetingPoint(const TVector& e1, const TVector& e2, float r1, float r2) {
  // With a length of 2, r1 = 0.5 and r2 = 0.3, t is 2.2 / 4 = 0.55, or 1.1 from e1: the middle of
  // the gap from 0.5 to 1.7.
  const float dx = e2.x - e1.x, dy = e2.y - e1.y, dz = e2.z - e1.z;
  const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
  if (!(length > 0)) return e1;
  // M = ((E1 + r1 u) + (E2 − r2 u)) / 2 along u = (E2 − E1) / |E2 − E1|.
  const float t = (length + r1 - r2) / (2 * length);
  return TVector(e1.x + t * dx, e1.y + t * dy, e1.z + t * dz, 0);
}

void DrawGLCrystal(TGLCrystal& c, float pixelsPerAngstrom) {
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // DrawSticks leaves the highlight at 0, so each picture has to turn it on again before the
  // balls.
  SetSpecular(1);
  if (c.mDisplayStyle == TGLCrystal::kBallAndStick || c.mDisplayStyle == TGLCrystal::kSpaceFilling) {
    DrawBalls(c, pixelsPerAngstrom);
    if (c.mShowBonds && c.mDisplayStyle == TGLCrystal::kBallAndStick) {
      c.CreateBonds();
      DrawSticks(c, c.mAtomSizeFactor * TGLCrystal::mBondThickness);
    }
  } else if (c.mDisplayStyle == TGLCrystal::kWireframe) {
    // Wireframe draws bonds whatever mShowBonds says. CreateBonds comes first because DrawSticks
    // reads the crystal's bond list.
    c.CreateBonds();
    DrawSticks(c, kWireRadius);
  }
  if (c.mShowUnitCell) DrawOutline(c);
  if (c.mShowOrigin) DrawOrigin(c);
}

void SetUpOrthographicLitView(int width, int height, int background, double halfSize,
                              const std::array<double, 16>& modelView) {
  static constexpr GLfloat kBackgrounds[5][3] = {{0, 0, 0}, {1, 1, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  const auto& bg = kBackgrounds[std::clamp(background, 1, 5) - 1];
  glViewport(0, 0, width, height);
  glClearColor(bg[0], bg[1], bg[2], 1);
  // For 800 × 400 pixels a is 2, so a half size of 10 shows ±10 across and ±5 up. halfSize must be
  // above 0: glOrtho rejects equal bounds.
  const double a = static_cast<double>(width) / std::max(height, 1), s = halfSize;
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-s, s, -s / a, s / a, -5 * s, 5 * s);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  // The light at infinity, set before the zoom so that the zoom does not touch it.
  const GLfloat light[4] = {-2, 2, 4, 0};
  glLightfv(GL_LIGHT0, GL_POSITION, light);
  glLoadMatrixd(modelView.data());
  glEnable(GL_COLOR_MATERIAL);
  glColorMaterial(GL_FRONT, GL_AMBIENT_AND_DIFFUSE);
  glShadeModel(GL_SMOOTH);
  glEnable(GL_BLEND);
  const GLfloat grey[4] = {0.8f, 0.8f, 0.8f, 1}, white[4] = {1, 1, 1, 1};
  glMaterialfv(GL_FRONT, GL_AMBIENT_AND_DIFFUSE, grey);
  glMaterialfv(GL_FRONT, GL_SPECULAR, white);
  glMaterialf(GL_FRONT, GL_SHININESS, 64);
  glEnable(GL_LIGHT0);
  glEnable(GL_LIGHTING);
  glEnable(GL_NORMALIZE);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  // Culling relies on triangles wound counter-clockwise seen from outside, as SphereMesh lays
  // them; the reverse order would show the balls' inner far sides.
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glFrontFace(GL_CCW);
}
