#pragma once
// The text of a CIF file as the tokenizer sees it. Bytes are taken as unsigned; lines end at
// LF, CR LF or a lone CR (CIF 1.1), all of which become one LF, so no carriage return enters a
// value. NUL and other control bytes (tab excepted) are dropped and reported as errors with
// their line; bytes that are not UTF-8 are read as Mac Roman (files of the original program) and
// reported once per line; lines longer than CIF's 2048 characters are read whole and reported.
// A leading UTF-8 byte-order mark is dropped.

#include <string>
#include <string_view>
#include <vector>

struct CifTextDiagnostic {
  int type;  // 1 error, 2 warning
  int line;
  std::string message;
};

// The normalised text of the file bytes; diagnostics are appended in line order.
std::string NormaliseCifText(std::string_view bytes, std::vector<CifTextDiagnostic>& diagnostics);
