#include "app/ui/Preference.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace {

template <typename T>
T Reversed(T value) {
  std::uint8_t bytes[sizeof(T)];
  std::memcpy(bytes, &value, sizeof(T));
  std::reverse(bytes, bytes + sizeof(T));
  std::memcpy(&value, bytes, sizeof(T));
  return value;
}

// Between host and big-endian order, either way.
template <typename T>
T SwapBytes(T value) {
  if constexpr (std::endian::native == std::endian::big) return value;
  return Reversed(value);
}

void ReverseFields(std::int16_t& count, TPrefsMicroscope (&scopes)[kPrefsMicroscopes],
                   bool always) {
  auto swap = [always](auto value) { return always ? Reversed(value) : SwapBytes(value); };
  count = swap(count);
  for (TPrefsMicroscope& scope : scopes) {
    scope.mVoltage = swap(scope.mVoltage);
    scope.mCsMm = swap(scope.mCsMm);
    scope.mFocusSpread = swap(scope.mFocusSpread);
    scope.mConvergenceMrad = swap(scope.mConvergenceMrad);
  }
}

void SwapRect(TPrefsRect& rect) {
  rect.mTop = SwapBytes(rect.mTop);
  rect.mLeft = SwapBytes(rect.mLeft);
  rect.mBottom = SwapBytes(rect.mBottom);
  rect.mRight = SwapBytes(rect.mRight);
}

// The ten rectangles in record order.
std::array<TPrefsRect*, 10> Rects(Preference& record) {
  return {&record.mDisplayWindowRect, &record.mStatusWindowRect, &record.mCursorWindowRect,
          &record.mSpareRect1,        &record.mControlWindowRect, &record.mImageControlWindowRect,
          &record.mToolWindowRect,    &record.mSpareRect2,       &record.mAtomWindowRect,
          &record.mSpareRect3};
}

// Swaps the fields held in host order between host and big-endian order, in either direction.
void SwapHostOrderFields(Preference& record) {
  for (TPrefsRect* rect : Rects(record)) SwapRect(*rect);
  ReverseFields(record.mMicroscopeCount, record.mUserMicroscopes, false);
}

template <typename T>
T ReadBigEndian(const std::uint8_t* at) {
  T value;
  std::memcpy(&value, at, sizeof(T));
  return SwapBytes(value);
}

template <typename T>
void WriteBigEndian(std::uint8_t* at, T value) {
  value = SwapBytes(value);
  std::memcpy(at, &value, sizeof(T));
}

}  // namespace

Preference DecodePreference(std::span<const std::uint8_t> bytes) {
  Preference record;
  std::memcpy(&record, bytes.data(), std::min(bytes.size(), kPreferenceBytes));
  SwapHostOrderFields(record);
  return record;
}

std::vector<std::uint8_t> EncodePreference(const Preference& record) {
  Preference stored = record;
  SwapHostOrderFields(stored);
  std::vector<std::uint8_t> bytes(kPreferenceBytes);
  std::memcpy(bytes.data(), &stored, kPreferenceBytes);
  return bytes;
}

void ReverseCountAndMicroscopes(Preference& record) {
  ReverseFields(record.mMicroscopeCount, record.mUserMicroscopes, true);
}

namespace {

// The rectangles, count and ten microscopes, which the old record shares with the new one.
constexpr std::size_t kSharedPrefix =
    offsetof(Preference, mUserMicroscopes) + kOldPrefsMicroscopes * sizeof(TPrefsMicroscope);
static_assert(kSharedPrefix <= kOldPreferenceBytes);

// The tool palette always comes back 24 x 288. A count above the entries the record holds
// (`entries`) is taken as a count and microscope numbers written little-endian. False when the
// count is still outside 0 to `entries`: the record is damaged, and a count taken from it would
// reach past the stored entries.
bool FixToolPaletteAndCount(Preference& record, int entries) {
  TPrefsRect& tool = record.mToolWindowRect;
  tool.mBottom = static_cast<std::int16_t>(tool.mTop + 288);
  tool.mRight = static_cast<std::int16_t>(tool.mLeft + 24);
  if (record.mMicroscopeCount > entries) ReverseCountAndMicroscopes(record);
  return record.mMicroscopeCount >= 0 && record.mMicroscopeCount <= entries;
}

// Every stored name ends inside its field, whatever the file held.
void TerminateNames(Preference& record) {
  for (TPrefsMicroscope& scope : record.mUserMicroscopes)
    scope.mName[sizeof scope.mName - 1] = '\0';
}

}  // namespace

PreferenceForm ReadPreferenceRecord(std::span<const std::uint8_t> bytes, Preference& record) {
  // A main window of no size (a record of zeros, which a crash or a sparse file leaves) was
  // never saved: the record is damaged. The palettes keep only their places.
  const auto sized = [](const TPrefsRect& r) { return r.mBottom > r.mTop && r.mRight > r.mLeft; };
  if (bytes.size() >= kPreferenceBytes) {
    record = DecodePreference(bytes);
    if (sized(record.mDisplayWindowRect) && FixToolPaletteAndCount(record, kPrefsMicroscopes)) {
      TerminateNames(record);
      return PreferenceForm::kCurrent;
    }
  } else if (bytes.size() == kOldPreferenceBytes) {
    record = DecodePreference(bytes.first(kSharedPrefix));
    if (sized(record.mDisplayWindowRect) && FixToolPaletteAndCount(record, kOldPrefsMicroscopes)) {
      TerminateNames(record);
      return PreferenceForm::kOld;
    }
  }
  record = Preference{};
  return PreferenceForm::kDamaged;
}

bool ReadDefaultWindowRects(std::span<const std::uint8_t> table, Preference& record) {
  if (table.size() < 80) return false;
  std::size_t at = 0;
  auto value = [&] {
    const auto v = static_cast<std::int16_t>((table[at] << 8) | table[at + 1]);
    at += 2;
    return v;
  };
  for (TPrefsRect* rect : Rects(record)) {
    rect->mTop = value();
    rect->mLeft = value();
    rect->mBottom = value();
    rect->mRight = value();
  }
  return true;
}

void CopyDefaultTable(std::span<const std::uint8_t> table, std::span<std::uint8_t> field) {
  const std::size_t count = std::min(field.size(), table.size());
  if (count > 0) std::memcpy(field.data(), table.data(), count);
}

std::int16_t ElementColorIndex(const Preference& record, int element) {
  return ReadBigEndian<std::int16_t>(record.mElementColors + 2 * element);
}

void SetElementColorIndex(Preference& record, int element, std::int16_t index) {
  WriteBigEndian(record.mElementColors + 2 * element, index);
}

float ElementRadius(const Preference& record, int element) {
  return ReadBigEndian<float>(record.mElementRadii + 4 * element);
}

void SetElementRadius(Preference& record, int element, float radius) {
  WriteBigEndian(record.mElementRadii + 4 * element, radius);
}
