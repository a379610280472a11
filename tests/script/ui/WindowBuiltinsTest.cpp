// The built-ins that need windows, offscreen: showing, finding and closing images, graphs and
// histograms, and dialogs answered by the test.
#include "app/UserMessages.h"
#include "app/ui/TWindow.h"
#include "app/ui/TQuorvalisApp.h"
#include "gpa/VectorMapArrows.h"
#include "graph/TGraphWindow.h"
#include "image/TImage.h"
#include "image/ui/ImageWindowHooks.h"
#include "image/ui/VectorMap.h"
#include "imagewindow/ImageLookups.h"
#include "imagewindow/TAnnotation.h"
#include "imagewindow/TImageWindow.h"
#include "platform/ui/ModalQuestions.h"
#include "platform/ui/SyntheticEvents.h"
#include "script/ScriptRun.h"
#include "script/ui/WindowBuiltins.h"
#include "tests/support/ui/ApplicationFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <unistd.h>
#include <string>
#include <vector>

namespace {

// These tests run short scripts in the offscreen application and compare two captured texts,
// mMessages for errors and mLog for printed output, which start afresh with each Run. Windows
// outlive the run that opened them but script variables do not, so a later script reaches an
// earlier image through getnamedimage and the C++ checks reach it through FindImageWithWindowName.
// Scripts that ask a question get their answer from a modal responder installed beforehand.
class WindowBuiltins : public qrvs::test_support_ui::ApplicationFixture {
protected:
  // Some responders capture locals of the test body by reference, and those are gone once TearDown
  // runs. The responder is therefore cleared before the base class tears down, so that no late
  // question can call into dead variables.
  void TearDown() override {
    platform::InstallModalResponder({});
    ApplicationFixture::TearDown();
  }
};

TEST_F(WindowBuiltins, ShownImagesAreFoundBoundAndClosed) {
  // The ramp holds its column number, so pixels 1 and 2 would read 1 and 2 in a separate copy. The
  // 7 written through a and read through f, and the 9 written through n and read through a, show
  // that := and the two-argument getnamedimage both bind to the shown image.
  Run("image a = exprsize(8, 4, icol)\nsetname(a, \"ramp\")\nshow(a)\nsetpixel(a, 1, 0, 7)\n"
      "image f := getfrontimage()\nprint(getpixel(f, 1, 0))\n"
      "image n\nprint(getnamedimage(n, \"ramp\"))\nsetpixel(n, 2, 0, 9)\nprint(getpixel(a, 2, 0))\n"
      "print(doesimageexist(\"ramp\"))\nprint(doesimageexist(\"none\"))");
  EXPECT_EQ(mMessages, "");
  // The bound names reach the window's own image: a change through one is seen through another.
  EXPECT_EQ(mLog, "7\n1\n9\n1\n0\n");
  TImage* shown = FindImageWithWindowName("ramp");
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->mData->mWidth, 8);
  // A new run has no variable from the last one, so the image is fetched by its window name.
  // Deleting it must also take away its window, or the name would still be found.
  Run("image a := getnamedimage(\"ramp\")\ndeleteimage(a)\nprint(doesimageexist(\"ramp\"))");
  EXPECT_EQ(mLog, "0\n");
  EXPECT_EQ(FindImageWithWindowName("ramp"), nullptr);
}

