#pragma once
// A simulation of a specimen built as a stack of layers, each the stored one-slice potential of
// another simulation, passed in the order of the layer list's sequence.

#include "simulation/TLayerList.h"
#include "simulation/TSimulation.h"

class TLayeredSimulation : public TSimulation {
public:
  // A layered simulation with the given layers; the cell and calculation size come from the first
  // layer's potential file when the exit waves are computed.
  TLayeredSimulation(const TSimulationSpecimen& specimen, const TSimulationMicroscope& microscope,
                     const std::filesystem::path& structureFile, TLayerList layers);
  // The layered document's simulation: its microscope and file, with the layers it read.
  TLayeredSimulation(TQuorvalisDataObject* document, TLayerList layers);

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

  TLayerList mLayers;
  long mLayerLoads = 0;  // potentials read so far

private:
  bool PassSequence(bool showStatus, bool writeOutputs);
};
