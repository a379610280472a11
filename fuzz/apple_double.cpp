// AppleDouble companions and the resource forks in them on arbitrary bytes: a refusal, or
// resources that are encoded and read back to the same entries.
#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzSupport.h"
#include "platform/AppleDouble.h"
#include "platform/ResourceMap.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto companion = platform::AppleDouble::Decode({data, size});
  if (!companion) return 0;
  const auto again = platform::AppleDouble::Decode(companion->Encode());
  FUZZ_CHECK(again && again->resourceFork == companion->resourceFork && again->creator == companion->creator);
  const auto resources = platform::ResourceMap::Decode(companion->resourceFork);
  if (!resources) return 0;
  const auto encoded = resources->Encode();
  if (!encoded) return 0;
  const auto back = platform::ResourceMap::Decode(*encoded);
  FUZZ_CHECK(back && back->Entries().size() == resources->Entries().size());
  for (const auto& e : resources->Entries()) {
    const auto* f = back->Find(e.type, e.id);
    FUZZ_CHECK(f != nullptr && f->data == e.data && f->name == e.name);
  }
  return 0;
}