// CreateVectorMap on displacements read from a float TIFF (written by tifffile) that hold NaN,
// 1e30, -inf and one that throws its arrow 30 pixels past the 16-pixel map: the window opens and
// is drawn with the five arrows that mean something, and the status line says, once, that four
// were left out. Arrows like these once froze the program while their lines were walked.
TEST_F(WindowBuiltins, VectorMapsOfNonFiniteDisplacementsLeaveTheirArrowsOut) {
  const std::filesystem::path file = std::filesystem::path(QRVS_TEST_DATA_DIR) / "gpa" / "hostile_displacements.tif";
  // Installing a display returns the one in force, so an empty one goes in first just to get hold
  // of it. It is put back after the run.
  const gpa::VectorMapDisplay previous = gpa::InstallVectorMapDisplay({});
  InstallVectorMapWindows();
  std::vector<std::string> status;
  // The fixture's own message text, with this run's status lines kept as well.
  const TMessageSinks fixture = InstallMessageSinks({[this](std::string_view t) { mMessages += std::string(t) + "|"; },
                                                     [&status](std::string_view t) { status.emplace_back(t); },
                                                     [this](std::string_view t) { mLog += t; }, [] {}});
  Run("image u = openimage(\"" + file.string() + "\")\ncreatevectormap(u, u, 4, 4, 10)");
  // Sinks and display are restored before the first check, because the status sink refers to the
  // local vector and must not stay installed when the test returns. Nothing between installing and
  // restoring can leave the test early through an ASSERT.
  InstallMessageSinks(fixture);
  gpa::InstallVectorMapDisplay(previous);
  EXPECT_EQ(mMessages, "");
  EXPECT_NE(FindImageWithWindowName("VectorMap"), nullptr);
  EXPECT_EQ(std::count(status.begin(), status.end(),
                       "Vector map: 4 arrows left out, not finite or reaching far outside the image"),
            1);
}

TEST_F(WindowBuiltins, MissingImagesAndTagsAreNamed) {
  Run("getnamedimage(\"nothing here\")");
  EXPECT_NE(mMessages.find("The image 'nothing here' does not exist"), std::string::npos) << mMessages;
  // The number is turned into a name by putting the letter A before it, so 499 is reported as
  // 'A499'.
  Run("getnumberedimage(499)");
  EXPECT_NE(mMessages.find("The image 'A499' does not exist"), std::string::npos) << mMessages;
}

TEST_F(WindowBuiltins, GraphsAndHistogramsOpenWindows) {
  Run("image x = exprsize(16, 1, icol)\nimage y = x*x\ngraphxy(x, y, \"s\", \"m\", \"parabola\")");
  EXPECT_EQ(mMessages, "");
  EXPECT_NE(FindImageWithWindowName("parabola"), nullptr);
  // The image holds the ten values 0 to 9, one per pixel (column 4 of row 1 is 4 + 5). The
  // window's title is built from the name of the script variable, here a.
  Run("image a = exprsize(5, 2, icol + 5*irow)\nhistogram(a, 10)");
  EXPECT_EQ(mMessages, "");
  const TImage* counts = FindImageWithWindowName("Histogram of a");
  ASSERT_NE(counts, nullptr);
  // A constant image has no range of values: refused before any window opens.
  Run("image c = exprsize(4, 4, 2)\nhistogram(c, 10)");
  EXPECT_NE(mMessages.find("A histogram needs a range of values"), std::string::npos) << mMessages;
  EXPECT_EQ(FindImageWithWindowName("Histogram of c"), nullptr);
}

TEST_F(WindowBuiltins, DialogsTakeTheAnswersGiven) {
  // The responder refers to this variable, so changing it between runs changes the answers without
  // installing a new responder: 1 accepts, 0 cancels.
  int button = 1;
  platform::InstallModalResponder([&](const platform::TModalQuestion&) {
    platform::TModalAnswer answer;
    answer.button = button;
    // Button and command are filled to agree, so the same responder serves a question whichever of
    // the two it is read by.
    answer.command = button == 1 ? platform::FourChar("ok  ") : platform::FourChar("not!");
    return answer;
  });
  Run("print(okcanceldialog(\"go on?\"))");
  EXPECT_EQ(mLog, "1\n");
  button = 0;
  // A cancelled getnumber returns 0 and leaves its variable alone, so v still prints as 2.5000.
  Run("print(okcanceldialog(\"go on?\"))\nnumber v = 2.5\nprint(getnumber(\"value\", v))\nprint(v)");
  EXPECT_EQ(mLog, "0\n0\n2.5000\n");
  // The error number is cut to 16 bits: 70000 - 65536 = 4464. The bar after it is the separator
  // that the message sink appends.
  Run("errordialog(70000)");
  EXPECT_EQ(mMessages, "Error: 4464|");
}

