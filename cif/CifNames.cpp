/*
 * Builds full item names, takes the subscripts off a name and prints title rules; the functions
 * share no state.
 */
#include "cif/CifNames.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int JoinCategoryItemName(const CifString& category, const CifString& item, CifString* result) {
  if (!result) return 0;
  // Built apart from result, so result may be the same object as category or item.
  CifString joined("_", 1);
  joined += category.View();
  joined += ".";
  joined += item.View();
  *result = joined;
  return 1;
}

int JoinCategoryItemName(const char* category, const char* item, CifString* result) {
  if (!category || !item || !result) return 0;
  std::string joined = std::string("_") + category + "." + item;
  result->Assign(joined);
  return 1;
}

void GetDataItemIndexes(const CifString& name, std::vector<int>* indexes, CifString* bareName) {
  if (indexes) indexes->clear();
  std::string_view text = name.View();
  size_t first = text.size() > 1 ? text.find('[', 1) : std::string_view::npos;
  if (bareName) bareName->Assign(first == std::string_view::npos ? text : text.substr(0, first));
  if (!indexes || first == std::string_view::npos) return;
  std::string copy(text);
  for (size_t at = first; at != std::string::npos; at = copy.find('[', at + 1)) {
    errno = 0;
    long n = std::strtol(copy.c_str() + at + 1, nullptr, 10);
    // A subscript outside the int range becomes 0, as does one without digits: [x] gives 0.
    if (errno == ERANGE || n > INT_MAX || n < INT_MIN) n = 0;
    indexes->push_back(static_cast<int>(n));
  }
}

void PrintLine(const char* title) {
  size_t length = title ? std::strlen(title) : 0;
  // The sides share what the title leaves of 80 columns: 10 characters give 35 dashes on each
  // side, 80 or more give none.
  size_t half = length >= 80 ? 0 : (80 - length) / 2;
  std::string dashes(half, '-');
  if (length > 0)
    std::printf("\n%s %s %s\n\n", dashes.c_str(), title, dashes.c_str());
  else
    std::printf("\n%s%s\n\n", dashes.c_str(), dashes.c_str());
}
