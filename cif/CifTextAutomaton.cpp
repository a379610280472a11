#include "cif/CifTextAutomaton.h"

#include <regex.h>

#include <algorithm>
#include <bitset>
#include <cctype>
#include <cstring>
#include <map>
#include <string>

namespace {

using TByteSet = std::bitset<CifTextAutomaton::kBytes>;

// Bounds that keep a hostile dictionary's expression from costing much: the value types'
// expressions need a few hundred states of the first automaton and some tens of the second.
constexpr size_t kMaxPattern = 1024;
constexpr int kMaxDepth = 32;
constexpr size_t kMaxNfaStates = 600;
constexpr size_t kMaxStates = 512;

// The bytes 1 to 127 a one-character expression ('.' or a bracket expression) matches, as the
// C library's compiled form says; false when it does not compile.
bool BytesMatchedBy(const std::string& expression, TByteSet& bytes) {
  regex_t compiled;
  if (regcomp(&compiled, expression.c_str(), REG_EXTENDED) != 0) return false;
  for (unsigned b = 1; b < CifTextAutomaton::kBytes; ++b) {
    char text[2] = {static_cast<char>(b), 0};
    regmatch_t match[1];
    bytes[b] = regexec(&compiled, text, 1, match, 0) == 0 && match[0].rm_so == 0 &&
               match[0].rm_eo == 1;
  }
  regfree(&compiled);
  return true;
}

// A nondeterministic automaton made by Thompson's construction: a state moves on the bytes of
// its set to next, and freely along its empty edges.
struct TNfa {
  struct TState {
    TByteSet bytes;
    int next = -1;
    std::vector<int> empty;
  };
  struct TPiece {
    int start, end;  // end has no edge out yet
  };
  std::vector<TState> states;

  int Add() {
    states.emplace_back();
    return static_cast<int>(states.size()) - 1;
  }
  void Link(int from, int to) { states[static_cast<size_t>(from)].empty.push_back(to); }
  TPiece OnBytes(const TByteSet& bytes) {
    TPiece piece{Add(), Add()};
    states[static_cast<size_t>(piece.start)].bytes = bytes;
    states[static_cast<size_t>(piece.start)].next = piece.end;
    return piece;
  }
  TPiece Empty() {
    int s = Add();
    return {s, s};
  }
};

// Recursive descent over the expression; any form outside those listed in the header fails.
class TParser {
public:
  TParser(std::string_view pattern, TNfa& nfa) : mPattern(pattern), mNfa(nfa) {}

  bool Parse(TNfa::TPiece& whole) {
    // An anchor at the very start of the expression holds in any match of a whole text; so
    // does one at its very end (Sequence).
    if (!mPattern.empty() && mPattern[0] == '^') mAt = 1;
    return Alternation(whole, 0) && mAt == mPattern.size() &&
           mNfa.states.size() <= kMaxNfaStates;
  }

private:
  bool AtEnd() const { return mAt >= mPattern.size(); }
  char Peek() const { return mPattern[mAt]; }

  bool Alternation(TNfa::TPiece& out, int depth) {
    if (depth > kMaxDepth) return false;
    if (!Sequence(out, depth)) return false;
    while (!AtEnd() && Peek() == '|') {
      ++mAt;
      TNfa::TPiece other{};
      if (!Sequence(other, depth)) return false;
      TNfa::TPiece either{mNfa.Add(), mNfa.Add()};
      mNfa.Link(either.start, out.start);
      mNfa.Link(either.start, other.start);
      mNfa.Link(out.end, either.end);
      mNfa.Link(other.end, either.end);
      out = either;
    }
    return true;
  }

  bool Sequence(TNfa::TPiece& out, int depth) {
    out = mNfa.Empty();
    while (!AtEnd() && Peek() != '|' && Peek() != ')') {
      if (depth == 0 && Peek() == '$' && mAt + 1 == mPattern.size()) {
        ++mAt;
        break;
      }
      TNfa::TPiece part{};
      if (!Repeat(part, depth)) return false;
      mNfa.Link(out.end, part.start);
      out.end = part.end;
    }
    return true;
  }

