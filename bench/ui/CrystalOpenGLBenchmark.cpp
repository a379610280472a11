// The OpenGL crystal view of copper in 29 × 29 × 29 cells (about 100 000 atoms), under a virtual
// display with Mesa: one frame of the view against one glDrawArrays of the same ball triangles
// from a prepared buffer in the same context, and against the software drawing of the same atoms
// (Draw3DScreenBalls) and a gluSphere per atom; the bonded pairs of the view atoms against binning
// the atoms into cells.

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "crystal/ElementData.h"
#include "crystal/TCrystal.h"
#include "crystal/ui/CrystalDrawing.h"
#include "glview/CrystalOpenGL.h"
#include "glview/SphereMesh.h"
#include "glview/TCrystalWindow.h"
#include "glview/TGLCrystal.h"
#include "platform/ui/OffscreenWorld.h"
#include "platform/ui/OpenGLSurface.h"
#include "platform/ui/PlatformApplication.h"

namespace {

// Times a single copper scene, built on first use and shared through a global, in several ways:
// three benchmarks draw it through OpenGL, one in software, and two search it for bonded pairs.
// The first three issue their GL calls within the surface's Render callback and repeat the same
// view setup in each timed frame, so that cost is common to them. Both the GL surface and the
// software canvas are kSide pixels square, which keeps the frame times comparable.
constexpr int kSide = 512;

// The window is a raw pointer that this struct doesn't delete; main frees it. A null surface means
// that no OpenGL context could be made, while the window and its crystal stay usable.
struct TBench {
  TCrystalWindow* window = nullptr;
  std::unique_ptr<platform::TOpenGLSurface> surface;
};

std::unique_ptr<TBench> gBench;

// Builds the scene at the first call and returns the same one afterwards, so changes that one
// benchmark makes to the crystal are seen by those that run later. A failed surface is stored too,
// so the error is printed once and creation isn't tried again.
TBench& Bench() {
  if (gBench) return *gBench;
  gBench = std::make_unique<TBench>([] {
    TBench b;
    LoadAtomDataFile();
    TCrystal copper(static_cast<TObjectWindow*>(nullptr));
    copper.UpdateAtomStyles();
    b.window = new TCrystalWindow(copper);
    b.window->Crystal().mShowUnitCell = 0;
    // 29³ is 24 389 cells, and at the four atoms of a face-centred cubic cell that gives about 97
    // 600 atoms.
    b.window->ChangeCrystalUnitCells(29, 29, 29);
    b.window->Crystal().SetViewingDirection(TVector(1, 2, 3, 0));
    std::string why;
    b.surface = platform::TOpenGLSurface::Create(kSide, kSide, &why);
    if (!b.surface) std::fprintf(stderr, "No OpenGL: %s\n", why.c_str());
    return b;
  }());
  return *gBench;
}

void BM_CrystalFrame(benchmark::State& state) {
  TBench& b = Bench();
  if (!b.surface) return state.SkipWithError("no OpenGL");
  TGLCrystal& c = b.window->Crystal();
  for (auto _ : state)
    b.surface->Render([&] {
      b.window->InitializeOpenGL(kSide, kSide);
      DrawGLCrystal(c, b.window->PixelsPerAngstrom());
    });
  state.counters["atoms"] = c.mNumScreenAtoms;
}
BENCHMARK(BM_CrystalFrame)->Unit(benchmark::kMillisecond);

// The same triangles, placed once into one buffer, drawn with one call.
void BM_PreparedDrawArrays(benchmark::State& state) {
  // Vertex building and upload happen before the timed loop, which leaves only view setup,
  // clearing, array binding and the draw call in the measurement.
  TBench& b = Bench();
  if (!b.surface) return state.SkipWithError("no OpenGL");
  TGLCrystal& c = b.window->Crystal();
  const TVector m = GLCrystalCentre(c);
  std::vector<float> vertices, normals;
  for (int i = 0; i < c.mNumScreenAtoms; ++i) {
    const SAtom& a = c.mScreenAtoms[static_cast<std::size_t>(i)];
    const float r = c.mAtomSizeFactor * a.radius;
    // The subdivision follows the ball's radius in pixels.
    const std::vector<float>& mesh = SphereMesh::Triangles(SphereMesh::DivisionsFor(r * b.window->PixelsPerAngstrom()));
    for (std::size_t k = 0; k < mesh.size(); k += 3) {
      // Mesh points lie on a unit sphere, so each is scaled by r and moved to the atom's place
      // relative to the crystal's centre. A mesh x of 0.5 with r = 1.2 and an atom 10 to the right
      // of the centre gives 10.6.
      vertices.insert(vertices.end(), {a.viewX - m.x + r * mesh[k], a.viewY - m.y + r * mesh[k + 1], a.viewZ - m.z + r * mesh[k + 2]});
      // On a unit sphere a point is its own outward normal, so it goes in unscaled.
      normals.insert(normals.end(), {mesh[k], mesh[k + 1], mesh[k + 2]});
    }
  }
  GLuint buffers[2] = {0, 0};
  b.surface->Render([&] {
    glGenBuffers(2, buffers);
    glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(float)), vertices.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, buffers[1]);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(normals.size() * sizeof(float)), normals.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
  });
  for (auto _ : state)
    b.surface->Render([&] {
      b.window->InitializeOpenGL(kSide, kSide);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      glColor3f(0.8f, 0.5f, 0.2f);
      glEnableClientState(GL_VERTEX_ARRAY);
      glEnableClientState(GL_NORMAL_ARRAY);
      glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
      // With a buffer bound, the null pointer means offset zero in that buffer. The call records
      // the current binding, so binding the normals next doesn't disturb the vertex array.
      glVertexPointer(3, GL_FLOAT, 0, nullptr);
      glBindBuffer(GL_ARRAY_BUFFER, buffers[1]);
      glNormalPointer(GL_FLOAT, 0, nullptr);
      // The count is in vertices, three floats each, not in floats or triangles.
      glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices.size() / 3));
      glBindBuffer(GL_ARRAY_BUFFER, 0);
      glDisableClientState(GL_NORMAL_ARRAY);
      glDisableClientState(GL_VERTEX_ARRAY);
    });
  // Buffer names belong to the context, so they are deleted inside Render as they were made.
  b.surface->Render([&] { glDeleteBuffers(2, buffers); });
  state.counters["atoms"] = c.mNumScreenAtoms;
}
BENCHMARK(BM_PreparedDrawArrays)->Unit(benchmark::kMillisecond);

