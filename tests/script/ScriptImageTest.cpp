// Images in scripts: creation, element forms, masks, selections, coordinate names, window tags
// and binding.
#include "ScriptTestSupport.h"

#include "app/TObjectWindow.h"
#include "image/ImageDisplayHooks.h"
#include "image/TImage.h"
#include "image/TImageStack.h"
#include "image/TStackImage.h"
#include "image/TImage3D.h"
#include "image/TSectionImage.h"

#include <gtest/gtest.h>

#include <memory>

namespace {


// A script that must fail and the beginning of the one message it must leave.
struct TMessageCase {
  const char* script;
  const char* messageStart;
};

// Only the start of the message is compared, since rfind from position 0 can match nowhere else,
// so a case may leave out the end of a long text. A wrong number of messages returns from this
// function, and the cases after it are not run.
void ExpectMessages(const TMessageCase* cases, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    SCOPED_TRACE(cases[i].script);
    const TScriptOutcome outcome = RunCaptured(cases[i].script);
    ASSERT_EQ(outcome.messages.size(), 1u);
    EXPECT_EQ(outcome.messages[0].rfind(cases[i].messageStart, 0), 0u) << outcome.messages[0];
  }
}

TEST(ScriptImages, ElementFormsReadAndWriteRowsAndColumns) {
  // Single elements are read row first, a[row, column], while the colon form names columns first.
  // After a[0:1, 2:3] = 5 the elements a[2, 0] and a[3, 1] are 5 and a[0, 2] and a[1, 1] still 0,
  // which sums to 10. The conditional forms choose pixel by pixel: with a[0, 1] = 3 and zeros
  // elsewhere, tert(a, 1, 9) gives 1 at [0, 1] and 9 at [1, 1], again 10.
  static constexpr TLogCase kCases[] = {
      // a[x1 : x2, y1 : y2] is columns x1..x2 and rows y1..y2, both inclusive.
      {"image a = createimage(4, 4)\na[0:1, 2:3] = 5\nprint(a[2, 0] + a[3, 1] + a[0, 2] + a[1, 1])", "10\n"},
      // a[top, left, bottom, right] is rows top..bottom-1 and columns left..right-1.
      {"image a = createimage(4, 4)\na[2, 0, 4, 2] = 5\nprint(a[2, 0] + a[3, 1] + a[1, 0] + a[2, 2])", "10\n"},
      {"image a = createimage(4, 4)\na[1, 2] = 7\nprint(a[1, 2])\nprint(a[2, 1])", "7\n0\n"},
      {"image a = createimage(3, 2)\nimage b = a[0, 0, 2, 2]\nprint(b[1, 1])\nb = a[0:1, 0:1]\nprint(b[1,1])",
       "0\n0\n"},
      {"image a = createimage(4, 4)\nimage b = createimage(2, 2)\nb = b + 3\na[1, 1, 3, 3] = b\n"
       "print(a[1, 1] + a[2, 2] + a[0, 0] + a[3, 3])",
       "6\n"},
      {"image a = createimage(\"name\", 5, 3)\nprint(a[2, 4])", "0\n"},
      {"image a = createimage(2, 2)\na = a + 1\nimage b = a * 3 - 1\nprint(b[1, 1])", "2\n"},
      {"image a = createimage(2, 2)\na = 10 - a\nprint(a[0, 1])", "10\n"},
      {"image a = createimage(2, 2)\na = a + 2\na = a ** 3\nprint(a[1, 0])", "8\n"},
      {"image a = createimage(2, 2)\na = a + 7\na = a % 3\nprint(a[1, 0])", "1\n"},
      {"image a = createimage(2, 2)\na[0, 0] = 1\nimage m = a > 0.5\nprint(m[0, 0] + 10 * m[1, 1])", "1\n"},
      {"image a = createimage(2, 2)\na[0, 0] = 1\nimage m = a == 0\nprint(m[0, 0] + 10 * m[1, 1])", "10\n"},
      {"image a = createimage(2, 2)\na[0, 1] = 3\nimage t = tert(a, 1, 9)\nprint(t[0, 1] + t[1, 1])", "10\n"},
      {"image a = createimage(2, 2)\na[0, 1] = 3\nimage t = a ? a : 5\nprint(t[0, 1] + t[1, 1])", "8\n"},
      {"image a = createimage(2, 2)\nimage b = createimage(2, 2)\nb = b + 4\nimage t = tert(1, a, b)\nprint(t[0, 0])",
       "0\n"},
      {"image a = createimage(2, 2)\nimage b = createimage(2, 2)\nb = b + 4\nimage t = tert(0, a, b)\nprint(t[0, 0])",
       "4\n"},
      {"compleximage c = createcompleximage(2, 2)\ncmplx z\nz = z + 2\nc = z\nprint(c[1, 1])", "2\n"},
      {"image v := createimage(3, 3)\nv[1, 1] = 4\nprint(v[1, 1])", "4\n"},
  };
  ExpectLogs(kCases, std::size(kCases));
}

