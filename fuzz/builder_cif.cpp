// The builder's CIF reading on arbitrary bytes, against the bundled dictionaries read once: a
// finished crystal within the capacity or a refusal, never a crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "builder/StructureReading.h"
#include "crystal/CifStructureReader.h"
#include "fuzz/BuilderFuzzSupport.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SilenceMessages();
  TCifDictionaries::Bundled();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static qrvs::builder::TBuilderState state = SilentBuilderState(2000);
  if (TCifDictionaries::Bundled() == nullptr) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto crystal = qrvs::builder::ReadCrystalBytes(state, text, "fuzz.cif");
  if (crystal) FUZZ_CHECK(crystal->numBasis() < state.maxAtoms && crystal->numAtoms() <= state.maxAtoms);
  return 0;
}