// One gluSphere of 64 × 64 per atom, as a view draws without prepared meshes.
void BM_GluSpherePerAtom(benchmark::State& state) {
  TBench& b = Bench();
  if (!b.surface) return state.SkipWithError("no OpenGL");
  TGLCrystal& c = b.window->Crystal();
  const TVector m = GLCrystalCentre(c);
  for (auto _ : state)
    b.surface->Render([&] {
      b.window->InitializeOpenGL(kSide, kSide);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      GLUquadric* q = gluNewQuadric();
      gluQuadricNormals(q, GLU_SMOOTH);
      for (int i = 0; i < c.mNumScreenAtoms; ++i) {
        const SAtom& a = c.mScreenAtoms[static_cast<std::size_t>(i)];
        // Push and pop confine each translation to its own atom; without them the offsets would
        // add up from ball to ball.
        glPushMatrix();
        glTranslatef(a.viewX - m.x, a.viewY - m.y, a.viewZ - m.z);
        gluSphere(q, c.mAtomSizeFactor * a.radius, 64, 64);
        glPopMatrix();
      }
      gluDeleteQuadric(q);
    });
  state.counters["atoms"] = c.mNumScreenAtoms;
}
// Some 97 600 balls of 64 × 64 facets come to about 400 million facets a frame, so the iteration
// count is fixed at one.
BENCHMARK(BM_GluSpherePerAtom)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Draw3DScreenBalls(benchmark::State& state) {
  // There is no surface check because this drawing needs no OpenGL, so it still runs where the GL
  // benchmarks are skipped.
  TGLCrystal& c = Bench().window->Crystal();
  platform::TOffscreenWorld world(platform::MakeRect(0, 0, kSide, kSide), 32);
  for (auto _ : state) {
    Draw3DScreenBalls(c, world.Port());
    benchmark::ClobberMemory();
  }
  state.counters["atoms"] = c.mNumScreenAtoms;
}
BENCHMARK(BM_Draw3DScreenBalls)->Unit(benchmark::kMillisecond);

// The bonded pairs found again (the rule's range alternates, so each iteration searches).
void BM_BondPairs(benchmark::State& state) {
  TGLCrystal& c = Bench().window->Crystal();
  // Leaves one known rule at index 0. The shared crystal keeps this changed list afterwards, so a
  // drawing benchmark run after this one would meet different bonds.
  c.mBondList.DeleteAllBonds();
  TBondData copper;
  copper.atomicNumber1 = copper.atomicNumber2 = 29;
  copper.minLength = 2.8f;  // the nearest neighbours of copper's 4 Å cell: 2.83 Å
  copper.maxLength = 2.9f;
  c.mBondList.AddBond(copper);
  TBondData* rule = c.mBondList.GetBond(0);
  std::size_t pairs = 0;
  for (auto _ : state) {
    // The exact float comparison works because the field only ever holds one of these two literals
    // here. Both limits lie between the 2.83 Å neighbours and the next ones at 4 Å, so the
    // alternation doesn't change which neighbours qualify.
    rule->maxLength = rule->maxLength == 2.9f ? 2.91f : 2.9f;
    pairs = c.Bonds().size();
    benchmark::DoNotOptimize(pairs);
  }
  state.counters["pairs"] = static_cast<double>(pairs);
}
BENCHMARK(BM_BondPairs)->Unit(benchmark::kMillisecond);

