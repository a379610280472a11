#include "crystal/CifWriter.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <string_view>

#include "app/UserMessages.h"
#include "crystal/CrystalUserHooks.h"
#include "crystal/SpaceGroupSymbols.h"
#include "crystal/TCrystal.h"
#include "platform/AsciiCase.h"
#include "platform/FileReplace.h"

namespace {

// One formatted line of any length.
template <class... Args>
std::string CifLine(const char* format, Args... args) {
  const int n = std::snprintf(nullptr, 0, format, args...);
  std::string text(n > 0 ? static_cast<std::size_t>(n) : 0, '\0');
  std::snprintf(text.data(), text.size() + 1, format, args...);
  return text;
}

bool IsCifBlank(unsigned char c) { return c <= ' ' || c == 0x7F; }

std::string CifBlockName(std::string_view title) {
  std::string name;
  for (const char c : title) name += IsCifBlank(static_cast<unsigned char>(c)) ? '_' : c;
  return name.empty() ? "untitled" : name;
}

bool StartsWithReserved(std::string_view text, std::string_view prefix) {
  return platform::AsciiLower(std::string(text.substr(0, prefix.size()))) == prefix;
}

// A CIF value of the text: as it stands when it reads as one plain value, else between quotes
// that no quote inside the text followed by a blank would end, else as a text field.
std::string CifValue(std::string_view title) {
  std::string text;
  for (const char c : title) text += c == '\t' || static_cast<unsigned char>(c) >= ' ' ? c : ' ';
  if (text.empty()) return "?";
  bool plain = text != "." && text != "?" && std::string_view("_#$'\"[];").find(text[0]) ==
                                                 std::string_view::npos;
  for (const std::string_view reserved : {"data_", "loop_", "save_", "global_", "stop_"})
    plain = plain && !StartsWithReserved(text, reserved);
  for (const char c : text) plain = plain && !IsCifBlank(static_cast<unsigned char>(c));
  if (plain) return text;
  for (const char quote : {'\'', '"'}) {
    bool closes = false;
    for (std::size_t i = 0; i + 1 < text.size(); ++i)
      closes = closes || (text[i] == quote && IsCifBlank(static_cast<unsigned char>(text[i + 1])));
    if (!closes && text.back() != quote) return quote + text + quote;
  }
  return "\n;" + text + "\n;";
}

// The crystal's file; the view's form leaves out the entry ids and labels each atom with its
// number in the basis.
std::string CifText(const TCrystal& c, bool viewForm) {
  const std::string title = c.mTitle.data();
  const std::string id = CifValue(title);
  const double toDegrees = 90.0 / std::asin(1.0);
  const double u = std::pow(2 * std::asin(1.0), 2) * 8;  // 8π², B to U
  const bool known = c.mSpaceGroup >= 1 && c.mSpaceGroup <= 230;

  std::string text;
  text += "data_" + CifBlockName(title) + "\n\n";
  if (!viewForm) {
    text += "_entry.id\t" + id + "\n\n\n";
    text += "_cell.entry_id\t" + id + "\n";
  }
  text += CifLine("_cell_length_a\t%.4f\n", c.mA);
  text += CifLine("_cell_length_b\t%.4f\n", c.mB);
  text += CifLine("_cell_length_c\t%.4f\n", c.mC);
  text += CifLine("_cell_angle_alpha\t%.2f\n", c.mAlpha * toDegrees);
  text += CifLine("_cell_angle_beta\t%.2f\n", c.mBeta * toDegrees);
  text += CifLine("_cell_angle_gamma\t%.2f\n", c.mGamma * toDegrees);
  text += CifLine("_cell_volume\t%.2f\n", c.mVolume);
  text += "\n\n";
  if (!viewForm) text += "_symmetry.entry_id\t" + id + "\n";
  text += known ? CifLine("_symmetry_space_group_name_H-M\t'%s'\n",
                          gSpaceGroupSymbol[c.mSpaceGroup - 1])
                : std::string("_symmetry_space_group_name_H-M\t?\n");
  text += known ? CifLine("_symmetry_Int_Tables_number\t%d\n\n", c.mSpaceGroup)
                : std::string("_symmetry_Int_Tables_number\t?\n\n");
  text += "loop_\n_symmetry_equiv_pos_site_id\n_symmetry_equiv_pos_as_xyz\n";
  const long numOps = std::min<long>(std::max<long>(c.mNumSymops, 0),
                                     static_cast<long>(c.mSymopText.size()));
  for (long k = 1; k <= numOps; ++k)
    text += CifLine("%ld  '%s'\n", k, c.mSymopText[static_cast<std::size_t>(k - 1)].data());
  text += "\n\n";
  text += viewForm ? "loop_\n_atom_site_label\n_atom_site_type_symbol\n"
                   : "loop_\n_atom_site_auth_seq_id\n_atom_site_label\n_atom_site_type_symbol\n";
  text += "_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n"
          "_atom_site_U_iso_or_equiv\n_atom_site_thermal_displace_type\n_atom_site_occupancy\n";
  std::map<std::string, int> perElement;
  const long numAtoms = std::min<long>(std::max<long>(c.mNumBasisAtoms, 0),
                                       static_cast<long>(c.mBasisAtoms.size()));
  for (long k = 1; k <= numAtoms; ++k) {
    const TAtom& a = c.mBasisAtoms[static_cast<std::size_t>(k - 1)];
    const std::string symbol = a.symbol ? a.symbol : "?";
    const int n = ++perElement[symbol];
    if (viewForm)
      text += CifLine("%ld  %s  %f  %f  %f  %f  Uiso  %.2f\n", k, symbol.c_str(), a.x, a.y, a.z,
                      a.debyeWaller / u, a.occupancy);
    else
      text += CifLine("%ld  %s%d  %s  %f  %f  %f  %f  Uiso  %.2f\n", k, symbol.c_str(), n,
                      symbol.c_str(), a.x, a.y, a.z, a.debyeWaller / u, a.occupancy);
  }
  text += "\n\n";
  return text;
}

}  // namespace

std::string CifFileText(const TCrystal& crystal) { return CifText(crystal, false); }

std::string ViewCifFileText(const TCrystal& crystal) { return CifText(crystal, true); }

namespace {

bool WriteText(const std::string& text, const std::filesystem::path& file) {
  if (platform::ReplaceFileContents(file, text)) return true;
  PutMessage("Failed to write the CIF file " + file.string());
  return false;
}

}  // namespace

bool WriteCifFile(const TCrystal& crystal, const std::filesystem::path& file) {
  return WriteText(CifFileText(crystal), file);
}

bool WriteViewCifFile(const TCrystal& crystal, const std::filesystem::path& file) {
  return WriteText(ViewCifFileText(crystal), file);
}

int TCrystal::CreateCifFile() {
  const std::string defaultName = std::string(mTitle.data()) + ".cif";
  const auto file = ChooseCrystalSaveFile("Save As CIF File:", defaultName);
  if (!file) return 0;
  return WriteCifFile(*this, *file) ? 1 : 0;
}
