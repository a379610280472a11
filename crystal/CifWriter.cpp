/*
 * Composes CIF text from a crystal or a structure record and saves it to disk. Either source is
 * first copied into one TCifContent with its angles in degrees, and a single composing function
 * turns that into the full form or the view's form. The content only borrows the atom array, so
 * the crystal or record must stay alive and unchanged until the text is built. Saving takes the
 * finished text, so nothing is written before the whole file has been composed.
 */
#include "crystal/CifWriter.h"

#include <cmath>
#include <cstdio>
#include <algorithm>
#include <map>
#include <numbers>
#include <string_view>
#include <vector>

#include "app/FileSaving.h"
#include "app/UserMessages.h"
#include "crystal/CrystalUserHooks.h"
#include "crystal/SpaceGroupSymbols.h"
#include "crystal/TCrystal.h"
#include "crystal/TStructureRecord.h"
#include "crystal/TUnitCell.h"
#include "platform/AsciiCase.h"
#include "platform/FormatText.h"

namespace {

// The argument is unsigned so that bytes from 0x80 up, as in UTF-8 titles, are not blanks; as
// negative chars they would pass the first test.
bool IsCifBlank(unsigned char c) { return c <= ' ' || c == 0x7F; }

// Each blank gives its own underscore, so "Si  O2" with two blanks becomes "Si__O2". A block name
// cannot be quoted, which is why it does not go through CifValue.
std::string CifBlockName(std::string_view title) {
  std::string name;
  for (const char c : title) name += IsCifBlank(static_cast<unsigned char>(c)) ? '_' : c;
  return name.empty() ? "untitled" : name;
}

// Only the text is lowered, so the prefix must be given in lower case: "DATA_x" matches "data_". A
// text shorter than the prefix never matches.
bool StartsWithReserved(std::string_view text, std::string_view prefix) {
  return platform::AsciiLower(std::string(text.substr(0, prefix.size()))) == prefix;
}

// A CIF value of the text: as it stands when it reads as one plain value, else between quotes
// that no quote inside the text followed by a blank would end, else as a text field.
std::string CifValue(std::string_view title) {
  // Control characters other than the tab become blanks. This keeps the value on one line, so the
  // text field below can never hold a line of its own that starts with ";" and ends it early.
  std::string text;
  for (const char c : title) text += c == '\t' || static_cast<unsigned char>(c) >= ' ' ? c : ' ';
  if (text.empty()) return "?";
  // A bare "." or "?" has a meaning of its own in CIF, so a title of just that character must be
  // quoted. Reading text[0] relies on the empty text having returned already.
  bool plain = text != "." && text != "?" && std::string_view("_#$'\"[];").find(text[0]) ==
                                                 std::string_view::npos;
  for (const std::string_view reserved : {"data_", "loop_", "save_", "global_", "stop_"})
    plain = plain && !StartsWithReserved(text, reserved);
  for (const char c : text) plain = plain && !IsCifBlank(static_cast<unsigned char>(c));
  if (plain) return text;
  // For "K' phase" the apostrophe stands before a blank and would end a single-quoted value, so
  // the double quote is taken. A text ending in the quote character itself is refused that quote
  // too.
  for (const char quote : {'\'', '"'}) {
    bool closes = false;
    for (std::size_t i = 0; i + 1 < text.size(); ++i)
      closes = closes || (text[i] == quote && IsCifBlank(static_cast<unsigned char>(text[i + 1])));
    if (!closes && text.back() != quote) return quote + text + quote;
  }
  // Reached when neither quote will do. The semicolons delimit a text field only at the start of a
  // line, hence both line breaks.
  return "\n;" + text + "\n;";
}

// What a CIF file says of a structure: the cell (angles in degrees), the group, the operator
// texts and the basis atoms.
struct TCifContent {
  std::string title;
  double a = 0, b = 0, c = 0, alpha = 0, beta = 0, gamma = 0, volume = 0;
  // A number outside 1 to 230 is allowed and is written as "?" for both the symbol and the number.
  int spaceGroup = 1;
  std::vector<std::string> operators;
  // Borrowed, not owned; numAtoms must not exceed the array it points to.
  const TAtom* atoms = nullptr;
  long numAtoms = 0;
};

// The file; the view's form leaves out the entry ids and labels each atom with its number in the
// basis.
std::string CifText(const TCifContent& c, bool viewForm) {
  const std::string& title = c.title;
  const std::string id = CifValue(title);
  const double u = std::pow(std::numbers::pi, 2) * 8;  // 8π², B to U
  // Guards the symbol table, which is indexed with the number less one.
  const bool known = c.spaceGroup >= 1 && c.spaceGroup <= 230;

  std::string text;
  text += "data_" + CifBlockName(title) + "\n\n";
  if (!viewForm) {
    text += "_entry.id\t" + id + "\n\n\n";
    text += "_cell.entry_id\t" + id + "\n";
  }
  text += platform::FormatText("_cell_length_a\t%.4f\n", c.a);
  text += platform::FormatText("_cell_length_b\t%.4f\n", c.b);
  text += platform::FormatText("_cell_length_c\t%.4f\n", c.c);
  text += platform::FormatText("_cell_angle_alpha\t%.2f\n", c.alpha);
  text += platform::FormatText("_cell_angle_beta\t%.2f\n", c.beta);
  text += platform::FormatText("_cell_angle_gamma\t%.2f\n", c.gamma);
  text += platform::FormatText("_cell_volume\t%.2f\n", c.volume);
  text += "\n\n";
  if (!viewForm) text += "_symmetry.entry_id\t" + id + "\n";
  text += known ? platform::FormatText("_symmetry_space_group_name_H-M\t'%s'\n", gSpaceGroupSymbol[c.spaceGroup - 1])
                : std::string("_symmetry_space_group_name_H-M\t?\n");
  text += known ? platform::FormatText("_symmetry_Int_Tables_number\t%d\n\n", c.spaceGroup)
                : std::string("_symmetry_Int_Tables_number\t?\n\n");
  text += "loop_\n_symmetry_equiv_pos_site_id\n_symmetry_equiv_pos_as_xyz\n";
  for (std::size_t k = 1; k <= c.operators.size(); ++k)
    text += platform::FormatText("%ld  '%s'\n", static_cast<long>(k), c.operators[k - 1].c_str());
  text += "\n\n";
  // The columns named here must keep the order of the values in the rows below. The full form has
  // one column more, the sequence number, which comes before the label.
  text += viewForm ? "loop_\n_atom_site_label\n_atom_site_type_symbol\n"
                   : "loop_\n_atom_site_auth_seq_id\n_atom_site_label\n_atom_site_type_symbol\n";
  text += "_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n"
          "_atom_site_U_iso_or_equiv\n_atom_site_thermal_displace_type\n_atom_site_occupancy\n";
  // Counts the atoms met so far of each symbol: Si, O, Si gives the labels Si1, O1, Si2.
  std::map<std::string, int> perElement;
  for (long k = 1; k <= c.numAtoms; ++k) {
    const TAtom& a = c.atoms[k - 1];
    // A null symbol is written as "?", and such atoms share one counter.
    const std::string symbol = a.symbol ? a.symbol : "?";
    const int n = ++perElement[symbol];
    // The stored B is divided by 8π², about 78.96, so B = 0.79 is written as U = 0.010005. In the
    // view's form k serves as the label itself.
    if (viewForm)
      text += platform::FormatText("%ld  %s  %f  %f  %f  %f  Uiso  %.2f\n", k, symbol.c_str(), a.x, a.y, a.z,
                                   a.debyeWaller / u, a.occupancy);
    else
      text += platform::FormatText("%ld  %s%d  %s  %f  %f  %f  %f  Uiso  %.2f\n", k, symbol.c_str(), n, symbol.c_str(),
                                   a.x, a.y, a.z, a.debyeWaller / u, a.occupancy);
  }
  text += "\n\n";
  return text;
}

// The crystal keeps its angles in radians, so they are converted here; lengths and volume are
// taken as they are.
std::string CifText(const TCrystal& c, bool viewForm) {
  const double toDegrees = 180.0 / std::numbers::pi;
  TCifContent content;
  content.title = c.mTitle.data();
  content.a = c.mA, content.b = c.mB, content.c = c.mC;
  content.alpha = c.mAlpha * toDegrees, content.beta = c.mBeta * toDegrees;
  content.gamma = c.mGamma * toDegrees;
  content.volume = c.mVolume;
  content.spaceGroup = c.mSpaceGroup;
  // The count is held between zero and the size of the text array, so a negative or too large
  // count cannot lead the loop outside it. The atom count below is limited in the same way.
  const long numOps = std::min<long>(std::max<long>(c.mNumSymops, 0),
                                     static_cast<long>(c.mSymopText.size()));
  for (long k = 0; k < numOps; ++k) content.operators.emplace_back(c.mSymopText[static_cast<std::size_t>(k)].data());
  content.atoms = c.mBasisAtoms.data();
  content.numAtoms = std::min<long>(std::max<long>(c.mNumBasisAtoms, 0),
                                    static_cast<long>(c.mBasisAtoms.size()));
  return CifText(content, viewForm);
}

}  // namespace

