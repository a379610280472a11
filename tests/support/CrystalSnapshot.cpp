// crystal_snapshot DIR DATA: writes what both programs make of a crystal into DIR, one raw float
// file per array (native-endian 32-bit floats), for comparing two builds with
// tools/compare_snapshots.py. DATA is the tests/data folder; the resources are found as the
// programs find them (QRVS_RESOURCE_DIR).
//
// For each structure file of the crystal fixtures (textbook structures, settings, hexagonal and
// disordered CIFs): the unit cell each program expands (element, position, B, occupancy per
// atom), its cell matrix, metric and reciprocal cell. For silicon, rutile and quartz: both
// reciprocal lattices (g², amplitude of every reflection) and their drawn patterns, and the
// section views down several zones. The zone searches of both programs (the shortest reciprocal
// vector and the pair spanning the zone) down a few zones. Every message goes to messages.txt.

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/UserMessages.h"
#include "builder/CellGeometry.h"
#include "builder/CrossSections.h"
#include "builder/RecipLatticePattern.h"
#include "crystal/ZoneVectors.h"
#include "builder/StructureReading.h"
#include "builder/TBuilderState.h"
#include "builder/TBuilderRecipLattice.h"
#include "crystal/CifStructureReader.h"
#include "crystal/CrystalUserHooks.h"
#include "crystal/TCrystal.h"
#include "diffraction/TRecipLattice.h"
#include "numeric/Rounding.h"

