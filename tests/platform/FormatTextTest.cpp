#include "platform/FormatText.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

using platform::FormatText;

TEST(FormatText, FormatsLikePrintf) {
  EXPECT_EQ(FormatText("%d atoms, a = %.4f nm, %s", 8, 0.54309, "Si"), "8 atoms, a = 0.5431 nm, Si");
  EXPECT_EQ(FormatText("%5.1f|%-3d|%%", -2.25, 7), " -2.2|7  |%");
  EXPECT_EQ(FormatText("%s", ""), "");
}

TEST(FormatText, ReturnsWholeTextAcrossTheStackBufferSize) {
  // Lengths either side of the first attempt's buffer, which must neither cut nor pad the text.
  for (const std::size_t length : {254u, 255u, 256u, 257u, 5000u}) {
    const std::string word(length - 1, 'x');
    const std::string text = FormatText("%s!", word.c_str());
    ASSERT_EQ(text.size(), length);
    EXPECT_EQ(text, word + "!");
  }
}

TEST(FormatText, KeepsEmbeddedNulFromPercentC) {
  const std::string text = FormatText("a%cb", 0);
  ASSERT_EQ(text.size(), 3u);
  EXPECT_EQ(text[1], '\0');
}

// A number that shows as zero shows without a sign; every other text stays as it is.
TEST(FormatText, NegativeZeroReadsAsZero) {
  const std::pair<std::string, std::string> cases[] = {
      {FormatText("%.2f", -0.0), "0.00"},
      {FormatText("%.2f", -0.004), "0.00"},
      {"-0", "0"},
      {"-0.", "0."},
      {"-0.000e+00", "0.000e+00"},
      {"-0.01", "-0.01"},
      {"-0.00 nm", "-0.00 nm"},
      {"-10", "-10"},
      {"-", "-"},
      {"-.", "-."},
      {"-0e", "-0e"},
      {"0.00", "0.00"},
  };
  for (const auto& [text, shown] : cases) EXPECT_EQ(platform::WithoutNegativeZero(text), shown) << text;
}

}  // namespace
