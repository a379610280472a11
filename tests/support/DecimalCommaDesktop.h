#pragma once
// For the tests that start a program in a desktop language that writes a decimal comma: the
// ctest entries named DecimalCommaDesktop* make de_DE.UTF-8 and fr_FR.UTF-8 with localedef into a
// folder of their own (LOCPATH), set LANG and LC_ALL to one of them and QRVS_DECIMAL_COMMA_DESKTOP.

#include <langinfo.h>
#include <locale.h>

#include <clocale>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

namespace qrvs::test_support {

// The decimal mark of the locale the environment names (LC_ALL, LC_NUMERIC, LANG), as the C
// library would put it in force; empty when that locale cannot be loaded.
inline std::string EnvironmentDecimalMark() {
  const locale_t session = newlocale(LC_NUMERIC_MASK, "", nullptr);
  if (session == nullptr) return {};
  const std::string mark = nl_langinfo_l(RADIXCHAR, session);
  freelocale(session);
  return mark;
}

// What `run` returns, run with the C locale in force (the session's locale put back after).
template <typename F>
auto InTheCLocale(const F& run) {
  const std::string session = std::setlocale(LC_ALL, nullptr);
  std::setlocale(LC_ALL, "C");
  const auto result = run();
  std::setlocale(LC_ALL, session.c_str());
  return result;
}

// Nothing when the two texts are the same; else their first line that differs, numbered.
inline std::string FirstDifferingLine(const std::string& a, const std::string& b) {
  if (a == b) return {};
  std::size_t start = 0;
  for (int line = 1;; ++line) {
    const std::size_t endA = a.find('\n', start), endB = b.find('\n', start);
    const std::string lineA = a.substr(start, endA == std::string::npos ? std::string::npos : endA - start);
    const std::string lineB = b.substr(start, endB == std::string::npos ? std::string::npos : endB - start);
    if (lineA != lineB || endA != endB || endA == std::string::npos)
      return "line " + std::to_string(line) + ": \"" + lineA + "\" against \"" + lineB + "\"";
    start = endA + 1;
  }
}

// Skips the test unless the run asked for such a session; fails when the session asked for is
// not one (the locale was not made, or writes a point).
#define QRVS_REQUIRE_DECIMAL_COMMA_DESKTOP()                                                                   \
  do {                                                                                                         \
    if (std::getenv("QRVS_DECIMAL_COMMA_DESKTOP") == nullptr)                                                  \
      GTEST_SKIP() << "run by the ctest entries DecimalCommaDesktop*";                                         \
    ASSERT_EQ(::qrvs::test_support::EnvironmentDecimalMark(), ",")                                             \
        << "LC_ALL=" << (std::getenv("LC_ALL") ? std::getenv("LC_ALL") : "") << " is no decimal-comma locale"; \
  } while (false)

}  // namespace qrvs::test_support