// getkey answers the key held down now (the lowest by key code when several are), from the
// presses and releases the program saw; a key typed and let go before is not held.
TEST_F(WindowBuiltins, GetKeyAnswersTheLowestKeyHeldDown) {
  Run("image a = exprsize(8, 8, 1)\nsetname(a, \"keys\")\nshow(a)");
  auto* window = dynamic_cast<TWindow*>(FindImageWithWindowName("keys")->GetWindow());
  ASSERT_NE(window, nullptr);
  platform::TPlatformWindow& keys = *window->PlatformWindow();
  // This key is typed, not held, so after delivery the first getkey has to print 0.
  platform::PostKey(keys, 'x');
  // One key change and the log expected after it, which is the same answer twice because each step
  // asks twice.
  struct TStep {
    char key;
    bool down;
    const char* getkey;
  };
  // The held keys build up and go down again in reverse. With c (99), a (97) and 1 (49) down the
  // lowest is 49; releasing 1 gives 97, releasing a gives 99, and releasing c gives 0 for no key.
  static constexpr TStep kSteps[] = {
      {'c', true, "99\n99\n"},  {'a', true, "97\n97\n"},  {'1', true, "49\n49\n"},
      {'1', false, "97\n97\n"}, {'a', false, "99\n99\n"}, {'c', false, "0\n0\n"},
  };
  platform::DeliverPostedEvents();
  Run("print(getkey())");
  EXPECT_EQ(mLog, "0\n");
  for (const TStep& step : kSteps) {
    SCOPED_TRACE(testing::Message() << step.key << (step.down ? " pressed" : " released"));
    platform::PostKeyHeld(keys, static_cast<unsigned char>(step.key), step.down);
    // Posting only queues the event, so it must be delivered before the script asks, or getkey
    // would still answer for the step before.
    platform::DeliverPostedEvents();
    // Asking twice shows that getkey reads the state without using up the key. The state also
    // lasts between runs: c, pressed in the first step, is the answer again in the fifth.
    Run("print(getkey())\nprint(getkey())");
    EXPECT_EQ(mLog, step.getkey);
    EXPECT_EQ(mMessages, "");
  }
}

TEST_F(WindowBuiltins, SelectionsAreClippedAndRead) {
  // The refused setselection comes last, so that everything printed before it is already in the
  // log to be compared.
  Run("image a = exprsize(64, 32, icol)\nsetname(a, \"sel\")\n"
      "number t, l, b, r\nprint(getselection(a, t, l, b, r))\nprint(t)\nprint(l)\nprint(b)\nprint(r)\n"
      "setselection(a, 1, 1, 2, 2)");
  // No window: the whole image and 0; setting one on an unshown image is refused.
  EXPECT_EQ(mLog, "0\n0\n0\n32\n64\n");
  EXPECT_NE(mMessages.find("SetSelection: The Image a is not displayed"), std::string::npos) << mMessages;
  Run("image a = exprsize(64, 32, icol)\nsetname(a, \"sel\")\nshow(a)\nsetselection(a, -5, 2, 20, 1000)\n"
      "number t, l, b, r\nprint(getselection(a, t, l, b, r))\nprint(t)\nprint(l)\nprint(b)\nprint(r)\n"
      "expandselection(a)\ngetselection(a, t, l, b, r)\nprint(b)\nprint(r)");
  EXPECT_EQ(mMessages, "");
  // The bounds come as top, left, bottom, right. On an image 64 wide and 32 high, (-5, 2, 20,
  // 1000) is clipped to (0, 2, 20, 64), and the leading 1 says that there is a selection.
  // Expanding it then moves the bottom to 32 and leaves the right at 64.
  EXPECT_EQ(mLog, "1\n0\n2\n20\n64\n32\n64\n");
  // An image of height 1 counts as one-dimensional and takes no palette, even though it was made
  // by the same exprsize call as the others.
  Run("image row = exprsize(8, 1, icol)\nsetpalette(row, 1)");
  EXPECT_NE(mMessages.find("SetPalette is not implemented on a 1D image"), std::string::npos) << mMessages;
}

