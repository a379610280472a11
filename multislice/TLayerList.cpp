/*
 * Keeps the layer definitions and the stacking sequence consistent while they are edited, and
 * finds and checks the potential files behind the layers. Sequence entries count layers from 1,
 * while indices into mLayers count from 0, so lookups subtract one. The editing methods check
 * their input before they touch mSequence, so a refused edit leaves the old sequence in place.
 * After a change they call SetThickness, which rebuilds the total thickness and the sequence text
 * from the sequence.
 */
#include "multislice/TLayerList.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "app/UserMessages.h"

// The limit of 5000 also keeps layer numbers within the 16-bit sequence entries. Only the name is
// shortened; a file path already set is kept whole.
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
  const std::int16_t number = std::int16_t(n + 1);
  // The deleted layer's entries must go before the higher ones move down, or layer 3 renumbered to
  // 2 would be erased with the old 2. Deleting index 1 turns 1,2,3,2 into 1,2, where the 2 is the
  // former layer 3.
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
  // Each entry is checked before the member is replaced, so one bad number leaves the old sequence
  // and its totals as they were.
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

// A file set on the layer wins over both folders. The path beside the structure file is returned
// even when nothing exists there, so a caller must still handle a failed open. The index n is not
// checked here and must name a layer.
std::filesystem::path TLayerList::GetFileSpec(int n, const std::filesystem::path& folder,
                                              const std::filesystem::path& otherFolder) const {
  const TLayer& layer = mLayers[std::size_t(n)];
  if (!layer.file.empty()) return layer.file;
  std::filesystem::path beside = folder / (layer.name + ".pout");
  if (!otherFolder.empty()) {
    std::error_code error;
    std::filesystem::path other = otherFolder / (layer.name + ".pout");
    if (!std::filesystem::exists(beside, error) && std::filesystem::exists(other, error)) return other;
  }
  return beside;
}

float TLayerList::ComputeThickness(int n) const {
  float total = 0;
  // Entry n is included, and an n past the end gives the whole total. With slices of 2 and 3 Å and
  // the sequence 1,2,1, n = 1 gives 5 Å.
  for (int i = 0; i <= n && i < int(mSequence.size()); ++i) {
    const int layer = mSequence[std::size_t(i)] - 1;
    if (layer >= 0 && layer < int(mLayers.size())) total += mLayers[std::size_t(layer)].sliceThickness;
  }
  return total;
}

namespace {

bool RefuseLayerNumber(int number, int count) {
  char text[120];
  std::snprintf(text, sizeof text, "There is no phase grating %d: choose one from 1 to %d", number, count);
  PutMessage(text);
  return false;
}

bool RefuseSequenceLength() {
  PutMessage("A stacking sequence holds at most 5000 layers");
  return false;
}

}  // namespace

// Returns 0 for an unknown layer, a slice thickness that is not positive or an amount that is not
// finite, which the callers treat as nothing to add. With 2 Å slices, 5 Å gives (5 + 1) / 2 = 3
// slices and 4.9 Å gives 2.95, cut to 2.
int TLayerList::SliceCountFor(int number, float amount) const {
  if (number < 1 || number > int(mLayers.size())) return 0;
  const double t = mLayers[std::size_t(number - 1)].sliceThickness;
  if (!(t > 0) || !std::isfinite(amount)) return 0;
  // Converted to single precision before truncation, as the count was always computed.
  const float count = float((double(amount) + 0.5 * t) / t);
  // Clamping before the conversion keeps a huge quotient within int range. The bounds lie one past
  // the longest sequence, so an excessive count is still refused by the callers, and -5001 still
  // empties any permitted sequence.
  return int(std::clamp(count, -float(kMaxSequence) - 1, float(kMaxSequence) + 1));
}

bool TLayerList::Deposit(int number, float amount) {
  if (number < 1 || number > int(mLayers.size())) return RefuseLayerNumber(number, int(mLayers.size()));
  const int count = SliceCountFor(number, amount);
  if (count > 0) {
    if (int(mSequence.size()) + count > kMaxSequence) return RefuseSequenceLength();
    mSequence.insert(mSequence.end(), std::size_t(count), std::int16_t(number));
  } else if (count < 0) {
    // Removing more slices than there are stops at an empty sequence. The removed entries come off
    // the end whatever layer they name; `number` only supplies the slice thickness for the count.
    mSequence.resize(std::size_t(std::max(0, int(mSequence.size()) + count)));
  }
  SetThickness();
  return true;
}

