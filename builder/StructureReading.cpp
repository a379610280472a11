/*
 * Turns the bytes of a structure file into a finished crystal and puts it into a slot. Control
 * runs from OpenStructFile through ReadCrystalFile to ReadCrystalBytes, which picks a parser by
 * extension, checks the record against the atom capacity and builds the crystal from it. The
 * crystal stays a local value until it is complete; only then does OpenStructFile move it into the
 * slot. Failures are reported through the state and come back as an empty optional.
 */
#include "builder/StructureReading.h"

#include <cctype>
#include <algorithm>
#include <memory>
#include <vector>

#include "builder/AtomTypes.h"
#include "builder/Bonds.h"
#include "builder/CellGeometry.h"
#include "builder/OrientationEntry.h"
#include "builder/OrientationRelation.h"
#include "builder/StructureWriting.h"
#include "builder/SymmetryExpansion.h"
#include "crystal/CifStructureReader.h"
#include "crystal/StructureFileReaders.h"
#include "crystal/StructureTextParsers.h"
#include "numeric/Rounding.h"
#include "platform/FolderListing.h"

namespace qrvs::builder {

namespace {

std::string Extension(const std::string& name) {
  // The last dot counts and is kept: "cu.v2.cif" gives ".cif". A name without a dot gives an empty
  // string, which later selects the structure file format.
  const auto dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot);
}

AtomRec FromRecordAtom(const TAtom& atom) {
  AtomRec a;
  a.type = atom.type;
  a.atomicNumber = atom.atomicNumber;
  a.symbol = atom.symbol;
  a.x = atom.x, a.y = atom.y, a.z = atom.z;
  a.thermal = atom.debyeWaller;
  a.occupancy = atom.occupancy;
  return a;
}

std::string WithoutBlanks(const char* text) {
  std::string out;
  for (const char* p = text; *p; ++p)
    if (*p != ' ' && *p != '\t') out.push_back(*p);
  return out;
}

// What a file of the format is called in a refusal, with its article.
const char* KindName(TBuilderFileFormat format) {
  switch (format) {
    case TBuilderFileFormat::kStructureFile: break;
    case TBuilderFileFormat::kXYZ: return "an XYZ file";
    case TBuilderFileFormat::kEMS: return "an EMS file";
    case TBuilderFileFormat::kCel: return "a cel file";
    case TBuilderFileFormat::kCIF: return "a CIF file";
  }
  return "a structure file";
}

// The one message of a file that makes no crystal: the file and why, from what its reader found.
// Bytes of no structure file at all fail at the first lines a structure file must have.
std::string ReadRefusal(const std::filesystem::path& file, TBuilderFileFormat format, const std::string& found) {
  const std::string named = "The file " + file.string() + " ";
  const std::string kind = KindName(format);
  // Matched by its exact text: a reader that words this differently ends in the general "cannot be
  // read as" message below.
  if (found == "Error reading the space group number") return named + "is not " + kind + ": it has no space group line";
  if (found == "Error reading a,b,c,alpha,beta,gamma")
    return named + "is not " + kind + ": cannot read a, b, c, α, β, γ";
  if (found.empty()) return named + "is not " + kind;
  return named + "cannot be read as " + kind + ": " + found;
}

}  // namespace

TBuilderFileFormat BuilderFileFormatForName(const std::string& fileName) {
  std::string ext = Extension(fileName);
  // Case is folded, so ".Cif" counts as well. The cast to unsigned char is needed because
  // std::tolower is undefined for negative values other than EOF, and a plain char above 127 may
  // be negative.
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext == ".cel") return TBuilderFileFormat::kCel;
  if (ext == ".ems") return TBuilderFileFormat::kEMS;
  if (ext == ".xyz") return TBuilderFileFormat::kXYZ;
  if (ext == ".cif") return TBuilderFileFormat::kCIF;
  return TBuilderFileFormat::kStructureFile;
}

std::string CrystalNameForFile(const std::filesystem::path& file, TBuilderFileFormat format) {
  std::string name = file.filename().string();
  if (format == TBuilderFileFormat::kXYZ || format == TBuilderFileFormat::kCIF) return name;
  // "cu.v2.at" becomes "cu". Without a dot, find returns npos and substr keeps the whole name.
  return name.substr(0, name.find('.'));
}

