// The image calculator's stack on numbers and small images, without a window.

#include "app/UserMessages.h"
#include "image/TImage.h"
#include "imagewindow/TImageCalculatorStack.h"
#include "numeric/TArray.h"
#include "tests/image/ImageTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using Element = TImageCalculatorStackElement;

// Runs against a stack that already holds one filled level, a zero in X. Pushes go on top of it,
// so an image and a number pushed onto a new stack give three filled levels, not two.
class CalculatorStack : public ::testing::Test {
protected:
  // The angle mode is a global that outlives a test, and one test below leaves it at 0. Setting 1
  // (radians) here keeps results independent of test order.
  void SetUp() override {
    gAngleMode = 1;
  }

  void PushNumber(double v) {
    auto e = std::make_unique<Element>();
    e->SetValue(v);
    stack.PushElement(std::move(e));
  }
  // Pixels come row by row, and the height is the count divided by the width, so the width must
  // divide the count: four values with width 2 give 2 by 2, three with width 3 a single row.
  void PushImage(const std::vector<float>& pixels, long width, const std::string& label = "A1") {
    const long height = static_cast<long>(pixels.size()) / width;
    const TImage image = image_test::ImageOf(width, height, [&](long x, long y) { return pixels[static_cast<std::size_t>(y * width + x)]; });
    stack.PushElement(std::make_unique<Element>(image, label));
  }
  // Starts from a stack whose X is the number v (not a pushed zero below it).
  void StartWith(double v) { stack.X()->SetValue(v); }
  // Only for an element that holds an image, as the pointers are followed unchecked. A complex
  // image gives two floats per pixel, real part first.
  static std::vector<float> Values(const Element& e) {
    const TArray& a = *e.image->mData;
    return std::vector<float>(a.mData, a.mData + a.FloatCount());
  }

  TImageCalculatorStack stack;
  qrvs::test_support::CapturedMessages mCaptured;
  // Must stay declared after mCaptured: members are initialised in declaration order, and this
  // reference binds to a part of that one.
  std::vector<std::string>& messages = mCaptured.messages;
};

TEST_F(CalculatorStack, PopRollAndSwapKeepXFilled) {
  stack.Pop();
  EXPECT_EQ(stack.X()->text, "0.");
  EXPECT_EQ(stack.FilledLevels(), 1);
  stack.Swap();
  EXPECT_EQ(stack.FilledLevels(), 1);
  StartWith(3);  // Z
  PushNumber(2);  // Y
  PushNumber(1);  // X
  // Roll takes X to the lowest filled level and moves the others up one: X, Y, Z = 1, 2, 3 becomes
  // 2, 3, 1.
  stack.Roll();
  EXPECT_EQ(stack.X()->value, 2);
  EXPECT_EQ(stack.Y()->value, 3);
  EXPECT_EQ(stack.Z()->value, 1);
  stack.Swap();
  EXPECT_EQ(stack.X()->value, 3);
  // From X down the levels are now 5, 4, 3, 2, 1. Rolling gives 4, 3, 2, 1, 5, so the push of 6
  // drops the 5 and leaves 1 at level 5.
  PushNumber(4);
  PushNumber(5);
  stack.Roll();
  EXPECT_EQ(stack.Level(5)->value, 5);
  EXPECT_EQ(stack.X()->value, 4);
  // A sixth push drops level 5.
  PushNumber(6);
  EXPECT_EQ(stack.FilledLevels(), 5);
  EXPECT_EQ(stack.Level(5)->value, 1);
}