  bool Repeat(TNfa::TPiece& out, int depth) {
    const size_t atomAt = mAt;
    if (!Atom(out, depth)) return false;
    const size_t atomEnd = mAt;
    while (!AtEnd() && (Peek() == '*' || Peek() == '+' || Peek() == '?' || Peek() == '{')) {
      // An interval repeats the atom read again from its text, so only one written directly
      // after the atom is taken.
      if (Peek() == '{') {
        if (mAt != atomEnd || !Interval(out, atomAt, atomEnd, depth)) return false;
      } else {
        out = Repeated(out, mPattern[mAt++]);
      }
    }
    return true;
  }

  // The piece repeated by '*', '+' or '?'.
  TNfa::TPiece Repeated(TNfa::TPiece piece, char how) {
    TNfa::TPiece around{mNfa.Add(), mNfa.Add()};
    mNfa.Link(around.start, piece.start);
    mNfa.Link(piece.end, around.end);
    if (how != '+') mNfa.Link(around.start, around.end);
    if (how != '?') mNfa.Link(piece.end, piece.start);
    return around;
  }

  // {m}, {m,} or {m,n} after the atom at atomAt (out holds its first copy).
  bool Interval(TNfa::TPiece& out, size_t atomAt, size_t atomEnd, int depth) {
    size_t end = mPattern.find('}', mAt);
    if (end == std::string_view::npos) return false;
    std::string_view inside = mPattern.substr(mAt + 1, end - mAt - 1);
    size_t comma = inside.find(',');
    auto number = [](std::string_view digits, int& value) {
      if (digits.empty() || digits.size() > 3) return false;
      value = 0;
      for (char d : digits) {
        if (d < '0' || d > '9') return false;
        value = value * 10 + (d - '0');
      }
      return true;
    };
    int least = 0, most = -1;
    if (!number(inside.substr(0, comma), least)) return false;
    if (comma == std::string_view::npos)
      most = least;
    else if (comma + 1 < inside.size() && !number(inside.substr(comma + 1), most))
      return false;
    if ((most >= 0 && most < least) || least > 255 || most > 255) return false;
    const size_t after = end + 1;
    // Copies of the atom: least of them, then most - least optional ones or one repeated.
    auto copy = [&](TNfa::TPiece& piece) {
      mAt = atomAt;
      bool ok = Atom(piece, depth) && mAt == atomEnd;
      return ok && mNfa.states.size() <= kMaxNfaStates;
    };
    TNfa::TPiece whole = mNfa.Empty();
    auto append = [&](TNfa::TPiece piece) {
      mNfa.Link(whole.end, piece.start);
      whole.end = piece.end;
    };
    for (int k = 0; k < least; ++k) {
      TNfa::TPiece piece = out;
      if (k > 0 && !copy(piece)) return false;
      append(piece);
    }
    int optional = most < 0 ? 1 : most - least;
    for (int k = 0; k < optional; ++k) {
      TNfa::TPiece piece = out;
      if ((least > 0 || k > 0) && !copy(piece)) return false;
      append(Repeated(piece, most < 0 ? '*' : '?'));
    }
    mAt = after;
    out = whole;
    return true;
  }

  bool Atom(TNfa::TPiece& out, int depth) {
    unsigned char c = static_cast<unsigned char>(Peek());
    if (c == '(') {
      ++mAt;
      if (!Alternation(out, depth + 1) || AtEnd() || Peek() != ')') return false;
      ++mAt;
      return true;
    }
    if (c == '[') return Bracket(out);
    if (c == '.') {
      ++mAt;
      return OneCharacter(".", out);
    }
    if (c == '\\') {
      if (mAt + 1 >= mPattern.size()) return false;
      unsigned char e = static_cast<unsigned char>(mPattern[mAt + 1]);
      // Only a quoted punctuation mark stands for itself; the library gives letters, digits
      // and a few marks meanings of their own.
      if (e >= kBytesLimit || !std::ispunct(e) || std::strchr("<>'`", e)) return false;
      mAt += 2;
      return Literal(e, out);
    }
    if (c == 0 || c >= kBytesLimit || std::strchr("*+?{}^$", c)) return false;
    ++mAt;
    return Literal(c, out);
  }

