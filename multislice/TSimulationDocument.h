#pragma once
// What a simulation reads of the document it belongs to: the specimen and microscope it copies,
// the file its work files are named after, whether the structure is layered, the imaging mode
// and the calculation state the document last stored. The document itself sits above the engine
// and implements this.

#include <cstdint>

#include "app/TStructureDocument.h"

class TMicroscope;
class TSpecimen;

class TSimulationDocument : public TStructureDocument {
public:
  virtual TSpecimen* GetSpecimen() const = 0;
  virtual TMicroscope* GetMicroscope() const = 0;
  virtual bool IsLayered() const = 0;
  virtual bool UsesLinearImaging() const = 0;
  virtual std::int16_t CalculationState() const = 0;
  // Stores the state in the document and in its simulation.
  virtual void SetCalculationState(std::int16_t state) = 0;
};
