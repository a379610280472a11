/*
 * Checks the typed entry of numbers and text at the pen position of a window's port. Keys are
 * posted to the window first, and the entry call then takes them from the queue until one ends it,
 * so Type has to come before the call it feeds.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/ui/InlineEntry.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"
#include "platform/ui/SyntheticEvents.h"

namespace {

class InlineEntry : public ::testing::Test {
protected:
  InlineEntry() : mWindow(platform::TWindowSpec{}) {
    mWindow.Show();
    mPort.emplace(&mWindow.Port());
    platform::TPort& port = mWindow.Port();
    port.TextFont("geneva");
    port.TextSize(12);
    port.MoveTo(20, 40);
  }
  void Type(const std::string& keys) {
    for (char c : keys) platform::PostKey(mWindow, static_cast<unsigned char>(c));
  }
  bool InkAt(int left, int right) {
    // Rows 28 to 42 surround the baseline, which the constructor's MoveTo puts at 40.
    for (int h = left; h < right; ++h)
      for (int v = 28; v < 43; ++v)
        if (mWindow.Port().GetPixel({h, v}) != platform::kWhite) return true;
    return false;
  }

  platform::TPlatformWindow mWindow;
  // Declared after mWindow and so destroyed before it, while the window's port still exists.
  std::optional<platform::TPortSaver> mPort;
};

TEST_F(InlineEntry, NumbersTakeDigitsPointAndMinusAndBackspaceTakesBack) {
  // The x is dropped, leaving -12.5; the backspace takes the 5 and the 7 replaces it, giving
  // -12.7.
  Type("-1x2.5");
  Type("\b");
  Type("7 ");
  char buffer[80];
  GetNumberString(buffer);
  EXPECT_STREQ(buffer, "-12.7");
  // Space ends the entry and leaves the number drawn.
  EXPECT_TRUE(InkAt(20, 30));
}

TEST_F(InlineEntry, ReturnEndsAndErasesTheNumber) {
  Type("42\r");
  EXPECT_EQ(GetInt(-1), 42);
  EXPECT_FALSE(InkAt(0, 200));
  EXPECT_EQ(mWindow.Port().PenLocation(), (platform::Point{20, 40}));
  // Nothing typed before Return: the default.
  Type("\r");
  EXPECT_FLOAT_EQ(GetFloat(2.5f), 2.5f);
  Type(",3.25\t");  // a comma before any digit is ignored
  EXPECT_FLOAT_EQ(GetFloat(0), 3.25f);
}

TEST_F(InlineEntry, TextStopsAtItsLengthAndStaysDrawn) {
  Type("si 1,2x");
  char buffer[6];
  GetString(buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "si 1,");  // the sixth key ended the entry; what came after it is dropped
  EXPECT_TRUE(InkAt(20, 40));
  Type("ab\bc\r");
  GetString(buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "ac");
}

TEST_F(InlineEntry, NoKeysAtAllEndTheEntryOnARunWithoutADisplay) {
  char buffer[80];
  GetNumberString(buffer);
  EXPECT_STREQ(buffer, "");
}

}  // namespace
