// The preferences record reader: the bytes of a preferences file in any form (the current
// 9,324-byte record, the old 1,052-byte one, or anything damaged). A record that is not refused
// keeps its count in 0..10, its tool palette 24 x 288 and its microscope names terminated, and
// what is written from it reads back as the same record.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "app/ui/Preference.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SilenceMessages();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  Preference record;
  const PreferenceForm form = ReadPreferenceRecord(bytes, record);
  if (form == PreferenceForm::kDamaged) {
    const Preference empty{};
    // Bit for bit, NaN payloads included, which a comparison of the members would not check.
    // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison): the bits are what is compared
    FUZZ_CHECK(std::memcmp(&record, &empty, sizeof record) == 0);
    return 0;
  }
  FUZZ_CHECK(form == PreferenceForm::kCurrent ? size >= kPreferenceBytes
                                              : size == kOldPreferenceBytes);
  FUZZ_CHECK(record.mMicroscopeCount >= 0 && record.mMicroscopeCount <= kPrefsMicroscopes);
  const TPrefsRect& tool = record.mToolWindowRect;
  FUZZ_CHECK(tool.mBottom == static_cast<std::int16_t>(tool.mTop + 288));
  FUZZ_CHECK(tool.mRight == static_cast<std::int16_t>(tool.mLeft + 24));
  for (const TPrefsMicroscope& scope : record.mUserMicroscopes)
    FUZZ_CHECK(std::memchr(scope.mName, 0, sizeof scope.mName) != nullptr);
  if (form == PreferenceForm::kOld) {
    // Only the shared prefix is read: the tables wait for the bundle's.
    for (const std::uint8_t b : record.mElementRadii) FUZZ_CHECK(b == 0);
    FUZZ_CHECK(record.mMicroscopeCount <= kOldPrefsMicroscopes);
    for (int i = kOldPrefsMicroscopes; i < kPrefsMicroscopes; ++i)
      FUZZ_CHECK(record.mUserMicroscopes[i].mName[0] == 0 && record.mUserMicroscopes[i].mVoltage == 0);
  }

  // The element tables read for every element the record keeps.
  volatile float radiusSum = 0;
  volatile int colorSum = 0;
  for (int element = 0; element < kPrefsElements; ++element) {
    radiusSum = radiusSum + ElementRadius(record, element);
    colorSum = colorSum + ElementColorIndex(record, element);
  }

  // Written and read again, the record comes back byte for byte.
  const std::vector<std::uint8_t> written = EncodePreference(record);
  FUZZ_CHECK(written.size() == kPreferenceBytes);
  Preference again;
  FUZZ_CHECK(ReadPreferenceRecord(written, again) == PreferenceForm::kCurrent);
  // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison): the round trip keeps every bit
  FUZZ_CHECK(std::memcmp(&again, &record, sizeof record) == 0);
  return 0;
}
