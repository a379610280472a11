#pragma once
// The builder's element tables from the atom data file "CovalentRadii.txt" (one element a line:
// symbol, radius [Å], red, green, blue fractions): the colour and bond radius of every element
// 1..92 a line names. The drawing radii stay those of the preferences, where the person's edits
// of them are kept; the crystal model's own tables are left alone.

#include <filesystem>
#include <string_view>

namespace qrvs::builder {

class TBuilderState;

// The elements named by the text; returns how many lines named one.
int LoadAtomData(TBuilderState& state, std::string_view text);
// The file beside the program's resources, or at the path; a missing file leaves the tables as
// they are (false).
bool LoadAtomDataFile(TBuilderState& state);
bool LoadAtomDataFile(TBuilderState& state, const std::filesystem::path& path);

}  // namespace qrvs::builder
