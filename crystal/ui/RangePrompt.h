#pragma once
// The "From-To" window of "main": a prompt and a range of two numbers, the second optional.

#include <optional>
#include <string>

struct TNumberRange {
  long first = 0;
  long last = 0;  // 0 when the second field was left empty
};

// Runs the window with the prompt. Nothing on Cancel; on OK a first field that is empty or not a
// whole number, or a second that is not one, is refused with a message and the window stays with
// that field's text selected.
std::optional<TNumberRange> PromptRange(const std::string& prompt);