TEST_F(WindowBuiltins, DisplaySettingsAreStoredWithOrWithoutWindow) {
  Run("image a = exprsize(16, 16, icol)\nsetname(a, \"unshown\")\nprint(getmagnification(a))\nsetmagnification(a, 2)\n"
      "print(getzoom(a))\nsetlimits(a, 2, 9)\nsetsurveymode(a, 1)\nprint(getsurveymode(a))\ndisplayonlogscale(a, 1)\n"
      "setpalette(a, 3)\nsetwindowsize(a, 100, 100)\nsetdisplaytype(a, 2)\nsetdisplaytype(a, 3)");
  EXPECT_EQ(mMessages, "");
  // An unshown image answers -1 until a magnification is set, and getzoom then reads back the 2
  // that setmagnification stored. Display types 2 and 3 only leave a note in the log, whereas the
  // unknown type 9 below raises a message.
  EXPECT_EQ(mLog, "-1\n2\n1\nThe mode RGB is currently unsupported\nThe mode Surface Plot is currently unsupported\n");
  // Setters open no window.
  EXPECT_EQ(FindImageWithWindowName("unshown"), nullptr);
  Run("image a = exprsize(16, 16, icol)\nsetdisplaytype(a, 9)");
  EXPECT_NE(mMessages.find("SetDisplayType: unknown display type 9"), std::string::npos) << mMessages;
  Run("image a = exprsize(16, 16, icol)\nsetsurveymode(a, 4)");
  EXPECT_NE(mMessages.find("SetSurveyMode"), std::string::npos) << mMessages;
  Run("number n = 3\nsetlimits(n, 1, 2)");
  EXPECT_NE(mMessages.find("Argument n to SetLimits is not an image"), std::string::npos) << mMessages;
}

TEST_F(WindowBuiltins, ShownImagesTakeTheirSettings) {
  Run("image a = exprsize(32, 32, icol)\nsetname(a, \"shown\")\nshow(a)\nsetlimits(a, 4, 8)\nsetmagnification(a, 2)\n"
      "displayonlogscale(a, 1)\nsetwindowposition(a, 100, 50)\nnumber x, y\ngetwindowposition(a, x, y)\nprint(x)\nprint(y)");
  EXPECT_EQ(mMessages, "");
  TImage* shown = FindImageWithWindowName("shown");
  ASSERT_NE(shown, nullptr);
  // setlimits does two things: it stores both limits and marks them as fixed.
  EXPECT_TRUE(shown->mFixedLimits);
  EXPECT_FLOAT_EQ(shown->mBlackLimit, 4.0f);
  EXPECT_FLOAT_EQ(shown->mWhiteLimit, 8.0f);
  EXPECT_TRUE(shown->mLogDisplay);
  // The cast gives null for a missing window as well as for one of another class, so the assertion
  // below covers both before Magnification is called.
  auto* window = dynamic_cast<TImageWindow*>(shown->GetWindow());
  ASSERT_NE(window, nullptr);
  EXPECT_DOUBLE_EQ(window->Magnification(), 2.0);
  // A complex image shown as a graph of kind 4 becomes a complex graph (7) in a new window.
  Run("compleximage c = complex(exprsize(16, 1, icol), exprsize(16, 1, 1))\nsetname(c, \"wave\")\nshow(c)\n"
      "setdisplaytype(c, 4)");
  EXPECT_EQ(mMessages, "");
  // The image is looked up afresh by name because the change of display type gave it another
  // window. The name must have survived that change.
  TImage* wave = FindImageWithWindowName("wave");
  ASSERT_NE(wave, nullptr);
  EXPECT_EQ(wave->mDisplayType, ImageDisplayMode::kComplexGraphDisplay);
  EXPECT_NE(dynamic_cast<TGraphWindow*>(wave->GetWindow()), nullptr);
}

TEST_F(WindowBuiltins, TablesShowCopiesAndClose) {
  Run("image a = exprsize(4, 3, icol + 10*irow)\nsetname(a, \"numbers\")\ncreatetablefromimage(a)\n"
      "image t := getfronttable()\nprint(getpixel(t, 2, 1))\ndeletetable(t)\nprint(getpixel(a, 3, 2))");
  EXPECT_EQ(mMessages, "");
  // The table's pixel (2, 1) is 2 + 10 = 12. After the table is deleted the source still gives 3 +
  // 20 = 23 at (3, 2), so closing a table leaves the image it was made from intact.
  EXPECT_EQ(mLog, "12\n23\n");
  // The only table was deleted in the run above, so there is no front table left to return.
  Run("getfronttable()");
  EXPECT_NE(mMessages.find("No (or undefined) front table window"), std::string::npos) << mMessages;
  Run("createimagefromdisplay()");
  EXPECT_NE(mMessages.find("not implemented"), std::string::npos) << mMessages;
}

