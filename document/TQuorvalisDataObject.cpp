/*
 * Turns a structure file, a new-structure request or a ready crystal into a document that owns
 * crystal, specimen, microscope and simulation. The parameter record is filled first, BuildModel
 * then makes the four objects from it, and mIsOpen becomes true only if that succeeded. Edits of
 * the structure or slice method rebuild crystal, microscope, specimen and simulation in that
 * order, while a change of absorption updates the simulation alone. The calculation state is held
 * both here and in the simulation, so changes go through SetCalculationState. Saving writes text
 * generated from the live objects and clears the modified flag only after the write succeeded.
 */
#include "document/TQuorvalisDataObject.h"

#include <new>
#include <cstring>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "app/TCommander.h"
#include "app/UserMessages.h"
#include "crystal/CifStructureReader.h"
#include "crystal/ElementData.h"
#include "crystal/StructureFileReaders.h"
#include "crystal/StructureTextParsers.h"
#include "crystal/TCrystal.h"
#include "specimen/TMicroscope.h"
#include "specimen/TSpecimen.h"
#include "platform/FileReplace.h"
#include "document/StructureFile.h"
#include "document/StructureFileHelpers.h"
#include "multislice/TLayeredSimulation.h"
#include "multislice/TSimulation.h"
#include "platform/WholeFile.h"
#include "platform/NumberText.h"

namespace {

// Also sizes the symbol buffer in ReadFromXYZText, where %131s leaves one byte for the terminator;
// the two must change together.
constexpr long kXYZLineLength = 132;
constexpr long kMaxXYZAtoms = 10'000'000;
// Positions [Å] further out than this would make a box beyond the longest cell edge.
constexpr float kMaxXYZPosition = kMaxCellEdge / 4;

// Keeps the last dot and at most three characters after it, so "Cu.XYZ" gives ".xyz"; a name
// without a dot gives an empty string. The cast matters because tolower is undefined for negative
// char values.
std::string LowerExtensionOf(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos) return {};
  std::string ext = name.substr(dot, 4);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

}  // namespace

