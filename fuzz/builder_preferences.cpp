// The builder's preferences reader: any bytes give a usable record (the defaults for a wrong
// length, every field within its range otherwise), and a usable record is written back as the
// 452 bytes it was read from.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "builder/CBuilderPreferences.h"
#include "fuzz/FuzzSupport.h"

using qrvs::builder::aPreference;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SilenceMessages();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const aPreference defaults = qrvs::builder::BuiltInPreference();
  const auto reading = qrvs::builder::DecodePreference({data, size}, defaults);
  const aPreference& p = reading.record;
  if (size != qrvs::builder::kPreferenceSize) FUZZ_CHECK(p == defaults && !reading.problem.empty());
  FUZZ_CHECK(p.maxAtoms >= qrvs::builder::kMinMaxAtoms && p.maxAtoms <= qrvs::builder::kMaxMaxAtoms);
  for (float r : p.covalentRadius) FUZZ_CHECK(std::isfinite(r) && r > 0);
  for (const auto& rect : {p.mainWindowRect, p.atomWindowRect, p.toolsWindowRect, p.infoWindowRect})
    FUZZ_CHECK(rect.bottom > rect.top && rect.right > rect.left);
  FUZZ_CHECK(std::memchr(p.microscopeName.data(), 0, p.microscopeName.size()) != nullptr);
  if (size == qrvs::builder::kPreferenceSize && reading.problem.empty()) {
    const auto bytes = qrvs::builder::EncodePreference(p);
    FUZZ_CHECK(std::memcmp(bytes.data(), data, size) == 0);
  }
  return 0;
}