TEST_F(WindowBuiltins, TwoImagesAreChosenAndBound) {
  Run("image a = exprsize(4, 4, 1)\nsetname(a, \"first\")\nshow(a)\nimage b = exprsize(4, 4, 2)\nsetname(b, \"second\")\nshow(b)");
  int asked = 0;
  platform::InstallModalResponder([&](const platform::TModalQuestion& q) {
    platform::TModalAnswer answer;
    // Questions of another kind get a default answer and are not counted, which keeps the sequence
    // below in step with the dialog alone.
    if (q.kind != platform::QuestionKind::Dialog) return answer;
    ++asked;
    q.window->SetControlValue(platform::QrvsId(3), 2);
    q.window->SetControlValue(platform::QrvsId(4), 1);
    // The dialog comes back after each command that does not end it, so three answers are needed:
    // one for each of the two controls just set, then the acceptance. The control values are
    // written before every answer.
    answer.command = asked == 1 ? platform::FourChar("dg03") : asked == 2 ? platform::FourChar("dg04") : platform::FourChar("ok  ");
    return answer;
  });
  Run("image x, y\nprint(gettwoimageswithprompt(\"one\", \"two\", x, y))\nprint(getpixel(x, 0, 0))\nprint(getpixel(y, 0, 0))\n"
      "setpixel(x, 0, 0, 5)");
  EXPECT_EQ(mMessages, "");
  // The windows are listed front first: choice 2 is "first", choice 1 "second".
  EXPECT_EQ(mLog, "1\n1\n2\n");
  // The window's own image was changed through the bound variable, and survives the run.
  EXPECT_FLOAT_EQ(FindImageWithWindowName("first")->mData->mData[0], 5.0f);
  // Cancelling returns 0 and must not rebind the variables: x still reads its own 7 afterwards.
  platform::InstallModalResponder([](const platform::TModalQuestion&) {
    platform::TModalAnswer answer;
    answer.command = platform::FourChar("not!");
    return answer;
  });
  Run("image x = exprsize(2, 2, 7)\nimage y\nprint(gettwoimages(x, y))\nprint(getpixel(x, 0, 0))");
  EXPECT_EQ(mLog, "0\n7\n");
  Run("number n\nimage y\ngettwoimages(n, y)");
  EXPECT_NE(mMessages.find("image variables"), std::string::npos) << mMessages;
}

TEST_F(WindowBuiltins, TextAnnotationsTakeTheStyleSetBeforeThem) {
  // The setannotation calls without an image set the style for text made later, so their order
  // matters: 18 point comes before "styled", the resets before "plain". setannotationbackground
  // instead changes an existing annotation, chosen by its id. The final justification of 0 comes
  // after both are made and must not alter either.
  Run("image a = exprsize(200, 100, 0)\nsetname(a, \"styled\")\nshow(a)\nsetannotationsize(18)\n"
      "setannotationjustification(1)\nsetannotationface(3)\nsetannotationfont(\"DejaVu Serif\")\n"
      "number s = createtextannotation(a, \"styled\", 100, 50)\nsetannotationsize()\nsetannotationjustification(7)\n"
      "setannotationface()\nsetannotationfont()\nnumber p = createtextannotation(a, \"plain\", 10, 50)\n"
      "setannotationbackground(a, s, 1)\nsetannotationjustification(0)\nprint(s)\nprint(p)");
  EXPECT_EQ(mMessages, "");
  auto* window = dynamic_cast<TImageWindow*>(FindImageWithWindowName("styled")->GetWindow());
  ASSERT_NE(window, nullptr);
  // Ids are given out from 1 in order of creation, so 1 is "styled" and 2 is "plain".
  const auto* styled = dynamic_cast<TAnnotationText*>(window->GetAnnotationWithID(1));
  const auto* plain = dynamic_cast<TAnnotationText*>(window->GetAnnotationWithID(2));
  ASSERT_NE(styled, nullptr);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(styled->style.size, 18);
  EXPECT_EQ(styled->style.justification, 1);
  EXPECT_EQ(styled->style.face, 3);
  EXPECT_EQ(styled->style.font, "DejaVu Serif");
  EXPECT_TRUE(styled->style.background);
  // Reset by calls without an argument; a justification past right is right.
  EXPECT_EQ(plain->style.size, 0);
  // The script asked for 7, which is held to the highest value, 2.
  EXPECT_EQ(plain->style.justification, 2);
  EXPECT_EQ(plain->style.face, 0);
  EXPECT_EQ(plain->style.font, "");
  EXPECT_FALSE(plain->style.background);
  Run("image a := getnamedimage(\"styled\")\nsetannotationbackground(a, 1)");
  EXPECT_NE(mMessages.find("Wrong number of arguments to SetAnnotationBackground(image,number,number)"), std::string::npos);
  Run("setannotationsize(1, 2)");
  EXPECT_NE(mMessages.find("parentheses expected"), std::string::npos) << mMessages;
}

