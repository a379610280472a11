#pragma once
// A simulation of a specimen built as a stack of layers, each the stored one-slice potential of
// another simulation, passed in the order of the layer list's sequence.

#include <functional>
#include <string>

#include "multislice/TLayerList.h"
#include "multislice/TSimulation.h"

class TLayeredSimulation : public TSimulation {
public:
  // A layered simulation with the given layers; the cell and calculation size come from the first
  // layer's potential file when the exit waves are computed.
  TLayeredSimulation(const TSimulationSpecimen& specimen, const TSimulationMicroscope& microscope,
                     const std::filesystem::path& structureFile, TLayerList layers);
  // A worker of a layered simulation: its settings, specimen, microscope and layers.
  TLayeredSimulation(const TSimulationSettings& settings, const TSimulationSpecimen& specimen,
                     const TSimulationMicroscope& microscope, const std::filesystem::path& structureFile,
                     TLayerList layers);
  // The layered document's simulation: its microscope and file, with the layers it read.
  TLayeredSimulation(TSimulationDocument* document, TLayerList layers);

  // The layered command set: exit waves and images from the layers, no potential step.
  void DoCommand(long id, bool* handled) override;
  bool GetCommandStatus(long id, bool* enabled, bool* marked) override;
  using TSimulation::GetCommandStatus;

  void SetNumSlices() override;
  // Takes the cell, size and g-max from the first layer's file; false (said) when it cannot.
  bool TakeLayerGeometry();
  // Reads layer n's potential into mPotential; a layer whose grid differs from the first layer's
  // is refused. False (said) on failure.
  bool LoadLayerPotential(int n);
  bool CalculateExitWaveFunctions(bool showStatus, const TSimulationVariants& variants = {}) override;
  // The plain pass through the sequence from a unit wave; the exit wave is left in Fourier space.
  bool CalculateNewExitWaveFunction() override;
  std::unique_ptr<TSimulation> WorkerCopy() const override;
  // Over the whole layer stack (the record's thickness does not apply); the cell and g-max come
  // from the first layer.
  bool CalculateIntegratedDiffractionPattern(const TDiffractionPatternRecord& record, TIntegratedDiffractionPattern& out) override;
  // Live control without a potential step: each update passes the whole stack, loading its
  // layers as it goes (the thickness is not consulted).
  bool InitializeLiveMicroscopeControl(const TLiveImageInfo& info) override;
  bool UpdateLiveTiltImage(DisplayObjectType type) override;
  bool UpdateLiveThicknessImage(DisplayObjectType type) override;
  // The STEM scan through the layer sequence, detector sums only (TLayeredSimulationSTEM.cpp).
  bool CalculateMultisliceSTEMImage(STEMRecord& record, TSTEMResult& result, const TSTEMRunOptions& options) override;

  // ---- Layer operations --------------------------------------------------------------------------
  // What a new or edited layer is called and how thick one pass through it is [Å]; the dialog
  // answers false when cancelled.
  using TLayerInfoQuestion = std::function<bool(std::string& name, float& sliceThickness)>;
  // Adds the potential file as a layer: its header's cell and g-max must match the layers' (the
  // first layer sets them; a file without the current header passes), then `ask` names it,
  // offering the file's name and gLayerSliceThickness. False (said for a mismatch or an
  // unreadable file) when nothing was added; the cell is then as before.
  bool DefineLayer(const std::filesystem::path& file, const TLayerInfoQuestion& ask);
  // Edits layer n's name and slice thickness; false when cancelled or n is not a layer.
  bool ShowLayer(int n, const TLayerInfoQuestion& ask);
  // Removes layer n with its sequence entries (later layers' entries are renumbered).
  void DeleteLayer(int n);
  // Edits the stacking sequence through `dialog` (on a copy of the layer list; it answers OK and
  // whether the sequence changed). On OK the copy is taken, a changed total thickness becomes the
  // thickness series (start = end, step 0), the slices follow the sequence, the defocus series
  // is taken from the microscope again, and a changed sequence clears the exit waves (state 3).
  // Without layers: "No Phasegratings have been defined".
  using TLayerListQuestion = std::function<bool(TLayerList& edited, bool& changed)>;
  bool StackPhasegratings(const TLayerListQuestion& dialog);

  TLayerList mLayers;
  long mLayerLoads = 0;  // potentials read so far

private:
  bool PassSequence(bool showStatus, bool writeOutputs);
  // The cell of a layer file's current header becomes the specimen's (c = 3 Å, α = β = 90°).
  void TakeLayerCell(const TWorkFileHeader& header);
};

// The slice thickness offered for the next new layer [Å]; it keeps the last one entered.
extern float gLayerSliceThickness;
