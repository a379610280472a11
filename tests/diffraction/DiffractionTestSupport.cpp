/*
 * Builds test crystals directly from complete atom lists, without applying symmetry operators, and
 * parses the reference files that pair such a crystal with its expected reflections. Both public
 * functions turn their input into atoms through AtomOf and finish in CrystalOf, which takes angles
 * in degrees and stores radians.
 */
#include "tests/diffraction/DiffractionTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "crystal/TAtom.h"
#include "crystal/TCrystal.h"
#include "numeric/Rounding.h"

namespace {
std::unique_ptr<TCrystal> CrystalOf(float a, float b, float c, float alpha, float beta,
                                    float gamma, const std::vector<TAtom>& atoms) {
  auto crystal = std::make_unique<TCrystal>();
  crystal->mA = a;
  crystal->mB = b;
  crystal->mC = c;
  crystal->mAlpha = DegreeToRad(alpha);
  crystal->mBeta = DegreeToRad(beta);
  crystal->mGamma = DegreeToRad(gamma);
  crystal->UpdateUnitCellParameters();
  crystal->mBasisAtoms = atoms;
  crystal->mNumBasisAtoms = static_cast<std::int32_t>(atoms.size());
  crystal->SetAtomTypes();
  // The list already holds the whole cell, so basis and generated atoms coincide and all counts
  // are equal. The copy follows SetAtomTypes so that both lists agree on what it set.
  crystal->mGeneratedAtoms = crystal->mBasisAtoms;
  crystal->mNumAtoms = crystal->mNumCellAtoms = crystal->mNumBasisAtoms;
  return crystal;
}

TAtom AtomOf(int Z, float x, float y, float z, float B, float occupancy) {
  TAtom atom;
  atom.SetElement(Z);
  atom.x = x;
  atom.y = y;
  atom.z = z;
  atom.debyeWaller = B;
  atom.occupancy = occupancy;
  return atom;
}
}  // namespace

TDiffractionFixture LoadDiffractionFixture(const std::string& name) {
  TDiffractionFixture fixture;
  std::ifstream in(std::string(QRVS_TEST_DATA_DIR) + "/simulation/" + name + "_reflections.txt");
  // Not fatal, since the function returns a value: with an unreadable file the loop never runs and
  // the crystal gets a zero cell and no atoms.
  EXPECT_TRUE(in.good()) << name;
  float cell[6] = {};
  std::vector<TAtom> atoms;
  std::string line;
  while (std::getline(in, line)) {
    // A stream per line keeps a short or overlong line from shifting the fields of the next; blank
    // lines and unknown kinds are skipped.
    std::istringstream s(line);
    std::string kind;
    s >> kind;
    if (kind == "cell") {
      for (float& v : cell) s >> v;
    } else if (kind == "atom") {
      int Z;
      float x, y, z, B, occ;
      s >> Z >> x >> y >> z >> B >> occ;
      atoms.push_back(AtomOf(Z, x, y, z, B, occ));
    } else if (kind == "refl") {
      TReferenceReflection r{};
      s >> r.h >> r.k >> r.l >> r.g >> r.amplitude;
      fixture.reflections.push_back(r);
    }
  }
  // Built after the loop, so the cell and atom lines may come in any order.
  fixture.crystal = CrystalOf(cell[0], cell[1], cell[2], cell[3], cell[4], cell[5], atoms);
  return fixture;
}

std::unique_ptr<TCrystal> MakeDiffractionCrystal(float a, float b, float c, float alpha,
                                                 float beta, float gamma,
                                                 const std::vector<std::vector<float>>& atoms) {
  std::vector<TAtom> list;
  // Each entry needs at least four values, as the indexing is unchecked; Z travels as a float,
  // 14.0 becoming 14.
  for (const auto& v : atoms) list.push_back(AtomOf(static_cast<int>(v[0]), v[1], v[2], v[3], 0.5f, 1));
  return CrystalOf(a, b, c, alpha, beta, gamma, list);
}
