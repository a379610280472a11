// The decoders of the bundled tables, each given the same bytes: the default window places
// ('pref' 128), the microscope list ('Mcrs' 1000), the tables the preferences keep byte for byte
// ('elSF' 128, 'ScFL' 128, 'tCol' 1001, 'tRad' 1001) and the space-group records ('TEXT' 1000).
// None reads past the bytes, and each result stays within its bounds.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "app/ui/Preference.h"
#include "app/ui/TUserMicroscope.h"
#include "crystal/SpaceGroup.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SilenceMessages();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);

  Preference record;
  FUZZ_CHECK(ReadDefaultWindowRects(bytes, record) == (size >= 80));

  CopyDefaultTable(bytes, record.mElectronFits);
  CopyDefaultTable(bytes, record.mXRayFits);
  CopyDefaultTable(bytes, record.mElementColors);
  CopyDefaultTable(bytes, record.mElementRadii);
  // Each element's colour index and radius are the table's big-endian numbers where it has them.
  auto bigEndian = [data](std::size_t at, std::size_t count) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < count; ++i) value = (value << 8) | data[at + i];
    return value;
  };
  for (std::size_t e = 0; e < kPrefsElements; ++e) {
    const int element = static_cast<int>(e);
    const auto index = static_cast<std::uint16_t>(ElementColorIndex(record, element));
    if (2 * e + 2 <= size) FUZZ_CHECK(index == bigEndian(2 * e, 2));
    const auto radius = std::bit_cast<std::uint32_t>(ElementRadius(record, element));
    if (4 * e + 4 <= size) FUZZ_CHECK(radius == bigEndian(4 * e, 4));
  }

  ReadUserMicroscopes(bytes);
  FUZZ_CHECK(TUserMicroscope::mNumUserMicroscopes >= 0 &&
             TUserMicroscope::mNumUserMicroscopes <= kMaxUserMicroscopes);
  for (int i = 0; i < TUserMicroscope::mNumUserMicroscopes; ++i)
    FUZZ_CHECK(std::memchr(gUserMicroscope[i].mName, 0, sizeof gUserMicroscope[i].mName));

  for (int n = 0; n <= kNumSpaceGroups + 1; ++n) {
    const auto text = SpaceGroupRecordFromTable(bytes, n);
    if (!text) {
      FUZZ_CHECK(n < 1 || n > kNumSpaceGroups ||
                 static_cast<std::size_t>(n - 1) * kSpaceGroupRecordSize >= size);
      continue;
    }
    FUZZ_CHECK(n >= 1 && n <= kNumSpaceGroups);
    FUZZ_CHECK(text->size() <= static_cast<std::size_t>(kSpaceGroupRecordSize));
    FUZZ_CHECK(text->find('\0') == std::string::npos);
    ParseSpaceGroupRecord(text->c_str());
  }
  return 0;
}