// Puts the atoms in a P1 box fitted around them. The new structure reaches the record only after
// the last check, but the space group, mGMax and zone axes are set at once, so a refused file
// still leaves those changed.
bool ReadFromXYZText(std::string_view text, TQuorvalisDataRec& r) {
  TStructureLineReader lines(text);
  std::string line;
  r.mStructure.spaceGroup = 1;
  r.mGMax = 2.0f;
  r.mZoneAxis = r.mZoneAxis3 = TVector(0, 0, 1, 0);
  long announced = 0;
  if (!lines.ReadLine(&line, kXYZLineLength) || lines.Truncated() ||
      platform::ScanText(line.c_str(), "%ld", &announced) != 1 || announced < 1 || announced > kMaxXYZAtoms) {
    PutMessage("Error reading the number of atoms in the file");
    return false;
  }
  // The comment is the second line as written, even when it is empty: an empty comment must not
  // take the place of the first atom.
  lines.RestOfLine();
  std::vector<TAtom> atoms;
  // The count is only what the file claims, so the reservation is capped; a longer list grows as
  // lines are really read.
  atoms.reserve(static_cast<std::size_t>(std::min(announced, 100000L)));
  while (static_cast<long>(atoms.size()) < announced && lines.ReadLine(&line, kXYZLineLength)) {
    const long number = static_cast<long>(atoms.size()) + 1;
    char symbol[kXYZLineLength] = {};
    float x = 0, y = 0, z = 0, rgb[3] = {};
    // n counts the converted fields: symbol and three coordinates make 4, so the three colour
    // numbers may be missing. They are not used afterwards.
    const int n =
        platform::ScanText(line.c_str(), "%131s %f %f %f %f %f %f", symbol, &x, &y, &z, &rgb[0], &rgb[1], &rgb[2]);
    // A line cut by the length limit, a position missing or out of reach, or an element that is
    // not known refuses the file: none of them is an atom the file meant.
    if (lines.Truncated() || n < 4 || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z) ||
        std::fabs(x) > kMaxXYZPosition || std::fabs(y) > kMaxXYZPosition || std::fabs(z) > kMaxXYZPosition) {
      char message[160];
      std::snprintf(message, sizeof message, "Error reading the position of atom #%ld of the file", number);
      PutMessage(message);
      return false;
    }
    TAtom atom;
    // A symbol longer than 7 characters is not looked up; its -1 ends in the same refusal as an
    // unknown element.
    const int element = std::strlen(symbol) > 7 ? -1 : atomno(symbol);
    if (element < 1 || element > 92 || !CompleteAtom(atom, symbol)) {
      char message[300];
      std::snprintf(message, sizeof message,
                    "Unsupported atomic element number: %d from atomic symbol %.40s for atom number %ld", element,
                    symbol, number);
      PutMessage(message);
      return false;
    }
    atom.x = x, atom.y = y, atom.z = z;
    atom.type = 1, atom.occupancy = 1.0f, atom.debyeWaller = 0.5f;
    atoms.push_back(atom);
  }
  if (atoms.empty()) {
    PutMessage("The file contains no atoms");
    return false;
  }
  // A file that ends early is still used with the atoms it gave; this message does not stop the
  // reading.
  if (static_cast<long>(atoms.size()) < announced) {
    char message[160];
    std::snprintf(message, sizeof message, "Read only %ld of %ld atoms valid atoms", static_cast<long>(atoms.size()),
                  announced);
    PutMessage(message);
  }
  float low[3] = {1e20f, 1e20f, 1e20f}, high[3] = {-1e20f, -1e20f, -1e20f};
  for (const TAtom& a : atoms) {
    const float p[3] = {a.x, a.y, a.z};
    for (int i = 0; i < 3; ++i) low[i] = std::min(low[i], p[i]), high[i] = std::max(high[i], p[i]);
  }
  float edge[3];
  // The margin of 2 Å on both sides makes each edge about 4 Å or more, so the division below does
  // not meet zero even for a single atom or a flat layer. Atoms at x = 1 and x = 4 give low -1,
  // high 6, edge 7 and the fractions 2/7 and 5/7.
  for (int i = 0; i < 3; ++i) {
    low[i] -= 2;
    high[i] += 2;
    edge[i] = high[i] - low[i];
  }
  for (TAtom& a : atoms) {
    a.x = (a.x - low[0]) / edge[0];
    a.y = (a.y - low[1]) / edge[1];
    a.z = (a.z - low[2]) / edge[2];
  }
  // Counting and sorting come first because P1Record takes the list by move, after which atoms
  // must not be relied on.
  const long numTypes = types(atoms);
  SortAtoms(atoms);
  TStructureRecord s = P1Record(std::move(atoms));
  s.a = edge[0], s.b = edge[1], s.c = edge[2];
  s.alpha = s.beta = s.gamma = 90;
  // The record's field has 16 bits; a larger count is held at 32767 instead of wrapping to a
  // negative number.
  s.numTypes = static_cast<std::int16_t>(std::min(numTypes, 32767L));
  if (const auto problem = CheckStructureRecord(s)) {
    PutMessage("The structure in the file cannot be used: " + *problem);
    return false;
  }
  r.mStructure = std::move(s);
  r.mCalculationState = 1;
  return true;
}

