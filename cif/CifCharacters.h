#pragma once
// Character classes of CIF text. Line ends are LF by the time the tokenizer and the value
// parser see text (the reader turns CR LF and lone CR into LF); CR still counts as blank for
// values built in memory.

namespace cif {

inline bool IsBlankCharacter(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace cif
