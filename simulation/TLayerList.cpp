/*
 * Keeps the layers of a stacked specimen and the sequence in which they follow each other, and
 * checks the potential files they come from. Layers are indexed from 0, but sequence entries count
 * from 1. Changing the sequence or deleting a layer ends in SetThickness, which rebuilds the total
 * thickness and the sequence text.
 */
#include "simulation/TLayerList.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "app/UserMessages.h"

bool TLayerList::AddLayer(TLayer layer) {
  if (int(mLayers.size()) >= kMaxLayers) {
    PutMessage("No more than 5000 layers can be defined");
    return false;
  }
  if (layer.name.size() > 31) layer.name.resize(31);
  mLayers.push_back(std::move(layer));
  return true;
}

void TLayerList::DeleteLayer(int n) {
  if (n < 0 || n >= int(mLayers.size())) return;
  mLayers.erase(mLayers.begin() + n);
  // Entries naming the deleted layer go and higher ones move down: deleting index 1 turns 1,2,3,2
  // into 1,2.
  const std::int16_t number = std::int16_t(n + 1);
  std::erase(mSequence, number);
  for (std::int16_t& entry : mSequence)
    if (entry > number) --entry;
  SetThickness();
}

bool TLayerList::SetSequence(std::vector<std::int16_t> sequence) {
  if (int(sequence.size()) > kMaxSequence) {
    PutMessage("A stacking sequence holds at most 5000 layers");
    return false;
  }
  // All entries are checked before anything is replaced, so a refused sequence leaves the old one
  // in force.
  for (std::int16_t entry : sequence)
    if (entry < 1 || entry > int(mLayers.size())) {
      char text[96];
      std::snprintf(text, sizeof text, "The sequence names layer %d, which is not defined", int(entry));
      PutMessage(text);
      return false;
    }
  mSequence = std::move(sequence);
  SetThickness();
  return true;
}

// An empty file path means the layer's name plus ".pout" in the given folder; n must be a valid
// index from 0.
std::filesystem::path TLayerList::GetFileSpec(int n, const std::filesystem::path& folder) const {
  const TLayer& layer = mLayers[std::size_t(n)];
  return layer.file.empty() ? folder / (layer.name + ".pout") : layer.file;
}

void TLayerList::SetThickness() {
  mTotalThickness = 0;
  mSequenceText.clear();
  // A layer counts once for each time it occurs in the sequence.
  for (std::size_t i = 0; i < mSequence.size(); ++i) {
    const int n = mSequence[i] - 1;
    if (n >= 0 && n < int(mLayers.size())) mTotalThickness += mLayers[std::size_t(n)].sliceThickness;
    mSequenceText += std::to_string(mSequence[i]);
    if (i + 1 < mSequence.size()) mSequenceText += ",";
  }
}

bool IsLayerPotentialFileName(std::string_view name) {
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos) return false;
  const std::string_view extension = name.substr(dot, 5);
  if (extension.size() < 5) return false;
  constexpr std::string_view kPout = ".pout";
  for (std::size_t i = 0; i < 5; ++i)
    if (std::tolower(static_cast<unsigned char>(extension[i])) != kPout[i]) return false;
  return true;
}

bool ReadLayerHeader(std::span<const std::uint8_t> bytes, TWorkFileHeader& header, WorkFileHeaderKind& kind,
                     std::string& message) {
  kind = ParseWorkFileHeader(bytes, header);
  if (kind == WorkFileHeaderKind::kNoHeader) {
    message = "The file is not a potential file of a simulation";
    return false;
  }
  if (header.nx < 2 || header.ny < 2 || header.nx > 16384 || header.ny > 16384) {
    message = "The potential file's size " + std::to_string(header.nx) + " x " + std::to_string(header.ny) +
              " cannot be used";
    return false;
  }
  // The cell is tested only for the current kind of header. The negated comparisons also refuse
  // NaN, which fails every comparison.
  if (kind == WorkFileHeaderKind::kCurrentHeader &&
      (!(header.a > 0) || !(header.b > 0) || !std::isfinite(header.a) || !std::isfinite(header.b) ||
       !(header.gamma > 0 && header.gamma < 180) || !(header.gMax > 0) || !std::isfinite(header.gMax))) {
    message = "The potential file's cell cannot be used";
    return false;
  }
  return true;
}
