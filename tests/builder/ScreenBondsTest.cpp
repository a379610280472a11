// The stick partners of the screen atoms from the grid against a scan of every pair, written out
// here as the drawing rules state it.

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "builder/ScreenBonds.h"

namespace qrvs::builder {
namespace {

// Checks the stick partner search against a reference that tries the atoms of the range one by
// one. Scan works out the partners of one atom from the positions, elements and rules, and the
// test asks TScreenBonds for the same list, reduced to pairs of atom and rule index. Lists are
// compared as vectors, so the order counts too: ascending atom index. A second TScreenBonds,
// searched ahead for half of the atoms, must then give the same partners through Mates.
struct TPair {
  std::int32_t atom, rule;
  friend bool operator==(const TPair&, const TPair&) = default;
};

std::vector<TPair> Scan(const std::vector<ScreenAtomRec>& atoms, const std::vector<std::int16_t>& z,
                        const TBondList& rules, TScreenBondRange range, std::int32_t i) {
  std::vector<TPair> out;
  bool named = false;
  float dmin = 10000, dmax = 0;
  for (const TBondData& r : rules.Bonds()) {
    // An atom whose element no rule names has no partners at all; here that is element 29. Undrawn
    // rules count as naming, but they do not widen the distance window.
    named = named || r.atomicNumber1 == z[i] || r.atomicNumber2 == z[i];
    if (r.draw) dmin = std::min(dmin, r.minLength), dmax = std::max(dmax, r.maxLength);
  }
  if (!named) return out;
  // With earlier set, only atoms before i are tried, so a pair is reported once, from its later
  // atom. Without it, both atoms of a pair report each other if both lie in the range.
  const std::int32_t to = range.earlier ? std::min(range.to, i) : range.to;
  for (std::int32_t j = range.from; j < to; ++j) {
    if (j == i || !(atoms[j].occupancy > 0)) continue;
    const float dx = atoms[i].rx - atoms[j].rx, dy = atoms[i].ry - atoms[j].ry, dz = atoms[i].rz - atoms[j].rz;
    const float d2 = dx * dx + dy * dy + dz * dz;
    // This window is wider than the tolerance of the rules below (0.98 of a length against about
    // 0.995), so it rejects nothing that a drawn rule accepts. With the rules of the test it runs
    // from 0.98 × 1.4 = 1.372 to 1.02 × 2.5 = 2.55.
    if (d2 < (0.98f * dmin) * (0.98f * dmin) || d2 > (1.02f * dmax) * (1.02f * dmax)) continue;
    for (std::size_t k = 0; k < rules.Bonds().size(); ++k) {
      const TBondData& r = rules.Bonds()[k];
      if (!r.draw || !((r.atomicNumber1 == z[i] && r.atomicNumber2 == z[j]) || (r.atomicNumber1 == z[j] && r.atomicNumber2 == z[i])))
        continue;
      if (d2 >= 0.99f * (r.minLength * r.minLength) && d2 <= 1.01f * (r.maxLength * r.maxLength)) {
        out.push_back({j, static_cast<std::int32_t>(k)});
        // The first fitting rule in list order wins, so an atom appears once at most. The index k
        // counts undrawn rules as well: a 22–8 stick reports rule 4, not 3.
        break;
      }
    }
  }
  return out;
}

TEST(BuilderScreenBonds, GridPartnersEqualTheScanOfEveryPair) {
  std::mt19937 random(3000);
  std::uniform_real_distribution<float> x(0, 40), y(-20, 20), depth(0, 12), q(-0.5f, 1);
  const std::int16_t elements[] = {8, 14, 22, 29};
  // Far from the origin (3 km of ångströms) the coordinates round to a quarter of a thousandth.
  for (const float offset : {0.0f, 3000.0f}) {
    std::vector<ScreenAtomRec> atoms(3000);
    std::vector<std::int16_t> z(atoms.size());
    for (std::size_t i = 0; i < atoms.size(); ++i) {
      atoms[i].rx = offset + x(random), atoms[i].ry = y(random), atoms[i].rz = depth(random);
      atoms[i].occupancy = q(random);
      z[i] = elements[random() % 4];
      atoms[i].atomicNumber = z[i];
      // Each atom gets its own (sx, sy), so a mate carrying the centre of another atom is noticed.
      atoms[i].sx = static_cast<std::int32_t>(i % 97), atoms[i].sy = static_cast<std::int32_t>(i / 97);
    }
    // An exact pair lying on a rule's edge: 2.0 Å for [1.99, 2.0].
    atoms[10].rx = atoms[11].rx + 2.0f, atoms[10].ry = atoms[11].ry, atoms[10].rz = atoms[11].rz;
    TBondList rules;
    rules.AddBond({1, {}, 0.175f, 14, 8, 1.8f, 1.4f});
    rules.AddBond({1, {}, 0.175f, 14, 14, 2.0f, 1.99f});
    rules.AddBond({1, {}, 0.175f, 14, 14, 2.5f, 2.2f});
    rules.AddBond({0, {}, 0.175f, 22, 8, 3.5f, 1.0f});  // not drawn: no stick, no wider window
    rules.AddBond({1, {}, 0.175f, 22, 8, 2.1f, 1.8f});
    const auto n = static_cast<std::int32_t>(atoms.size());
    long found = 0;
    for (const TScreenBondRange range :
         {TScreenBondRange{0, n, true}, TScreenBondRange{700, 2100, false}, TScreenBondRange{0, n, false}}) {
      const TScreenBonds bonds(atoms, z, rules, range);
      std::vector<TScreenBondPartner> partners;
      for (std::int32_t i = 0; i < n; ++i) {
        bonds.Partners(i, partners);
        std::vector<TPair> got;
        got.reserve(partners.size());
        for (const auto& p : partners) got.push_back({p.atom, p.rule});
        ASSERT_EQ(got, Scan(atoms, z, rules, range, i)) << "atom " << i << " range " << range.from << ".." << range.to;
        found += static_cast<long>(got.size());
      }
      // Searched all at once for every other atom, the rest searched when asked: the same
      // partners with their centres, elements and distances.
      std::vector<std::uint8_t> wanted(atoms.size());
      for (std::size_t i = 0; i < wanted.size(); i += 2) wanted[i] = 1;
      TScreenBonds all(atoms, z, rules, range);
      all.SearchAll(wanted);
      std::vector<TScreenBondMate> spare;
      for (std::int32_t i = 0; i < n; ++i) {
        bonds.Partners(i, partners);
        const auto mates = all.Mates(i, spare);
        ASSERT_EQ(mates.size(), partners.size()) << "atom " << i;
        for (std::size_t k = 0; k < mates.size(); ++k) {
          const auto j = static_cast<std::size_t>(partners[k].atom);
          EXPECT_EQ(mates[k].atom, partners[k].atom);
          // Compared without tolerance: both searches must round the squared distance alike.
          EXPECT_EQ(mates[k].distance2, partners[k].distance2);
          EXPECT_EQ(mates[k].element, z[j]);
          EXPECT_EQ(mates[k].sx, atoms[j].sx);
          EXPECT_EQ(mates[k].sy, atoms[j].sy);
        }
      }
    }
    // Guards against both sides agreeing merely because they found next to nothing.
    EXPECT_GT(found, 1000);
  }
}

}  // namespace
}  // namespace qrvs::builder