  bool Bracket(TNfa::TPiece& out) {
    size_t end = mAt + 1;
    if (end < mPattern.size() && mPattern[end] == '^') ++end;
    if (end < mPattern.size() && mPattern[end] == ']') ++end;
    while (end < mPattern.size() && mPattern[end] != ']') {
      unsigned char c = static_cast<unsigned char>(mPattern[end]);
      if (c == 0 || c >= kBytesLimit) return false;
      if (c == '[' && end + 1 < mPattern.size() && std::strchr(":.=", mPattern[end + 1]))
        return false;
      ++end;
    }
    if (end >= mPattern.size()) return false;
    std::string expression(mPattern.substr(mAt, end + 1 - mAt));
    mAt = end + 1;
    return OneCharacter(expression, out);
  }

  bool OneCharacter(const std::string& expression, TNfa::TPiece& out) {
    TByteSet bytes;
    if (!BytesMatchedBy(expression, bytes)) return false;
    out = mNfa.OnBytes(bytes);
    return true;
  }

  bool Literal(unsigned char c, TNfa::TPiece& out) {
    TByteSet bytes;
    bytes[c] = true;
    out = mNfa.OnBytes(bytes);
    return true;
  }

  static constexpr unsigned kBytesLimit = CifTextAutomaton::kBytes;
  std::string_view mPattern;
  size_t mAt = 0;
  TNfa& mNfa;
};

// The states reachable from set along empty edges, set included, sorted.
std::vector<int> Closure(const TNfa& nfa, std::vector<int> set) {
  std::vector<char> in(nfa.states.size(), 0);
  for (int s : set) in[static_cast<size_t>(s)] = 1;
  for (size_t k = 0; k < set.size(); ++k)
    for (int t : nfa.states[static_cast<size_t>(set[k])].empty)
      if (!in[static_cast<size_t>(t)]) {
        in[static_cast<size_t>(t)] = 1;
        set.push_back(t);
      }
  std::sort(set.begin(), set.end());
  return set;
}

}  // namespace

bool CifTextAutomaton::Build(std::string_view pattern) {
  mNext.clear();
  mFinal.clear();
  if (pattern.size() > kMaxPattern) return false;
  TNfa nfa;
  TNfa::TPiece whole{};
  if (!TParser(pattern, nfa).Parse(whole)) return false;
  // Subset construction: each state of the automaton is a set of the other's states.
  std::map<std::vector<int>, int32_t> known;
  std::vector<std::vector<int>> sets{Closure(nfa, {whole.start})};
  known.emplace(sets[0], 0);
  std::vector<int32_t> next;
  std::vector<char> final;
  for (size_t k = 0; k < sets.size(); ++k) {
    if (sets.size() > kMaxStates) return false;
    next.resize((k + 1) * kBytes, -1);
    final.push_back(std::binary_search(sets[k].begin(), sets[k].end(), whole.end) ? 1 : 0);
    for (unsigned b = 1; b < kBytes; ++b) {
      std::vector<int> moved;
      for (int s : sets[k]) {
        const TNfa::TState& state = nfa.states[static_cast<size_t>(s)];
        if (state.next >= 0 && state.bytes[b]) moved.push_back(state.next);
      }
      if (moved.empty()) continue;
      std::vector<int> target = Closure(nfa, std::move(moved));
      auto found = known.find(target);
      int32_t index;
      if (found != known.end()) {
        index = found->second;
      } else {
        index = static_cast<int32_t>(sets.size());
        known.emplace(target, index);
        sets.push_back(std::move(target));
      }
      next[k * kBytes + b] = index;
    }
  }
  mNext = std::move(next);
  mFinal = std::move(final);
  return true;
}
