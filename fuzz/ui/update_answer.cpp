// The update-check answer: three lines of decimal numbers from the server, read from at most
// 1 KiB (the download refuses anything longer). An offer is only ever a later release of the
// running major version.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/ui/VersionCheck.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SilenceMessages();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kMaxVersionAnswerBytes) return 0;
  const std::string_view answer(reinterpret_cast<const char*>(data), size);
  for (const TVersionNumber running : {RunningVersion(), TVersionNumber{0, 0, 0},
                                       TVersionNumber{2, 4, 1}, TVersionNumber{-1, 32767, -5}}) {
    TVersionNumber current;
    if (!IsLaterVersion(answer, running, &current)) continue;
    FUZZ_CHECK(current.mMajor == running.mMajor);
    FUZZ_CHECK(current.mMinor > running.mMinor ||
               (current.mMinor == running.mMinor && current.mIncremental > running.mIncremental));
  }
  return 0;
}