bool TLayerList::Insert(int number, float amount, float depth) {
  if (number < 1 || number > int(mLayers.size())) return RefuseLayerNumber(number, int(mLayers.size()));
  const int count = SliceCountFor(number, amount);
  if (count <= 0) return true;
  if (int(mSequence.size()) + count > kMaxSequence) return RefuseSequenceLength();
  std::size_t at = 0;
  if (!(depth < 0)) {
    // A summed thickness equal to the depth does not stop the search: the slices go below it.
    at = mSequence.size();
    float summed = 0;
    for (std::size_t k = 1; k <= mSequence.size(); ++k) {
      const int layer = mSequence[k - 1] - 1;
      if (layer >= 0 && layer < int(mLayers.size())) summed += mLayers[std::size_t(layer)].sliceThickness;
      if (summed > depth) {
        at = k;
        break;
      }
    }
  }
  mSequence.insert(mSequence.begin() + std::ptrdiff_t(at), std::size_t(count), std::int16_t(number));
  SetThickness();
  return true;
}

bool TLayerList::Repeat(int factor) {
  if (factor < 0) {
    PutMessage("The sequence cannot be repeated a negative number of times");
    return false;
  }
  const std::size_t length = mSequence.size();
  // Dividing the limit avoids an overflowing product. For a length of 3 the largest factor is 5000
  // / 3 = 1666, since 1667 would give 5001 entries. An empty sequence skips the test, which also
  // avoids dividing by zero.
  if (length > 0 && std::size_t(factor) > std::size_t(kMaxSequence) / length) return RefuseSequenceLength();
  std::vector<std::int16_t> repeated;
  repeated.reserve(length * std::size_t(factor));
  for (int r = 0; r < factor; ++r) repeated.insert(repeated.end(), mSequence.begin(), mSequence.end());
  mSequence = std::move(repeated);
  SetThickness();
  return true;
}

// The text is parsed into a local sequence, and the member is replaced only once the whole text
// has been accepted. Text with only commas and spaces gives an empty sequence.
bool TLayerList::SetSequenceText(std::string_view text) {
  std::vector<std::int16_t> sequence;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == ',' || text[i] == ' ') {
      ++i;
      continue;
    }
    // With no comma left, find returns npos and the minimum turns it into the end of the text.
    // Spaces around a number are dropped, so "1, 2 ,1" reads as 1,2,1, but "1 2" stays one piece
    // and is refused for its inner space.
    const std::size_t end = std::min(text.find(',', i), text.size());
    std::string_view piece = text.substr(i, end - i);
    while (!piece.empty() && piece.back() == ' ') piece.remove_suffix(1);
    i = end;
    long number = 0;
    bool digits = !piece.empty() && piece.size() <= 6;
    for (const char c : piece) {
      if (c < '0' || c > '9') digits = false;
      else number = number * 10 + (c - '0');
    }
    if (!digits || number < 1 || number > long(mLayers.size())) {
      const std::string shown(piece.substr(0, 20));
      PutMessage("The sequence entry \"" + shown + "\" is not a layer number from 1 to " +
                 std::to_string(mLayers.size()));
      return false;
    }
    if (int(sequence.size()) >= kMaxSequence) return RefuseSequenceLength();
    sequence.push_back(std::int16_t(number));
  }
  mSequence = std::move(sequence);
  SetThickness();
  return true;
}

// Must run after any direct change to mSequence or to a slice thickness, because the total and the
// text are stored rather than computed on demand.
void TLayerList::SetThickness() {
  mTotalThickness = 0;
  mSequenceText.clear();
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
  // At most five characters are taken from the last dot, so "a.POUT" and "a.pouting" match while
  // "a.pou" is too short.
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
  // The negated comparisons reject NaN along with zero and negative values. An older header skips
  // this test and is accepted on its grid size alone.
  if (kind == WorkFileHeaderKind::kCurrentHeader &&
      (!(header.a > 0) || !(header.b > 0) || !std::isfinite(header.a) || !std::isfinite(header.b) ||
       !(header.gamma > 0 && header.gamma < 180) || !(header.gMax > 0) || !std::isfinite(header.gMax))) {
    message = "The potential file's cell cannot be used";
    return false;
  }
  return true;
}
