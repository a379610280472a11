// The image calculator window driven by posted keys and commands.

#include "tests/imagewindow/ImageWindowTestSupport.h"

#include "app/ui/ApplicationCommands.h"
#include "imagewindow/TImageCalculator.h"
#include "imagewindow/TNewImageDialog.h"
#include "numeric/TArray.h"

namespace {

using namespace imagewindow_test;

// Drives a live TImageCalculator with posted keys, control clicks and command codes, then reads
// its stack, entry text and glyph layout directly. The fixture gives each of its tests a new
// calculator and deletes it before the ImageWindows teardown. Type and the press lambda deliver
// the posted events themselves, so expectations see the result of the input. Selector tests
// install a window source that captures the fixture and clear it before they end. Tests on plain
// ImageWindows cover the new-image dialog and the command that opens the calculator.
class Calculator : public ImageWindows {
protected:
  void SetUp() override {
    ImageWindows::SetUp();
    calculator = new TImageCalculator;
    // Whatever is pending after construction is delivered now, so it cannot mix with the keys a
    // test posts.
    platform::DeliverPostedEvents();
  }
  void TearDown() override {
    DeleteWindow(calculator);
    // Deleting the window must also reset the global; the test of the "ical" command starts by
    // requiring it to be null.
    EXPECT_EQ(gImageCalculator, nullptr);
    ImageWindows::TearDown();
  }
  void Type(const std::string& keys) {
    // The cast keeps a char above 127 from becoming a negative key code where char is signed. All
    // keys are queued first and delivered together, in order.
    for (char c : keys) platform::PostKey(*calculator->PlatformWindow(), static_cast<unsigned char>(c));
    platform::DeliverPostedEvents();
  }
  // There is no null check, so X must hold an element when this is called.
  double X() const { return calculator->stack.X()->value; }

