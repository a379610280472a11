// The interface document on an arbitrary resource fork: a refusal, or a document whose crystals
// fit the capacity, which is put into a program state (or refused whole) and encoded again.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "builder/InterfaceDocument.h"
#include "fuzz/BuilderFuzzSupport.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SilenceMessages();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto resources = platform::ResourceMap::Decode({data, size});
  if (!resources) return 0;
  constexpr std::int32_t kCapacity = 2000;
  std::string why;
  const auto document = qrvs::builder::DecodeInterfaceDocument(*resources, kCapacity, &why);
  if (!document) {
    FUZZ_CHECK(!why.empty());
    return 0;
  }
  FUZZ_CHECK(!document->crystals.empty() && document->viewAtoms.size() <= 2 * std::size_t(kCapacity));
  qrvs::builder::TBuilderState state = SilentBuilderState(kCapacity);
  if (qrvs::builder::ApplyInterfaceDocument(state, *document)) {
    FUZZ_CHECK(state.Slot(qrvs::builder::TCrystalId::A).xtal.defined == 1);
    FUZZ_CHECK(state.screenAtoms.size() == document->viewAtoms.size());
  }
  qrvs::builder::EncodeInterfaceDocument(*document).Encode();
  return 0;
}
