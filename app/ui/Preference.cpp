#include "app/ui/Preference.h"

#include <algorithm>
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
    scope.mCs = swap(scope.mCs);
    scope.mFocusSpread = swap(scope.mFocusSpread);
    scope.mConvergence = swap(scope.mConvergence);
  }
}

void SwapRect(TPrefsRect& rect) {
  rect.mTop = SwapBytes(rect.mTop);
  rect.mLeft = SwapBytes(rect.mLeft);
  rect.mBottom = SwapBytes(rect.mBottom);
  rect.mRight = SwapBytes(rect.mRight);
}

// Swaps the fields held in host order between host and big-endian order, in either direction.
void SwapHostOrderFields(Preference& record) {
  for (TPrefsRect* rect :
       {&record.mDisplayWindowRect, &record.mStatusWindowRect, &record.mCursorWindowRect,
        &record.mSpareRect1, &record.mControlWindowRect, &record.mImageControlWindowRect,
        &record.mToolWindowRect, &record.mSpareRect2, &record.mAtomWindowRect,
        &record.mSpareRect3})
    SwapRect(*rect);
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
