/*
 * Writes crystals and the built cell as structure files or CIF. A save checks that there is
 * something to write, settles the file name, formats the whole text in memory and hands it to
 * SaveStructureText. Both formats of a crystal rest on XtalWriteRecord, which takes either the
 * basis with its operators or, for p1, the expanded atoms with one operator. A slot's file, name
 * and unsaved flag change only after a structure file has been written.
 */
#include "builder/StructureWriting.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "app/FileSaving.h"
#include "builder/AtomTypes.h"
#include "builder/CellTool.h"
#include "builder/StructureReading.h"
#include "crystal/CifWriter.h"
#include "crystal/ElementData.h"
#include "crystal/StructureFileLines.h"
#include "crystal/TStructureRecord.h"
#include "numeric/Rounding.h"
#include "platform/NumberText.h"

namespace qrvs::builder {

namespace {

TAtom ToRecordAtom(const AtomRec& a) {
  TAtom atom;
  // SetElement comes first so that the crystal's own type, position, thermal factor and occupancy
  // are assigned over anything it fills in.
  atom.SetElement(a.atomicNumber);
  atom.type = a.type;
  atom.x = a.x, atom.y = a.y, atom.z = a.z;
  atom.debyeWaller = a.thermal;
  atom.occupancy = a.occupancy;
  return atom;
}

std::array<char, kSymopTextSize> SymopSlot(const std::string& text) {
  std::array<char, kSymopTextSize> slot{};
  // snprintf cuts a text that is too long for the slot and always ends it with a null, on which
  // the later reads through data() rely.
  std::snprintf(slot.data(), slot.size(), "%s", text.c_str());
  return slot;
}

// The microscope name as one word of at most 15 bytes.
std::string MicroscopeName(const aPreference& p) {
  // The search for the terminator stops one short of the array's size, so a name that fills the
  // array without a null is not read past its end.
  const std::string name(p.microscopeName.data(), strnlen(p.microscopeName.data(), p.microscopeName.size() - 1));
  return MicroscopeNameForFile(name);
}

// The lines after the atoms and before the operators, from the default file parameters.
void SetSimulationLines(TStructureFileContent& c, const aPreference& p) {
  char line[200];
  // The name shares its line with three numbers separated by blanks, which is why it has to be a
  // single word.
  platform::FormatInto(line, sizeof line, "%s %f %f %f", MicroscopeName(p).c_str(), double(p.sphericalAberration),
                       double(p.focusSpread), double(p.convergenceMrad));
  c.microscope = line;
  c.voltage = p.voltage;
  c.thickness[0] = p.thickness;
  c.focus[0] = p.defocus;
  c.aperture = p.objectiveAperture;
  c.hasTrailingLines = false;
}

// The closing lines "1" and "0.00" are appended here, the last without a line end;
// SetSimulationLines leaves hasTrailingLines off for the content that comes through here.
std::string Finish(const TStructureFileContent& c) { return FormatStructureFile(c) + "1\n0.00"; }

// z is passed separately because a slice of the cell rescales it, while a whole crystal hands over
// a.z unchanged.
TStructureFileAtom FileAtom(const AtomRec& a, float z) {
  TStructureFileAtom f;
  f.type = a.type;
  // The atom's own symbol is preferred, then the one from the element table, then "?", so a null
  // pointer never reaches the symbol field.
  f.symbol = a.symbol ? a.symbol : (ElementSymbol(a.atomicNumber) ? ElementSymbol(a.atomicNumber) : "?");
  f.x = a.x, f.y = a.y, f.z = z;
  f.thermal = a.thermal, f.occupancy = a.occupancy;
  return f;
}

std::string UCellTitle(const TBuilderState& state) {
  // Two different interface values are written into the title with two decimals: 12.5 and 30 give
  // "C(A)=12.50,C(B)=30.00".
  if (state.view.interfaceCA != state.view.interfaceCB) {
    char title[80];
    platform::FormatInto(title, sizeof title, "C(A)=%.2f,C(B)=%.2f", double(state.view.interfaceCA),
                         double(state.view.interfaceCB));
    return title;
  }
  return "Created Data";
}

bool IsStructureFileName(const std::filesystem::path& file) {
  // Any extension that is not one of the other formats passes: "cu.txt" and "cu" do, "cu.cif" does
  // not.
  return BuilderFileFormatForName(file.filename().string()) == TBuilderFileFormat::kStructureFile;
}

}  // namespace

TStructureRecord XtalWriteRecord(const Xtal& x, bool p1) {
  TStructureRecord r;
  r.a = x.a, r.b = x.b, r.c = x.c;
  // The crystal keeps radians and the record degrees; this undoes the conversion made in
  // ReadCrystalBytes.
  r.alpha = RadToDegree(x.alpha), r.beta = RadToDegree(x.beta), r.gamma = RadToDegree(x.gamma);
  r.hexagonalAxes = x.hexagonalAxes ? 1 : 0;
  r.alternateSetting = x.originChoice2 ? 1 : 0;
  std::vector<AtomRec> atoms;
  if (p1) {
    // A copy: the crystal's own types stay as they are.
    atoms = x.atoms;
    // types() renumbers the atoms it is given, so the count belongs to this copy and not to
    // x.numTypes.
    r.numTypes = types(atoms);
    r.spaceGroup = 1;
    r.hexagonalAxes = 0;
    r.alternateSetting = 0;
    // The expanded atoms already contain the effect of the operators, so only the first one is
    // written, the identity in a crystal filled by AssembleSpacegroup. Writing more would multiply
    // the atoms again on reading.
    r.symopTexts.push_back(SymopSlot(x.symopText.empty() ? "x,y,z" : x.symopText.front()));
  } else {
    atoms = x.basis;
    r.numTypes = x.numTypes;
    r.spaceGroup = x.spaceGroup;
    for (const std::string& text : x.symopText) r.symopTexts.push_back(SymopSlot(text));
  }
  r.numSymops = static_cast<std::int16_t>(r.symopTexts.size());
  // Atoms with zero occupancy are left out, so the count below is taken from the filtered list and
  // not from the crystal.
  for (const AtomRec& a : atoms)
    if (a.occupancy > 0) r.atoms.push_back(ToRecordAtom(a));
  r.numBasisAtoms = static_cast<std::int32_t>(r.atoms.size());
  return r;
}

std::string XtalStructureFileText(const aPreference& preference, const Xtal& crystal, bool p1) {
  const TStructureRecord r = XtalWriteRecord(crystal, p1);
  TStructureFileContent c;
  c.title = "Structure File";
  // The second setting wins over hexagonal axes: 166 becomes "166-2" with the first flag, "166-h"
  // with only the second, and plain "166" with neither. For p1 both flags are cleared, which gives
  // "1".
  c.spaceGroup = std::to_string(r.spaceGroup) + (r.alternateSetting ? "-2" : r.hexagonalAxes ? "-h" : "");
  const float cell[6] = {r.a, r.b, r.c, r.alpha, r.beta, r.gamma};
  std::copy(cell, cell + 6, c.cell);
  c.gMax = 2.0f;
  // The zone axis has four indices exactly when the space group line carries "-h".
  c.zoneAxis = r.hexagonalAxes && !r.alternateSetting ? "0 0 1 0" : "0 0 1";
  // The first number is the operator count, so four operators give "4 1". It has to agree with the
  // operator lines added at the end.
  c.slicing = std::to_string(r.numSymops) + " 1";
  c.atomTypes = r.numTypes;
  const std::vector<AtomRec>& source = p1 ? crystal.atoms : crystal.basis;
  std::vector<AtomRec> atoms = source;
  // Repeats on this copy the numbering XtalWriteRecord did on its own, so that the atom lines fit
  // the type count taken from r.
  if (p1) types(atoms);
  for (const AtomRec& a : atoms)
    if (a.occupancy > 0) c.atoms.push_back(FileAtom(a, a.z));
  SetSimulationLines(c, preference);
  c.symmetryOperators.clear();
  for (const auto& text : r.symopTexts) c.symmetryOperators.emplace_back(text.data());
  return Finish(c);
}

// Slices are numbered from 0 and count must not be 0. The cell's angles are copied without
// conversion, unlike those of a crystal.
std::string UCellStructureFileText(const TBuilderState& state, int slice, int count) {
  const UCellRec& u = state.uCell;
  TStructureFileContent c;
  c.title = UCellTitle(state);
  c.spaceGroup = "1";
  const float cell[6] = {u.aLength, u.bLength, u.cLength / static_cast<float>(count), u.alpha, u.beta, u.gamma};
  std::copy(cell, cell + 6, c.cell);
  c.gMax = state.preference.gMaximum;
  c.zoneAxis = "0 0 1";
  c.slicing = "1 1";
  // This is the count of the whole cell, so type numbers mean the same in each slice, even in one
  // that lacks some type.
  c.atomTypes = u.numTypes;
  const float n = static_cast<float>(count), i = static_cast<float>(slice);
  for (const AtomRec& a : u.atoms)
    if (i / n <= a.z && a.z < (i + 1) / n) c.atoms.push_back(FileAtom(a, n * a.z - i));
  SetSimulationLines(c, state.preference);
  c.symmetryOperators = {"x,y,z"};
  return Finish(c);
}

std::string XtalCifText(const Xtal& crystal, const std::string& blockName, bool p1) {
  return RecordCifFileText(XtalWriteRecord(crystal, p1), blockName);
}

std::string UCellCifText(const UCellRec& cell, const std::string& blockName) {
  TStructureRecord r;
  r.a = cell.aLength, r.b = cell.bLength, r.c = cell.cLength;
  r.alpha = cell.alpha, r.beta = cell.beta, r.gamma = cell.gamma;
  r.spaceGroup = 1;
  r.symopTexts = {SymopSlot("x,y,z")};
  r.numSymops = 1;
  // Unlike XtalWriteRecord this keeps atoms of zero occupancy, and the cell's own type numbers are
  // used as they are.
  for (const AtomRec& a : cell.atoms) r.atoms.push_back(ToRecordAtom(a));
  r.numBasisAtoms = static_cast<std::int32_t>(r.atoms.size());
  r.numTypes = cell.numTypes;
  return RecordCifFileText(r, blockName);
}

std::filesystem::path CrystalSaveFolder(const Xtal& crystal) {
  return crystal.file.empty() ? crystal.folder : crystal.file.parent_path();
}

std::filesystem::path ViewSaveFolder(const TBuilderState& state) {
  if (state.view.currentView != TViewKind::kInterface) return CrystalSaveFolder(state.Slot(state.current).xtal);
  const std::filesystem::path a = CrystalSaveFolder(state.Slot(TCrystalId::A).xtal);
  // Crystal A's folder is preferred for the interface view, then B's. Both may be empty, in which
  // case the dialog is given a bare file name.
  return a.empty() ? CrystalSaveFolder(state.Slot(TCrystalId::B).xtal) : a;
}

std::optional<std::filesystem::path> ChooseSaveFileIn(const TBuilderState& state, std::string_view prompt,
                                                      std::string_view proposed, const std::filesystem::path& folder) {
  // Without a dialog hook the result is the same as a cancelled dialog, so callers need only one
  // test.
  if (!state.hooks.chooseSaveFile) return std::nullopt;
  if (folder.empty()) return state.hooks.chooseSaveFile(prompt, proposed);
  return state.hooks.chooseSaveFile(prompt, (folder / proposed).string());
}

std::string AdjustFileName(const std::string& name) {
  // Any dot counts as an extension: "cu" becomes "cu.at", while "cu.v2" stays as it is.
  return name.find('.') == std::string::npos ? name + ".at" : name;
}

std::filesystem::path CifFileName(const std::filesystem::path& chosen) {
  std::string name = chosen.filename().string();
  std::string tail = name.size() >= 4 ? name.substr(name.size() - 4) : "";
  for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // The extension is added, not exchanged: "cu.at" becomes "cu.at.cif", while "cu.CIF" is kept as
  // chosen.
  return tail == ".cif" ? chosen : chosen.parent_path() / (name + ".cif");
}

bool SaveStructureText(const TBuilderState& state, const std::filesystem::path& file, std::string_view bytes) {
  return SaveWholeFile(file, bytes, "The file " + file.string() + " could not be written",
                       [&state](std::string_view text) { state.PutMessage(text); });
}

namespace {

// A crystal whose structure the readers would refuse is not written: the file could not be opened
// again. Says why.
bool CanBeReadBack(const TBuilderState& state, const Xtal& crystal, bool p1) {
  // Checks the same record the writers use, including the p1 choice. Callers do this before any
  // dialog, so nobody picks a name for a crystal that is then refused.
  const auto why = CheckStructureRecord(XtalWriteRecord(crystal, p1));
  if (why) state.PutMessage("The crystal is not saved, for its file could not be read again: " + *why);
  return !why;
}

}  // namespace

TWriteResult SaveXtal(TBuilderState& state, TCrystalId id, bool p1) {
  TCrystalSlot& slot = state.Slot(id);
  if (!slot.xtal.defined) return TWriteResult::kCancelled;
  if (!CanBeReadBack(state, slot.xtal, p1)) return TWriteResult::kFailed;
  // A crystal read from a file of another format (a CIF, say) is never written over it as a
  // structure file: Save asks for a name as Save As does.
  if (slot.xtal.file.empty() || !IsStructureFileName(slot.xtal.file)) return WriteXtalToFile(state, id, p1);
  if (!SaveStructureText(state, slot.xtal.file, XtalStructureFileText(state.preference, slot.xtal, p1)))
    return TWriteResult::kFailed;
  // Reached only after a successful write; a failed one leaves the crystal marked as unsaved.
  slot.needsToBeSaved = false;
  return TWriteResult::kSaved;
}

TWriteResult WriteXtalToFile(TBuilderState& state, TCrystalId id, bool p1) {
  TCrystalSlot& slot = state.Slot(id);
  if (!slot.xtal.defined) return TWriteResult::kCancelled;
  if (!CanBeReadBack(state, slot.xtal, p1)) return TWriteResult::kFailed;
  std::string proposed = slot.xtal.file.empty() ? "untitled" : slot.xtal.file.filename().string();
  // The name of a file of another format, with the extension of what is written.
  // (A CIF written beside a structure file, "cu110_cell.at.cif", proposes "cu110_cell.at".)
  if (!slot.xtal.file.empty() && !IsStructureFileName(slot.xtal.file)) {
    const std::filesystem::path stem = slot.xtal.file.stem();
    // "quartz.cif" has the stem "quartz", without an extension, and proposes "quartz.at".
    proposed = stem.has_extension() && IsStructureFileName(stem) ? stem.string() : stem.string() + ".at";
  }
  const auto chosen = ChooseSaveFileIn(state, "Save Xtal data as:", proposed, CrystalSaveFolder(slot.xtal));
  if (!chosen) return TWriteResult::kCancelled;
  const std::filesystem::path file = chosen->parent_path() / AdjustFileName(chosen->filename().string());
  if (!SaveStructureText(state, file, XtalStructureFileText(state.preference, slot.xtal, p1)))
    return TWriteResult::kFailed;
  // The slot takes the new file as its own, so the next SaveXtal writes there without asking if
  // the name is a structure file's.
  slot.xtal.file = file;
  slot.name = CrystalNameForFile(file, BuilderFileFormatForName(file.filename().string()));
  slot.needsToBeSaved = false;
  return TWriteResult::kSaved;
}

TWriteResult WriteXtalToCIFFile(TBuilderState& state, TCrystalId id, bool p1) {
  const Xtal& x = state.Slot(id).xtal;
  if (!x.defined) return TWriteResult::kCancelled;
  if (!CanBeReadBack(state, x, p1)) return TWriteResult::kFailed;
  std::string proposed = x.file.empty() ? "untitled" : x.file.filename().string();
  // Only the last extension is replaced: "cu.v2.at" proposes "cu.v2.cif". Without a dot rfind
  // returns npos and the whole name is kept.
  proposed = proposed.substr(0, proposed.rfind('.')) + ".cif";
  const auto chosen = ChooseSaveFileIn(state, "Save Xtal data as CIF:", proposed, CrystalSaveFolder(x));
  if (!chosen) return TWriteResult::kCancelled;
  const std::filesystem::path file = CifFileName(*chosen);
  // The block name comes from the final file name, after CifFileName has settled the extension.
  const std::string block = file.stem().string();
  // The CIF is an export: the slot keeps its file, name and unsaved flag, so a later Save still
  // goes to the structure file.
  return SaveStructureText(state, file, XtalCifText(x, block, p1)) ? TWriteResult::kSaved : TWriteResult::kFailed;
}

TWriteResult WriteCIFFFile(TBuilderState& state) {
  if (!state.view.ucellDefined) return TWriteResult::kCancelled;
  // Tested before the dialog, so a cell that fails it never leads to a question about the file
  // name.
  if (!CellHoldsAtoms(state)) return TWriteResult::kFailed;
  const auto chosen = ChooseSaveFileIn(state, "Save structure file as CIF:", "untitled.cif", ViewSaveFolder(state));
  if (!chosen) return TWriteResult::kCancelled;
  const std::filesystem::path file = CifFileName(*chosen);
  return SaveStructureText(state, file, UCellCifText(state.uCell, file.stem().string())) ? TWriteResult::kSaved
                                                                                         : TWriteResult::kFailed;
}

}  // namespace qrvs::builder
