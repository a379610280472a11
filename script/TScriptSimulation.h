#pragma once
// The simulation a script holds in a "simulation" variable: its own copy of a simulation (the
// parameters, series, tilt and calculation state) with its own microscope. While the document it
// was copied from stays open, the copy keeps the document's specimen, so its potentials are the
// document's and atom changes reach the document; the work files are the document's. When the
// document closes or rebuilds its specimen the copy goes on with the values it took.

#include "specimen/TMicroscope.h"

#include <memory>

class TSimulation;
class TSpecimen;
class TQuorvalisDataObject;

namespace qrvs::script {

class TScriptSimulation {
public:
  // A copy of the simulation (of the open document, or of any other).
  explicit TScriptSimulation(const TSimulation& source);
  TScriptSimulation(const TScriptSimulation& other);
  TScriptSimulation& operator=(const TScriptSimulation&) = delete;
  ~TScriptSimulation();

  // The copy, with its specimen link checked first.
  TSimulation& Simulation();
  // The document's specimen while the link holds; null otherwise.
  TSpecimen* LinkedSpecimen();
  // The simulation's microscope; after changing it call MicroscopeChanged.
  TMicroscope& Microscope() { return mMicroscope; }
  // Gives the changed microscope to the simulation: focus series and crystal tilt stay, the
  // results the lens or the wavelength made are marked stale.
  void MicroscopeChanged();
  // Replaces the microscope (a copy of the given one, focus series kept).
  void SetMicroscope(const TMicroscope& microscope);
  // After atoms of the specimen changed: the copy takes them and its potentials are stale.
  void AtomsChanged();
  // After the linked specimen (or its crystal) changed: the document's own simulation takes it
  // again, its potentials and what follows from them are stale, and the document is modified.
  void LinkedSpecimenChanged();

private:
  void TakeCopyOf(const TSimulation& source);
  // Whether the document the copy was made from is still open with the same specimen.
  bool LinkHolds() const;
  // Cuts the link when it no longer holds.
  void CheckLink();

  std::unique_ptr<TSimulation> mSimulation;
  TMicroscope mMicroscope;
  TQuorvalisDataObject* mDocument = nullptr;
  TSpecimen* mSpecimenLink = nullptr;
};

}  // namespace qrvs::script
