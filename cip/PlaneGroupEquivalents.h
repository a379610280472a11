#pragma once
// The reflections a plane group relates to one reflection (h, k), each with the relation of its
// phase to the first one's: 0 absent, 1 equal, −1 Friedel mate (negated), 3 equal with the first
// restricted to 0 or π, 200 and 1000 shifted by π, 300 negated and shifted by π.

#include <string_view>
#include <vector>

struct TEquivalentReflection {
  long h = 0, k = 0;
  long code = 1;
};

// The group by its four-character symbol ("p1  ", "p2mg", …; either list of symbols). (0, 0)
// gives itself with code 1; an unknown symbol gives (h, k) alone with code 1.
std::vector<TEquivalentReflection> equiv2(long h, long k, std::string_view symbol);
