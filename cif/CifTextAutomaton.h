#pragma once
// A deterministic automaton for the texts a POSIX extended regular expression matches whole,
// for the forms a value type's expression takes: characters, '.', bracket expressions, groups,
// '|' and the repeats '*', '+' and '?'. What '.' and each bracket expression match is asked of
// the C library's own compiled form, character by character, so that the locale's rules hold.
// Only texts of the bytes 1 to 127 are decided. Build refuses any other form (anchors,
// intervals, back-references, character classes, bytes above 127) and expressions whose
// automaton grows past a few thousand states; the caller then matches with the C library.

#include <cstdint>
#include <string_view>
#include <vector>

class CifTextAutomaton {
public:
  bool Build(std::string_view pattern);
  bool Ready() const { return !mFinal.empty(); }
  // Whether the whole text is one the expression matches. false also for a text with a byte
  // the automaton does not decide (0 or above 127), and when the automaton is not ready.
  bool Accepts(std::string_view text) const {
    if (mFinal.empty()) return false;
    int32_t state = 0;
    for (char c : text) {
      unsigned byte = static_cast<unsigned char>(c);
      if (byte == 0 || byte >= kBytes) return false;
      state = mNext[static_cast<size_t>(state) * kBytes + byte];
      if (state < 0) return false;
    }
    return mFinal[static_cast<size_t>(state)] != 0;
  }

  static constexpr unsigned kBytes = 128;

private:
  std::vector<int32_t> mNext;  // state * kBytes + byte -> next state, -1 when none follows
  std::vector<char> mFinal;
};
