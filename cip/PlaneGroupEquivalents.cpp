/*
 * Lists the reflections a plane group ties to (h, k), with codes for how their phases relate.
 * equiv2 clips the symbol to four characters and picks a fixed list or the rule function of a
 * family of groups. A rule starts from the general relations and adds mirror or glide mates; where
 * the group extinguishes reflections, a last step overwrites their codes with 0, so absence wins
 * over any other relation. Settings with exchanged axes run the same rule on (k, h) and swap the
 * result back through Exchanged.
 */
#include "cip/PlaneGroupEquivalents.h"

#include <algorithm>
#include <string>

namespace {

using Equivalents = std::vector<TEquivalentReflection>;

bool IsOddIndex(long v) { return v % 2 != 0; }

Equivalents GlideRule(long h, long k) {
  Equivalents e = {{h, k, 1}, {-h, -k, -1}};
  if (k != 0) {
    if (h != 0) {
      // For odd h the glide adds π: (3, 2) gets (3, −2) with 200 and (−3, 2) with 300, while (2,
      // 2) gets 1 and −1.
      e.push_back({h, -k, IsOddIndex(h) ? 200L : 1L});
      e.push_back({-h, k, IsOddIndex(h) ? 300L : -1L});
    } else {
      // The glide takes (0, k) to (0, −k), its own Friedel mate, without a shift, so the phase can
      // be just 0 or π.
      e[0].code = e[1].code = 3;
    }
  }
  // The glide maps (h, 0) onto itself; with odd h it would have to differ from itself by π, so it
  // vanishes.
  for (auto& r : e)
    if (r.k == 0 && IsOddIndex(r.h)) r.code = 0;
  return e;
}

Equivalents MirrorRule(long h, long k, bool centred) {
  Equivalents e = {{h, k, 1}, {-h, -k, -1}};
  if (k == 0) {
    // On k = 0 the mirror mate (−h, 0) coincides with the Friedel mate, which restricts the phase
    // and adds no new position.
    e[0].code = e[1].code = 3;
  } else if (h != 0) {
    e.push_back({-h, k, 1});
    e.push_back({h, -k, -1});
  }
  // Sign changes keep the parity of h + k, so either the whole set is absent or none of it is.
  if (centred)
    for (auto& r : e)
      if (IsOddIndex(r.h + r.k)) r.code = 0;
  return e;
}

Equivalents TwofoldRule(long h, long k, bool mirrors, bool centred) {
  // A twofold axis makes each phase equal to its own negative, hence code 3 even for the Friedel
  // mate.
  Equivalents e = {{h, k, 3}, {-h, -k, 3}};
  if (mirrors && h != 0 && k != 0) {
    e.push_back({-h, k, 3});
    e.push_back({h, -k, 3});
  }
  if (centred)
    for (auto& r : e)
      if (IsOddIndex(r.h + r.k)) r.code = 0;
  return e;
}

Equivalents MirrorGlideRule(long h, long k) {
  Equivalents e = {{h, k, 3}, {-h, -k, 3}};
  if (h != 0 && k != 0) {
    // 1000 shifts by π like the 200 of GlideRule, but in a set whose phases are restricted to 0 or
    // π. The parity of h decides: (1, 2) gets it, (2, 1) does not.
    const long c = IsOddIndex(h) ? 1000 : 3;
    e.push_back({h, -k, c});
    e.push_back({-h, k, c});
  }
  for (auto& r : e)
    if (r.k == 0 && IsOddIndex(r.h)) r.code = 0;
  return e;
}

Equivalents GlideGlideRule(long h, long k) {
  Equivalents e = {{h, k, 3}, {-h, -k, 3}};
  if (h != 0 && k != 0) {
    const long c = IsOddIndex(h + k) ? 1000 : 3;
    e.push_back({h, -k, c});
    e.push_back({-h, k, c});
  }
  // Both axes carry a glide here, so odd reflections vanish on (h, 0) as well as on (0, k).
  for (auto& r : e)
    if ((r.k == 0 && IsOddIndex(r.h)) || (r.h == 0 && IsOddIndex(r.k))) r.code = 0;
  return e;
}

// Of equal entries the last survives; the kept ones close up in their order.
Equivalents WithoutEarlierDuplicates(const Equivalents& e) {
  Equivalents kept;
  for (std::size_t i = 0; i < e.size(); ++i) {
    bool later = false;
    for (std::size_t j = i + 1; j < e.size(); ++j)
      if (e[j].h == e[i].h && e[j].k == e[i].k) later = true;
    if (!later) kept.push_back(e[i]);
  }
  return kept;
}

Equivalents FourfoldRule(long h, long k, bool mirrors) {
  if (!mirrors) return {{h, k, 3}, {-k, h, 3}, {-h, -k, 3}, {k, -h, 3}};
  // On an axis or a diagonal the eight positions coincide in pairs: (0, 2) keeps (0, 2), (0, −2),
  // (−2, 0) and (2, 0). The requested reflection need not come first in the result.
  return WithoutEarlierDuplicates(
      {{h, k, 3}, {-h, -k, 3}, {-h, k, 3}, {h, -k, 3}, {k, h, 3}, {-k, -h, 3}, {-k, h, 3}, {k, -h, 3}});
}

Equivalents FourfoldGlideRule(long h, long k) {
  const long c = IsOddIndex(h + k) ? 1000 : 3;
  // Positions coincide when an index is 0 or h = ±k. Codes of coinciding entries differ just for
  // odd axial reflections, which are set to 0 below, so the choice of survivor affects the order
  // alone.
  Equivalents e = WithoutEarlierDuplicates(
      {{h, k, 3}, {k, h, c}, {-k, h, 3}, {-h, k, c}, {-h, -k, 3}, {-k, -h, c}, {k, -h, 3}, {h, -k, c}});
  // The glide lines extinguish (h, 0) and (0, k) of odd index: such a reflection would be its own
  // member both equal and turned by π.
  if ((k == 0 && IsOddIndex(h)) || (h == 0 && IsOddIndex(k)))
    for (auto& r : e) r.code = 0;
  return e;
}

Equivalents ThreefoldRule(long h, long k, std::string_view symbol) {
  Equivalents e = {{h, k, 1}, {k, -h - k, 1}, {-h - k, h, 1}, {-h, -k, -1}, {-k, h + k, -1}, {h + k, -h, -1}};
  // Tested over all six rotated members, because the special position may show in another one: (1,
  // −2) has the member (1, 1).
  const bool equalIndices = std::any_of(e.begin(), e.end(), [](const auto& r) { return r.h == r.k; });
  const bool zeroIndex = std::any_of(e.begin(), e.end(), [](const auto& r) { return r.h == 0 || r.k == 0; });
  const auto allCodes = [&e](long c) {
    for (auto& r : e) r.code = c;
  };
  if (symbol == "p3m1") {
    if (equalIndices) {
      // The mirror takes this set to its own Friedel mates, so it adds no positions and restricts
      // the phase.
      allCodes(3);
    } else if (!zeroIndex) {
      // The bound is the fixed 6, so the loop reads the rotated members and not those it appends.
      // With a zero index the mirror maps the set onto itself and this step is left out.
      for (int i = 0; i < 6; ++i) e.push_back({e[i].h + e[i].k, -e[i].k, e[i].code});
    }
  } else if (symbol == "p31m") {
    if (zeroIndex) {
      allCodes(3);
    } else if (!equalIndices) {
      for (int i = 0; i < 6; ++i) e.push_back({e[i].k, e[i].h, e[i].code});
    }
  } else if (symbol == "p6mm") {
    allCodes(3);
    if (!equalIndices && !zeroIndex)
      for (int i = 0; i < 6; ++i) e.push_back({e[i].h + e[i].k, -e[i].k, 3});
  }
  return e;
}

// The caller passes (k, h) to the rule and this swaps the indices back: p1g1 at (0, 3) runs
// GlideRule(3, 0), gets code 0, and reports (0, 3) absent.
Equivalents Exchanged(const Equivalents& onSwapped) {
  Equivalents e;
  for (const auto& r : onSwapped) e.push_back({r.k, r.h, r.code});
  return e;
}

}  // namespace