TEST(ScriptImages, CoordinateNamesTakeTheSizeOfTheTarget) {
  // exprsize takes width then height, so 256, 128 has rows 0 to 127 and columns 0 to 255. Radius
  // and angle are measured from row 64, column 128, half of each side; one row further down the
  // angle is pi / 2, so it grows towards higher rows. In a plain assignment the names take the
  // size of the image on the left: a[1, 3] = 3 + 10 * 1 = 13.
  static constexpr TLogCase kCases[] = {
      {"image r = exprsize(256, 128, irow)\nprint(r[127, 0])\nprint(r[0, 255])", "127\n0\n"},
      {"image c = exprsize(256, 128, icol)\nprint(c[5, 255])", "255\n"},
      {"image r = exprsize(256, 128, iradius)\nprint(r[64, 128])\nprint(r[64, 131])", "0\n3\n"},
      {"image t = exprsize(256, 128, itheta)\nprint(t[64, 200])\nprint(t[65, 128])", "0\n1.5708\n"},
      {"image x = exprsize(256, 128, 0)\nprint(ipoints)\nprint(iwidth)", "32768\n256\n"},
      {"image a = createimage(4, 2)\na = icol + 10 * irow\nprint(a[1, 3])", "13\n"},
  };
  ExpectLogs(kCases, std::size(kCases));
}

// An image over the number 0 is divided as the numbers are: -1, 0 and 1 give -inf, not-a-number
// and inf, real and complex alike (the complex one's imaginary parts 0 give not-a-number).
TEST(ScriptImages, AnImageOverTheNumberZeroGivesInfinitiesAndNotANumber) {
  // Not-a-number is unequal to itself, so comparing the middle pixel with itself has to print 0.
  // The outer pixels are compared with the same division done on plain numbers.
  static constexpr TLogCase kCases[] = {
      {"image a = exprsize(3, 1, icol - 1)\nimage b = a / 0\n"
       "print(getpixel(b, 0, 0) == -1 / 0)\nprint(getpixel(b, 1, 0) == getpixel(b, 1, 0))\n"
       "print(getpixel(b, 2, 0) == 1 / 0)",
       "1\n0\n1\n"},
      {"compleximage a = exprsize(3, 1, icol - 1)\ncompleximage b = a / 0\nprint(real(getpixel(b, 2, 0)) == 1 / 0)",
       "1\n"},
  };
  ExpectLogs(kCases, std::size(kCases));
}

