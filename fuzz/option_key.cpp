// The Option key choice file's text on arbitrary bytes: nothing, or one of the two choices, whose
// name reads back as the same choice and is no longer than the text it came from.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/FuzzSupport.h"
#include "platform/OptionKey.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto key = platform::ParseOptionKey(text);
  if (!key) return 0;
  const std::string_view name = platform::OptionKeyName(*key);
  FUZZ_CHECK(name.size() <= size);
  FUZZ_CHECK(platform::ParseOptionKey(name) == key);
  return 0;
}
