// Random expressions against their values in IEEE single precision, computed independently by
// tools/make_expression_cases.py with numpy.float32: every result must be the same float.
#include "ScriptTestSupport.h"

#include <fstream>
#include <string>

TEST(ScriptArithmetic, RandomExpressionsAreBitEqualToSinglePrecision) {
  std::ifstream in(std::string(QRVS_TEST_DATA_DIR) + "/script/expression_cases.txt");
  ASSERT_TRUE(in) << "missing expression_cases.txt";
  std::string script;
  std::vector<std::string> expressions;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const auto tab = line.find('\t');
    ASSERT_NE(tab, std::string::npos);
    const std::string expression = line.substr(0, tab);
    const std::string value = line.substr(tab + 1);
    // 9 significant digits give back the same float, so == compares the bits.
    script += "result((" + expression + ") == " + value + ")\n";
    expressions.push_back(line);
  }
  ASSERT_EQ(expressions.size(), 500u);
  const TScriptOutcome outcome = RunCaptured(script);
  EXPECT_TRUE(outcome.messages.empty()) << outcome.messages.front();
  ASSERT_EQ(outcome.log.size(), expressions.size());
  for (std::size_t i = 0; i < expressions.size(); ++i)
    EXPECT_EQ(outcome.log[i], '1') << expressions[i];
}
