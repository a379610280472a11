// Whole scripts against the log they write: precedence, values and their operators, statements,
// functions and the errors with their lines.
#include "ScriptTestSupport.h"

#include <gtest/gtest.h>

#include <array>

namespace {


// Runs short scripts and compares what each leaves behind: the text of its log, its messages and
// the status it answers. Tables that only need a log go through ExpectLogs, tables that also name
// a message go through ExpectErrors, and the tests that build a script or look at part of a result
// call RunCaptured themselves. A run that completes answers 1 and one stopped by an error answers
// 0, while a thrown text that nothing catches still ends with 1. Scripts declare the variables
// they use, and one case relies on x being undefined, so nothing may carry over between runs.
TEST(ScriptExpressions, PrecedenceAndPower) {
  // Power binds tighter than the sign before it and groups from the right: -2**2 is -(2**2) = -4,
  // and 2**3**2 is 2**9 = 512. The remainder drops the fractions of both operands first, so 7.9 %
  // 3.9 is 7 % 3 = 1, and it takes the sign of the left one. Truth drops the fraction too: 0.5
  // counts as false, which makes !0.5 equal 1 and 0.5 && 1 equal 0, while 1.9 counts as true.
  static constexpr TLogCase kCases[] = {
      {"print(-2**2)", "-4\n"},
      {"print(2**-1)", "0.500000\n"},
      {"print(2**3**2)", "512\n"},
      {"print((-2)**2)", "4\n"},
      {"print(1 + 2 * 3)", "7\n"},
      {"print((1 + 2) * 3)", "9\n"},
      {"print(10 - 4 - 3)", "3\n"},
      {"print(7 % 3)", "1\n"},
      {"print(-7 % 3)", "-1\n"},
      {"print(7.9 % 3.9)", "1\n"},
      // Beyond 32 bits the remainder still is one: 2⁴⁰ = 7 · 157073089682 + 2.
      {"print(1099511627776 % 7)", "2\n"},
      {"print(-1099511627776 % 7)", "-2\n"},
      {"print(2147483648 % 7)", "2\n"},
      {"print(5 % 3e9)", "5\n"},
      {"print(5 % 1e30)", "5\n"},
      {"print(!0.5)", "1\n"},
      {"print(!3)", "0\n"},
      {"print(!2)", "0\n"},
      {"print(!0)", "1\n"},
      {"print(0.5 && 1)", "0\n"},
      {"print(1.9 || 0)", "1\n"},
      {"print(1 ? 2 : 3)", "2\n"},
      {"print(0 ? 2 : 0 ? 4 : 5)", "5\n"},
      {"print(1e-3)", "0.001000\n"},
      {"print(.5)", "0.500000\n"},
      {"print('A')", "65\n"},
      {"print(1 < 2)", "1\n"},
      {"print(2 <= 1)", "0\n"},
  };
  ExpectLogs(kCases, std::size(kCases));
}

// One comparison per expression is the rule, so the second < is a syntax error instead of
// comparing the 1 from 1 < 2 with 3. Nothing is printed as a result; the run answers 0 with a
// single message.
TEST(ScriptExpressions, ChainedComparisonStopsAtTheSecondOperator) {
  const TScriptOutcome outcome = RunCaptured("print(1 < 2 < 3)");
  EXPECT_EQ(outcome.status, 0);
  // An ASSERT, because the next line indexes the first message and must not run on an empty list.
  ASSERT_EQ(outcome.messages.size(), 1u);
  // Searching backwards from position 0 can only match at the very start, so this is a test for a
  // prefix; the rest of the message is left open.
  EXPECT_EQ(outcome.messages[0].rfind("syntax error in line 1 ", 0), 0u) << outcome.messages[0];
}

TEST(ScriptExpressions, NotANumberFollowsIeeeRules) {
  // 0/0 raises no error but gives a NaN that can be stored and printed, unlike 1 % 0, which stops
  // the script with a message. Comparisons with it are false except !=, so n != n is the way a
  // script can recognise it.
  static constexpr TLogCase kCases[] = {
      {"number n = 0/0\nprint(n)", "nan\n"},
      {"number n = 0/0\nprint(n < 1)", "0\n"},
      {"number n = 0/0\nprint(n >= 1)", "0\n"},
      {"number n = 0/0\nprint(n == n)", "0\n"},
      {"number n = 0/0\nprint(n != n)", "1\n"},
  };
  ExpectLogs(kCases, std::size(kCases));
}

TEST(ScriptValues, NumbersComplexNumbersAndStrings) {
  // The printed form depends on the value: whole numbers carry no decimals, 0.5 gets six, 12.5
  // gets four, and 2e-8 is shown as 0. A string initialised with 3 in its declaration becomes
  // 3.000000, but assigned 3 later it becomes 3, so the two paths need separate cases. Names
  // ignore case (X and x are one variable) while string comparison does not. print ends its line
  // and result does not, hence "12".
  static constexpr TLogCase kCases[] = {
      {"print(3)", "3\n"},
      {"print(0.5)", "0.500000\n"},
      {"print(12.5)", "12.5000\n"},
      {"print(123456.7)", "123457\n"},
      {"print(2.5e-05)", "2.500000e-05\n"},
      {"print(1e7)", "1.0000e+07\n"},
      {"print(2e-8)", "0\n"},
      {"complexnumber z = 2\nz = z * 0 + 2\nprint(z)", "2, 0\n"},
      {"string s = \"abc\"\nprint(s + 1)", "abc1\n"},
      {"print(1.5 + \"x\")", "1.5000x\n"},
      {"print(\"x\" + 0.25)", "x0.250000\n"},
      {"string s = 3\nprint(s)", "3.000000\n"},
      {"string s\ns = 3\nprint(s)", "3\n"},
      {"string s\ns = 0.5\nprint(s)", "0.500000\n"},
      {"print(\"a\" == \"A\")", "0\n"},
      {"print(\"a\" == \"a\")", "1\n"},
      {"number X = 4\nprint(x)", "4\n"},
      {"print(pi)", "3.1416\n"},
      {"print(true + yes + false + no)", "2\n"},
      {"print(\"one\\ntwo\")", "one \ntwo\n"},
      {"result(1)\nresult(2)", "12"},
  };
  ExpectLogs(kCases, std::size(kCases));
}

TEST(ScriptValues, ComplexArithmetic) {
  // A complex variable declared without a value starts at zero, so a + 2 + 1 prints 3, 0. Mixing a
  // plain number with a complex one gives a complex result: 5 - 1 prints as 4, 0.
  static constexpr TLogCase kCases[] = {
      {"cmplx a\ncmplx b\na = a + 2\nb = b - 3\nprint(a + 1)", "3, 0\n"},
      {"cmplx i\ni = i * 0\ni = i + 0\nnumber x = 5\ncmplx u\nu = u + 1\nprint(x - u)", "4, 0\n"},
      {"cmplx z\nz = z + 1\nprint(z ** 2)", "1, 0\n"},
  };
  ExpectLogs(kCases, std::size(kCases));
}

TEST(ScriptStatements, LoopsBranchesAndFunctions) {
  // Conditions drop the fraction here too: with i - 1.5 the body runs for i = 0 (-1.5) and stops
  // at i = 1 (-0.5), so n is 1. Braces open no scope of their own, since k is still readable after
  // its loop, and declaring it 3000 times is accepted. throw("break") leaves a loop just as break
  // does. A backslash discards the rest of its line and joins the next one, giving 1 + 2 = 3. An
  // increment inside an index must happen once: a[++i, 0] reads a[1, 0] and leaves i at 1.
  static constexpr TLogCase kCases[] = {
      {"number s = 0\nfor (number i = 0; i < 5; i++) s += i\nprint(s)", "10\n"},
      {"number i = 0\nwhile (i < 3) { print(i); i++ }", "0\n1\n2\n"},
      {"number i = 5\ndo { i = i - 1 } while (i > 2)\nprint(i)", "2\n"},
      {"if (0.5) print(1)\nelse print(2)", "2\n"},
      {"if (-1) print(1)\nelse print(2)", "1\n"},
      {"number i\nfor (i = 0; i < 10; i++) { if (i == 3) break\n print(i) }", "0\n1\n2\n"},
      {"number i\nfor (i = 0; i < 4; i++) { if (i == 1) continue\n print(i) }", "0\n2\n3\n"},
      {"number i = 0\nwhile (1) { i++\n if (i > 2) break }\nprint(i)", "3\n"},
      {"number i\nnumber j\nfor (i = 0; i < 2; i++) { j = 0\n while (1) { j++\n if (j > 1) break }\n print(i) }",
       "0\n1\n"},
      {"number i, s = 0\nfor (i = 5; i > 0; i--) s = s + abs(-i)\nprint(s)\nprint(i)", "15\n0\n"},
      {"number i, n = 0\nfor (i = 0; 0.9; i++) n = 1\nprint(n)", "0\n"},
      {"number i, n = 0\nfor (i = 0; i - 1.5; i++) n = n + 1\nprint(n)", "1\n"},
      {"number i\nfor (i = 0; 1 / 0; i++) if (i == 2) break\nprint(i)", "2\n"},
      {"number i\nfor (i = 0; i < 9; i++) throw(\"break\")\nprint(i)", "0\n"},
      {"cmplx c\nnumber n = 0\nfor (c = 0; n < 2; c++) n++\nprint(n)", "2\n"},
      {"number i = 0\n++i;\nprint(i)", "1\n"},
      {"number i = 1\nnumber x = ++i\nprint(x + i * 10)", "22\n"},
      {"number i = 1\nnumber x = i++\nprint(x + i * 10)", "21\n"},
      {"number i\nfor (i = 0; i < 3000; i++) { number k = i }\nprint(k)", "2999\n"},
      {"number x = 1 // a note\nprint(x)", "1\n"},
      {"number x = 1 + \\ ignored\n 2\nprint(x)", "3\n"},
      {"number a /* c */ = 1\nprint(a)", "1\n"},
      {"try { throw(\"oops\") } catch { print(\"caught\") }\nprint(\"after\")", "caught\nafter\n"},
      {"try { print(1) } catch { print(2) }", "1\n"},
      {"number i\nfor (i = 0; i < 3; i++) { if (i == 1) throw(\"break\")\n print(i) }", "0\n"},
      {"print(tert(0.3, 1, 2))", "2\n"},
      {"print(tert(1, 1, 2))", "1\n"},
      {"number i = 0\nimage a = createimage(4, 4)\na[1, 0] = 6\nprint(a[++i, 0])\nprint(i)", "6\n1\n"},
  };
  ExpectLogs(kCases, std::size(kCases));
}

TEST(ScriptFunctions, CallsRecursionReferencesAndDynamicLookup) {
  // Names are looked up through the callers, not where the function was written: peek prints the v
  // of main, and poke changes the v of main (2 becomes 9), which hides the global one. Only a
  // parameter marked & writes back to the caller's variable. A return inside a loop leaves the
  // whole function, so f gives 4, not -1. The word main() within a comment must not turn the
  // script into one that has a main.
  static constexpr TLogCase kCases[] = {
      {"number fact(number n) { if (n < 2) return 1\n return n * fact(n - 1) }\n"
       "main() { print(fact(10)) }",
       "3628800\n"},
      {"void inc(number &x) { x = x + 1 }\nmain() { number a = 1\n inc(a)\n print(a) }", "2\n"},
      {"void inc(number x) { x = x + 1 }\nmain() { number a = 1\n inc(a)\n print(a) }", "1\n"},
      {"void peek() { print(v) }\nmain() { number v = 7\n peek() }", "7\n"},
      {"void poke() { v = 9 }\nnumber v = 1\nmain() { number v = 2\n poke()\n print(v) }", "9\n"},
      {"number g = 5\nmain() { print(g + 1) }", "6\n"},
      {"number f() { number i\n for (i = 0; i < 10; i++) { if (i == 4) return i }\n return -1 }\n"
       "main() { print(f()) }",
       "4\n"},
      {"number Twice(number x) { return 2 * x }\nmain() { print(TWICE(4)) }", "8\n"},
      {"// main() in a comment only\nprint(1)", "1\n"},
  };
  ExpectLogs(kCases, std::size(kCases));
}

// Each kind of value a user function returns, followed by every other kind: what one call left
// behind must not change what the next one gives back.
TEST(ScriptFunctions, ReturnValuesOfEveryKindInSequence) {
  // The functions reuse local names with different types, such as a as a number in n and as an
  // image in m, so a local left over from one call would show up in the next.
  static constexpr const char* kFunctions =
      "number n() { number a = 2\n number b = 3\n return a + b }\n"
      "string s() { return \"ab\" }\n"
      "image m() { image a = createimage(2, 2)\n a = a + 4\n return a }\n"
      "cmplx c() { cmplx z\n z = z + 2\n return z }\n";
  struct TCall {
    const char* statement;
    const char* log;
  };
  // Each function is called twice, once for its plain value and once within an expression or a
  // second variable, because a value may survive the first use and be wrong in the second.
  static constexpr TCall kCalls[] = {
      {"print(n())\nprint(n() + 1)", "5\n6\n"},
      {"print(s())\nprint(s() + \"c\")", "ab\nabc\n"},
      {"image i = m()\nprint(i[1, 1])\nimage j = m()\nprint(j[0, 0] + 1)", "4\n5\n"},
      {"print(c())\nprint(c() + 1)", "2, 0\n3, 0\n"},
  };
  // The 16 ordered pairs include each kind followed by itself; the image pair then declares i and
  // j twice in one main, which has to be accepted.
  for (const TCall& first : kCalls) {
    for (const TCall& second : kCalls) {
      const std::string script = std::string(kFunctions) + "main() {\n" + first.statement + "\n" +
                                 second.statement + "\n}";
      SCOPED_TRACE(script);
      const TScriptOutcome outcome = RunCaptured(script);
      EXPECT_EQ(outcome.log, std::string(first.log) + second.log);
      // The streamed part is evaluated only when the check fails, and then the list is not empty,
      // so front() has an element to return.
      EXPECT_TRUE(outcome.messages.empty()) << outcome.messages.front();
      EXPECT_EQ(outcome.status, 1);
    }
  }
}

struct TErrorCase {
  const char* script;
  // Use an empty string, not null, for no message: ExpectErrors reads its first character. The
  // comparison is exact, including the number of spaces after "Error:".
  const char* message;
  const char* log;
};

// Each script's log, and its one message (the run then answers 0), or no message where none is
// given.
template <std::size_t N>
void ExpectErrors(const TErrorCase (&cases)[N]) {
  for (const TErrorCase& c : cases) {
    SCOPED_TRACE(c.script);
    const TScriptOutcome outcome = RunCaptured(c.script);
    EXPECT_EQ(outcome.log, c.log);
    if (*c.message == '\0') {
      EXPECT_TRUE(outcome.messages.empty()) << outcome.messages.front();
    } else {
      // On a wrong count this leaves the function, so the remaining cases of the table are not
      // run.
      ASSERT_EQ(outcome.messages.size(), 1u);
      EXPECT_EQ(outcome.messages[0], c.message);
      EXPECT_EQ(outcome.status, 0);
    }
  }
}

TEST(ScriptErrors, QuoteTheirWholeLineAfterTheStatementsBeforeThem) {
  static constexpr TErrorCase kCases[] = {
      {"print(1)\nprint(2)\nx = 3", "Error:  'x' is not defined in line 3 \nx = 3", "1\n2\n"},
      {"print(1)\nnumber x = 2 3", "semicolon expected in line 2 \nnumber x = 2 3", "1\n"},
      {"print(1)\nprint(\"abc", "end of file encountered in line 2 \nprint(\"abc", "1\n"},
      {"print(1)\nprint(\"abc\nprint(2)", "syntax error in line 2 \nprint(\"abc", "1\n"},
      {"print(1)\n/* open", "end of file encountered in line 2 \n/* open", "1\n"},
      {"print(1)\n}", "unbalanced braces in line 2 \n}", "1\n"},
      {"print(1)\nif (1) {\nprint(2)", "unbalanced braces in line 3 \nprint(2)", "1\n2\n"},
      {"main() {\nprint(1)\nfoo(2) }", "Error:  'foo' is not a defined function in line 3 \nfoo(2) }", "1\n"},
      {"number f(number a, number b) { return a }\nmain() { print(f(1)) }",
       "parameter error in line 2 \nmain() { print(f(1)) }", ""},
      {"print(1 % 0)", "Error: Remainder of a division by 0 in line 1 print(1 % 0)", ""},
      {"break", "Error: break outside a loop in line 1 break", ""},
      {"throw(4)", "Error: Code: 4 in line 1 throw(4)", ""},
      {"try { throw(4) } catch { print(2) }", "Error: Code: 4 in line 1 try { throw(4) } catch { print(2) }", ""},
      {"number i\nfor (i = 0; i < 3000; i++) { number k\n number m = i }\nprint(1)", "", "1\n"},
      {"print(1)\nexit()\nprint(2)", "", "1\n"},
      {"print(1)\nend\nprint(2)", "", "1\n"},
      {"print(\"a\"\nprint(2)", "parentheses expected in line 1 print(\"a\"", ""},
      {"print(a12345678901234567890123456789012)", "syntax error in line 1 print(a12345678901234567890123456789012)",
       ""},
      {"image a\nprint(a.foo())", "Error: The Image a does not exist in line 2 \nprint(a.foo())", ""},
  };
  ExpectErrors(kCases);
}

// A character beyond ASCII outside a string or comment is no part of the language: the script
// stops where it stands, naming it, rather than read −5 as 5 or １２ as nothing. Strings and
// comments keep every character; the stray ASCII characters still stand for nothing.
TEST(ScriptErrors, CharactersOutsideTheLanguageAreNamed) {
  // The message gives the character itself and its code in at least four hexadecimal digits. A
  // full-width digit right after a plain one must stop the script as well, or 1 followed by it
  // would pass as 1. The last three cases expect no message: a string, two comments, and # and $
  // around a 4.
  static constexpr TErrorCase kCases[] = {
      {"number a = \u22125\nprint(a)",
       "Error: The character '\u2212' (U+2212) is not part of a script in line 1 number a = \u22125", ""},
      {"print(1)\nnumber b = \uFF11\uFF12\nprint(b)",
       "Error: The character '\uFF11' (U+FF11) is not part of a script in line 2 \nnumber b = \uFF11\uFF12", "1\n"},
      {"number c = 1\uFF12\nprint(c)",
       "Error: The character '\uFF12' (U+FF12) is not part of a script in line 1 number c = 1\uFF12", ""},
      {"number a = \u2013 5\nprint(a)",
       "Error: The character '\u2013' (U+2013) is not part of a script in line 1 number a = \u2013 5", ""},
      {"print(2)\nprint(\U0001F600)",
       "Error: The character '\U0001F600' (U+1F600) is not part of a script in line 2 \nprint(\U0001F600)", "2\n"},
      {"print(\"\u22125 \uFF11\uFF12\")", "", "\u22125 \uFF11\uFF12\n"},
      {"// \u22125\nprint(3) /* \uFF11 */", "", "3\n"},
      {"print(#4$)", "", "4\n"},
  };
  ExpectErrors(kCases);
}

TEST(ScriptStatements, HelpWritesTheBuiltInsToTheLog) {
  // A pattern with several matches lists their names, while one with a single match adds its call
  // form, as throwst* shows. int cuts towards zero: 2 + (-2) * 10 is -18, where rounding down
  // would give 2 - 30 = -28.
  static constexpr TLogCase kCases[] = {
      {"help exprsize", "ExprSize()\n"},
      {"help exprs*", "exprsize\nexprsize3\n"},
      {"help throwst*", "throwstring\nThrowString()\n"},
      {"help nothing", "No matching Function Names\n"},
      {"help(\"exit\")", "Exit()\n"},
      {"print(int(2.7) + INT(-2.7) * 10)", "-18\n"},
      {"help", "Syntax: help function\n\tUse of wild card is allowed as in  help func* or help * \n"},
  };
  ExpectLogs(kCases, std::size(kCases));
  const TScriptOutcome all = RunCaptured("help *");
  // Only the heading and the first two names are fixed, so built-ins further down the list can
  // change without touching this test.
  EXPECT_EQ(all.log.rfind("------  Available function Names ---------\n\n\tabs\n\tac\n", 0), 0u) << all.log;
}

TEST(ScriptValues, StringsDoubledInALoopStopGrowing) {
  // The text is one character of two bytes, and 40 doublings would make 2 * 2^40 bytes, about 2.2
  // TB, so the run can only finish if the length is capped. At the cap, adding one more character
  // changes nothing, which is what the final comparison prints as 1.
  const TScriptOutcome outcome = RunCaptured(
      "string s = \"\xC3\x85\"\nnumber i\nfor (i = 0; i < 40; i++) s = s + s\nprint(s == s + \"\xC3\x85\")");
  EXPECT_TRUE(outcome.messages.empty());
  EXPECT_EQ(outcome.log, "1\n");  // at its longest; half a character is never kept
}

TEST(ScriptErrors, AThrownTextThatLeavesMainIsShownAndTheRunEnds) {
  const TScriptOutcome outcome = RunCaptured("print(1)\nthrow(\"stop here\")\nprint(2)");
  // Unlike a script error, or a thrown number, the text arrives without a line or a quote and the
  // status stays 1, yet the print after it is not reached.
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.log, "1\n");
  EXPECT_EQ(outcome.messages, std::vector<std::string>{"stop here"});
}

