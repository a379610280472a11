// Values of the built-ins against numpy and scipy (tests/data/script/builtin_cases.txt, written by
// tools/make_builtin_cases.py). Each case runs as a script that makes the fixtures, evaluates the
// expression and prints every element that differs from the reference by more than single
// precision allows (a relative 1e-5, at least 1e-5 absolute). Statements that an expression
// needs first stand before it, each followed by " | ".
#include "ScriptTestSupport.h"

#include <gtest/gtest.h>

#include "numeric/RandomNumbers.h"

#include <algorithm>
#include <cmath>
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
  return "qd = " + part + " - (" + reference + ")\nqt = 1e-5 * (1 + abs(" + reference + "))\nif (qd*qd <= qt*qt) qd = 0\nelse print(\"bad " +
         where + " \" + " + part + ")\n";
}

std::string ScriptOf(const TCase& c) {
  std::string s =
      "image a = exprsize(3, 2, icol - 1.5*irow + 0.25)\nimage b = exprsize(3, 2, 0.5*icol + irow + 0.5)\n"
      "image c = complex(a, b)\nimage3d v = exprsize3(2, 2, 2, icol + 2*irow + 4*iplane - 3.5)\n"
      "number qd, qt\n";
  // Statements before the expression are separated from it by " | ".
  std::string expression = c.expression;
  for (std::size_t bar; (bar = expression.find(" | ")) != std::string::npos;) {
    s += expression.substr(0, bar) + "\n";
    expression.erase(0, bar + 3);
  }
  switch (c.kind) {
    case 'n': s += "number r = " + expression + "\n"; break;
    case 'c': s += "complexnumber r = " + expression + "\n"; break;
    case 'i': s += "image r = " + expression + "\nif (getwidth(r) != " + std::to_string(c.width) + ") print(\"bad size\")\n"; break;
    default: s += "image3d r = " + expression + "\n"; break;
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


// The largest distance between the empirical distribution of the logged values and the model's.
double KolmogorovSmirnov(const std::string& log, double (*cdf)(double)) {
  std::vector<double> values;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) values.push_back(std::stod(line));
  std::sort(values.begin(), values.end());
  double largest = 0;
  const double n = static_cast<double>(values.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    const double f = cdf(values[i]);
    largest = std::max({largest, f - static_cast<double>(i) / n, static_cast<double>(i + 1) / n - f});
  }
  return largest;
}

// 10^4 draws of each generator, with a fixed seed: the Kolmogorov-Smirnov statistic stays below
// its 1 % critical value 1.63/sqrt(n).
TEST(BuiltinCases, RandomNumbersFollowTheirDistributions) {
  constexpr int kDraws = 10000;
  const double critical = 1.63 / std::sqrt(static_cast<double>(kDraws));
  SeedRandomNumberGenerator(12345);
  const TScriptOutcome uniform = RunCaptured(
      "image r = exprsize(100, 100, 0)\nr = random(2)\nnumber x, y\nfor (y = 0; y < 100; y++) for (x = 0; x < 100; x++) "
      "print(getpixel(r, x, y))");
  ASSERT_TRUE(uniform.messages.empty()) << uniform.messages.front();
  EXPECT_LT(KolmogorovSmirnov(uniform.log, [](double v) { return std::clamp(v / 2, 0.0, 1.0); }), critical);
  const TScriptOutcome normal = RunCaptured("number i\nfor (i = 0; i < 10000; i++) print(gaussianrandom())");
  ASSERT_TRUE(normal.messages.empty()) << normal.messages.front();
  EXPECT_LT(KolmogorovSmirnov(normal.log, [](double v) { return 0.5 * std::erfc(-v / std::sqrt(2.0)); }), critical);
}

}  // namespace
