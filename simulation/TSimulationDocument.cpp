// The document part the engine reads.

#include "simulation/TSimulationDocument.h"

#include "crystal/TCrystal.h"
#include "crystal/TMicroscope.h"
#include "crystal/TSpecimen.h"
#include "simulation/TSimulation.h"

TSimulation* gCurrentSimulation = nullptr;

TSimulationDocument::TSimulationDocument(std::unique_ptr<TCrystal> crystal, const TQuorvalisDataRec& record,
                                           const std::filesystem::path& structureFile)
    : mCrystal(std::move(crystal)), mRecord(record), mFileSpec(structureFile) {
  mBaseName = structureFile.stem().string();
  mLayered = record.mLayeredFlag != 0;
  mCalculationState = record.mCalculationState;
  mSpecimen = std::make_unique<TSpecimen>(mCrystal.get(), mRecord);
  mMicroscope = std::make_unique<TMicroscope>(mRecord);
  mSimulation = std::make_unique<TSimulation>(this);
  gCurrentSimulation = mSimulation.get();
}

TSimulationDocument::~TSimulationDocument() {
  if (gCurrentSimulation == mSimulation.get()) gCurrentSimulation = nullptr;
  mSimulation.reset();
}
