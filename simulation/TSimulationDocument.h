#pragma once
// The model part of the simulation document, what the multislice engine reads of it: the
// structure's crystal, the specimen cut from it, the microscope, the parameter record, the
// structure file and its base name, the layered flag and the document's copy of the
// calculation-state word. The application's document holds one and makes its simulation on it.
//
// This is the least the engine needs; the document's windows, dialogs and the reading and
// writing of its structure files belong to the application's document.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "crystal/TQuorvalisDataRec.h"

class TCrystal;
class TMicroscope;
class TSimulation;
class TSpecimen;

class TSimulationDocument {
public:
  // Takes the crystal over; cuts the specimen for the record's zone, makes the microscope from the
  // record and the simulation on both. `structureFile` names the work files.
  TSimulationDocument(std::unique_ptr<TCrystal> crystal, const TQuorvalisDataRec& record,
                       const std::filesystem::path& structureFile);
  ~TSimulationDocument();
  TSimulationDocument(const TSimulationDocument&) = delete;
  TSimulationDocument& operator=(const TSimulationDocument&) = delete;

  TSpecimen* GetSpecimen() const { return mSpecimen.get(); }
  TMicroscope* GetMicroscope() const { return mMicroscope.get(); }
  TSimulation* GetSimulation() const { return mSimulation.get(); }

  std::unique_ptr<TCrystal> mCrystal;
  std::unique_ptr<TSpecimen> mSpecimen;
  std::unique_ptr<TMicroscope> mMicroscope;
  TQuorvalisDataRec mRecord;
  std::filesystem::path mFileSpec;
  std::string mBaseName;  // the structure file's name without its extension
  bool mLayered = false;
  std::int16_t mCalculationState = 1;
  std::unique_ptr<TSimulation> mSimulation;
};

// The simulation of the open document, for scripts and the live windows; null when none is open.
extern TSimulation* gCurrentSimulation;
