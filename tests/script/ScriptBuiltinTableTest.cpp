// The table of built-ins: its order and size, lookups, help listings, and every row called with
// arguments of every kind.
#include "ScriptTestSupport.h"

#include "script/BuiltinTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

namespace {

using qrvs::script::BuiltinFunctions;
using qrvs::script::internal_func;

// Each row is compared with the one before it, so a single pass proves the order of the whole
// table and gathers the names that have two rows.
TEST(BuiltinTable, RowsAreByteSortedWithTheirDoubledNames) {
  const auto& table = BuiltinFunctions();
  // The count is exact. A new row changes it here and in the line count of the full help listing
  // below.
  EXPECT_EQ(table.size(), 394u);
  std::set<qrvs::script::BuiltinHandler> handlers;
  std::vector<std::string> doubled;
  for (std::size_t i = 0; i < table.size(); ++i) {
    const auto& row = table[i];
    EXPECT_GE(row.name.size(), 2u);
    EXPECT_LE(row.name.size(), 32u);
    EXPECT_TRUE(std::all_of(row.name.begin(), row.name.end(),
                            [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }))
        << row.name;
    EXPECT_FALSE(row.help.empty()) << row.name;
    if (i > 0) {
      // Equal neighbours are allowed because doubled names stand side by side; each equal pair
      // adds one entry to the list.
      EXPECT_LE(table[i - 1].name, row.name);
      if (table[i - 1].name == row.name) doubled.emplace_back(row.name);
    }
  }
  EXPECT_EQ(doubled, (std::vector<std::string>{"graph", "graphxy", "sphericalbesselj", "sphericalbessely"}));
  // The first of two rows documents the one-image (image-size) form.
  const int graph = internal_func("graph");
  // The index is used on the table next, so a failed lookup, -1, has to end the test here.
  ASSERT_GE(graph, 0);
  EXPECT_EQ(table[graph].help.substr(0, 26), "void Graph(compleximage xy");
  // The same name in the following row shows that the lookup gave the first of the pair.
  EXPECT_EQ(table[graph + 1].name, "graph");
}

// Stored names are lower case, so a mixed-case spelling is found only if the lookup folds it
// first.
TEST(BuiltinTable, LookupIgnoresCaseAndFindsTheFirstRow) {
  const auto& table = BuiltinFunctions();
  for (const char* name : {"CreateImage", "createimage", "CREATEIMAGE"})
    EXPECT_EQ(table.at(internal_func(name)).name, "createimage") << name;
  EXPECT_EQ(internal_func("nosuchfunction"), -1);
  EXPECT_EQ(internal_func(""), -1);
  EXPECT_EQ(table.at(internal_func("BesselJ")).name, "besselj");
  // Both rows share one name, so the help text is what tells which of them was found.
  EXPECT_EQ(table.at(internal_func("sphericalbessely")).help, "image SphericalBesselY(number n, number sizeOfImage, number rmin, number rmax )");
}

TEST(BuiltinTable, HelpListsAndDescribes) {
  // A bare word and a quoted string both work as the argument, in either case of letters. For a
  // doubled name only the first row's help is printed.
  static constexpr TLogCase kCases[] = {
      {"help wf*", "wf\nImage WF(Image theImage [number strength=1.0])\n\tEquivalent to WienerFilter. See WienerFilter\n"},
      {"help graph",
       "void Graph(compleximage xy [, string unitx = pixels] [, string unity = pixels][ , string windowname = "
       "untitled])\n\tGraphs y vs x, x in real part, y in complex part\n"},
      {"help(\"besselJ\")", "number BesselJ(number n, number arg) or image BesselJ(number n, number sizeOfImage, number rmin, number rmax)\n"},
      {"help(\"print\")",
       "void Print(string...)\n\tWrites a string to the log window. Nunbers are converted to strings\n\tExample "
       "Print(\"Value of x = \"+x)\n\tEach Print statement gets a linefeed\n"},
      {"help(\"zzz\")", "No matching Function Names\n"},
      {"help(3)", "Syntax: help function\n\tUse of wild card is allowed as in  help func* or help * \n"},
  };
  ExpectLogs(kCases, std::size(kCases));
  const TScriptOutcome all = RunCaptured("help *");
  // One line for each of the 394 rows, doubled names included, plus two further lines.
  EXPECT_EQ(std::count(all.log.begin(), all.log.end(), '\n'), 2 + 394);
  EXPECT_NE(all.log.find("\n\tsphericalbessely\n\tsphericalbessely\n"), std::string::npos);
  // A class name lists that class's member functions instead of describing a built-in.
  const TScriptOutcome members = RunCaptured("help image");
  EXPECT_EQ(members.log.rfind("Available Image Member Functions:", 0), 0u) << members.log;
}

TEST(BuiltinTable, RowsWithoutHandlersSayWhy) {
  // The first call fails inside try, so its text never reaches the messages; the second is
  // uncaught and leaves exactly one.
  const TScriptOutcome later = RunCaptured("number x\ntry { x = fitcircle(1) } catch { print(\"caught\") }\nfitcircle()");
  EXPECT_EQ(later.log, "caught\n");
  EXPECT_EQ(later.messages, std::vector<std::string>{"The function fitcircle is not yet implemented"});
}

// Every row with no arguments, with one argument of each kind, and with one argument too many:
// a value, a thrown text or a stop, never a crash, a hang or a leak.
TEST(BuiltinTable, EveryRowSurvivesEveryKindOfArgument) {
  // The empty entry makes a call with no arguments, and noimage is a variable declared without any
  // pixels.
  static const char* const kArguments[] = {
      "",  "1", "-2.5", "complex(1, 2)", "\"text\"", "img", "cimg", "vol", "noimage", "img, img",
      "img, 1, 2", "1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12",
  };
  // The set merges doubled names, since a script can only call by name.
  std::set<std::string> names;
  for (const auto& row : BuiltinFunctions()) names.insert(std::string(row.name));
  for (const std::string& name : names) {
    // exit ends the run; the dialogs and key readers have no windows here either.
    if (name == "exit" || name == "delay") continue;
    for (const char* arguments : kArguments) {
      SCOPED_TRACE(name + "(" + arguments + ")");
      // Each call gets freshly made images, so a built-in that alters its argument cannot affect
      // the next case.
      const std::string script =
          "image img := exprsize(4, 3, icol + irow)\nimage cimg := complex(img, img)\n"
          "image3d vol := exprsize3(2, 2, 2, 1)\nimage noimage\n" + name + "(" + arguments + ")\n";
      const TScriptOutcome outcome = RunCaptured(script);
      // Only the status is checked, because an error message is as acceptable as a result.
      EXPECT_GE(outcome.status, 0);
    }
  }
}

}  // namespace