// The same pairs by binning the atoms into cells of the reach and looking at each pair of
// neighbouring cells once, with no rules: the least a cell-list search does.
void BM_BinAtoms(benchmark::State& state) {
  TGLCrystal& c = Bench().window->Crystal();
  const std::size_t n = static_cast<std::size_t>(c.mNumScreenAtoms);
  // 2.958 Å, the longest pair accepted below. A cell no smaller than this reach guarantees that
  // both atoms of a pair lie in the same or in touching cells.
  const float size = 1.02f * 2.9f;
  std::vector<float> cart(3 * n);
  std::size_t pairs = 0;
  for (auto _ : state) {
    float low[3] = {3e38f, 3e38f, 3e38f}, high[3] = {-3e38f, -3e38f, -3e38f};
    for (std::size_t k = 0; k < n; ++k) {
      const SAtom& a = c.mScreenAtoms[k];
      for (int d = 0; d < 3; ++d) {
        // The atom's coordinates act as a row vector times mTMatrix, giving Cartesian positions in
        // which distances can be compared with the reach.
        const float v = a.x * c.mTMatrix.m[0][d] + a.y * c.mTMatrix.m[1][d] + a.z * c.mTMatrix.m[2][d];
        cart[3 * k + static_cast<std::size_t>(d)] = v;
        low[d] = std::min(low[d], v), high[d] = std::max(high[d], v);
      }
    }
    long dims[3];
    // The added one gives the topmost atom a cell: a span of 116 Å over 2.958 is 39.2, so there
    // are 40 cells and that atom falls in number 39.
    for (int d = 0; d < 3; ++d) dims[d] = static_cast<long>((high[d] - low[d]) / size) + 1;
    // Each cell is a linked list: head holds its latest atom, next the one inserted before it, and
    // -1 ends the chain.
    std::vector<long> head(static_cast<std::size_t>(dims[0] * dims[1] * dims[2]), -1), next(n, -1);
    std::vector<long> binOf(3 * n);
    for (std::size_t k = 0; k < n; ++k) {
      for (int d = 0; d < 3; ++d)
        binOf[3 * k + static_cast<std::size_t>(d)] =
            std::min(dims[d] - 1, static_cast<long>((cart[3 * k + static_cast<std::size_t>(d)] - low[d]) / size));
      // x runs fastest, then y, then z. With 40 cells a side, cell (3, 2, 1) is (1 × 40 + 2) × 40
      // + 3 = 1683. The lookup below must use the same order.
      const long bin = (binOf[3 * k + 2] * dims[1] + binOf[3 * k + 1]) * dims[0] + binOf[3 * k];
      next[k] = head[static_cast<std::size_t>(bin)];
      head[static_cast<std::size_t>(bin)] = static_cast<long>(k);
    }
    // The cell itself and 13 of its 26 neighbours, chosen so that of each offset and its opposite
    // just one is listed. Adding an opposite would count those pairs twice.
    static constexpr int kAhead[14][3] = {{0, 0, 0},  {1, 0, 0},  {-1, 1, 0}, {0, 1, 0},  {1, 1, 0},
                                          {-1, -1, 1}, {0, -1, 1}, {1, -1, 1}, {-1, 0, 1}, {0, 0, 1},
                                          {1, 0, 1},  {-1, 1, 1}, {0, 1, 1},  {1, 1, 1}};
    pairs = 0;
    for (std::size_t i = 0; i < n; ++i)
      for (const auto& o : kAhead) {
        const long x = binOf[3 * i] + o[0], y = binOf[3 * i + 1] + o[1], z = binOf[3 * i + 2] + o[2];
        // Tested per axis before flattening, since an x of -1 would otherwise give the index of a
        // cell at the far end of another row.
        if (x < 0 || y < 0 || z < 0 || x >= dims[0] || y >= dims[1] || z >= dims[2]) continue;
        for (long j = head[static_cast<std::size_t>((z * dims[1] + y) * dims[0] + x)]; j >= 0;
             j = next[static_cast<std::size_t>(j)]) {
          const std::size_t jj = static_cast<std::size_t>(j);
          // Within one cell both atoms meet each other, so only the later index counts; this also
          // drops the atom's pairing with itself.
          if (o[0] == 0 && o[1] == 0 && o[2] == 0 && jj <= i) continue;
          float d2 = 0;
          for (int d = 0; d < 3; ++d) {
            const float e = cart[3 * i + static_cast<std::size_t>(d)] - cart[3 * jj + static_cast<std::size_t>(d)];
            d2 += e * e;
          }
          // Squared lengths avoid a root: the limits 2.744 and 2.958 Å become about 7.53 and 8.75,
          // and a 2.83 Å neighbour gives 8.0.
          pairs += d2 >= 2.8f * 2.8f * 0.98f * 0.98f && d2 <= size * size ? 1 : 0;
        }
      }
    benchmark::DoNotOptimize(pairs);
  }
  state.counters["pairs"] = static_cast<double>(pairs);
}
BENCHMARK(BM_BinAtoms)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  platform::TPlatformApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Empty if no selected benchmark asked for the scene. The window and surface are released here,
  // while the application object still exists; left to the global's destructor, the surface would
  // outlive it.
  if (gBench) {
    delete gBench->window;
    gBench.reset();
  }
  return 0;
}