std::vector<TEquivalentReflection> equiv2(long h, long k, std::string_view symbol) {
  // Handled before the rules, which would list the origin several times.
  if (h == 0 && k == 0) return {{0, 0, 1}};
  // Short symbols must arrive padded with blanks: "p2" without them matches nothing and falls
  // through to the last line.
  const std::string s(symbol.substr(0, std::min<std::size_t>(4, symbol.size())));
  if (s == "p1  ") return {{h, k, 1}, {-h, -k, -1}};
  if (s == "p2  ") return TwofoldRule(h, k, false, false);
  if (s == "pm  ") return MirrorRule(h, k, false);
  if (s == "p11m") return Exchanged(MirrorRule(k, h, false));
  if (s == "p1g1" || s == "pg  ") return Exchanged(GlideRule(k, h));
  if (s == "p11g") return GlideRule(h, k);
  if (s == "c1m1") return MirrorRule(h, k, true);
  if (s == "c11m") return Exchanged(MirrorRule(k, h, true));
  if (s == "p2mm") return TwofoldRule(h, k, true, false);
  if (s == "p2mg") return MirrorGlideRule(h, k);
  if (s == "p2gm") return Exchanged(MirrorGlideRule(k, h));
  if (s == "p2gg") return GlideGlideRule(h, k);
  if (s == "c2mm") return TwofoldRule(h, k, true, true);
  if (s == "p4  ") return FourfoldRule(h, k, false);
  if (s == "p4mm") return FourfoldRule(h, k, true);
  if (s == "p4mg" || s == "p4gm") return FourfoldGlideRule(h, k);
  if (s == "p3  " || s == "p3m1" || s == "p31m" || s == "p6mm") return ThreefoldRule(h, k, s);
  if (s == "p6  ") return {{h, k, 3}, {k, -h - k, 3}, {-h - k, h, 3}, {-h, -k, 3}, {-k, h + k, 3}, {h + k, -h, 3}};
  return {{h, k, 1}};
}