std::string CifFileText(const TCrystal& crystal) { return CifText(crystal, false); }

std::string ViewCifFileText(const TCrystal& crystal) { return CifText(crystal, true); }

// The record's angles are already in degrees and go over unchanged. The volume is worked out from
// the cell, and is written as 0 when the cell has none.
std::string RecordCifFileText(const TStructureRecord& record, const std::string& title) {
  TCifContent content;
  content.title = title;
  content.a = record.a, content.b = record.b, content.c = record.c;
  content.alpha = record.alpha, content.beta = record.beta, content.gamma = record.gamma;
  const TUnitCell cell = CellOf(record);
  content.volume = cell.HasVolume() ? cell.Volume() : 0;
  content.spaceGroup = record.spaceGroup;
  const std::size_t numOps =
      std::min<std::size_t>(static_cast<std::size_t>(std::max<int>(record.numSymops, 0)), record.symopTexts.size());
  for (std::size_t k = 0; k < numOps; ++k) content.operators.emplace_back(record.symopTexts[k].data());
  content.atoms = record.atoms.data();
  content.numAtoms = std::min<long>(std::max<long>(record.numBasisAtoms, 0), static_cast<long>(record.atoms.size()));
  return CifText(content, true);
}

namespace {

bool WriteText(const std::string& text, const std::filesystem::path& file) {
  return SaveWholeFile(file, text, "Failed to write the CIF file " + file.string());
}

}  // namespace

bool WriteCifFile(const TCrystal& crystal, const std::filesystem::path& file) {
  return WriteText(CifFileText(crystal), file);
}

bool WriteViewCifFile(const TCrystal& crystal, const std::filesystem::path& file) {
  return WriteText(ViewCifFileText(crystal), file);
}

// Returns 1 only when the file was written. Both a dialog left without a file and a failed write
// give 0, so the result alone does not tell them apart.
int TCrystal::CreateCifFile() {
  const std::string defaultName = std::string(mTitle.data()) + ".cif";
  const auto file = ChooseCrystalSaveFile("Save As CIF File:", defaultName);
  if (!file) return 0;
  return WriteCifFile(*this, *file) ? 1 : 0;
}
