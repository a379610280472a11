#include <gtest/gtest.h>
#include <regex.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "cif/CifFile.h"
#include "cif/CifTextAutomaton.h"
#include "platform/Resources.h"

namespace {

// Whether the C library matches the whole text, as the value check asks it.
bool LibraryMatchesWhole(const regex_t& expression, const std::string& text) {
  regmatch_t match[1];
  return regexec(&expression, text.c_str(), 1, match, 0) == 0 && match[0].rm_so == 0 &&
         match[0].rm_eo == static_cast<regoff_t>(text.size());
}

// Texts for a pattern: fixed ones, and seeded random strings over its own characters and a few
// others, short enough that many of them match.
std::vector<std::string> TextsFor(const std::string& pattern) {
  std::vector<std::string> texts = {"",    "0",     "12",    "-1.5",   "1.5(3)",  "1e-9",
                                    "A",   "ab",    "_a.b",  "x y",    "a\tb",    "a\nb",
                                    "[]",  "\\",    "2024-01-31", "C12", "1_555", "1.2.3.4",
                                    "(A)", "UG(MSE)X", "a,b", ".",   "..",     "1-2"};
  std::string alphabet = pattern + "09aZ_.-+ \t\n()[]";
  std::uint64_t state = 99;
  for (int k = 0; k < 400; ++k) {
    std::string text;
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    size_t length = (state >> 40) % 8;
    for (size_t i = 0; i < length; ++i) {
      state = state * 6364136223846793005ull + 1442695040888963407ull;
      text += alphabet[(state >> 33) % alphabet.size()];
    }
    texts.push_back(text);
  }
  return texts;
}

// The expressions of every value type of the bundled dictionaries.
std::vector<std::string> BundledConstructs() {
  CifFile file;
  file.useCache = false;
  std::filesystem::path resources = platform::ResourceDirectory();
  file.ReadFile((resources / "ddl_core").c_str(), nullptr, 0);
  file.ReadFile((resources / "cif_mm.dic").c_str(), file.dataBlocks[0].datablockName.Text(), 0);
  std::vector<std::string> out;
  for (CifDataBlock& block : file.dataBlocks)
    for (const CifString& construct : block.constructs)
      if (!construct.Empty()) out.emplace_back(construct.Text());
  return out;
}

// Whether the automaton of pattern, when it is built, accepts exactly the texts the library
// matches whole; false when it is not built.
bool BuildsAndAgrees(const std::string& pattern) {
  regex_t expression;
  if (regcomp(&expression, pattern.c_str(), REG_EXTENDED) != 0) return false;
  CifTextAutomaton automaton;
  bool built = automaton.Build(pattern);
  if (built) {
    for (const std::string& text : TextsFor(pattern))
      EXPECT_EQ(automaton.Accepts(text), LibraryMatchesWhole(expression, text))
          << "pattern " << pattern << " text '" << text << "'";
    // Bytes the automaton leaves to the library.
    EXPECT_FALSE(automaton.Accepts(std::string("a\0b", 3)));
    EXPECT_FALSE(automaton.Accepts("\xc3\xa9"));
  }
  regfree(&expression);
  return built;
}

TEST(CifTextAutomaton, DecidesWholeTextsAsTheLibraryDoes) {
  std::vector<std::string> bundled = BundledConstructs();
  ASSERT_GE(bundled.size(), 20u);
  // Every bundled type is decided but three: an encoded section (a quoted line end) and two
  // matrices of numbers, which grow past the bounds.
  int refused = 0;
  for (const std::string& pattern : bundled) refused += BuildsAndAgrees(pattern) ? 0 : 1;
  EXPECT_EQ(refused, 3);
  for (const char* pattern : {"[]a]+", "[^]a]*", "[a-]?b", "(a|)+b", "()x", "(a|b|)*c?", "a**",
                              "(ab)+?", "\\.\\(x\\)", ".?.?.?", "x(y(z(w)*)+)?", "[.][^.]",
                              "[0-9]{2}", "a{0}b", "(ab){1,3}", "a{2,}", "(a|b){0,2}c*",
                              "^a|b", "a|b$", "^(a|b)*$", "a{2}*"})
    EXPECT_TRUE(BuildsAndAgrees(pattern)) << pattern;
  // Anchors inside, back-references, classes and word escapes are left to the library.
  for (const char* pattern : {"(^a)", "a$b", "(a$)", "a{,2}", "a{2}{3}", "(a)\\1", "\\w+",
                              "[[:digit:]]+", "\\<a", "*a", "a)"}) {
    CifTextAutomaton automaton;
    EXPECT_FALSE(automaton.Build(pattern)) << pattern;
    EXPECT_FALSE(automaton.Ready());
    EXPECT_FALSE(automaton.Accepts("a"));
  }
}

TEST(CifTextAutomaton, RefusesExpressionsTooLargeToBuild) {
  // Deep nesting and an automaton of very many states are left to the library.
  CifTextAutomaton automaton;
  EXPECT_FALSE(automaton.Build(std::string(200, '(') + "a" + std::string(200, ')')));
  std::string wide;
  for (int k = 0; k < 12; ++k) wide += "(a|b)*a(a|b)(a|b)(a|b)(a|b)(a|b)(a|b)(a|b)(a|b)(a|b)";
  EXPECT_FALSE(automaton.Build(wide));
  EXPECT_TRUE(automaton.Build("(a|b)*a(a|b)(a|b)"));
  EXPECT_TRUE(automaton.Accepts("babb"));
  EXPECT_FALSE(automaton.Accepts("bbab"));
}

}  // namespace