TEST_F(WindowBuiltins, AnnotationsOnAShownImage) {
  // Lines take their coordinates across first and boxes take them down first: 250 is accepted for
  // the line because the image is 300 wide, although it is only 100 high, while the box (0, 0,
  // 100, 300) spans the full height and width. getnthannotationid counts from 0, so index 1 yields
  // the second annotation, id 2.
  Run("image a = exprsize(300, 100, icol)\nsetname(a, \"marks\")\nshow(a)\n"
      "print(createlineannotation(a, 250, 50, 20, 80))\nprint(createboxannotation(a, 10, 20, 30, 40))\n"
      "print(getnthannotationid(a, 1))\nprint(countannotations(a))\nnumber t, l, b, r\ngetannotationrect(a, 2, t, l, b, r)\n"
      "print(t)\nprint(l)\nprint(b)\nprint(r)\nprint(annotationtype(a, 1) == 1634626670)\n"
      "print(createboxannotation(a, 0, 0, 100, 300))\ndeleteannotation(a, 1)\nprint(validannotation(a, 1))\n"
      "print(createtextannotation(a, \"hi\", 5, 5, 0, 0))\nprint(annotationtype(a, 4) == 1634628728)\n"
      "selectannotation(a, 4)\nprint(isannotationselected(a, 4))\noffsetannotation(a, 2, 5, 5)\n"
      "getannotationrect(a, 2, t, l, b, r)\nprint(t)\nsetannotationfont(1)");
  EXPECT_EQ(mMessages, "");
  // Ids never repeat after a deletion; the box may reach the image's size.
  EXPECT_EQ(mLog, "1\n2\n2\n2\n10\n20\n30\n40\n1\n3\n0\n4\n1\n1\n15\n");
  struct TCase {
    const char* script;
    const char* message;
  };
  // The oval is refused with the very bounds that the box was allowed above, so the two kinds
  // treat the image's edge differently. The line fails because 310 passes the width of 300.
  static constexpr TCase kCases[] = {
      {"createlineannotation(a, 310, 50, 20, 80)", "Annotation [310,50,20,80] is not within the image"},
      {"createovalannotation(a, 0, 0, 100, 300)", "Annotation [0,0,100,300] is not within image"},
      {"createtextannotation(a, 3, 5, 5)", "The Second Argument is not of type Text"},
      {"number n\ncountannotations(n)", "First argument to CountAnnotations is not an image"},
  };
  for (const TCase& c : kCases) {
    // Each case binds a again, since variables end with their run while the "marks" window stays
    // open.
    Run(std::string("image a := getnamedimage(\"marks\")\n") + c.script);
    EXPECT_NE(mMessages.find(c.message), std::string::npos) << c.script << ": " << mMessages;
  }
  // A circle leaving the image is not made and says nothing; an unshown image has none.
  Run("image a := getnamedimage(\"marks\")\nnumber n = countannotations(a)\ncreatefilledcircleannotation(a, 5, 5, 10)\n"
      "print(countannotations(a) - n)\nimage u = exprsize(8, 8, 1)\nprint(countannotations(u))\nsetannotationrect(u, 1, 0, 0, 1, 1)");
  // The script prints the difference in count, so the result does not depend on how many
  // annotations the earlier runs left on the image.
  EXPECT_EQ(mLog, "0\n0\n");
  EXPECT_NE(mMessages.find("SetAnnotation: The Image u is not displayed"), std::string::npos) << mMessages;
}