// The extension is looked at before the layered flag, so .xyz and .cif files go to their own
// readers even when LAYERED is set.
TQuorvalisDataObject::TQuorvalisDataObject(const std::filesystem::path& file, TCommander* display,
                                           const TMicroscopeListValues* firstUserMicroscope)
    : mRecord(LAYERED != 0, firstUserMicroscope) {
  // Cleared before anything can fail, so that a refused file leaves no pointer to an earlier
  // document's simulation; BuildModel sets it again on success.
  gCurrentSimulation = nullptr;
  mLayered = LAYERED != 0;
  SetFileNames(file);
  const std::string ext = LowerExtensionOf(mFileName);
  std::string text;
  std::string why;
  bool tooLarge = false;
  if (auto bytes =
          ReadStructureFileBytes(file, MaxStructureFileBytes(kMaxBasisAtoms, ext == ".cif"), &why, &tooLarge)) {
    text = std::move(*bytes);
  } else {
    PutMessage(tooLarge ? why : "The file " + mFileName + " could not be read: it " + why);
    return;
  }
  bool read = false;
  // Stays null for all but CIF files, and BuildModel takes null to mean that the crystal is made
  // from the record's structure.
  std::unique_ptr<TCrystal> cifCrystal;
  if (ext == ".xyz") {
    read = ReadFromXYZText(text, mRecord);
  } else if (ext == ".cif") {
    // The CIF gives the structure; every simulation parameter keeps the record's default.
    cifCrystal = ReadFromCIFFile(file);
    read = cifCrystal != nullptr;
  } else if (mLayered) {
    read = ReadLayeredStructureFileText(text, mRecord, mLayerList);
    if (read) mTitle = "Quorvalis Layered Structure File";
  } else {
    read = ReadStructureFileText(text, mRecord);
  }
  if (!read) return;
  if (ext == ".xyz" || ext == ".cif") {
    // Saving writes a structure file beside the source, never over it or another file unasked.
    SetFileNames(file.parent_path() / (mBaseName + ".at"));
    // Save refuses while this is set; a successful SaveAs clears it.
    mNeedsName = true;
  }
  mCalculationState = mRecord.mCalculationState;
  if (!BuildModel(std::move(cifCrystal))) return;
  // The file says which results were made; they count only where their work files still lie
  // beside it, so a structure whose results are gone opens ready to compute them again.
  SetCalculationState(mSimulation->StoredResultsState(mCalculationState, !mLayered));
  ListenTo(display);
  // Cleared last, so that nothing done while building and attaching makes a freshly opened file
  // count as edited.
  mCrystal->mModified = 0;
  mModified = false;
  mIsOpen = true;
}

TQuorvalisDataObject::TQuorvalisDataObject(NewStructure kind, const std::filesystem::path& file, TCommander* display,
                                           const TMicroscopeListValues* firstUserMicroscope)
    : mRecord(kind.layered, firstUserMicroscope) {
  gCurrentSimulation = nullptr;
  mLayered = kind.layered;
  if (mLayered) {
    mRecord.mLayeredFlag = 1;
    mTitle = "Quorvalis Layered Structure File";
  }
  SetFileNames(file);
  mCalculationState = mRecord.mCalculationState;
  // A layered document passes null, so its crystal comes from the record's cell. The cast selects
  // the constructor that takes a window.
  auto crystal = mLayered ? nullptr : std::make_unique<TCrystal>(static_cast<TObjectWindow*>(nullptr));
  if (!BuildModel(std::move(crystal))) return;
  ListenTo(display);
  mModified = true;
  mIsOpen = true;
}

// A given crystal takes precedence over the structure in the record; with a null one the crystal
// is built from the record.
TQuorvalisDataObject::TQuorvalisDataObject(std::unique_ptr<TCrystal> crystal, const TQuorvalisDataRec& record,
                                           const std::filesystem::path& structureFile)
    : mRecord(record) {
  SetFileNames(structureFile);
  mLayered = record.mLayeredFlag != 0;
  mCalculationState = record.mCalculationState;
  mIsOpen = BuildModel(std::move(crystal));
}

TQuorvalisDataObject::~TQuorvalisDataObject() {
  mCTFData.reset();
  // The comparison must come before the reset: afterwards mSimulation.get() is null, and a
  // matching global pointer would be left dangling.
  if (gCurrentSimulation == mSimulation.get()) gCurrentSimulation = nullptr;
  // The simulation reads the specimen and microscope; it goes first.
  mSimulation.reset();
  mCrystal.reset();
  mSpecimen.reset();
  mMicroscope.reset();
}