namespace {

namespace fs = std::filesystem;
namespace bx = qrvs::builder;

// Reads each crystal file through two separate crystal implementations and flattens what each one
// computes into plain lists of floats, one list per output file. main sets gOut, installs the
// callbacks that feed gLog and gathers the files; the functions above it then write their results
// through Write. The TCrystal read for a structure is handed on to the lattice step, while the
// builder side opens the file again into a slot of its state. The float files carry no header,
// counts or labels, so the order of the pushes in this code is their only format.
fs::path gOut;
std::string gLog;

// Writes the floats back to back in memory order. An empty vector still gives a file, of zero
// bytes, which tells "nothing computed" from a step that returned before writing. gOut must be set
// and the folder made beforehand.
void Write(const std::string& name, const std::vector<float>& v) {
  std::ofstream out(gOut / (name + ".f32"), std::ios::binary);
  out.write(reinterpret_cast<const char*>(v.data()), std::streamsize(v.size() * sizeof(float)));
}

// Adds the elements row by row, so a transposed matrix shows up as a difference.
void Append(std::vector<float>& v, const TMatrix& m) {
  for (const auto& row : m.m)
    for (float e : row) v.push_back(e);
}

// Reads in binary mode, so line endings reach the reader unchanged. A file that cannot be opened
// yields an empty string, not an error here.
std::string Slurp(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The zones files hold one record per entry in this order without naming the zone, so reordering
// or inserting entries shifts every later record.
const TVector kZones[] = {TVector(1, 1, 0, 0), TVector(1, 1, 1, 0), TVector(2, 1, 0, 0), TVector(1, -1, 2, 0),
                          TVector(0, 1, 1, 0), TVector(3, 1, 2, 0)};

// Seven probes give 49 ordered pairs, each vector with itself included. Taking both (p, q) and (q,
// p) lets a product that is not symmetric show.
const TVector kProbes[] = {TVector(1, 0, 0, 0),  TVector(0, 1, 0, 0), TVector(0, 0, 1, 0),  TVector(1, 1, 0, 0),
                           TVector(1, -1, 1, 0), TVector(2, 1, 3, 0), TVector(-1, 2, -2, 0)};

// The cell matrix, metric, reciprocal cell and products of QuorvalisX's crystal.
std::vector<float> QuorvalisMetric(const TCrystal& c) {
  // After the two matrices come 14 cell values, then 49 pairs of products (98 floats), then 11
  // floats for each of the seven probes (77). The derived members are read as they stand, so the
  // crystal's cell parameters must be up to date before the call.
  std::vector<float> metric;
  Append(metric, c.mTMatrix);
  Append(metric, c.mSMatrix);
  metric.insert(metric.end(), {c.mVolume, c.mRecipA, c.mRecipB, c.mRecipC, c.mCosRecipAlpha, c.mCosRecipBeta,
                               c.mCosRecipGamma, c.mSinRecipAlpha, c.mSinRecipBeta, c.mSinRecipGamma, c.mRecipAlpha,
                               c.mRecipBeta, c.mRecipGamma, c.mRecipVolume});
  for (const TVector& p : kProbes)
    for (const TVector& q : kProbes)
      metric.insert(metric.end(), {c.ReciprocalDotProduct(p, q), c.RealDotProduct(p, q)});
  for (const TVector& p : kProbes) {
    // The three conversions write into vectors of their own, so each one starts from the same
    // probe and not from another's result.
    TVector r, s, t;
    c.RecipToRlVector(p, r);
    c.RlToRecipVector(p, s);
    c.RecipToCartVector(p, t);
    metric.insert(metric.end(),
                  {c.LengthOfRecipVector(p), c.LengthOfRealVector(p), r.x, r.y, r.z, s.x, s.y, s.z, t.x, t.y, t.z});
  }
  return metric;
}

// The same of PrismolithX's crystal.
std::vector<float> BuilderMetric(const bx::Xtal& x) {
  std::vector<float> metric;
  TMatrix t, s;
  // Both matrices are worked out here from the cell constants in x, so the caller needs no update
  // step first. s is used again below to convert the probes.
  bx::SetTMatrix(t, x);
  bx::SetSMatrix(s, x);
  Append(metric, t);
  Append(metric, s);
  const auto r = bx::ReciprocalCell(x);
  metric.insert(metric.end(), {r.aStar, r.bStar, r.cStar, r.cosAlphaStar, r.cosBetaStar, r.cosGammaStar});
  for (const TVector& p : kProbes) {
    TVector real;
    bx::RecipToRlVector(p, real, s);
    metric.insert(metric.end(),
                  {bx::LengthOfRecipVector(p, x), bx::LengthOfRealVector(p, x), real.x, real.y, real.z});
    // The angles to all seven probes follow each probe's five floats, so one probe takes 12 floats
    // and the whole block 84.
    for (const TVector& q : kProbes) metric.push_back(bx::FindAngleBetweenReflections(p, q, x));
  }
  return metric;
}

// The expanded cell and metric of QuorvalisX's crystal.
std::unique_ptr<TCrystal> QuorvalisCrystal(const std::string& tag, const fs::path& file) {
  // Logged before the file is read, so the messages that reading raises stand under their
  // structure's name.
  gLog += "quorvalisx " + tag + "\n";
  TCifDictionaries* dictionaries = TCifDictionaries::Bundled();
  if (!dictionaries) return nullptr;
  auto crystal = ReadCifText(Slurp(file), file.filename().string(), *dictionaries);
  // A crystal that could not be read leaves only its lines in the log: none of its three files is
  // written, and the null result makes main skip the lattice and view steps.
  if (!crystal) return nullptr;
  std::vector<float> atoms;
  for (int i = 0; i < crystal->mNumAtoms; ++i) {
    const TAtom& a = crystal->mGeneratedAtoms[std::size_t(i)];
    atoms.insert(atoms.end(), {float(a.atomicNumber), a.x, a.y, a.z, a.debyeWaller, a.occupancy});
  }
  Write("qx_" + tag + "_atoms", atoms);
  Write("qx_" + tag + "_metric", QuorvalisMetric(*crystal));
  std::vector<float> zones;
  for (const TVector& zone : kZones) {
    // The 9s are markers: a search that leaves its output alone shows as 9, 9, 9 in the file
    // instead of as a plausible zero vector. The vectors are written whatever the search returned,
    // next to its flag.
    TVector g(9, 9, 9, 9), g1(9, 9, 9, 9), g2(9, 9, 9, 9);
    const bool shortest = crystal->FindShortestGVector(zone, g);
    const bool pair = crystal->FindPerpendicularGVectors(zone, g1, g2);
    // The conversion works in place, so it is given a copy and g is still there to be written.
    // Each zone takes 14 floats: flag, g, flag, g1, g2 and the converted vector.
    TVector real = g;
    crystal->CalculateRealZoneFromReciprocal(real);
    zones.insert(zones.end(), {float(shortest), g.x, g.y, g.z, float(pair), g1.x, g1.y, g1.z, g2.x, g2.y, g2.z,
                               real.x, real.y, real.z});
  }
  Write("qx_" + tag + "_zones", zones);
  return crystal;
}

// The expanded cell and metric of PrismolithX's crystal.
void BuilderCrystal(bx::TBuilderState& state, const std::string& tag, const fs::path& file) {
  gLog += "prismolithx " + tag + "\n";
  const auto crystal = bx::ReadCrystalFile(state, file);
  if (!crystal) return;
  std::vector<float> atoms;
  for (const bx::AtomRec& a : crystal->atoms)
    atoms.insert(atoms.end(), {float(a.atomicNumber), a.x, a.y, a.z, a.thermal, a.occupancy});
  Write("bx_" + tag + "_atoms", atoms);
  Write("bx_" + tag + "_metric", BuilderMetric(*crystal));
  std::vector<float> zones;
  for (const TVector& zone : kZones) {
    // Marked with 9s as in QuorvalisCrystal. The fourth component is written too, so a search that
    // changes it is noticed; a record is five floats.
    TVector g(9, 9, 9, 9);
    const bool found = FindShortestGVector(bx::ReciprocalCell(*crystal), zone, g);
    zones.insert(zones.end(), {float(found), g.x, g.y, g.z, g.w});
  }
  Write("bx_" + tag + "_zones", zones);
}

// The reflection table and the drawn spot pattern of QuorvalisX's reciprocal lattice.
void QuorvalisLattice(const std::string& tag, const TCrystal& crystal) {
  gLog += "quorvalisx lattice " + tag + "\n";
  TRecipLattice lattice(&crystal, kSADPattern);
  // An invalid lattice writes no files at all for this structure.
  if (!lattice.mValid) return;
  std::vector<float> table;
  Append(table, lattice.mRecipMetric);
  table.insert(table.end(), {lattice.mReciprocal.aStar, lattice.mReciprocal.bStar, lattice.mReciprocal.cStar,
                             lattice.mReciprocal.cosAlphaStar, lattice.mReciprocal.cosBetaStar,
                             lattice.mReciprocal.cosGammaStar, lattice.mVolume});
  // The table is written before any zone is set, and it holds every reflection without its
  // indices. Reflections are therefore matched by position, and a change in their order counts as
  // a difference.
  for (const TReflection& r : lattice.mReflections) table.insert(table.end(), {r.g, r.g2, r.amplitude});
  Write("qx_" + tag + "_lattice", table);
  // Turns on the optional parts of the drawing, so that they are among the shapes recorded below.
  lattice.mShowIndices = lattice.mShowValues = lattice.mShowKikuchi = true;
  for (const auto& [type, name] :
       {std::pair{kSADPattern, "spots"}, std::pair{kRingPattern, "rings"}, std::pair{kKCBEDPattern, "kcbed"}}) {
    lattice.mPatternType = type;
    for (const TVector& zone : {TVector(0, 0, 1, 0), TVector(1, 1, 0, 0), TVector(1, 1, 1, 0)}) {
      lattice.SetZoneAxis(zone);
      // The pattern type and the zone have to be set before Layout, and the reflections are read
      // after it. The square of 512 is fixed, so positions do not depend on a window.
      const TPatternGeometry g = lattice.Layout(platform::Rect{0, 0, 512, 512});
      std::vector<float> spots;
      for (const TReflection& r : lattice.mReflections)
        if (r.visible)
          spots.insert(spots.end(),
                       {float(r.h), float(r.k), float(r.l), float(r.x), float(r.y), r.radius, r.intensity});
      // Each shape takes 17 floats and follows the seven floats of each visible reflection; six
      // floats for bounds and centre close the file. A label counts only by its length, so a text
      // replaced by another of the same length does not show.
      for (const TPatternShape& s : g.shapes)
        spots.insert(spots.end(),
                     {float(s.kind), float(s.x), float(s.y), float(s.x2), float(s.y2), float(s.radius),
                      float(s.penWidth), s.startAngle, s.arcAngle, float(s.color.red), float(s.color.green),
                      float(s.color.blue), float(s.text.size()), float(s.layer), float(s.h), float(s.k), float(s.l)});
      spots.insert(spots.end(), {float(g.bounds.top), float(g.bounds.left), float(g.bounds.bottom),
                                 float(g.bounds.right), float(g.center.h), float(g.center.v)});
      // The indices are run together: silicon's spots down (1, 1, 0) go to qx_Si_spots_110.f32.
      // Three pattern types by three zones make nine files.
      Write("qx_" + tag + "_" + name + "_" + std::to_string(int(zone.x)) + std::to_string(int(zone.y)) +
                std::to_string(int(zone.z)),
            spots);
    }
  }
}

// The builder's sections of the crystal in slot A down each zone, and its reciprocal lattice
// drawn on the last one.
void BuilderViews(bx::TBuilderState& state, const std::string& tag, const fs::path& file) {
  gLog += "prismolithx views " + tag + "\n";
  // Loads the file into slot A, replacing what the previous structure left there. The sections
  // below work on this slot, so a file that does not open ends the function.
  if (bx::OpenStructFile(state, bx::TCrystalId::A, file) != bx::TOpenResult::kOpened) return;
  state.current = bx::TCrystalId::A;
  bx::TCrystalSlot& slot = state.Slot(bx::TCrystalId::A);
  std::vector<float> matrices;
  Append(matrices, slot.T);
  Append(matrices, slot.S);
  Write("bx_" + tag + "_slot_matrices", matrices);
  for (const std::array<std::int16_t, 3> zone :
       {std::array<std::int16_t, 3>{0, 0, 1}, std::array<std::int16_t, 3>{1, 1, 0},
        std::array<std::int16_t, 3>{1, 1, 1}}) {
    const std::string name =
        "bx_" + tag + "_section_" + std::to_string(zone[0]) + std::to_string(zone[1]) + std::to_string(zone[2]);
    // Set afresh for every zone, so each section starts from the same field of view whatever the
    // previous one left in the state.
    state.view.fieldOfViewX = state.view.fieldOfViewY = 16;
    // A zone without a section is passed over entirely: no section, lattice or pattern file
    // appears for it, and the next zone is still tried.
    if (bx::ViewXtalXSection(state, zone) != bx::TSectionResult::kBuilt) continue;
    std::vector<float> atoms;
    for (const bx::ScreenAtomRec& a : state.screenAtoms)
      atoms.insert(atoms.end(), {float(a.atomicNumber), a.rx, a.ry, a.rz, a.occupancy, float(a.sx), float(a.sy),
                                 float(a.depth), float(a.radius)});
    // Read after the section is built, so the file holds the transform that goes with the atoms
    // above it. Each atom takes nine floats.
    Append(atoms, slot.xtal.transform);
    Write(name, atoms);
    // A new lattice is made for each zone whose section was built, so no reflections carry over
    // from one zone to the next.
    bx::TBuilderRecipLattice lattice(state.matrixPrecipitate);
    TPatternGeometry g;
    if (!bx::DrawLatticePattern(lattice, slot.xtal, state, bx::LatticeFrame(state, bx::TCrystalId::A), g)) continue;
    std::vector<float> table, spots;
    Append(table, lattice.recipMetric);
    table.insert(table.end(),
                 {lattice.reciprocal.aStar, lattice.reciprocal.bStar, lattice.reciprocal.cStar,
                  lattice.reciprocal.cosAlphaStar, lattice.reciprocal.cosBetaStar, lattice.reciprocal.cosGammaStar,
                  lattice.cellVolume, float(lattice.hmax), float(lattice.kmax), float(lattice.lmax)});
    // The table takes every reflection, the pattern only those shown in this zone. A reflection
    // that merely drops out of view thus changes the pattern file and not the table.
    for (const bx::Reflection& r : lattice.reflections) {
      table.insert(table.end(), {r.g2, r.amplitude});
      if (r.shown)
        spots.insert(spots.end(), {float(r.h), float(r.k), float(r.l), float(r.screenH), float(r.screenV),
                                   float(r.radius), r.drawnAmplitude});
    }
    Write(name + "_lattice", table);
    Write(name + "_pattern", spots);
  }
}

// Both programs' metrics of cells of every shape given by their constants, flat ones among them.
void Cells() {
  // Two entries sit on edges. nearly_right is 0.0005 degrees off a right angle, a cosine of about
  // 8.7e-6 instead of 0. flat has angles that add up to 360 degrees, so its axes lie in one plane:
  // 1 - 3 * 0.25 + 2 * (-0.125) = 0, a cell without volume.
  const struct {
    const char* tag;
    float a, b, c, alpha, beta, gamma;  // [Å], [degrees]
  } cells[] = {{"cubic", 5.431f, 5.431f, 5.431f, 90, 90, 90},
               {"hexagonal", 3.21f, 3.21f, 5.21f, 90, 90, 120},
               {"monoclinic", 5.1f, 6.3f, 7.2f, 90, 104.5f, 90},
               {"triclinic", 6.1f, 7.4f, 8.3f, 78.2f, 86.9f, 101.3f},
               {"rhombohedral", 4.75f, 4.75f, 4.75f, 57.23f, 57.23f, 57.23f},
               {"nearly_right", 4, 4, 4, 89.9995f, 90, 90},
               {"oblique_alpha", 4, 5, 6, 80, 90, 90},
               {"flat", 4, 4, 4, 120, 120, 120}};
  for (const auto& cell : cells) {
    gLog += std::string("cell ") + cell.tag + "\n";
    TCrystal crystal;
    crystal.mA = cell.a, crystal.mB = cell.b, crystal.mC = cell.c;
    crystal.mAlpha = DegreeToRad(cell.alpha), crystal.mBeta = DegreeToRad(cell.beta);
    crystal.mGamma = DegreeToRad(cell.gamma);
    // Needed after the constants are set: QuorvalisMetric reads derived members such as mVolume,
    // which are not assigned here.
    crystal.UpdateUnitCellParameters();
    Write(std::string("qx_cell_") + cell.tag, QuorvalisMetric(crystal));
    bx::Xtal x;
    x.a = cell.a, x.b = cell.b, x.c = cell.c;
    x.alpha = DegreeToRad(cell.alpha), x.beta = DegreeToRad(cell.beta), x.gamma = DegreeToRad(cell.gamma);
    std::vector<float> metric = BuilderMetric(x);
    // Runs SetTMatrix once more for its return value, which BuilderMetric does not keep. The
    // matrix starts from 2.0f, so what the call leaves of it for a flat cell can be seen in the
    // file.
    TMatrix t(2.0f);
    metric.push_back(float(bx::SetTMatrix(t, x)));
    Append(metric, t);
    Write(std::string("bx_cell_") + cell.tag, metric);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: crystal_snapshot OUTPUT_DIR TEST_DATA_DIR\n");
    return 2;
  }
  gOut = argv[1];
  fs::create_directories(gOut);
  const fs::path data = argv[2];
  // Installed before anything is read, so that no message is lost. The first sink adds a prefix
  // and a line end, the third passes its text on as it comes.
  InstallMessageSinks({[](std::string_view t) { gLog += "message: " + std::string(t) + "\n"; },
                       {},
                       [](std::string_view t) { gLog += t; },
                       {}});
  TCrystalUserHooks hooks;
  hooks.alertMultipleSite = [](std::string_view t) {
    gLog += "alert: " + std::string(t) + "\n";
    // Answers the question without a user, so the run never waits; the log keeps what was asked.
    return true;
  };
  InstallCrystalUserHooks(hooks);
  // One state serves every structure in turn, so what one file leaves in it is there for the next.
  // The order of the files is therefore part of the result.
  bx::TBuilderState state;
  state.hooks.putMessage = [](std::string_view t) { gLog += "builder message: " + std::string(t) + "\n"; };
  state.hooks.alertMultipleSite = [](std::string_view t) {
    gLog += "builder alert: " + std::string(t) + "\n";
    return true;
  };
  state.geometry.xRes = 640;
  state.geometry.yRes = 480;

  std::vector<std::pair<std::string, fs::path>> files;
  for (const char* folder : {"structures", "cif_settings", "cif_hexagonal"}) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(data / "crystal" / folder))
      if (entry.path().extension() == ".cif") found.push_back(entry.path());
    // A directory is listed in no particular order. Sorting within each folder gives the same
    // sequence, and so the same messages.txt, on every machine.
    std::sort(found.begin(), found.end());
    // The stem becomes the tag in every output name, so it must be unique across the three
    // folders: a second file of the same stem would overwrite the first one's output.
    for (const fs::path& f : found) files.emplace_back(f.stem().string(), f);
  }
  for (const auto& [tag, file] : files) {
    // Set again before each file, so that a value changed while reading one structure does not
    // affect the next.
    gTestMultipleSite = true;
    const auto crystal = QuorvalisCrystal(tag, file);
    BuilderCrystal(state, tag, file);
    // Only these four get patterns and sections, and only when the first reader succeeded, since
    // QuorvalisLattice needs its crystal.
    if (crystal && (tag == "Si" || tag == "rutile" || tag == "quartz" || tag == "corundum")) {
      QuorvalisLattice(tag, *crystal);
      BuilderViews(state, tag, file);
    }
  }
  Cells();
  // The log is held in memory and written once at the end, so a run that stops early writes no
  // messages.
  std::ofstream(gOut / "messages.txt") << gLog;
  return 0;
}
