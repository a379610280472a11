/*
 * Answers the file dialogs and view toggles by reading or changing the builder state. One
 * extension list drives the name filter, the dialog patterns and the refusal text, so the three
 * agree. The longest path is the OK of the default parameters, which takes a radii table from the
 * resources, rescales the atoms on screen and then installs the preferences.
 */
#include "builder/FileCommands.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "builder/BuilderResources.h"
#include "builder/ValueDialogs.h"
#include "numeric/Rounding.h"

namespace qrvs::builder {

namespace {

// Kept in lower case, since the filter lowers a name's extension before comparing.
constexpr const char* kStructureExtensions[] = {"at", "cel", "ems", "xyz", "cif"};

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

bool StructureFileFilter(const std::string& name) {
  const auto dot = name.rfind('.');
  if (dot == std::string::npos) return false;
  // "NaCl.CIF" gives "cif" and passes, "a.b" gives "b" and fails; a name ending in a dot gives an
  // empty extension, which matches nothing.
  const std::string ext = Lower(name.substr(dot + 1));
  // ".at" may carry more after it (".at2"); the others are the whole extension's start.
  for (const char* known : kStructureExtensions)
    if (ext.compare(0, std::char_traits<char>::length(known), known) == 0) return true;
  return false;
}

std::string StructureFilePatterns() {
  // Each letter in either case, so that "NaCl.Cif" is listed too.
  std::string patterns = "Structure files (";
  for (const char* known : kStructureExtensions) {
    if (patterns.back() != '(') patterns += ' ';
    patterns += "*.";
    for (const char* c = known; *c != '\0'; ++c)
      patterns += std::string("[") + *c + static_cast<char>(std::toupper(static_cast<unsigned char>(*c))) + "]";
    patterns += '*';
  }
  return patterns + ")";
}

std::string NotAStructureFileName(const std::string& name) {
  std::string kinds;
  for (const char* known : kStructureExtensions) kinds += std::string(kinds.empty() ? "" : ", ") + "." + known;
  return "The file \"" + name + "\" is not opened: its name does not tell its kind (a structure file's name ends in " +
         kinds + ")";
}

bool ToggleDrawOutline(TBuilderState& state) { return state.view.drawOutline = !state.view.drawOutline; }

bool ToggleRealTimeRotate(TBuilderState& state) {
  return state.view.realTimeRotate = !state.view.realTimeRotate;
}

void ApplyPerspective(TBuilderState& state, const std::string& amountText, bool checked, bool amountTyped) {
  // A NaN fails the comparison too, so the old distance stays; the flag below is set even when the
  // text is refused.
  if (const std::optional<float> amount = TypedNumber(amountText); amount && *amount > 0)
    state.view.amountPerspective = *amount;
  state.view.perspective = checked || amountTyped;
}

std::optional<std::array<float, kNumRadii>> RadiiSet(int set) {
  if (set != 1 && set != 2) return std::nullopt;
  const auto bytes = GetBuilderResource("ElDt", 1000 + set);
  // Exactly 4 * 92 = 368 bytes, so the indices below stay in range; one bad value refuses the
  // whole set.
  if (!bytes || bytes->size() != 4 * kNumRadii) return std::nullopt;
  std::array<float, kNumRadii> radii{};
  for (std::size_t k = 0; k < radii.size(); ++k) {
    // Four bytes, high byte first, are joined into the bit pattern of a float.
    const std::uint32_t u = (std::uint32_t((*bytes)[4 * k]) << 24) | (std::uint32_t((*bytes)[4 * k + 1]) << 16) |
                            (std::uint32_t((*bytes)[4 * k + 2]) << 8) | std::uint32_t((*bytes)[4 * k + 3]);
    std::memcpy(&radii[k], &u, 4);
    if (!std::isfinite(radii[k]) || radii[k] <= 0) return std::nullopt;
  }
  return radii;
}

std::string CutOnCharacter(const std::string& text, std::size_t bytes) {
  if (text.size() <= bytes) return text;
  std::size_t end = bytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

aPreference ApplyDefaultFileParameters(TBuilderState& state, aPreference record, int radiiSet) {
  // strnlen bounds the read when the field has no closing zero; cutting to size - 1 leaves room
  // for one.
  const std::string name = CutOnCharacter(
      std::string(record.microscopeName.data(), strnlen(record.microscopeName.data(), record.microscopeName.size())),
      record.microscopeName.size() - 1);
  record.microscopeName.fill(0);
  std::memcpy(record.microscopeName.data(), name.data(), name.size());
  const auto radii = RadiiSet(radiiSet);
  if (radii) {
    // The scaling needs the radii in force before ApplyPreferences runs, so the screen atoms are
    // handled first.
    const std::array<float, kNumRadii> old = state.covRad;
    for (ScreenAtomRec& atom : state.screenAtoms) {
      int z = atom.atomicNumber;
      // In the rotated-crystal view a screen atom names its unit-cell atom.
      if (state.view.ShowsCrystal(TXtalViewKind::kUnitCellBlock)) {
        const Xtal& x = state.CurrentXtal();
        z = atom.atomicNumber >= 0 && atom.atomicNumber < x.numAtoms() ? x.atoms[std::size_t(atom.atomicNumber)].atomicNumber : 0;
      }
      // Without a positive old radius there is nothing to divide by, so the atom keeps its size.
      if (z < 1 || z > kNumRadii || !(old[std::size_t(z - 1)] > 0)) continue;
      // A 20-pixel atom whose element goes from 1.0 to 1.5 Å becomes 30 pixels.
      atom.radius = static_cast<std::int32_t>(
          numeric::near(static_cast<float>(atom.radius) * (*radii)[std::size_t(z - 1)] / old[std::size_t(z - 1)]));
    }
    state.ScreenAtomsChanged();
    record.covalentRadius = *radii;
  }
  const std::int32_t maxAtoms = state.maxAtoms;  // the capacity changes at the next start
  state.ApplyPreferences(record);
  state.maxAtoms = maxAtoms;
  return record;
}

}  // namespace qrvs::builder
