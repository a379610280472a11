// The image window as a document: its title and tag, finding images by window, the pixel
// read-out, following another window and closing with the save question.

#include "ImageWindowTestSupport.h"

#include "app/TMessage.h"
#include "app/ui/TWindowList.h"
#include "app/ui/EncodeNumber.h"
#include "image/TMask.h"
#include "imagewindow/ImageLookups.h"

#include <complex>
#include <numbers>

namespace {

using namespace imagewindow_test;
using image_test::MessageCapture;
using platform::FourChar;

TEST_F(ImageWindows, TagsAreTakenLowestFirstGivenBackAndNeverShared) {
  MessageCapture messages;
  TImageWindow* first = Open(8, 8, [](long, long) { return 0.0f; }, "first");
  TImageWindow* second = Open(8, 8, [](long, long) { return 0.0f; }, "second");
  EXPECT_EQ(first->PlatformWindow()->Title(), "A0 : first");
  EXPECT_EQ(second->WindowTagText(), "A1");
  // The image carries the tag too, and it has to change together with the window's, as checked
  // again after the move to 7.
  EXPECT_EQ(second->Image()->mWindowTag, 1);

  // A tag held by another window, or beyond the table, is refused and nothing changes.
  EXPECT_FALSE(second->SetWindowTag(0));
  // The table ends at 499, so 500 is the first value beyond it.
  EXPECT_FALSE(second->SetWindowTag(500));
  EXPECT_EQ(second->WindowTagText(), "A1");
  // One message for each refusal; the second belongs to the tag out of range, whose text is
  // checked.
  ASSERT_EQ(messages.Messages().size(), 2u);
  EXPECT_EQ(messages.Messages()[1], "Please use a window tag in the range 0-499");
  EXPECT_TRUE(second->SetWindowTag(7));
  EXPECT_EQ(second->PlatformWindow()->Title(), "A7 : second");
  EXPECT_EQ(second->Image()->mWindowTag, 7);

  DeleteWindow(first);
  // The test deleted this window itself, so the fixture must drop its pointer and not touch the
  // window again when it cleans up.
  Forget(first);
  // Tag 1 was given up when the second window moved to 7, but 0 is free as well and lower, so the
  // new window gets A0. Its empty name shows as "untitled".
  TImageWindow* third = Open(4, 4, [](long, long) { return 0.0f; }, "");
  EXPECT_EQ(third->PlatformWindow()->Title(), "A0 : untitled");
}

TEST_F(ImageWindows, ImagesAreFoundByTagNameAndTitleInAnyCase) {
  TImageWindow* spectrum = Open(8, 8, [](long, long) { return 0.0f; }, "Spectrum");
  TImageWindow* wave = Open(8, 8, [](long, long) { return 0.0f; }, "Wave");
  ASSERT_TRUE(wave->SetWindowTag(12));
  TWindowList list;
  list.AddTWindow(spectrum);
  list.AddTWindow(wave);
  EXPECT_EQ(FindImageWithWindowTag("a12", &list), wave->Image());
  // The first seven characters, "A12 and", differ from the tag, so a longer text that merely
  // begins with it finds nothing.
  EXPECT_EQ(FindImageWithWindowTag("A12 and more", &list), nullptr);  // 7 characters compared
  EXPECT_EQ(FindImageWithWindowName("SPECTRUM", &list), spectrum->Image());
  // The full name is the whole title, tag and separator included, here "A12 : Wave".
  EXPECT_EQ(FindImageWithFullWindowName("a12 : wave", &list), wave->Image());
  EXPECT_EQ(FindImageWithWindowName("missing", &list), nullptr);
}

TEST_F(ImageWindows, ObliqueCellOpensSheared) {
  // At 120° the cell leans by 100 · 0.5 = 50, giving a width of 150, and its height is 100 · 0.866
  // = 86.6, rounded to 87.
  auto* image = new TImage(100, 100, nullptr, 120.0f);
  image->SetName("oblique");
  TImageWindow* window = Keep(new TImageWindow(image));
  // [100 + 100 cos 60°] by [100 sin 60°] before the window is fitted to the screen.
  EXPECT_EQ(window->GetDrawingBounds(), MakeRect(0, 0, 150, 87));
}

TEST_F(ImageWindows, ReadOutFollowsMagnificationAndPan) {
  TImageWindow* window = Open(64, 64, [](long x, long y) { return float(100 * x + y); });
  window->SetZoomAndPan(2.0, 10.0, 20.0);
  // The pan is taken off before dividing by the magnification: (30 − 10)/2 = 10 and (40 − 20)/2 =
  // 10, where the pixel holds 100 · 10 + 10 = 1010.
  platform::PostMouseMove(*window->PlatformWindow(), {30, 40});
  platform::DeliverPostedEvents();
  EXPECT_EQ(mInfo->CursorText(), "x = 10, y = 10\nval = 1010");
  // Beyond the image the last reading stays.
  window->SetZoomAndPan(2.0, 10.0, 20.0);
  // This gives (5 − 10)/2 = −2.5 and (5 − 20)/2 = −7.5, both left of or above the first pixel.
  platform::PostMouseMove(*window->PlatformWindow(), {5, 5});
  platform::DeliverPostedEvents();
  EXPECT_EQ(mInfo->CursorText(), "x = 10, y = 10\nval = 1010");
}

TEST_F(ImageWindows, ReadOutOfComplexPixelsGivesAmplitudeAndPhase) {
  // Every pixel is the imaginary unit: amplitude 1 and phase π/2, shown in radians and then in
  // degrees.
  auto* image = new TImage(image_test::ComplexImage(8, 8, std::vector<std::complex<float>>(64, {0.0f, 1.0f})));
  TImageWindow* window = Keep(new TImageWindow(image));
  window->SetZoomAndPan(1.0, 0, 0);
  platform::PostMouseMove(*window->PlatformWindow(), {3, 4});
  platform::DeliverPostedEvents();
  EXPECT_EQ(mInfo->CursorText(), "x = 3, y = 4\namp = 1\nphs = 1.5708 (90.00)");
}

TEST_F(ImageWindows, ReadOutOfATransformStartsAtItsCentre) {
  // A transform in Fourier order: the zero frequency, element (0, 0), shows at the centre.
  TImage source = image_test::ImageOf(8, 8, [](long x, long y) { return float(x + 3 * y); });
  // release() gives up the ownership of the transform, so the window receives a plain pointer as
  // it does from new.
  TImageWindow* window = Keep(new TImageWindow(source.FourierTransform().release()));
  // Complex pixels are stored as pairs of floats, so zero[0] and zero[1] are the real and
  // imaginary parts of element (0, 0).
  const float* zero = window->Image()->mData->mData;
  window->SetZoomAndPan(1.0, 0, 0);
  platform::PostMouseMove(*window->PlatformWindow(), {4, 4});
  platform::DeliverPostedEvents();
  const std::string text = mInfo->CursorText();
  EXPECT_EQ(text.substr(0, 13), "x = 4, y = 4\n");
  // The expected amplitude goes through EncodeNumber as well, so the comparison does not depend on
  // how many digits it writes.
  EXPECT_NE(text.find("amp = " + EncodeNumber(std::hypot(zero[0], zero[1]))), std::string::npos) << text;
}

TEST_F(ImageWindows, CloseAsksAndSaveClosesOnlyWhenTheImageWasWritten) {
  bool writes = false;
  int asked = 0;
  // Installing an empty set returns the hooks that were in place; they go back below with only
  // saveImage replaced.
  TImageHooks sinks = InstallImageHooks({});
  // Capturing by reference lets the test change the outcome of the next save without installing
  // the hook again. asked counts calls of this hook, not questions put to the user.
  sinks.saveImage = [&](TImage*, bool) {
    ++asked;
    return writes;
  };
  InstallImageHooks(sinks);
  TImageWindow* window = Open(8, 8, [](long, long) { return 1.0f; }, "unsaved");
  window->Image()->mModified = true;

  Answer(FourChar("save"));
  EXPECT_FALSE(window->AttemptClose());  // the write failed: the window stays, still modified
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(window->Image()->mModified);
  // This answer keeps the window open without trying to save, so the count stays at 1.
  Answer(FourChar("not!"));
  EXPECT_FALSE(window->AttemptClose());
  EXPECT_EQ(asked, 1);
  writes = true;
  Answer(FourChar("save"));
  // A true result does not delete the window: the test goes on using it and closes it once more.
  EXPECT_TRUE(window->AttemptClose());
  EXPECT_FALSE(window->Image()->mModified);
  // The successful save cleared the flag, so it is set again to make the next close ask.
  window->Image()->mModified = true;
  Answer(FourChar("no  "));
  EXPECT_TRUE(window->AttemptClose());
  // Only the two "save" answers reached the hook; "no  " closed the window without writing.
  EXPECT_EQ(asked, 2);
}

// A mask that counts how often its options window was closed.
class TCountingMask : public TMask {
public:
  explicit TCountingMask(int& closed) : mClosed(closed) {}
  void CloseOptionsWindow() override { ++mClosed; }

private:
  // A reference to the test's own counter, so the count can be read without going through the
  // masks.
  int& mClosed;
};

TEST_F(ImageWindows, ClosingClosesTheOptionsWindowsOfEveryMask) {
  TImageWindow* window = Open(8, 8, [](long, long) { return 0.0f; });
  // With nothing to save, the close goes ahead without a question and no answer has to be
  // prepared.
  window->Image()->mModified = false;
  int closed = 0;
  window->AddDisplayObject(new TCountingMask(closed));
  window->AddDisplayObject(new TCountingMask(closed));
  EXPECT_TRUE(window->AttemptClose());
  EXPECT_EQ(closed, 2);
}

TEST_F(ImageWindows, FollowerTakesOverImagesOfAnotherSize) {
  TImageWindow* follower = Open(8, 8, [](long, long) { return 0.0f; }, "follower");
  // The follower has to list this message first; the null image at the end takes it off the list
  // again.
  follower->Messages().AddMessage(static_cast<long>(FourChar("chFc")));
  // The same width, another height: the image is replaced, not overwritten.
  TImage incoming = image_test::ImageOf(8, 4, [](long x, long) { return float(x); });
  // The message only points to an image on the test's stack, so the follower may not keep or
  // delete it.
  TMessage message{static_cast<long>(FourChar("chFc")), &incoming};
  follower->ListenToMessage(message);
  EXPECT_EQ(follower->Image()->mHeight, 4);
  EXPECT_EQ(follower->Image()->mName, "follower");
  // Index 5 lies in the first row at x = 5, so the value is 5.
  EXPECT_FLOAT_EQ(follower->Image()->Pixels()[5], 5.0f);
  // The same size: the pixels are taken over.
  TImage same = image_test::ImageOf(8, 4, [](long, long y) { return float(y); });
  // Read again here because the first message replaced the image; an earlier pointer would be
  // stale.
  TImage* kept = follower->Image();
  message.mData = &same;
  follower->ListenToMessage(message);
  EXPECT_EQ(follower->Image(), kept);
  // Index 8 · 3 = 24 is the first pixel of row 3, whose value is its y.
  EXPECT_FLOAT_EQ(follower->Image()->Pixels()[8 * 3], 3.0f);
  // Null: it stops following.
  message.mData = nullptr;
  follower->ListenToMessage(message);
  EXPECT_FALSE(follower->Messages().SupportsMessage(static_cast<long>(FourChar("chFc"))));
}

}  // namespace