// "Si.110.at" gives the base name "Si.110", since only the text from the last dot goes; a name
// without a dot is its own base name.
void TQuorvalisDataObject::SetFileNames(const std::filesystem::path& file) {
  mFileSpec = file;
  mFileName = file.filename().string();
  const std::size_t dot = mFileName.rfind('.');
  mBaseName = dot == std::string::npos ? mFileName : mFileName.substr(0, dot);
}

// The order follows the dependencies: the specimen is made from the crystal, and the simulation is
// handed this document, through which the other three can be reached. A standard exception on the
// way discards all four objects, so the model is either complete or absent.
bool TQuorvalisDataObject::BuildModel(std::unique_ptr<TCrystal> crystal) {
  try {
    mCrystal = crystal ? std::move(crystal) : std::make_unique<TCrystal>(mRecord.mStructure, nullptr);
    // snprintf cuts a long base name to the size of the title and still terminates it.
    std::snprintf(mCrystal->mTitle.data(), mCrystal->mTitle.size(), "%s", mBaseName.c_str());
    mCrystal->mFileSpec = mFileSpec;
    mCrystal->mReadFromFile = 1;
    mSpecimen = std::make_unique<TSpecimen>(mCrystal.get(), mRecord);
    std::snprintf(mSpecimen->mTitle.data(), mSpecimen->mTitle.size(), "%s", mBaseName.c_str());
    mSpecimen->mFileSpec = mFileSpec;
    mSpecimen->mReadFromFile = 1;
    mMicroscope = std::make_unique<TMicroscope>(mRecord);
    if (mLayered)
      mSimulation = std::make_unique<TLayeredSimulation>(this, mLayerList);
    else
      mSimulation = std::make_unique<TSimulation>(this);
  } catch (const std::exception& e) {
    // The constructors have said what failed (memory, the view's limits) before most throws; any
    // other failure is said here.
    if (const auto* refusal = dynamic_cast<const TOutOfMemory*>(&e))
      ReportOutOfMemory(*refusal);
    else if (dynamic_cast<const std::bad_alloc*>(&e) != nullptr)
      PutMessage("Out of Memory");
    else
      PutMessage(e.what());
    mSimulation.reset();
    mMicroscope.reset();
    mSpecimen.reset();
    mCrystal.reset();
    gCurrentSimulation = nullptr;
    return false;
  }
  gCurrentSimulation = mSimulation.get();
  return true;
}

void TQuorvalisDataObject::ListenTo(TCommander* display) {
  if (display == nullptr) return;
  // Each goes to the front of the list: the simulation hears a broadcast first, the crystal last.
  mCrystal->AttachToCommander(display);
  mSpecimen->AttachToCommander(display);
  mMicroscope->AttachToCommander(display);
  mSimulation->AttachToCommander(display);
}

// Writes both copies, so that they agree; before a simulation exists only the document's own is
// set.
void TQuorvalisDataObject::SetCalculationState(std::int16_t state) {
  mCalculationState = state;
  if (mSimulation) mSimulation->mCalculationState = state;
}

// The live layers are those of the simulation. mLayerList, the list as it was read, serves only
// when there is no layered simulation to ask.
std::string TQuorvalisDataObject::StructureFileText() const {
  if (mLayered) {
    const TLayerList* layers = LayerList();
    return WriteLayeredStructureFileText(*mSpecimen, *mMicroscope, mSimulation.get(),
                                         layers != nullptr ? *layers : mLayerList);
  }
  return WriteStructureFileText(*mCrystal, *mSpecimen, *mMicroscope, mSimulation.get());
}

// dynamic_cast passes a null pointer through, so a document without a simulation also gives null
// here.
TLayerList* TQuorvalisDataObject::LayerList() const {
  auto* layered = dynamic_cast<TLayeredSimulation*>(mSimulation.get());
  return layered != nullptr ? &layered->mLayers : nullptr;
}

