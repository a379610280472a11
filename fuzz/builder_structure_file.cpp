// The builder's structure-file readers on arbitrary bytes: the first byte picks the format
// (".at", XYZ, EMS, cel), the rest is the file. A finished crystal within the capacity or a
// refusal, never a crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "builder/StructureReading.h"
#include "fuzz/BuilderFuzzSupport.h"
#include "fuzz/FuzzSupport.h"

namespace {

qrvs::builder::TBuilderState& State() {
  static qrvs::builder::TBuilderState state = SilentBuilderState(2000);
  return state;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SilenceMessages();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  static const char* const kNames[] = {"fuzz.at", "fuzz.xyz", "fuzz.ems", "fuzz.cel"};
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  const auto crystal = qrvs::builder::ReadCrystalBytes(State(), text, kNames[data[0] % 4]);
  if (crystal) {
    FUZZ_CHECK(crystal->numBasis() < State().maxAtoms);
    FUZZ_CHECK(crystal->numAtoms() <= State().maxAtoms);
    FUZZ_CHECK(crystal->numSymops() >= 1 && crystal->numSymops() <= qrvs::builder::kMaxSymops);
    FUZZ_CHECK(crystal->defined == 1);
  }
  return 0;
}