TEST_F(WindowBuiltins, MoviesAreMadeFrameByFrame) {
  // The process id in the name keeps test processes running at the same time from writing to the
  // same file.
  const std::filesystem::path file = std::filesystem::temp_directory_path() / ("qrvs_script_movie_" + std::to_string(::getpid()) + ".mov");
  Run("image a = exprsize(16, 8, icol)\naddimagetomovie(a)");
  EXPECT_NE(mMessages.find("There is no current movie track open"), std::string::npos) << mMessages;
  // Frames are added with and without the optional number, and from a window, for which the image
  // has to be shown first. The second closemovie finds no open movie and must pass without a
  // message.
  Run("image a = exprsize(16, 8, icol)\nprint(createnewmovie(\"" + file.string() + "\"))\naddimagetomovie(a, 0.5)\n"
      "addimagetomovie(a)\nshow(a)\naddwindowtomovie(a)\nclosemovie()\nclosemovie()");
  EXPECT_EQ(mMessages, "");
  EXPECT_EQ(mLog, "1\n");
  ASSERT_TRUE(std::filesystem::exists(file));
  EXPECT_GT(std::filesystem::file_size(file), 0u);
  // Closing ends the current movie, so adding a frame is refused just as it was before one was
  // created.
  Run("image a = exprsize(16, 8, icol)\naddimagetomovie(a)");
  EXPECT_NE(mMessages.find("There is no current movie track open"), std::string::npos) << mMessages;
  std::filesystem::remove(file);
}

TEST_F(WindowBuiltins, PrintImagePrintsTheShownImage) {
  Run("image a = exprsize(8, 8, 1)\nprintimage(a)");
  EXPECT_NE(mMessages.find("The image a is not displayed in a window"), std::string::npos) << mMessages;
  const auto pdf = std::filesystem::temp_directory_path() / ("qrvs_script_print_" + std::to_string(::getpid()) + ".pdf");
  platform::InstallModalResponder([&](const platform::TModalQuestion& q) {
    platform::TModalAnswer answer;
    // Only the print dialog is given a file, which sends the output to the PDF instead of a
    // printer; other questions get the default answer.
    if (q.kind == platform::QuestionKind::PrintDialog) answer.file = pdf;
    return answer;
  });
  Run("image a = exprsize(64, 64, icol*irow)\nshow(a)\nprintimage(a)");
  EXPECT_EQ(mMessages, "");
  ASSERT_TRUE(std::filesystem::exists(pdf));
  EXPECT_GT(std::filesystem::file_size(pdf), 500u);
  std::filesystem::remove(pdf);
}

TEST_F(WindowBuiltins, CrystalFilesOfOtherKindsShowNothing) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("qrvs_script_crystal_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // the script opens the file.
  std::ofstream(folder / "model.txt") << "not a structure\n";
  const auto previous = qrvs::script::ScriptWorkingFolder();
  qrvs::script::SetScriptWorkingFolder(folder);
  // The bare file name is resolved against the working folder set above. The printed 1 shows that
  // the script carries on after a file that holds no structure.
  Run("displaycrystalfile(\"model.txt\")\nprint(1)");
  EXPECT_EQ(mMessages, "");
  EXPECT_EQ(mLog, "1\n");
  Run("displaycrystalfile(3)");
  EXPECT_NE(mMessages.find("DisplayCrystalFile must be called with a string"), std::string::npos) << mMessages;
  // The earlier working folder is restored before the temporary one is removed, so the setting
  // does not point at a folder that is gone.
  qrvs::script::SetScriptWorkingFolder(previous);
  std::filesystem::remove_all(folder);
}

}  // namespace
