#pragma once
// A crystal as a small CIF file: the cell, the space group, the operators as "x,y,z" texts and
// the basis atoms (label, element, fractional position, U [Å²] = B / 8π², occupancy). With its
// operator loop the basis describes the whole structure.
//
// The title names the data block (blanks and control characters become "_"; an empty title
// gives "untitled") and fills the entry ids, quoted where CIF needs it. Each atom is labelled
// with its element and its number among the atoms of that element (Si1, Si2, O1).

#include <filesystem>
#include <string>

#include "crystal/TStructureRecord.h"

class TCrystal;

std::string CifFileText(const TCrystal& crystal);
// The form of the crystal views: the same without the entry ids, each atom labelled with its
// number in the basis.
std::string ViewCifFileText(const TCrystal& crystal);
// Writes the file through a temporary beside it, so a failure leaves any old file whole. False
// after saying why.
// The view's form of a structure record (cell angles in degrees), the title naming the block.
std::string RecordCifFileText(const TStructureRecord& record, const std::string& title);
bool WriteCifFile(const TCrystal& crystal, const std::filesystem::path& file);
bool WriteViewCifFile(const TCrystal& crystal, const std::filesystem::path& file);
