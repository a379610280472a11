#pragma once
// The CIF structure reader. The CIF library reads the DDL dictionary "ddl_core", the mmCIF
// dictionary "cif_mm.dic" (validated against the first) and the CIF (validated against the
// second), which maps the item names of core CIF files (_cell_length_a) onto the dictionary's
// categories and keywords (cell, length_a). The reader then takes from the last data block the
// cell, the space group (number or Hermann-Mauguin symbol), the operators ("x,y,z" texts) and
// the atom sites (element from the type symbol or the label, fractional or Cartesian position,
// U or B, occupancy), and finishes the crystal as the other structure readers do.
//
// The space group is the file's number, else the group its Hermann-Mauguin symbol names in any
// setting or style (blanks, the older cubic symbols without the bar, origin and axes suffixes),
// else the group of the table whose operators the file lists; the operators also tell the
// table's setting. A file without an operator list gives the operators of its space group from
// the table, or x,y,z alone when it names no group or a setting the table does not hold. A
// trigonal or hexagonal group is on hexagonal axes when the cell has a = b and γ = 120° or the
// symbol ends in ":H" (not in the rhombohedral setting of an R group). U is always turned into
// B = 8π²U [Å²]. What the group and the site checks find (a group not found, operators taken
// from the table, duplicate atoms, over-occupied sites) is told in one message per file; atoms
// of different elements sharing a site are both kept, and so are partly occupied atoms of one
// element whose occupancies differ (disorder components). A file that cannot make a crystal is
// refused with PutMessage, naming the file, the item and the value.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cif/CifFile.h"
#include "crystal/TStructureRecord.h"

class TCrystal;

// The two dictionaries in one file set: block 0 the DDL, block 1 the mmCIF dictionary.
class TCifDictionaries {
public:
  // Reads "ddl_core" and "cif_mm.dic" from the folder; null after a message naming the file that
  // cannot be read.
  static std::unique_ptr<TCifDictionaries> Load(const std::filesystem::path& folder);
  // The dictionaries of the resource folder, read at the first call and kept for the run; null
  // (after a message) while they cannot be read.
  static TCifDictionaries* Bundled();

  CifFile mFile;
};

// Reads the CIF at the path against the bundled dictionaries; null after a message.
std::unique_ptr<TCrystal> ReadFromCIFFile(const std::filesystem::path& file);
// The same for the file's bytes; title stands for the file's name.
std::unique_ptr<TCrystal> ReadCifText(std::string_view text, const std::string& title,
                                      TCifDictionaries& dictionaries);

// The structure of the CIF's last block as a checked record, before any crystal is made of it:
// nothing, with *error set to the message, when the file cannot make a structure. What the group
// search noticed is added to *warnings.
std::optional<TStructureRecord> ReadCifRecord(std::string_view text, const std::string& title,
                                              TCifDictionaries& dictionaries, std::string* error,
                                              std::vector<std::string>* warnings);
