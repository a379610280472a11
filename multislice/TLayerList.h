#pragma once
// The layers of a layered specimen and their stacking sequence: each layer is the stored
// one-slice potential of another simulation (its ".pout" work file) with the thickness one pass
// through it represents; the sequence says which layer the electron meets at each step.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "multislice/WorkFileHeader.h"

struct TLayer {
  float sliceThickness = 0;  // Å
  std::string name;          // at most 31 characters; with ".pout" it names the potential file
  std::filesystem::path file;  // empty: not yet resolved
};

class TLayerList {
public:
  static constexpr int kMaxLayers = 5000;
  static constexpr int kMaxSequence = 5000;

  // Adds a layer; the 5001st is refused (said). Names are cut to 31 characters.
  bool AddLayer(TLayer layer);
  // Removes layer n (from 0): its sequence entries go and later layers' numbers in the sequence
  // move down by one, so every entry still names the layer it named.
  void DeleteLayer(int n);
  // A sequence of layer numbers counted from 1; refused (said) when longer than 5000 or naming a
  // layer that does not exist.
  bool SetSequence(std::vector<std::int16_t> sequence);

  int NumberOfLayers() const { return int(mLayers.size()); }
  int SequenceLength() const { return int(mSequence.size()); }
  // The layer number, from 0, of sequence entry i.
  std::int16_t GetNumber(int i) const { return std::int16_t(mSequence[std::size_t(i)] - 1); }
  float GetSliceThickness(int n) const { return mLayers[std::size_t(n)].sliceThickness; }
  // Layer n's potential file. An unresolved one is the layer's name + ".pout" in `folder` (the
  // structure file's), else in `otherFolder` (the user's working folder) when it is there.
  std::filesystem::path GetFileSpec(int n, const std::filesystem::path& folder,
                                    const std::filesystem::path& otherFolder = {}) const;
  // The summed slice thickness [Å] of sequence entries 0 to n; 0 for a negative n.
  float ComputeThickness(int n) const;

  // The editing operations of the stacking dialog. Each refuses (said, nothing changed) a layer
  // number outside 1 to the number of layers, and a sequence that would pass 5000 entries.
  // The number of slices of layer `number` (from 1) that make `amount` [Å]: rounded to the
  // nearest whole slice, truncated toward zero; negative for amounts below half a slice under 0.
  int SliceCountFor(int number, float amount) const;
  // Appends that many slices of the layer (a negative count removes as many from the end).
  bool Deposit(int number, float amount);
  // Inserts the slices of the layer before the first entry whose summed thickness from the
  // entrance passes `depth` [Å]; at the front for a negative depth, at the end past the total.
  // A count below 1 inserts nothing.
  bool Insert(int number, float amount, float depth);
  // The sequence `factor` times over; 0 empties it, a negative factor is refused.
  bool Repeat(int factor);
  // The sequence from text as the dialog's field holds it: layer numbers separated by commas,
  // empty pieces skipped. A piece that is not a layer number refuses the whole text.
  bool SetSequenceText(std::string_view text);
  // The total thickness (the sum over the sequence) and the sequence text "1,2,1".
  void SetThickness();

  std::vector<TLayer> mLayers;
  std::vector<std::int16_t> mSequence;
  float mTotalThickness = 0;
  std::string mSequenceText;
};

// Whether the file choice for a layer shows the file: a name with a "." whose last "." starts
// ".pout" (case-insensitive, over five characters).
bool IsLayerPotentialFileName(std::string_view name);

// Reads a layer file's header: true with `header` filled for a current or old work-file header of
// a usable grid (nx, ny from 2 to 16384) and, for the current kind, a usable cell (a, b above 0,
// γ in (0°, 180°), g-max above 0); false (with `message`) otherwise.
bool ReadLayerHeader(std::span<const std::uint8_t> bytes, TWorkFileHeader& header, WorkFileHeaderKind& kind,
                     std::string& message);