// Callers set the crystal's mModified first, or nothing happens. The crystal is updated before the
// specimen, which is given the updated crystal, and the flag is cleared last, so a second call
// without a new edit does nothing.
void TQuorvalisDataObject::UpdateAfterStructureEdit() {
  if (!mCrystal || !mCrystal->mModified) return;
  mCrystal->Update();
  mMicroscope->Update();
  mSpecimen->Update(mCrystal.get());
  mSimulation->Update();
  mModified = true;
  SetCalculationState(1);
  mCrystal->mModified = 0;
}

bool TQuorvalisDataObject::SetSliceMethod(bool threeDCalculation) {
  if (!mSpecimen || mSpecimen->mThreeDCalculation == threeDCalculation) return false;
  mSpecimen->mThreeDCalculation = threeDCalculation;
  // Applies in both directions of the switch; any count other than 1 is kept.
  if (mSpecimen->mSlicesPerCell == 1) mSpecimen->mSlicesPerCell = 2;
  mCrystal->mModified = 1;
  mModified = true;
  mCrystal->Update();
  mMicroscope->Update();
  mSpecimen->Update(mCrystal.get());
  mSimulation->Update();
  mCrystal->mModified = 0;
  SetCalculationState(1);
  return true;
}

// The percentage matters only for proportional absorption. With another type, a different percent
// alone is no change and is not stored, so the earlier percentage is still there when proportional
// absorption is chosen again without a new one being compared against anything else.
bool TQuorvalisDataObject::SetAbsorption(std::int32_t type, float percent, bool inelastic) {
  if (!mSpecimen) return false;
  TSpecimen& s = *mSpecimen;
  if (type == s.mAbsorptionType && inelastic == s.mInelasticAbsorption &&
      (type != kProportionalAbsorption || percent == s.mAbsorptionPercent))
    return false;
  s.mAbsorptionType = type;
  if (type == kProportionalAbsorption) s.mAbsorptionPercent = percent;
  s.mInelasticAbsorption = inelastic;
  mModified = true;
  if (mSimulation) mSimulation->Update();
  SetCalculationState(1);
  return true;
}

// Leaves the modified flag and the file names alone; Save and SaveAs change them once this returns
// true.
bool TQuorvalisDataObject::WriteTo(const std::filesystem::path& file) {
  if (!mIsOpen) return false;
  std::string why;
  if (!platform::ReplaceFileContents(file, StructureFileText(), &why)) {
    PutMessage("The structure file " + file.filename().string() + " could not be written (" + why +
               "); the file on disk is unchanged");
    return false;
  }
  mTitle = mLayered ? "Quorvalis Layered Structure File" : "Quorvalis Structure File";
  return true;
}

// A missing name gives false without a message, so callers ask NeedsName to tell it from a failed
// write.
bool TQuorvalisDataObject::Save() {
  if (NeedsName()) return false;
  if (!WriteTo(mFileSpec)) return false;
  mModified = false;
  return true;
}

bool TQuorvalisDataObject::SaveAs(const std::filesystem::path& file) {
  // Paths are compared as written: another spelling of the same file counts as a new name and
  // resets the state.
  const bool sameFile = file == mFileSpec;
  const std::int16_t previousState = mCalculationState;
  // The work files are named after the structure file: those of a new name do not exist yet.
  if (!sameFile) SetCalculationState(mLayered ? 3 : 1);
  // The state is changed before the write because the text is generated from the live simulation.
  // If the write fails the old state returns, and the document keeps its name and results.
  if (!WriteTo(file)) {
    SetCalculationState(previousState);
    return false;
  }
  SetFileNames(file);
  mNeedsName = false;
  if (!sameFile) {
    if (mSimulation) mSimulation->SetFileSpec(file);
    mCrystal->mFileSpec = mSpecimen->mFileSpec = file;
  }
  mModified = false;
  return true;
}

// Later calls return the same record without copying the microscope again, so values edited in the
// CTF window are kept.
TCTFDataObject* TQuorvalisDataObject::CTFData() {
  if (!mCTFData && mMicroscope) mCTFData = std::make_unique<TCTFDataObject>(*mMicroscope);
  return mCTFData.get();
}