// A call of an element-wise built-in on a number is worked out without an argument frame (the
// number path, also inside arithmetic and conditions); an argument that only a call can give
// takes the general path. Both give the same bits, inside and outside each function's domain.
TEST(ScriptFunctions, ElementwiseCallsOfNumbersMatchTheGeneralPath) {
  static constexpr const char* kFunctions[] = {"exp",  "exp1", "pow2",  "pow10", "sqrt",  "sq",    "abs",
                                               "sin",  "cos",  "tan",   "asin",  "acos",  "atan",  "sinh",
                                               "cosh", "tanh", "asinh", "acosh", "atanh"};
  // Chosen to fall on both sides of the domains: -3 is outside sqrt, 1.6 outside asin and acos,
  // 0.4 outside acosh. They are kept as text because they are pasted into the script.
  static constexpr const char* kValues[] = {"-3", "-0.6", "0", "0.4", "1.6"};
  for (const char* f : kFunctions)
    for (const char* y : kValues) {
      // a takes the number path, b is forced onto the general path by id(y), and c uses the number
      // path inside arithmetic. NaN never equals itself, so a second condition accepts the case
      // where both sides are NaN.
      const std::string script = std::string("number id(number v) { return v }\nmain() {\nnumber y = ") + y +
                                 "\nnumber a = " + f + "(y)\nnumber b = " + f + "(id(y))\nnumber c = 2 * " + f +
                                 "(y) + 1\n" + "if (a == b) { print(\"same\") }\n" +
                                 "if (a != a) { if (b != b) { print(\"same\") } }\n" +
                                 "if (c == 2 * b + 1) { print(\"same\") }\n" +
                                 "if (c != c) { if (b != b) { print(\"same\") } }\n}";
      SCOPED_TRACE(script);
      const TScriptOutcome outcome = RunCaptured(script);
      // One line comes from comparing a with b and one from comparing c with 2 * b + 1. The two
      // conditions of a pair exclude each other, so a missing line means that the paths differ.
      EXPECT_EQ(outcome.log, "same\nsame\n");
      EXPECT_TRUE(outcome.messages.empty()) << outcome.messages.front();
    }
}

}  // namespace