std::optional<Xtal> ReadCrystalBytes(const TBuilderState& state, std::string_view bytes,
                                     const std::filesystem::path& file) {
  const TBuilderFileFormat format = BuilderFileFormatForName(file.filename().string());
  std::string error;
  std::vector<std::string> warnings;
  std::optional<TStructureRecord> record;
  // One message for a file that makes no crystal; `said` when a step has said why already.
  auto fail = [&](const std::string& found, bool said = false) -> std::optional<Xtal> {
    if (!said) state.PutMessage(ReadRefusal(file, format, found));
    return std::nullopt;
  };
  // Files with a count are refused by it, before their atoms are read: the atom tables take
  // fewer than maxAtoms basis atoms.
  TAtomCapacity capacity;
  // With maxAtoms 500 the parsers get 499, the same bound as the numBasisAtoms test further down.
  // The limit handed over is at least 1.
  capacity.maxAtoms = std::max(state.maxAtoms - 1, 1);
  capacity.raisedWhere = " (the maximum number of atoms, " + std::to_string(state.maxAtoms) +
                         ", is set in Default File Parameters and taken at the next start)";
  try {
    switch (format) {
      case TBuilderFileFormat::kStructureFile:
        record = ParseStructureFileText(bytes, &error, &warnings, capacity);
        break;
      case TBuilderFileFormat::kXYZ: record = ParseXYZText(bytes, &error, &warnings, nullptr, capacity); break;
      case TBuilderFileFormat::kEMS:
      case TBuilderFileFormat::kCel: {
        TEMSOptions options;
        // EMS and cel files share one parser; this flag is all that tells them apart here.
        options.emsLayout = format == TBuilderFileFormat::kEMS;
        options.occupancyAndThermal = true;
        record = ParseEMSText(bytes, &error, &warnings, options, capacity);
        break;
      }
      case TBuilderFileFormat::kCIF: {
        TCifDictionaries* dictionaries = TCifDictionaries::Bundled();
        if (!dictionaries) return fail("the CIF dictionaries of the program cannot be read");
        // No capacity is passed here, so for a CIF the atom limit is applied by the numBasisAtoms
        // test after the switch.
        record = ReadCifRecord(bytes, file.filename().string(), *dictionaries, &error, &warnings);
        break;
      }
    }
  } catch (const std::bad_alloc&) {
    return fail("it does not fit in memory");
  }
  if (!record) return fail(error);
  if (!warnings.empty()) {
    std::string text = "The file " + file.filename().string() + ": ";
    // Warnings do not stop the read. They are joined with "; " into a single message behind the
    // file name.
    for (std::size_t k = 0; k < warnings.size(); ++k) text += (k ? "; " : "") + warnings[k];
    state.PutMessage(text);
  }
  // The capacity first: nothing is made of a file with as many atoms as the tables hold.
  if (record->numBasisAtoms >= state.maxAtoms) {
    state.TooManyAtoms();
    // TooManyAtoms has told the user already, so the flag keeps fail from adding a second message.
    return fail("", true);
  }

  Xtal x;
  x.a = record->a, x.b = record->b, x.c = record->c;
  x.alpha = record->alpha, x.beta = record->beta, x.gamma = record->gamma;  // degrees for now
  x.spaceGroup = record->spaceGroup;
  x.hexagonalAxes = record->hexagonalAxes != 0;
  x.originChoice2 = record->alternateSetting != 0;
  x.basis.reserve(record->atoms.size());
  for (const TAtom& atom : record->atoms) x.basis.push_back(FromRecordAtom(atom));
  if (format == TBuilderFileFormat::kStructureFile) {
    // A structure file brings its own type numbers and atom order, and both are kept. For the
    // other formats types() numbers the atoms and returns the count, and the basis is sorted.
    x.numTypes = record->numTypes;
  } else {
    x.numTypes = types(x.basis);
    SortAtoms(x.basis);
  }
  for (std::size_t k = 0; k < record->symopTexts.size(); ++k) {
    // Blanks go before the length is measured: "x, y, z" counts as 5 characters, not 7.
    std::string text = WithoutBlanks(record->symopTexts[k].data());
    if (text.size() > kMaxSymopTextLength)
      return fail("Error reading symmetry operator #" + std::to_string(k + 1) + ": " + text +
                  " is longer than 39 characters");
    x.symopText.push_back(std::move(text));
  }
  // A cell that fills the tables has been said (TooManyAtoms); an operator refused is said here.
  if (std::string refusal; !ApplySymops(state, x, &refusal)) return fail(refusal, refusal.empty());
  // ApplySymops above still works with degrees, while SetTMatrix and the steps after it get
  // radians. Moving this line would hand one of them the wrong unit.
  x.alpha = DegreeToRad(x.alpha), x.beta = DegreeToRad(x.beta), x.gamma = DegreeToRad(x.gamma);
  TMatrix T;
  if (!SetTMatrix(T, x)) return fail("its cell has no volume");
  x.transform = T;
  x.file = file;
  x.recipLattice = std::make_unique<TBuilderRecipLattice>(state.matrixPrecipitate);
  CreateBonds(x);
  RebuildTypeList(&x);
  // A structure file may declare more types than its atoms use: with 2 left by the rebuild and 3
  // in the record, 3 is kept.
  if (format == TBuilderFileFormat::kStructureFile) x.numTypes = std::max(x.numTypes, record->numTypes);
  // Set last, on the finished crystal: SettleUnsavedCrystal and the save functions pass over a
  // crystal without it.
  x.defined = 1;
  return x;
}

