#pragma once
// Lookup tables a dictionary block keeps for the checks of the blocks read against it: the
// item_linked relations both ways, the enumerations and ranges by item name, the compiled
// regular expression of every value type, and the ancestor lists already walked. They are
// built from the dictionary's categories once it is complete, and dropped whenever it is
// refined again or emptied.

#include <regex.h>

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "cif/CifTextAutomaton.h"

class CifDataBlock;

struct CifCompiledConstruct {
  CifCompiledConstruct() = default;
  CifCompiledConstruct(const CifCompiledConstruct&) = delete;
  CifCompiledConstruct& operator=(const CifCompiledConstruct&) = delete;
  ~CifCompiledConstruct() {
    if (compiled) regfree(&expression);
  }
  regex_t expression{};
  bool compiled = false;
  // Decides most values without the library's matcher; those it does not accept go to it.
  CifTextAutomaton automaton;
};

struct CifItemRange {
  bool hasMinimum = false;
  bool hasMaximum = false;
  double minimum = -1999999999.0;
  double maximum = 1999999999.0;
};

struct CifDictionaryIndex {
  using NameLists = std::unordered_map<std::string, std::vector<std::string>>;
  bool hasLinks = false;
  NameLists parentsOf;   // lower-cased child name -> parent names as written, in row order
  NameLists childrenOf;  // lower-cased parent name -> child names as written
  NameLists parentsOfExact;  // child name as written -> parent names as written
  bool hasEnumerations = false;
  NameLists enumerations;  // lower-cased item name -> allowed values, blanks removed
  bool hasRanges = false;
  std::unordered_map<std::string, std::vector<CifItemRange>> ranges;
  // item_dependent: item name as written -> dependent names, in row order.
  NameLists dependentsOf;
  // item_related: lower-cased item name -> (related name, function code), in row order.
  std::unordered_map<std::string, std::vector<std::pair<std::string, std::string>>> relatedOf;
  std::vector<std::unique_ptr<CifCompiledConstruct>> constructs;
  std::vector<char> constructTried;
  std::unordered_map<std::string, std::vector<std::string>> ancestors;  // lower-cased name ->
                                                                        // lower-cased ancestors
  std::unordered_map<std::string, std::vector<std::string>> descendants;

  void Build(const CifDataBlock& dictionary);
};

// What the checks of one column's values take from the dictionary, looked up once for all of
// them: its value type's expression, and the enumerations and ranges of its item and of the
// item's ancestors, in the order they are tried.
struct CifColumnCheck {
  bool typeKnown = false;
  int construct = -1;
  const CifCompiledConstruct* compiled = nullptr;
  std::vector<const std::vector<std::string>*> enumerations;
  std::vector<const std::vector<CifItemRange>*> ranges;
};

std::string CifLowerName(std::string_view text);
