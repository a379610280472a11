// Script text is outside input: the tokenizer and the parser must read any bytes without a
// crash, a hang or a leak, and stop deep nesting with an error rather than a stack overflow.
#include "script/TScriptProgram.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const qrvs::script::TScriptProgram program = qrvs::script::ParseScript(text);
  (void)program.FindFunction("main");
  return 0;
}