TEST_F(CalculatorStack, NumbersOutsideADomainStayAsTheyWere) {
  struct Case {
    void (Element::*op)();
    double x, expected;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Asin of 2, the logarithm of -1 and the square root of -4 leave the value alone, while the cube
  // root of -8 gives NaN and the inverse of 0 infinity. Percent divides 50 by 100 but keeps 150.
  // Round takes halves away from zero.
  const Case cases[] = {{&Element::asin, 2, 2},       {&Element::asin, 0.5, std::asin(0.5)},
                        {&Element::log, -1, -1},      {&Element::log, std::exp(2.0), 2},
                        {&Element::log2, 1024, 10},   {&Element::log10, 1e-3, -3},
                        {&Element::sqrt, -4, -4},     {&Element::x_root_3, -8, nan},
                        {&Element::x_root_3, 27, 3},  {&Element::percent, 150, 150},
                        {&Element::percent, 50, 0.5}, {&Element::factorial, 13, 6227020800.0},
                        {&Element::factorial, 171, std::numeric_limits<double>::infinity()},
                        {&Element::inverse, 0, std::numeric_limits<double>::infinity()},
                        {&Element::round, -2.5, -3},  {&Element::pow2_x, 10, 1024}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    Element e;
    e.SetValue(c.x);
    (e.*c.op)();
    // NaN and infinity need their own checks: NaN equals nothing, and the difference of two
    // infinities is NaN, which no tolerance accepts.
    if (std::isnan(c.expected)) {
      EXPECT_TRUE(std::isnan(e.value));
    } else if (std::isinf(c.expected)) {
      EXPECT_EQ(e.value, c.expected);
    } else
      EXPECT_NEAR(e.value, c.expected, 1e-12 * std::max(1.0, std::abs(c.expected)));
  }
  // Mode 0 counts in degrees, for the argument of sin and for the result of asin alike.
  gAngleMode = 0;
  Element e;
  e.SetValue(30);
  e.sin();
  EXPECT_NEAR(e.value, 0.5, 1e-15);
  e.asin();
  EXPECT_NEAR(e.value, 30, 1e-12);
}

TEST_F(CalculatorStack, ValuesShowWithinSixteenPlaces) {
  EXPECT_EQ(FormatCalculatorValue(1500), "1500");
  EXPECT_EQ(FormatCalculatorValue(1.5e-3), "0.0015");
  EXPECT_EQ(FormatCalculatorValue(1e-7), "1e-07");
  EXPECT_EQ(FormatCalculatorValue(1e300), "1e+300");
  EXPECT_EQ(FormatCalculatorValue(6227020800.0), "6227020800");
  EXPECT_LE(FormatCalculatorValue(-1.234567890123456e-300).size(), 16u);
  // The limit counts every character: "0." and fourteen digits make sixteen.
  EXPECT_EQ(FormatCalculatorValue(1.0 / 3.0), "0.33333333333333");
}

TEST_F(CalculatorStack, PowersAndRootsOfNumbers) {
  StartWith(3);
  // With 3 in Y and 2 in X the power is X to the Y, 2 * 2 * 2 = 8. The root below likewise takes
  // the Y-th root of X, the cube root of 8. Both operands are used up, so one level remains and
  // StartWith can overwrite it.
  PushNumber(2);
  ASSERT_TRUE(stack.x_pow_y());
  EXPECT_EQ(stack.X()->value, 8);
  EXPECT_EQ(stack.FilledLevels(), 1);
  StartWith(3);
  PushNumber(8);
  ASSERT_TRUE(stack.x_root_y());
  EXPECT_NEAR(stack.X()->value, 2, 1e-15);
  StartWith(5);
  PushNumber(0);
  ASSERT_TRUE(stack.Divide());
  EXPECT_TRUE(std::isinf(stack.X()->value));
}

TEST_F(CalculatorStack, ANumberAndAnImageCombineIntoANewImage) {
  StartWith(10);
  PushImage({1, 2, 4, 5}, 2);
  // The operand pushed first is on the left: 10 minus each pixel, and in the division below 10
  // over each pixel.
  ASSERT_TRUE(stack.Subtract());
  ASSERT_TRUE(stack.X()->IsImage());
  EXPECT_EQ(Values(*stack.X()), (std::vector<float>{9, 8, 6, 5}));
  stack.clear();
  StartWith(10);
  PushImage({1, 2, 4, 5}, 2);
  ASSERT_TRUE(stack.Divide());
  EXPECT_EQ(Values(*stack.X()), (std::vector<float>{10, 5, 2.5f, 2}));
  EXPECT_EQ(stack.X()->changeCount, 1);
}

TEST_F(CalculatorStack, AnImageIsNotDividedByZero) {
  PushImage({1, 2, 3, 4}, 2);
  PushNumber(0);
  // Unlike a number divided by zero, which gives infinity, this is refused with one message, and
  // both operands stay in place unchanged.
  EXPECT_FALSE(stack.Divide());
  EXPECT_EQ(messages.size(), 1u);
  EXPECT_EQ(stack.FilledLevels(), 3);
  EXPECT_EQ(stack.Y()->changeCount, 0);
  EXPECT_EQ(Values(*stack.Y()), (std::vector<float>{1, 2, 3, 4}));
}

TEST_F(CalculatorStack, ImagesOfDifferentSizesAreRefused) {
  PushImage({1, 2, 3, 4}, 2);
  PushImage({1, 2, 3}, 3);
  // The three operations share one stack, which works because a refusal consumes nothing: each
  // pass meets the same two images and adds one message.
  for (bool (TImageCalculatorStack::*op)() : {&TImageCalculatorStack::Add, &TImageCalculatorStack::x_root_y,
                                              &TImageCalculatorStack::XiY}) {
    EXPECT_FALSE((stack.*op)());
    EXPECT_EQ(stack.FilledLevels(), 3);
    EXPECT_EQ(Values(*stack.Y()), (std::vector<float>{1, 2, 3, 4}));
  }
  EXPECT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages.front(), "Images don't have the same dimensions");
}

