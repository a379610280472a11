#pragma once
// The listing of an element's electron scattering factors against spatial frequency.

#include <string>

namespace qrvs::script {

class TBuiltinCall;

// The listing's text: the header "u[Å-1]\tf(u)\tf'(u)\tf'(u)/f(u)\n" (UTF-8), then one line
// "%6.4f\t%6.4f\t%6.4f\t%6.4f\n" per frequency u = k dG, k = 0 … rows − 1: u, f, f' [Å] of
// the element at s = u/2 for the Debye–Waller factor B [Å²] and the voltage [kV], and f'/f.
std::string ScatteringFactorListing(int atomicNumber, float debyeWaller, float kiloVolts, float maxG, float dG);

bool call_CalculateAtomicScatteringFactors(TBuiltinCall& call);

}  // namespace qrvs::script
