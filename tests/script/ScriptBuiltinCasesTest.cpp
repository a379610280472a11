// Values of the built-ins against numpy and scipy (tests/data/script/builtin_cases.txt, written by
// tools/make_builtin_cases.py). Each case runs as a script that makes the fixtures, evaluates the
// expression and prints every element that differs from the reference by more than single
// precision allows (a relative 1e-5, at least 1e-5 absolute).
#include "ScriptTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct TCase {
  std::string expression;
  char kind = 'n';
  int width = 1, height = 1, depth = 1;
  std::vector<std::string> values;  // real and imaginary part of each element
};

std::vector<TCase> ReadCases() {
  std::ifstream file(std::string(QRVS_TEST_DATA_DIR) + "/script/builtin_cases.txt");
  std::vector<TCase> cases;
  std::string line;
  while (std::getline(file, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    TCase c;
    std::string kind, shape, values;
    std::getline(fields, c.expression, '\t');
    std::getline(fields, kind, '\t');
    std::getline(fields, shape, '\t');
    std::getline(fields, values, '\t');
    c.kind = kind.at(0);
    std::istringstream(shape) >> c.width >> c.height >> c.depth;
    std::istringstream numbers(values);
    for (std::string v; numbers >> v;) c.values.push_back(v);
    cases.push_back(std::move(c));
  }
  return cases;
}

// Script lines that print "bad <element>" when the part differs from the reference.
std::string Check(const std::string& part, const std::string& reference, const std::string& where) {
  if (reference == "nan") return "if (" + part + " == " + part + ") print(\"bad " + where + " \" + " + part + ")\n";
  return "d = " + part + " - (" + reference + ")\nt = 1e-5 * (1 + abs(" + reference + "))\nif (d*d <= t*t) d = 0\nelse print(\"bad " +
         where + " \" + " + part + ")\n";
}

std::string ScriptOf(const TCase& c) {
  std::string s =
      "image a = exprsize(3, 2, icol - 1.5*irow + 0.25)\nimage b = exprsize(3, 2, 0.5*icol + irow + 0.5)\n"
      "image c = complex(a, b)\nimage3d v = exprsize3(2, 2, 2, icol + 2*irow + 4*iplane - 3.5)\n"
      "number d, t\n";
  switch (c.kind) {
    case 'n': s += "number r = " + c.expression + "\n"; break;
    case 'c': s += "complexnumber r = " + c.expression + "\n"; break;
    case 'i': s += "image r = " + c.expression + "\nif (getwidth(r) != " + std::to_string(c.width) + ") print(\"bad size\")\n"; break;
    default: s += "image3d r = " + c.expression + "\n"; break;
  }
  std::size_t n = 0;
  for (int z = 0; z < c.depth; ++z)
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x, n += 2) {
        std::string element = "r";
        if (c.kind == 'i') element = "getpixel(r, " + std::to_string(x) + ", " + std::to_string(y) + ")";
        if (c.kind == 'v') element = "r[" + std::to_string(y) + ", " + std::to_string(x) + ", " + std::to_string(z) + "]";
        const std::string where = std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(z);
        s += Check("real(" + element + ")", c.values.at(n), where + " re");
        if (c.kind != 'n') s += Check("imaginary(" + element + ")", c.values.at(n + 1), where + " im");
      }
  return s;
}

TEST(BuiltinCases, ValuesAgreeWithNumpyAndScipy) {
  const std::vector<TCase> cases = ReadCases();
  ASSERT_GT(cases.size(), 100u);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.expression);
    const TScriptOutcome outcome = RunCaptured(ScriptOf(c));
    EXPECT_EQ(outcome.log, "");
    EXPECT_TRUE(outcome.messages.empty()) << outcome.messages.front();
  }
}

}  // namespace
