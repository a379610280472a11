// Defining, editing and deleting the layers of a layered simulation.

#include <cmath>
#include <cstdio>
#include <numbers>

#include "app/UserMessages.h"
#include "multislice/TLayeredSimulation.h"
#include "platform/WholeFile.h"

// The slice thickness offered for the next new layer. DefineLayer replaces it with the value last
// accepted, so a run of similar layers needs it typed once.
float gLayerSliceThickness = 2.0f;

// Reads the header, checks the cell against the layers already there, asks for name and thickness,
// then adds the layer. The list grows only if every step succeeds.
bool TLayeredSimulation::DefineLayer(const std::filesystem::path& file, const TLayerInfoQuestion& ask) {
  std::FILE* stream = platform::OpenRegularFileStream(file);
  if (!stream) {
    PutMessage("Error opening the file " + file.filename().string());
    return false;
  }
  std::uint8_t bytes[kWorkFileHeaderBytes];
  // A short file gives a smaller count, and just the bytes read are passed on. The stream is
  // closed at once, so none of the returns below has to do it.
  const std::size_t got = std::fread(bytes, 1, sizeof bytes, stream);
  std::fclose(stream);
  TWorkFileHeader header;
  WorkFileHeaderKind kind = WorkFileHeaderKind::kNoHeader;
  std::string message;
  // A file whose first bytes are no work-file header is taken as it stands, as an old one is.
  const bool hasHeader = ReadLayerHeader({bytes, got}, header, kind, message);

  // Taken before TakeLayerCell can change the specimen, so that a refusal or a cancelled question
  // leaves the simulation's cell, G-max and pixel counts as they were.
  const TSimulationSpecimen keptSpecimen = mSpecimen;
  const float keptGMax = mGMax;
  const long keptNx = mNx, keptNy = mNy;
  auto restore = [&] {
    mSpecimen = keptSpecimen;
    mGMax = keptGMax;
    mNx = keptNx, mNy = keptNy;
  };
  if (hasHeader && kind == WorkFileHeaderKind::kCurrentHeader) {
    // The first layer sets the cell and sampling for the whole stack; later ones must match it.
    // Files without a current header skip both branches.
    if (mLayers.NumberOfLayers() == 0) {
      TakeLayerCell(header);
      mNx = header.nx, mNy = header.ny;
    } else {
      // The header holds degrees and the specimen radians, so 90 becomes 1.5708 before the two are
      // compared.
      const double gamma = header.gamma * std::numbers::pi / 180;
      const char* mismatch = nullptr;
      if (std::abs(header.a - keptSpecimen.a) > 0.1)
        mismatch = "The lattice parameter A of this layer does not match that of previous";
      else if (std::abs(header.b - keptSpecimen.b) > 0.1)
        mismatch = "The lattice parameter B of this layer does not match that of previous";
      else if (std::abs(gamma - keptSpecimen.gamma) > 0.1)
        mismatch = "The lattice parameter Gamma of this layer does not match that of previous";
      else if (std::abs(header.gMax - keptGMax) > 0.1)
        mismatch = "The  parameter G-max of this layer does not match that of previous";
      if (mismatch) {
        PutMessage(mismatch);
        restore();
        return false;
      }
    }
  }
  // Checked before the question, so nobody fills in a layer that can't be added.
  if (mLayers.NumberOfLayers() >= TLayerList::kMaxLayers) {
    PutMessage("No more than 5000 layers can be defined");
    restore();
    return false;
  }
  // Cuts at the last dot: "gold.100.dat" suggests the name "gold.100".
  std::string name = file.filename().string();
  if (const auto dot = name.rfind('.'); dot != std::string::npos) name.resize(dot);
  float thickness = gLayerSliceThickness;
  if (!ask || !ask(name, thickness)) {
    restore();
    return false;
  }
  if (!mLayers.AddLayer({thickness, name, file})) {
    restore();
    return false;
  }
  gLayerSliceThickness = thickness;
  mLayers.SetThickness();
  return true;
}

// The question works on copies, so a cancelled edit leaves the layer untouched. Layers count from
// 0.
bool TLayeredSimulation::ShowLayer(int n, const TLayerInfoQuestion& ask) {
  if (n < 0 || n >= mLayers.NumberOfLayers() || !ask) return false;
  TLayer& layer = mLayers.mLayers[std::size_t(n)];
  std::string name = layer.name;
  float thickness = layer.sliceThickness;
  if (!ask(name, thickness)) return false;
  // Keeps at most 31 characters; a shorter name is taken whole.
  layer.name = name.substr(0, 31);
  layer.sliceThickness = thickness;
  mLayers.SetThickness();
  return true;
}

// An index out of range is ignored. The thickness and slice count are worked out again after the
// removal, from the layers that remain.
void TLayeredSimulation::DeleteLayer(int n) {
  if (n < 0 || n >= mLayers.NumberOfLayers()) return;
  mLayers.DeleteLayer(n);
  mLayers.SetThickness();
  SetNumSlices();
}

bool TLayeredSimulation::StackPhasegratings(const TLayerListQuestion& dialog) {
  if (mLayers.NumberOfLayers() == 0) {
    PutMessage("No Phasegratings have been defined");
    return false;
  }
  const float keptTotal = mLayers.mTotalThickness;
  // The dialog edits a copy, and the real list is replaced only if it is accepted.
  TLayerList edited = mLayers;
  bool changed = false;
  if (!dialog || !dialog(edited, changed)) return false;
  mLayers = std::move(edited);
  mLayers.SetThickness();
  // A changed total replaces the specimen's thickness range with that single value; with the same
  // total, the range already chosen is kept.
  if (mLayers.mTotalThickness != keptTotal) {
    const float total = mLayers.mTotalThickness;
    mSpecimen.thicknessRange = TVector(total, total, 0, 0);
    SetThickness(mSpecimen.thicknessRange);
  }
  SetNumSlices();
  SetFocus();
  // Drops the bits for exit waves and images, so that GetCommandStatus offers their calculation
  // again for the new stack.
  if (changed) mCalculationState = calcstate::kSetUp | calcstate::kPotential;
  return true;
}
