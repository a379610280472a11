#pragma once
// The one open simulation document: a crystal structure with everything needed to simulate it.
// It reads a structure file into its parameter record, builds from it the crystal, the specimen
// cut for the zone axis, the microscope and the simulation, registers the four (in that order)
// as listeners of the display window's commander so that broadcast commands reach the
// simulation first and the crystal last, owns them, and writes them back as a structure file.
//
// The windows (the display window, the parameter dialogs) are the simulation ui's: they show the
// specimen and edit the live objects; this class holds no window.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "multislice/TSimulationDocument.h"
#include "specimen/TQuorvalisDataRec.h"
#include "multislice/TLayerList.h"
#include "document/TCTFDataObject.h"

class TCommander;
class TCrystal;
class TMicroscope;
class TSimulation;
class TSpecimen;
struct TMicroscopeListValues;

class TQuorvalisDataObject : public TSimulationDocument {
public:
  // Opens a structure file: ".xyz" by the XYZ reader, ".cif" by the CIF reader, otherwise the
  // layered file's reader when the program's layered flag is set, else the structure-file reader; the extension is compared without regard to case. After
  // the XYZ or CIF reader the
  // document's file is the base name with ".at" beside it, and Save asks for a name. A failed
  // read has shown one message and leaves IsOpen() false, no model object and
  // gCurrentSimulation null. `display` (may be null) is the commander the model objects listen
  // to; `firstUserMicroscope` the defaults of what the file does not give.
  TQuorvalisDataObject(const std::filesystem::path& file, TCommander* display,
                       const TMicroscopeListValues* firstUserMicroscope = nullptr);
  // A new structure for `file`: the crystal's own defaults (copper in Fm-3m), the specimen along
  // [001], the microscope of the first user microscope; modified, open, not yet saved. A new
  // layered structure has no layers yet and the record's cell.
  struct NewStructure {
    bool layered = false;
  };
  TQuorvalisDataObject(NewStructure, const std::filesystem::path& file, TCommander* display,
                       const TMicroscopeListValues* firstUserMicroscope = nullptr);
  // A document of a crystal made elsewhere, with the record's parameters (no listeners).
  TQuorvalisDataObject(std::unique_ptr<TCrystal> crystal, const TQuorvalisDataRec& record,
                       const std::filesystem::path& structureFile);
  // Deletes crystal, specimen, microscope and simulation in that order; gCurrentSimulation null
  // when it was this document's (a document that replaces this one has already installed its own).
  ~TQuorvalisDataObject() override;
  TQuorvalisDataObject(const TQuorvalisDataObject&) = delete;
  TQuorvalisDataObject& operator=(const TQuorvalisDataObject&) = delete;

  // --- TStructureDocument ----------------------------------------------------------------------
  bool IsOpen() const override { return mIsOpen; }
  bool IsDirty() const override { return mModified; }
  void SetDirty(bool dirty) override { mModified = dirty; }
  const std::filesystem::path& FileSpec() const override { return mFileSpec; }
  TCrystal* Crystal() const override { return mCrystal.get(); }
  bool NeedsName() const override { return mNeedsName; }
  bool Save() override;
  // Also resets the calculation state (1, or 3 layered): the work files are named after the file.
  bool SaveAs(const std::filesystem::path& file) override;

  // --- TSimulationDocument ---------------------------------------------------------------------
  TSpecimen* GetSpecimen() const override { return mSpecimen.get(); }
  TMicroscope* GetMicroscope() const override { return mMicroscope.get(); }
  bool IsLayered() const override { return mLayered; }
  bool UsesLinearImaging() const override { return mRecord.mLinearImaging != 0; }
  std::int16_t CalculationState() const override { return mCalculationState; }

  TSimulation* GetSimulation() const { return mSimulation.get(); }
  // The record of the CTF plot, made from the microscope on first use; null without one.
  TCTFDataObject* CTFData();
  void SetCalculationState(std::int16_t state) override;
  // The structure file's text of the live objects (the layered file's for a layered document).
  std::string StructureFileText() const;
  // The layers of a layered document: its simulation's list (null for other documents).
  TLayerList* LayerList() const;
  // After the structure was edited (the crystal's changed flag set): crystal, microscope,
  // specimen and simulation rebuilt in that order, state 1, modified.
  void UpdateAfterStructureEdit();
  // The slice method chosen in its dialog. On a change: two slices where there was one, state 1,
  // modified, and crystal, microscope, specimen and simulation rebuilt. True when it changed.
  bool SetSliceMethod(bool threeDCalculation);
  // The absorption chosen in its dialog or pop-up (type 1 none, 2 a percentage of the elastic
  // potential, 3 complex). Any change resets the state to 1 (the potentials hold the old
  // absorption) and marks the document modified. True when it changed.
  bool SetAbsorption(std::int32_t type, float percent, bool inelastic);
  // Registers crystal, specimen, microscope and simulation, in that order, as listeners of the
  // display window's commander.
  void ListenTo(TCommander* display);

  std::string mTitle = "Quorvalis Structure File";
  std::unique_ptr<TCrystal> mCrystal;
  std::unique_ptr<TSpecimen> mSpecimen;
  std::unique_ptr<TMicroscope> mMicroscope;
  // The parameters the objects were built from; the objects hold the live values.
  TQuorvalisDataRec mRecord;
  bool mUseElectronFits = true;
  bool mLayered = false;
  bool mThicknessRoundingOption = true;
  std::int16_t mCalculationState = 1;
  bool mModified = false;
  std::filesystem::path mFileSpec;
  std::string mFileName;
  std::string mBaseName;  // the file name without the text from its last "."
  bool mIsOpen = false;
  std::unique_ptr<TSimulation> mSimulation;
  // The layers a layered file gave; the simulation works on its own copy.
  TLayerList mLayerList;
  // Goes first when the document goes: its window closes while the rest still stands.
  std::unique_ptr<TCTFDataObject> mCTFData;

private:
  void SetFileNames(const std::filesystem::path& file);
  // Builds crystal (from the record's structure unless given), specimen, microscope, simulation.
  bool BuildModel(std::unique_ptr<TCrystal> crystal);
  bool WriteTo(const std::filesystem::path& file);
  bool mNeedsName = false;
};

// The document part's readers, from the file's bytes into the record: the structure file and
// XYZ. Each shows one message and returns false when the bytes make no structure.
bool ReadFromXYZText(std::string_view text, TQuorvalisDataRec& record);