  TImageCalculator* calculator = nullptr;
};

TEST_F(Calculator, TypedNumbersAddInReversePolish) {
  EXPECT_EQ(gImageCalculator, calculator);
  // Return copies 2 into Y, and the 3 then replaces the copy in X. The sum leaves one level; had
  // the 3 been pushed above the copy, a 2 would remain in Y.
  Type("2\r3+");
  EXPECT_EQ(X(), 5);
  EXPECT_EQ(calculator->stack.Y(), nullptr);
  EXPECT_EQ(calculator->stack.X()->text, "5");
  // The next digit starts a new number above the result.
  Type("4*");
  EXPECT_EQ(X(), 20);
}

TEST_F(Calculator, ButtonsSendTheirCommands) {
  platform::TPlatformWindow& w = *calculator->PlatformWindow();
  const auto press = [&](int button) {
    w.ClickControl(platform::QrvsId(button));
    platform::DeliverPostedEvents();
  };
  Type("2\r3");
  press(221);  // +
  EXPECT_EQ(X(), 5);
  press(216);  // Roll: nothing below X
  press(218);  // 0
  press(222);  // +/- on a typed 0 flips the mantissa sign
  // The flag is tested because the value could not show the sign: -0.0 compares equal to 0.0.
  EXPECT_FALSE(calculator->mantissaPositive);
}

TEST_F(Calculator, ADoubleClickOnAnImageRowOpensACopy) {
  const TImage image = image_test::ImageOf(4, 3, [](long x, long) { return static_cast<float>(x); });
  calculator->stack.PushElement(std::make_unique<TImageCalculatorStackElement>(image, "A9"));
  calculator->SetNewValue(true);
  // With the global cleared, a non-null value after a click means that the click opened an image
  // window.
  gCurrentFrontImageWindow = nullptr;
  const Rect row = calculator->rowRects[0];
  const Point inRow{(row.left + row.right) / 2, (row.top + row.bottom) / 2};
  Click(*calculator, inRow);
  EXPECT_EQ(gCurrentFrontImageWindow, nullptr);
  Click(*calculator, inRow, {}, true);
  ASSERT_NE(gCurrentFrontImageWindow, nullptr);
  TImageWindow* opened = gCurrentFrontImageWindow;
  // The window must hold its own copy, since it is deleted below while the stack element goes on
  // using its image.
  EXPECT_NE(opened->Image(), calculator->stack.X()->image.get());
  EXPECT_EQ(opened->Image()->mData->mWidth, 4);
  DeleteWindow(opened);
}

TEST_F(Calculator, ExponentsDigitsAndDelete) {
  Type("1.5e3");
  EXPECT_EQ(X(), 1500);
  calculator->HandleCommand(platform::FourChar("caAC"));
  Type("1.5e");
  // After the "e" the sign command applies to the exponent, so the following 3 makes 1.5e-3 and
  // not -1.5e3.
  calculator->HandleCommand(platform::FourChar("c+/-"));
  Type("3");
  EXPECT_DOUBLE_EQ(X(), 1.5e-3);
  EXPECT_EQ(calculator->stack.X()->text, "0.0015");
  calculator->HandleCommand(platform::FourChar("caAC"));
  Type("12345678901234567");  // the 17th digit is refused
  EXPECT_EQ(calculator->entryText, "1234567890123456");
  calculator->HandleCommand(platform::FourChar("caAC"));
  Type("12e5");
  EXPECT_EQ(X(), 1.2e6);
  // One backspace takes away the exponent digit and the "e" together: "12e5" becomes "12", not
  // "12e".
  Type("\b");
  EXPECT_EQ(calculator->entryText, "12");
  EXPECT_EQ(X(), 12);
}

TEST_F(Calculator, StatisticsKeepTheImageInY) {
  // The pixels are 0, 1, 3, 4 in row order, so the maximum 4 is at index 3.
  const TImage image = image_test::ImageOf(2, 2, [](long x, long y) { return static_cast<float>(x + 3 * y); });
  calculator->stack.PushElement(std::make_unique<TImageCalculatorStackElement>(image, "A7"));
  calculator->SetNewValue(true);
  calculator->HandleCommand(platform::FourChar("cmax"));
  EXPECT_EQ(X(), 4);
  ASSERT_NE(calculator->stack.Y(), nullptr);
  EXPECT_TRUE(calculator->stack.Y()->IsImage());
  EXPECT_EQ(calculator->stack.Y()->ImageText(), "A7.0");
  // A unary command changes the image in place and counts.
  calculator->HandleCommand(platform::FourChar("Drop"));
  // With the maximum dropped, the image is back in X. Squaring turns its last pixel from 4 into 16
  // and raises the count in the label from .0 to .1.
  calculator->HandleCommand(platform::FourChar("cx2 "));
  EXPECT_EQ(calculator->stack.X()->ImageText(), "A7.1");
  EXPECT_FLOAT_EQ(calculator->stack.X()->image->Pixels()[3], 16.0f);
}

TEST_F(Calculator, TheSelectorTakesCopiesOfOpenImagesOnly) {
  TImageWindow* first = Open(3, 2, [](long x, long) { return static_cast<float>(x); }, "first");
  TImageWindow* second = Open(3, 2, [](long, long y) { return static_cast<float>(10 + y); }, "second");
  // The source lists the newest window first, yet selector items count from 1 with the oldest
  // first: item 1 is "first" and item 2 is "second".
  SetCalculatorWindowSource([this] { return std::vector<TWindow*>(mWindows.rbegin(), mWindows.rend()); });
  calculator->UpdateImageSelector(false);
  ASSERT_EQ(calculator->windowList.size(), 2u);
  EXPECT_EQ(calculator->selectorItem, 2);
  calculator->ChooseImage(1);
  ASSERT_TRUE(calculator->stack.X()->IsImage());
  EXPECT_EQ(calculator->stack.X()->label, first->WindowTagText());
  EXPECT_NE(calculator->stack.X()->image.get(), first->Image());
  calculator->ChooseImage(2);
  EXPECT_EQ(calculator->stack.FilledLevels(), 2);
  ASSERT_TRUE(calculator->stack.X()->IsImage());
  // Index 3 in a 3-pixel-wide image is (0, 1), where the second image holds 10 + 1.
  EXPECT_FLOAT_EQ(calculator->stack.X()->image->Pixels()[3], 11.0f);
  ASSERT_TRUE(calculator->HandleCommand(platform::FourChar("cal+")));
  EXPECT_FLOAT_EQ(calculator->stack.X()->image->Pixels()[4], 12.0f);  // 1 + 11
  // A window closed after it was listed is not touched.
  Forget(second);
  DeleteWindow(second);
  calculator->ChooseImage(2);
  EXPECT_EQ(calculator->stack.FilledLevels(), 1);
  EXPECT_EQ(calculator->windowList.size(), 1u);
  // The sum at this pixel is 1 + 10 = 11; the open window still shows 1 because the addition
  // worked on copies.
  EXPECT_FLOAT_EQ(first->Image()->Pixels()[1], 1.0f);
  // The lambda holds this fixture's pointer, which must not stay installed after the test object
  // is gone.
  SetCalculatorWindowSource({});
}

}  // namespace

