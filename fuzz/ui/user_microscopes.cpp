// The user's microscope list file (the bundle's table format): at most twenty entries, every name
// terminated inside its field, and the table written from what was read reads back to the same
// names and count.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "app/ui/TUserMicroscope.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SilenceMessages();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ReadUserMicroscopes(std::span<const std::uint8_t>(data, size));
  const int count = TUserMicroscope::mNumUserMicroscopes;
  FUZZ_CHECK(count >= 0 && count <= kMaxUserMicroscopes);
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) {
    FUZZ_CHECK(std::memchr(gUserMicroscope[i].mName, 0, sizeof gUserMicroscope[i].mName) != nullptr);
    names.emplace_back(gUserMicroscope[i].mName);
  }
  ReadUserMicroscopes(WriteUserMicroscopes());
  FUZZ_CHECK(TUserMicroscope::mNumUserMicroscopes == count);
  for (int i = 0; i < count; ++i) FUZZ_CHECK(names[std::size_t(i)] == gUserMicroscope[i].mName);
  return 0;
}