bool SettleUnsavedCrystal(TBuilderState& state, TCrystalId id) {
  const TCrystalSlot& slot = state.Slot(id);
  // An undefined crystal raises no question, even with the flag set, for SaveXtal would write
  // nothing for it.
  if (!slot.needsToBeSaved || !slot.xtal.defined) return true;
  switch (state.AskSave(slot.name)) {
    case TSaveAnswer::kCancel: return false;
    // The false asks for the basis with its operators, not the expanded cell. SaveXtal may open a
    // name dialog; cancelling that gives kCancelled, which stops the caller just as a failed write
    // does.
    case TSaveAnswer::kSave: return SaveXtal(state, id, false) == TWriteResult::kSaved;
    case TSaveAnswer::kDontSave: return true;
  }
  return false;
}

std::optional<Xtal> ReadCrystalFile(const TBuilderState& state, const std::filesystem::path& file) {
  // No format's file of as many atoms as the tables hold is larger than this.
  const bool cif = BuilderFileFormatForName(file.filename().string()) == TBuilderFileFormat::kCIF;
  std::string message;
  bool tooLarge = false;
  const auto bytes = ReadStructureFileBytes(file, MaxStructureFileBytes(state.maxAtoms, cif), &message, &tooLarge);
  if (!bytes) {
    // What stands there in the file's place, else why it could not be read.
    const std::string instead = platform::NotAFileReason(file);
    // The message for a file that is too large is shown as it stands. Otherwise the file is named
    // first, and a reason from NotAFileReason takes precedence over the one from the failed read.
    state.PutMessage(tooLarge ? message : "The file " + file.string() + " " + (instead.empty() ? message : instead));
    return std::nullopt;
  }
  return ReadCrystalBytes(state, *bytes, file);
}

TOpenResult OpenStructFile(TBuilderState& state, TCrystalId id, const std::filesystem::path& file) {
  TCrystalSlot& slot = state.Slot(id);
  // This comes before the read, so a user who saves and then opens that same file gets the
  // contents just written.
  if (!SettleUnsavedCrystal(state, id)) return TOpenResult::kCancelled;
  std::optional<Xtal> crystal = ReadCrystalFile(state, file);
  if (!crystal) return TOpenResult::kFailed;
  // Nothing is refused from here on. The crystal must be in its slot before SetCellMatrices, which
  // is given only the id, and the interface is reset last, when slot and current id are both the
  // new ones.
  slot.xtal = std::move(*crystal);
  state.SetCellMatrices(id);
  slot.name = CrystalNameForFile(file, BuilderFileFormatForName(file.filename().string()));
  slot.needsToBeSaved = false;
  state.current = id;
  ResetInterfaceAfterCrystalChange(state);
  return TOpenResult::kOpened;
}

}  // namespace qrvs::builder