TEST_F(CalculatorStack, ImagesCombinePixelByPixel) {
  PushImage({1, 2, 3, 4}, 2);
  PushImage({2, 2, 0.5f, 1}, 2, "A2");
  ASSERT_TRUE(stack.x_pow_y());  // X to the power Y
  EXPECT_EQ(Values(*stack.X()), (std::vector<float>{2, 4, std::pow(0.5f, 3.0f), 1}));
  // The result is named after the image in Y, A1, although the base of the power came from A2.
  EXPECT_EQ(stack.X()->ImageText(), "A1.1");
}

TEST_F(CalculatorStack, TwoNumbersFillAComplexImage) {
  PushImage({0, 0, 0, 0}, 2);
  PushNumber(2);  // Y
  PushNumber(1);  // X
  // The image in Z sets the size, X the real part and Y the imaginary part, so each pixel becomes
  // 1 + 2i. Three operands give one result: four levels shrink to two.
  ASSERT_TRUE(stack.equalXiY());
  ASSERT_TRUE(stack.X()->IsImage());
  EXPECT_TRUE(stack.X()->image->mData->mIsComplex);
  EXPECT_EQ(Values(*stack.X()), (std::vector<float>{1, 2, 1, 2, 1, 2, 1, 2}));
  EXPECT_EQ(stack.FilledLevels(), 2);
}

TEST_F(CalculatorStack, StatisticsReplaceTheImageByANumber) {
  PushImage({1, 7, 3, 5}, 2);
  // Max overwrites X, so the image is duplicated first. The copy in Y must stay an image, as the
  // mean after Pop is taken from it: (1 + 7 + 3 + 5) / 4 = 4.
  stack.Push(true);
  stack.X()->Max();
  EXPECT_FALSE(stack.X()->IsImage());
  EXPECT_EQ(stack.X()->value, 7);
  EXPECT_EQ(stack.X()->text, "7");
  EXPECT_TRUE(stack.Y()->IsImage());
  stack.Pop();
  stack.X()->Mean();
  EXPECT_EQ(stack.X()->value, 4);
}

TEST_F(CalculatorStack, ForwardThenInverseTransformGivesTheImageBack) {
  const std::vector<float> pixels{1, 2, 3, 4, 5, 6, 7, 8, 0, -1, 2, 9, 4, 4, 1, 3};
  PushImage(pixels, 4);
  stack.X()->fft();
  EXPECT_TRUE(stack.X()->image->mIsComplex);
  EXPECT_FALSE(stack.X()->image->mIsRealSpace);
  stack.X()->ifft();
  EXPECT_FALSE(stack.X()->image->mIsComplex);
  const std::vector<float> back = Values(*stack.X());
  ASSERT_EQ(back.size(), pixels.size());
  // The pair restores the scale as well as the shape, so no factor of 16, the pixel count,
  // remains. The tolerance leaves room for single precision rounding.
  for (std::size_t i = 0; i < pixels.size(); ++i) EXPECT_NEAR(back[i], pixels[i], 1e-5);
  EXPECT_EQ(stack.X()->changeCount, 2);
}

}  // namespace