TEST(ScriptImages, FaultsAreReportedAsErrors) {
  // Line numbers count from 1. In a 4 x 4 image index 4 is the first one outside. Sizes pass
  // through a float, which is why 2147483647 is reported as 2147483648, the nearest value a float
  // can hold. An image declared without a size can be assigned to, but using it in an expression
  // before that is an error.
  static constexpr TMessageCase kCases[] = {
      {"image a = createimage(4, 4)\na[4, 0] = 5", "Error: Outside picture bounds in line 2"},
      {"image a = createimage(4, 4)\nprint(a[0, 4])", "Error: Outside picture bounds in line 2"},
      {"image a = createimage(4, 4)\nimage b = createimage(3, 3)\na[0, 0, 2, 2] = b",
       "Error: Image sub-expressions are of different sizes in line 3"},
      {"image a = createimage(4, 4)\nimage b = createimage(3, 3)\nimage m = a < b",
       "Error: Image sub-expressions are of different sizes in line 3"},
      {"image a = createimage(4, 4)\nimage b = createimage(3, 3)\nimage t = a ? b : 1",
       "Error: Image sub-expressions are of different sizes in line 3"},
      {"image a = createimage(4, 4)\nimage b = createimage(3, 3)\nimage t = tert(a, 1, b)",
       "Error: Image sub-expressions are of different sizes in line 3"},
      {"number x\nx = irow", "Error: unknown image dimensions in line 2"},
      {"image b = createimage(2, 2)\nab = b", "Error:  'ab' is not defined in line 2"},
      {"image v\nv := 3", "Error: The function return value is not an image in line 2"},
      {"image a\na = a + 1", "Invalid assignment. The Image a does not exist"},
      {"image a\nimage b = createimage(2, 2)\na = b\na = a * b\nimage c\nc *= 2",
       "Error: The Image c does not exist in line 6"},
      {"image a = createimage(2, 2)\nprint(a.foo())", "Error: foo is not a member function of class Image"},
      {"image a = createimage(-3, 2)", "Error: The image size -3 x 2 is not possible"},
      {"image a = exprsize(-5, 10, 0)", "Error: The image size -5 x 10 is not possible"},
      {"image a = exprsize(2147483647, 2, 0)", "Error: The image size 2147483648 x 2 is not possible"},
      // Sides named in full as the script holds them (a float: 1e30 is 1000000015047466219876688855040).
      {"image a = exprsize(1e30, 1, 0)", "Error: The image size 1000000015047466219876688855040 x 1 is not possible"},
      {"image3d v = exprsize3(4, 1e20, 2, 0)",
       "Error: The 3D image size 4 x 100000002004087734272 x 2 is not possible"},
      {"image3d v = exprsize3(4, -1, 2, 0)", "Error: The 3D image size 4 x -1 x 2 is not possible"},
      {"image a = exprsize(0 / 0, 2, 0)", "The dimensions must be numbers"},
      {"image a = createimage(100000, 100000)", "Error: The image size 100000 x 100000 is not possible"},
  };
  ExpectMessages(kCases, std::size(kCases));
}

// A window that owns what it shows, as the image windows do.
class TFakeWindow : public TObjectWindow {
public:
  // A plain pointer, cleared when the image is detached or destroyed, so a test does not follow it
  // to an image that is gone.
  TImage* mImage = nullptr;
  platform::Rect PortBounds() const override { return {}; }
  void ObjectRenamed(TObject&, std::string_view) override {}
  void DetachAndClose(TObject&) override { mImage = nullptr; }
  void ObjectDestroyed(TObject&) override { mImage = nullptr; }
};

TEST(ScriptImages, ANewWindowTagNameOpensItsImageInAWindow) {
  // Images keep the window's address, so the windows are allocated one by one; growing the vector
  // then moves only the pointers.
  std::vector<std::unique_ptr<TFakeWindow>> windows;
  TImageDisplayHooks sinks;
  // The hook captures the local vector by reference and so must not stay installed after this
  // test.
  sinks.openWindow = [&](TImage& image, ImageDisplayMode, const std::string&) -> TObjectWindow* {
    windows.push_back(std::make_unique<TFakeWindow>());
    windows.back()->mImage = &image;
    return windows.back().get();
  };
  // Installing returns the hooks that were in place, kept here to be put back.
  TImageDisplayHooks previous = InstallImageDisplayHooks(sinks);
  const TScriptOutcome outcome =
      RunCaptured("image b = createimage(3, 2)\nb = b + 1\na12 = b\nb = b + 1\na12 = b\nprint(a12[1, 2])");
  // Restored before the checks, because a failing ASSERT leaves the function at once.
  InstallImageDisplayHooks(previous);
  EXPECT_TRUE(outcome.messages.empty()) << outcome.messages.front();
  EXPECT_EQ(outcome.log, "2\n");
  ASSERT_EQ(windows.size(), 1u);  // the second assignment copies into the shown image
  TImage* shown = windows[0]->mImage;
  ASSERT_NE(shown, nullptr);
  // The number comes from the variable's name, a12.
  EXPECT_EQ(shown->mWindowTag, 12);
  EXPECT_EQ(shown->mName, "untitled");
  EXPECT_EQ(shown->Pixels()[0], 2.0f);
  // The image outlives the script that made it, and the fake window does not delete it, so the
  // test does. It is detached first, so that no window is attached when it is destroyed.
  shown->SetWindow(nullptr);
  delete shown;
}