namespace {

using namespace imagewindow_test;

TEST_F(ImageWindows, NewImageDialogShowsTheRecordAndRefusesBadSizes) {
  TNewImageDialogRecord record;
  TNewImageDialog dialog(&record);
  EXPECT_EQ(dialog.GetDialogItemText(8).value_or(""), "128");
  EXPECT_EQ(dialog.GetDialogItemText(10).value_or(""), "1.00");
  EXPECT_EQ(dialog.GetControlValue(3), 1);
  dialog.HandleCommand(platform::FourChar("dg04"));
  EXPECT_EQ(dialog.GetControlValue(3), 0);
  EXPECT_EQ(dialog.GetControlValue(4), 1);
  // VerifyInput returns the item number of the refused field, here the height in item 9, and 0
  // when every field is accepted.
  for (const char* bad : {"0", "-5", "x", "100000"}) {
    dialog.SetDialogItemText(9, bad);
    EXPECT_EQ(dialog.VerifyInput(), 9) << bad;
  }
  dialog.SetDialogItemText(9, "64");
  dialog.SetDialogItemText(10, "2.125");
  dialog.SetDialogItemText(11, "-1");
  EXPECT_EQ(dialog.VerifyInput(), 0);
  // The input goes into the record passed by pointer at construction, so the record has to outlive
  // the dialog.
  dialog.CollectDialogInput();
  EXPECT_EQ(record.height, 64);
  EXPECT_FLOAT_EQ(record.realValue, 2.125f);
  EXPECT_FALSE(record.isReal);
  const std::unique_ptr<TImage> image = MakeCalculatorImage(record);
  ASSERT_NE(image, nullptr);
  EXPECT_TRUE(image->mData->mIsComplex);
  EXPECT_EQ(image->mData->mWidth, 128);
  EXPECT_EQ(image->mData->mHeight, 64);
  // Complex pixels are stored as real and imaginary pairs, so pixel 100 of the first row occupies
  // floats 200 and 201.
  EXPECT_FLOAT_EQ(image->Pixels()[2 * 100], 2.125f);
  EXPECT_FLOAT_EQ(image->Pixels()[2 * 100 + 1], -1.0f);
  record.width = 0;
  EXPECT_EQ(MakeCalculatorImage(record), nullptr);
}

TEST_F(Calculator, TheDisplayPlacesItsGlyphsOnTheReadout) {
  const int left = calculator->displayRect.left, bottom = calculator->displayRect.bottom;
  const int big = bottom - 7, small = bottom - 23;
  using Place = TCalculatorGlyphPlace;
  constexpr int point = 36, minus = 20, smallMinus = 31;
  const auto digit = [](int d) { return 1 + d; };
  const auto smallDigit = [](int d) { return 21 + d; };
  struct Case {
    std::string entry;
    bool mantissaPositive, exponentPositive;
    std::vector<Place> expected;
  };
  // Large figures step left by 19 pixels from 315 to 296 and 277. A point takes no step of its
  // own: it sits 4 pixels left of the figure after it, or at 330 when the entry has none. An empty
  // entry reads as 0. The expected order matters too: exponent first, then the mantissa from right
  // to left.
  const Case cases[] = {
      {"", true, true, {{point, left + 330, big}, {digit(0), left + 315, big}}},
      {"12", true, true, {{point, left + 330, big}, {digit(2), left + 315, big}, {digit(1), left + 296, big}}},
      {"1.5", true, true, {{digit(5), left + 315, big}, {point, left + 311, big}, {digit(1), left + 296, big}}},
      {"1.5e3", true, false,
       {{smallMinus, left + 332, small}, {smallDigit(3), left + 341, small}, {digit(5), left + 315, big},
        {point, left + 311, big}, {digit(1), left + 296, big}}},
      // A negative result: its minus character takes no place; the large minus goes left of the 3.
      {"-3.5", false, true,
       {{digit(5), left + 315, big}, {point, left + 311, big}, {digit(3), left + 296, big}, {minus, left + 277, big}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    // Setting the fields directly tests the layout alone. The signs come from the two flags, which
    // is why "1.5e3" with a negative exponent flag gets a small minus.
    calculator->entryText = c.entry;
    calculator->mantissaPositive = c.mantissaPositive;
    calculator->exponentPositive = c.exponentPositive;
    EXPECT_EQ(calculator->DisplayLayout(), c.expected);
  }
  // An image in X shows its label and change count: A12.3 from right to left.
  const TImage image = image_test::ImageOf(2, 2, [](long, long) { return 1.0f; });
  auto element = std::make_unique<TImageCalculatorStackElement>(image, "A12");
  element->changeCount = 3;
  calculator->stack.PushElement(std::move(element));
  // This borrowed pointer switches the layout from the entry to the image label; the stack element
  // keeps ownership.
  calculator->displayedImage = calculator->stack.X()->image.get();
  EXPECT_EQ(calculator->DisplayLayout(),
            (std::vector<Place>{{digit(3), left + 315, big}, {point, left + 311, big}, {digit(2), left + 296, big},
                                {digit(1), left + 277, big}, {11, left + 258, big}}));
  calculator->displayedImage = nullptr;
  // Every drawn glyph is in the bundle, and each large figure fits its 19-pixel place.
  for (int k : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 20, 21, 30, 31, 36}) {
    SCOPED_TRACE(k);
    // This has to be an assertion that stops the test, because the width is read through the
    // optional below.
    ASSERT_TRUE(calculator->glyphs[static_cast<std::size_t>(k)].has_value());
    if (k >= 1 && k <= 20) {
      EXPECT_LE(calculator->glyphs[static_cast<std::size_t>(k)]->width, 19);
    }
  }
  // The readout reaches to the last exponent place inside the display.
  EXPECT_GE(calculator->displayRect.Width(), 341 + 2 * 9);
}

TEST_F(Calculator, TheSelectorFollowsWindowsOpeningAndClosing) {
  // The program's window list holds a window from its construction on; here the window being
  // made is the newest image window.
  SetCalculatorWindowSource([this] {
    std::vector<TWindow*> newestFirst(mWindows.rbegin(), mWindows.rend());
    // Open has not yet added a window to mWindows while that window is being constructed, so the
    // front window is put in by hand. The search keeps it from being listed twice afterwards.
    if (gCurrentFrontImageWindow != nullptr && std::find(mWindows.begin(), mWindows.end(), gCurrentFrontImageWindow) == mWindows.end())
      newestFirst.insert(newestFirst.begin(), gCurrentFrontImageWindow);
    return newestFirst;
  });
  calculator->UpdateImageSelector(false);
  ASSERT_TRUE(calculator->windowList.empty());
  TImageWindow* first = Open(3, 2, [](long x, long) { return static_cast<float>(x); }, "first");
  // Nothing calls UpdateImageSelector here: opening the window must refresh the list by itself.
  EXPECT_EQ(calculator->windowList, std::vector<TWindow*>{first});
  TImageWindow* second = Open(3, 2, [](long x, long) { return static_cast<float>(x); }, "second");
  EXPECT_EQ(calculator->windowList.size(), 2u);
  EXPECT_EQ(calculator->selectorItem, 2);
  // Closing: the window is gone from the list at once, while it is still being taken down.
  Forget(first);
  DeleteWindow(first);
  EXPECT_EQ(calculator->windowList, std::vector<TWindow*>{second});
  SetCalculatorWindowSource({});
}

}  // namespace

namespace {

using imagewindow_test::ImageWindows;

// The plain ImageWindows fixture is used because the Calculator fixture would already have made a
// calculator.
TEST_F(ImageWindows, TheCalculatorCommandOpensOneCalculator) {
  InstallImageCalculatorCommand();
  ASSERT_EQ(gImageCalculator, nullptr);
  EXPECT_TRUE(RunInstalledApplicationCommand(platform::FourChar("ical")));
  TImageCalculator* first = gImageCalculator;
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(RunInstalledApplicationCommand(platform::FourChar("ical")));
  // A second command must keep the existing window instead of replacing it.
  EXPECT_EQ(gImageCalculator, first);
  DeleteWindow(first);
  EXPECT_EQ(gImageCalculator, nullptr);
}

}  // namespace

// Negative numbers and negative exponents keep their signs when entered: the entry shown again for
// the value carries its own signs, which the typed signs do not turn round once more.
TEST_F(Calculator, EnteredNumbersKeepTheirSigns) {
  const struct {
    const char* keys;
    bool flipExponent;  // +/- after the "e"
    double x;
  } rows[] = {{"3", false, -3}, {"1e", true, 1e-20}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.keys);
    calculator->HandleCommand(platform::FourChar("caAC"));
    Type(row.keys);
    calculator->HandleCommand(platform::FourChar("c+/-"));
    // For "1e" the digits follow the sign, giving 1e-20; for "3" the sign alone gives -3.
    if (row.flipExponent) Type("20");
    Type("\r");
    EXPECT_EQ(X(), row.x);
    ASSERT_NE(calculator->stack.Y(), nullptr);
    EXPECT_EQ(calculator->stack.Y()->value, row.x);
    // The second Return enters the value that the first one displayed again. Applying the typed
    // sign once more would turn -3 into 3.
    Type("\r");
    EXPECT_EQ(X(), row.x);
  }
}
