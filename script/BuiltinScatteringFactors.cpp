/*
 * Tabulates an element's scattering factors over a grid of frequencies and saves the table as text
 * in a file the user picks. The script call fills in defaults, checks each value given, and only
 * then has the listing built; the listing function itself checks nothing and relies on those
 * limits. The save dialog comes from a script hook, and without a hook or a chosen file the call
 * ends quietly with no value.
 */
#include "script/BuiltinScatteringFactors.h"

#include "crystal/ElementData.h"
#include "diffraction/BlochKernels.h"
#include "platform/FileReplace.h"
#include "script/ScriptErrors.h"
#include "script/ScriptRun.h"
#include "script/TBuiltinCall.h"
#include "platform/FormatText.h"
#include "platform/NumberText.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <vector>

namespace qrvs::script {

namespace {

// The longest listing a script may ask for.
constexpr long kMaxRows = 32767;

}  // namespace

std::string ScatteringFactorListing(int atomicNumber, float debyeWaller, float kiloVolts, float maxG, float dG) {
  // The 1 stands for the row at u = 0, and the fraction is cut off: maxG = 1 and dG = 0.3 give
  // 4.33, so 4 rows from 0 to 0.9.
  const long rows = static_cast<long>(maxG / dG + 1.0f);
  // The table counts from 0, so atomic number 29 is entry 28. The symbol is copied before it is
  // put into capitals, which leaves the table as it is.
  std::string symbol = chemsymb[atomicNumber - 1];
  for (char& c : symbol) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::string text = "u[\u00c5-1]\tf(u)\tf'(u)\tf'(u)/f(u)\n";
  for (long k = 0; k < rows; ++k) {
    // Each frequency is computed from k and not by adding dG repeatedly, so rounding errors do not
    // build up down the list.
    const float u = static_cast<float>(k) * dG;
    const float s = u * 0.5f;
    double f = 0, fi = 0;
    bloch::atom(symbol.c_str(), debyeWaller, s, kiloVolts, f, fi);
    char line[160];
    platform::FormatInto(line, sizeof line, "%6.4f\t%6.4f\t%6.4f\t%6.4f\n", double(u), f, fi, fi / f);
    text += line;
  }
  return text;
}

bool call_CalculateAtomicScatteringFactors(TBuiltinCall& call) {
  call.Result().DeAllocate();
  call.Fetch(5);
  const std::size_t n = call.Count();
  const int z = n > 0 ? static_cast<int>(static_cast<short>(call.Whole(0))) : 29;
  if (n > 0 && (z < 1 || z > 92)) ScriptExecutionError("Atomic number " + std::to_string(z) + " out of range");
  const float dw = n > 1 ? call.Number(1) : 0.5f;
  if (n > 1 && (dw < 0 || dw > 2))
    ScriptExecutionError(platform::FormatText("Debye Waller factor %.3f out of range [0 - 2]", dw));
  const float kv = n > 2 ? call.Number(2) : 300.0f;
  if (n > 2 && (kv < 0 || kv > 10000))
    ScriptExecutionError(platform::FormatText("Voltage %.1f out of range [0 - 10**4]", kv));
  const float maxG = n > 3 ? call.Number(3) : 4.0f;
  if (n > 3 && (maxG < 0 || maxG > 4))
    ScriptExecutionError(platform::FormatText("Max G-Value  %.3f out of range [ 0 - 4]", maxG));
  const float dG = n > 4 ? call.Number(4) : 0.1f;
  // A step that is not positive, or a grid too long to list, is refused like the others.
  if (!(dG > 0) || !std::isfinite(dG))
    ScriptExecutionError(platform::FormatText("G-Step %.3f out of range [ > 0]", dG));
  // The negated form also stops a NaN maxG, which passes the range test above. With maxG = 4, a
  // step of 0.0001 would need 40001 rows and is refused before the listing is started.
  if (!(maxG / dG + 1.0f <= float(kMaxRows)))
    ScriptExecutionError(platform::FormatText("G-Step %.3f gives too many rows [at most 32767]", dG));
  const std::string listing = ScatteringFactorListing(z, dw, kv, maxG, dG);
  const auto& choose = ScriptHooks().chooseSaveFile;
  if (!choose) return call.ReturnNothing();
  const auto file = choose("Save Scattering Factors as ", "AtomScattFact.txt");
  // An empty result means that no file was chosen; this is no error, and nothing is written.
  if (!file) return call.ReturnNothing();
  // The old file stays until the new one is complete.
  if (std::string why; !platform::ReplaceFileContents(*file, listing, &why))
    ThrowScriptText("Unable to write " + file->string() + ": " + why);
  return call.ReturnNothing();
}

}  // namespace qrvs::script