TEST(ScriptImages, WindowTagsReachTheImagesOfOpenWindows) {
  // Declared before the image, so the window is destroyed after it.
  TFakeWindow window;
  auto shown = std::make_unique<TImage>(4, 4);
  shown->SetWindow(&window);
  window.mImage = shown.get();
  qrvs::script::TScriptHooks sinks;
  // The script writes A3 but the hook compares with a3, so the name arrives here in lower case.
  sinks.findImageWithWindowTag = [&](std::string_view tag) -> TImage* {
    return tag == "a3" ? shown.get() : nullptr;
  };
  auto previous = qrvs::script::InstallScriptHooks(sinks);
  const TScriptOutcome outcome = RunCaptured(
      "A3 = A3 + 1\nA3 = A3 * 2\nimage p = A3[0, 0, 1, 1]\nprint(p[1, 1])\nprint(A3[3, 3])");
  qrvs::script::InstallScriptHooks(previous);
  EXPECT_TRUE(outcome.messages.empty()) << outcome.messages.front();
  EXPECT_EQ(outcome.log, "2\n2\n");
  // Element 15 is the last of the 16 pixels: (0 + 1) * 2 = 2.
  EXPECT_EQ(shown->Pixels()[15], 2.0f);  // changed in place, still the window's
  EXPECT_EQ(shown->GetWindow(), &window);
  shown->SetWindow(nullptr);
}

// A window showing a volume's section: its tag reaches the volume, changed in place.
TEST(ScriptImages, WindowTagsReachTheVolumesOfSectionWindows) {
  auto volume = std::make_unique<TImage3D>(3, 2, 2);
  volume->ResetData();
  ASSERT_NE(volume->Section(), nullptr);
  // The hook can only return a TImage, so it hands over the volume's section, and the script has
  // to get from there to the volume.
  qrvs::script::TScriptHooks sinks;
  sinks.findImageWithWindowTag = [&](std::string_view tag) -> TImage* {
    return tag == "a7" ? static_cast<TImage*>(volume->Section()) : nullptr;
  };
  auto previous = qrvs::script::InstallScriptHooks(sinks);
  const TScriptOutcome outcome =
      RunCaptured("a7 = a7 + 4\na7[1, 2, 1] = 9\nprint(a7[1, 2, 1])\nimage3d copy = a7\nprint(copy[0, 0, 0])");
  qrvs::script::InstallScriptHooks(previous);
  EXPECT_TRUE(outcome.messages.empty()) << outcome.messages.front();
  EXPECT_EQ(outcome.log, "9\n4\n");
  // Sections, rows and columns are stored in that order, the columns fastest: column 2 + width 3 *
  // (row 1 + height 2 * section 1) = 11, the last of the 12 elements.
  EXPECT_EQ(volume->mData->mData[2 + 3 * (1 + 2 * 1)], 9.0f);
  EXPECT_EQ(volume->mData->mData[0], 4.0f);
}

// A window showing a stack: its tag reaches the whole stack, changed in place; reading it copies.
TEST(ScriptImages, WindowTagsReachTheStacksOfStackWindows) {
  auto stack = std::make_unique<TImageStack>();
  // Image i is filled with the value i, so each image can be told from the others after the script
  // has run.
  for (int i = 0; i < 3; ++i) {
    auto image = std::make_unique<TImage>(4, 2);
    *image->mData = static_cast<float>(i);
    ASSERT_TRUE(stack->AddImage(std::move(image)));
  }
  // The view refers to the stack without owning it, so the stack has to live longer.
  auto view = std::make_unique<TStackImage>(stack.get());
  qrvs::script::TScriptHooks sinks;
  sinks.findImageWithWindowTag = [&](std::string_view tag) -> TImage* { return tag == "a5" ? view.get() : nullptr; };
  auto previous = qrvs::script::InstallScriptHooks(sinks);
  // Squaring in place turns 0, 1, 2 into 0, 1, 4. Then c is squared again, but as a copy, so image
  // 2 of the window's stack is still 4 when p is taken from it. The last call puts p's contents
  // into image 0.
  const TScriptOutcome outcome = RunCaptured(
      "print(a5.getnumberofimages())\na5.sq()\nimagestack c = a5\nc.sq()\nimage p = a5.getimage(2)\n"
      "print(p[1, 3])\na5.updateimage(p, 0)");
  qrvs::script::InstallScriptHooks(previous);
  EXPECT_TRUE(outcome.messages.empty()) << outcome.messages.front();
  EXPECT_EQ(outcome.log, "3\n4\n");
  // 16 here would mean that c shared its pixels with the window's stack.
  EXPECT_EQ(stack->GetImage(2)->Pixels()[0], 4.0f);  // squared in place, once
  // An image that takes another's contents stays one of the stack's images.
  EXPECT_EQ(stack->GetImage(0)->Pixels()[0], 4.0f);
  EXPECT_EQ(stack->GetImage(0)->GetObjectType(), TStackImage::kStackImageType);
  // The view goes before the stack it points to.
  view.reset();
}

}  // namespace
