/*
 * Drives the image dialogs without a user: a typical test fills a record, opens a dialog on it,
 * edits numbered controls and checks the coupled fields, the messages and the record. Input
 * reaches the record through CollectDialogInput, or through an OK that Responder gives to DoModal
 * or the test sends itself. Type reports the edit to the dialog, so that dependent fields are
 * recomputed, while SetDialogItemText alone changes just the one text. Some state outlives a
 * dialog, such as gImportFileSize, TConvertImageDialog::mDataType and the installed hooks, so
 * tests set it before use or put it back.
 */
#include "tests/image/ImageTestSupport.h"

#include "image/ImageDisplayHooks.h"
#include "image/ui/ImageWindowHooks.h"
#include "image/ui/TAlignImagesDialog.h"
#include "image/ui/TAnalyseDisplacementsDialog.h"
#include "image/ui/TExtractMotifDialog.h"
#include "peaks/DisplacementAnalysis.h"
#include "image/ui/TCalibrationDialog.h"
#include "image/ui/TChooseTwoImagesDialog.h"
#include "image/ui/TConvertImageDialog.h"
#include "image/ui/TConvolutionDialog.h"
#include "image/ui/TCreateNewImageDialog.h"
#include "image/ui/TCrossCorrelateDialog.h"
#include "image/ui/TImageEditDialog.h"
#include "imagewindow/TImageWindow.h"
#include "image/ui/TImportRawFileDialog.h"
#include "image/ui/TPhaseCorrelateDialog.h"
#include "image/ui/TRefineLatticeDialog.h"
#include "image/ui/TRotateDialog.h"
#include "image/ui/TScaleDialog.h"
#include "app/ui/TWindowList.h"
#include "numeric/ElectronConstants.h"
#include "platform/ui/ModalQuestions.h"
#include "platform/ui/PlatformWindow.h"
#include "reconstruction/ImageAlignment.h"

#include <cmath>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

using namespace image_test;
using platform::FourChar;

namespace {

// Answers every dialog by pressing the command after the test's own changes to it.
class Responder {
public:
  // The responder keeps the command pointer, not a copy of the text, so the string must outlive
  // this object; the literals used here do.
  explicit Responder(const char* command, std::function<void(platform::TPlatformWindow&)> fill = {}) {
    mPrevious = platform::InstallModalResponder([command, fill](const platform::TModalQuestion& q) {
      platform::TModalAnswer answer;
      // A question of another kind gets the default answer, with no command set.
      if (q.kind != platform::QuestionKind::Dialog) return answer;
      // The changes go in before the answer is returned, so they are in the fields when the
      // command is carried out.
      if (fill) fill(*q.window);
      answer.command = FourChar(command);
      return answer;
    });
  }
  // Responders must end in the reverse order of their creation, as scopes ensure, or an outdated
  // one would be installed again.
  ~Responder() { platform::InstallModalResponder(mPrevious); }

private:
  platform::ModalResponder mPrevious;
};

// Types text into a field and tells the dialog, as a key in the field does.
void Type(TWindow& dialog, int item, const std::string& text) {
  dialog.SetDialogItemText(item, text);
  // The new text has to be in the field before the key is reported, because the dialog works out
  // the dependent fields from it. The key event itself stays blank.
  dialog.DoKeyDownInControl(item, platform::TKeyEvent{});
}

// An item without text reads as "?", which no expectation here asks for, so a wrong item number
// fails the comparison instead of throwing.
std::string Text(const TWindow& dialog, int item) { return dialog.GetDialogItemText(item).value_or("?"); }

}  // namespace

TEST(ImageDialogs, RotateDialogGivesTheSignedAngle) {
  TRotateDialogRecord record;
  TRotateDialog dialog(&record);
  EXPECT_EQ(Text(dialog, 3), "0.00");
  EXPECT_EQ(dialog.GetControlValue(5), 1);
  // The command of item 4 stands for a click on it. Items 4 and 5 exclude each other, so 5 goes
  // from 1 to 0.
  dialog.HandleCommand(FourChar("dg04"));
  EXPECT_EQ(dialog.GetControlValue(5), 0);
  dialog.SetDialogItemText(3, "30");
  Responder ok("ok  ");
  ASSERT_EQ(dialog.DoModal(), 1);
  // The sign and the direction flag are judged together: an angle of 30 with clockwise false
  // passes, and so would -30 with clockwise true.
  EXPECT_FLOAT_EQ(record.clockwise ? record.angle : -record.angle, -30.0f);
}

TEST(ImageDialogs, ScaleDialogCouplesPixelsAndPercentages) {
  TScaleDialogRecord record{200, 100, 100.0f, 100.0f};
  {
    TScaleDialog dialog(&record);
    // 50 of 200 pixels are 25 percent; the coupled height follows with 25 percent of 100, which is
    // 25 pixels.
    Type(dialog, 8, "50");
    EXPECT_EQ(Text(dialog, 10), "25.00");
    EXPECT_EQ(Text(dialog, 9), "25");
    EXPECT_EQ(Text(dialog, 11), "25.00");
    Type(dialog, 10, "33.3");
    EXPECT_EQ(Text(dialog, 8), "67");  // 66.6 rounds up
    // Setting the value does not tell the dialog about it; the command that follows makes it take
    // note that width and height are no longer coupled.
    dialog.SetControlValue(12, 0);
    dialog.HandleCommand(FourChar("dg12"));
    Type(dialog, 8, "50");
    EXPECT_EQ(Text(dialog, 10), "25.00");
    EXPECT_EQ(Text(dialog, 11), "33.30");  // uncoupled: unchanged
  }
  TScaleDialogRecord narrow{100, 100, 100.0f, 100.0f};
  TScaleDialog dialog(&narrow);
  // A new dialog starts coupled even though the one above was uncoupled, so 150 of 100 pixels
  // gives 150 percent in both directions.
  Type(dialog, 8, "150");
  Responder ok("ok  ");
  ASSERT_EQ(dialog.DoModal(), 1);
  EXPECT_FLOAT_EQ(narrow.widthPercent, 150.0f);
  EXPECT_FLOAT_EQ(narrow.heightPercent, 150.0f);
}

TEST(ImageDialogs, ConvolutionGridShowsTheKernelCentredAndReadsEditedWeights) {
  TConvolutionDialog oneRow(1);
  oneRow.SetControlValue(100, 4);
  EXPECT_TRUE(oneRow.HandleCommand(FourChar("d100")));
  const platform::TPlatformWindow& w = *oneRow.PlatformWindow();
  // The 25 fields form a grid of five rows, numbered row by row. A kernel of one row sits in the
  // middle row, fields 11 to 15, and the other fields are hidden.
  for (int id = 1; id <= 25; ++id) EXPECT_EQ(w.IsControlShown(platform::QrvsId(id)), id >= 11 && id <= 15) << id;
  std::vector<std::string> row;
  for (int id = 11; id <= 15; ++id) row.push_back(Text(oneRow, id));
  EXPECT_EQ(row, (std::vector<std::string>{"1", "4", "12", "4", "1"}));

  TConvolutionDialog square(2);
  EXPECT_EQ(Text(square, 7), "1");   // 1 2 1 / 2 4 2 / 1 2 1 in grid rows 1 … 3
  EXPECT_EQ(Text(square, 13), "4");
  square.SetDialogItemText(13, "0.5");
  Responder ok("ok  ");
  ASSERT_EQ(square.DoModal(), 1);
  // The caller takes over the kernel that GetKernel returns, hence the unique_ptr.
  std::unique_ptr<TKernel> kernel(square.GetKernel());
  EXPECT_EQ(kernel->rows, 3);
  // A 3 x 3 kernel starts one row down and one column in, so weight [r][c] is read from field 5r +
  // c + 7: [1][1] is the edited field 13, and [0][1] is field 8, which still holds its 2.
  EXPECT_FLOAT_EQ(kernel->weights[1][1], 0.5f);
  EXPECT_FLOAT_EQ(kernel->weights[0][1], 2.0f);

  // Typed weights are discarded by another choice.
  TConvolutionDialog again(2);
  again.SetDialogItemText(13, "9");
  // As with the other pop-ups, the value alone loads nothing; the command d100 fills the grid from
  // the chosen entry.
  again.SetControlValue(100, 15);
  again.HandleCommand(FourChar("d100"));
  EXPECT_EQ(Text(again, 13), "8");  // the Laplacian's centre
}

TEST(ImageDialogs, RawImportGuessesASquareAndChecksTheFileSize) {
  // Cleared so that a size confirmed by an earlier import does not replace the square guess.
  gImportFileSize = 0;
  RawImageFileRecord record;
  record.name = "frame";
  record.fileSize = 524288;
  record.dataType = ImageDataType::kFloat32;
  {
    TImportRawFileDialog dialog(&record);
    // 524288 bytes hold 131072 values of 4 bytes, and the square root of that is 362.04, so the
    // guess is 362 by 362.
    EXPECT_EQ(Text(dialog, 5), "362");
    EXPECT_EQ(Text(dialog, 6), "362");
    EXPECT_EQ(Text(dialog, 61), "90.00");
    EXPECT_EQ(Text(dialog, 45), "Import from: frame");
    // The typed height determines the width: 131072 / 512 = 256.
    Type(dialog, 6, "512");
    EXPECT_EQ(Text(dialog, 5), "256");
    // 16-bit values: twice as many pixels.
    dialog.SetControlValue(4, 4);
    // With 2 bytes a value the file holds 262144 values. The height of 512 stays and the width
    // becomes 262144 / 512 = 512.
    dialog.HandleCommand(FourChar("dg04"));
    EXPECT_EQ(Text(dialog, 5), "512");
    // A size that does not fit in the file is refused on OK.
    MessageCapture messages;
    dialog.SetDialogItemText(5, "600");
    dialog.SetDialogItemText(6, "600");
    // VerifyInput returns the item to correct, or 0 when the input is accepted. 600 · 600 · 2 =
    // 720000 bytes are more than the file has, while 512 · 512 · 2 = 524288 fill it exactly.
    EXPECT_EQ(dialog.VerifyInput(), 5);
    ASSERT_EQ(messages.Messages().size(), 1u);
    dialog.SetDialogItemText(5, "512");
    dialog.SetDialogItemText(6, "512");
    EXPECT_EQ(dialog.VerifyInput(), 0);
    dialog.SetDialogItemText(61, "60");
    // Stores the input without an OK; the record and the remembered file size checked below come
    // from this call.
    dialog.CollectDialogInput();
  }
  EXPECT_EQ(record.dataType, ImageDataType::kUnsigned16);
  EXPECT_EQ(record.width, 512);
  // The same file size brings the confirmed size and angle back.
  TImportRawFileDialog again(&record);
  EXPECT_EQ(Text(again, 5), "512");
  EXPECT_EQ(Text(again, 61), "60.00");
}

TEST(ImageDialogs, NewImageFromTheDialogAndItsContents) {
  CreateNewImageRec record;
  {
    TCreateNewImageDialog dialog(&record);
    // Typing a value into field 9 also switches the choice in control 6 to 2, the contents that
    // this value belongs to.
    Type(dialog, 9, "2");
    EXPECT_EQ(dialog.GetControlValue(6), 2);
    dialog.SetDialogItemText(3, "64");
    dialog.SetDialogItemText(4, "64");
    dialog.SetDialogItemText(10, "4");
    dialog.CollectDialogInput();
  }
  std::unique_ptr<TImage> gauss = MakeNewImage(record);
  ASSERT_NE(gauss, nullptr);
  EXPECT_FLOAT_EQ(At(*gauss, 32, 32), 2.0f);
  // The peak of 2 lies at the centre, (32, 32), and falls as exp(-(r/4)²) with the 4 typed in
  // field 10: r = 4 gives exp(-1) and r = 20 gives exp(-25).
  EXPECT_FLOAT_EQ(At(*gauss, 36, 32), 2.0f * std::exp(-1.0f));
  EXPECT_FLOAT_EQ(At(*gauss, 52, 32), static_cast<float>(2.0 * std::exp(-25.0)));
  // The values stop at five times the width, r = 20, so r = 21 is exactly 0 and not a tiny
  // remainder.
  EXPECT_FLOAT_EQ(At(*gauss, 53, 32), 0.0f);

  CreateNewImageRec points{100, 50, 3, false, 1, 0, 1, 5, 10, 25};
  std::unique_ptr<TImage> lattice = MakeNewImage(points);
  float sum = 0;
  for (float v : Floats(*lattice)) sum += v;
  // Spacings of 10 and 25 in a 100 x 50 image give 10 · 2 = 20 points of value 1; (90, 25) is one
  // of them.
  EXPECT_FLOAT_EQ(sum, 20.0f);
  EXPECT_FLOAT_EQ(At(*lattice, 90, 25), 1.0f);

  // A record left at its defaults gives an image that can be used as it is, 512 pixels wide and
  // with a mean of 1.
  std::unique_ptr<TImage> plain = MakeNewImage(CreateNewImageRec{});
  EXPECT_EQ(plain->mWidth, 512);
  EXPECT_EQ(plain->mName, "untitled");
  EXPECT_FLOAT_EQ(plain->mMean, 1.0);
  MessageCapture messages;
  // A width of 0 gives null and one message, so callers have to check the result.
  EXPECT_EQ(MakeNewImage(CreateNewImageRec{0, 10}), nullptr);
  EXPECT_EQ(messages.Messages().size(), 1u);
}

TEST(ImageDialogs, LatticeValuesChangeOnlyWhenEdited) {
  RefineLatticeRecord record;
  record.ux = 10.004f;
  record.uy = 3.0f;
  {
    TRefineLatticeDialog dialog(&record);
    // The field shows two decimals. Reading it back would turn 10.004 into 10.00, so a field whose
    // text was not edited leaves its value in the record alone.
    EXPECT_EQ(Text(dialog, 4), "10.00");
    dialog.SetDialogItemText(5, "4.5");
    dialog.CollectDialogInput();
  }
  EXPECT_FLOAT_EQ(record.ux, 10.004f);
  EXPECT_FLOAT_EQ(record.uy, 4.5f);

  record.windowType = FourChar("igrf");
  TRefineLatticeDialog graph(&record);
  // For this window type the field starts at 0.00 although the record holds 4.5 by now, and field
  // 7, the same component of the second vector, is inactive.
  EXPECT_EQ(Text(graph, 5), "0.00");
  EXPECT_FALSE(graph.PlatformWindow()->IsControlEnabled(platform::QrvsId(7)));
}

TEST(ImageDialogs, ConvertDialogRemembersItsChoice) {
  {
    TConvertImageDialog dialog;
    EXPECT_TRUE(dialog.HandleCommand(FourChar("dg04")));
    EXPECT_EQ(dialog.GetControlValue(4), 1);
    EXPECT_EQ(dialog.GetControlValue(1), 0);
    // A command that the dialog does not handle returns false, and the choice stays at 4.
    EXPECT_FALSE(dialog.HandleCommand(FourChar("dg07")));
  }
  TConvertImageDialog again;
  EXPECT_EQ(TConvertImageDialog::mDataType, 4);
  EXPECT_EQ(again.GetControlValue(4), 1);
  // The choice is a static member and would carry over into later tests of the same process.
  TConvertImageDialog::mDataType = 1;
}

TEST(ImageDialogs, CalibrationFieldsFollowEachOther) {
  // The 200 pixels of the ruler stand for 5 nm, which agrees with the scale: 5 / 200 = 0.025 nm a
  // pixel.
  CalibrationRecord record{200, 0.025f, 5, CalibrationUnit::kNanometre};
  TCalibrationDialog dialog(&record);
  EXPECT_EQ(Text(dialog, 19), "200.00");
  EXPECT_FALSE(dialog.PlatformWindow()->IsControlEnabled(platform::QrvsId(4)));
  Type(dialog, 3, "5");
  // Field 4 shows the reciprocal of the length, 1/5, and field 20 the length over the distance,
  // 5/200. Both are recomputed from field 3.
  EXPECT_EQ(Text(dialog, 4), "0.200000");
  EXPECT_EQ(Text(dialog, 20), "0.025000");
  // The coupling also runs backwards: a scale of 0.5 over 200 pixels makes a length of 100, whose
  // reciprocal is 0.01.
  Type(dialog, 20, "0.5");
  EXPECT_EQ(Text(dialog, 3), "100.000000");
  EXPECT_EQ(Text(dialog, 4), "0.010000");
  Type(dialog, 3, "0");  // 0 changes nothing
  EXPECT_EQ(Text(dialog, 4), "0.010000");
  // Replaces the 0 typed above, so that OK finds a length above 0 that matches the scale: 200 ·
  // 0.5 = 100.
  dialog.SetDialogItemText(3, "100");
  // Choosing 1/nm makes the length inactive; OK still uses it.
  EXPECT_TRUE(dialog.HandleCommand(FourChar("dg10")));
  EXPECT_FALSE(dialog.PlatformWindow()->IsControlEnabled(platform::QrvsId(3)));
  EXPECT_EQ(dialog.GetControlValue(9), 0);
  Responder ok("ok  ");
  ASSERT_EQ(dialog.DoModal(), 1);
  EXPECT_EQ(record.unit, CalibrationUnit::kReciprocalNanometre);
  // The record gets the length itself and not the reciprocal shown in field 4, even though the
  // unit is now 1/nm.
  EXPECT_FLOAT_EQ(record.length, 100.0f);
  EXPECT_FLOAT_EQ(record.scale, 0.5f);
}

TEST(ImageDialogs, CalibrationWithoutADistanceIsRefused) {
  CalibrationRecord record{0, 1, 0, CalibrationUnit::kPixels};
  TCalibrationDialog dialog(&record);
  MessageCapture messages;
  dialog.SetDialogItemText(3, "5");
  // With a distance of 0 pixels no length can yield a scale, so the input is refused at the length
  // field, item 3.
  EXPECT_EQ(dialog.VerifyInput(), 3);
  EXPECT_EQ(messages.Messages().size(), 1u);
}

TEST(ImageDialogs, PropertiesDialogEditsNameScalesAndSpace) {
  TImage image = ImageOf(8, 8, [](long x, long) { return float(x); });
  image.mXScale = image.mYScale = 0.02f;
  image.mCalibrationUnit = CalibrationUnit::kNanometre;
  {
    TImageEditDialog dialog(&image);
    // Both scales are equal on opening, so the control that keeps them the same starts switched
    // on.
    EXPECT_EQ(dialog.GetControlValue(18), 1);
    EXPECT_EQ(dialog.GetControlValue(9), 1);
    // The ramp runs from 0 to 7, so this is the largest pixel value.
    EXPECT_EQ(Text(dialog, 22), "7.000000");
    Type(dialog, 20, "0.5");
    EXPECT_EQ(Text(dialog, 19), "0.5");
    dialog.SetDialogItemText(19, "3");  // ignored while the scales are the same
    dialog.SetDialogItemText(1, "renamed");
    dialog.HandleCommand(FourChar("dg07"));
    // The choice in control 2 takes effect on the image when the input is collected, after the
    // command has reported it.
    dialog.SetControlValue(2, 2);
    dialog.HandleCommand(FourChar("dg02"));
    dialog.CollectDialogInput();
  }
  EXPECT_EQ(image.mName, "renamed");
  // The y scale follows the 0.5 of field 20; the 3 written into field 19 has no effect.
  EXPECT_FLOAT_EQ(image.mYScale, 0.5f);
  EXPECT_EQ(image.mCalibrationUnit, CalibrationUnit::kAngstrom);
  // Declared a transform: relabelled to Fourier order without moving a pixel.
  EXPECT_FALSE(image.mIsRealSpace);
  EXPECT_EQ(image.mData->mStorageMode, kReciprocalSpaceStorage);
  EXPECT_FLOAT_EQ(At(image, 3, 0), 3.0f);
}

TEST(ImageDialogs, TwoImageDialogsListTheImageWindowsAndPreselect) {
  // The hooks are global. The set in place before is kept here and goes back in at the end of the
  // test.
  const TImageDisplayHooks previous = InstallImageDisplayHooks({});
  InstallImageWindowHooks();
  std::vector<TImageWindow*> windows;
  TWindowList list;
  for (int i = 0; i < 3; ++i) {
    auto* image = new TImage(ImageOf(4, 4, [](long, long) { return 1.0f; }));
    // The last image alone is calibrated in nm, so the dialogs below can be tried with and without
    // a physical scale.
    image->mCalibrationUnit = i == 2 ? CalibrationUnit::kNanometre : CalibrationUnit::kPixels;
    windows.push_back(new TImageWindow(platform::MakeRect(0, 0, 4, 4), "w" + std::to_string(i), image));
  }
  // Added from last to first so that the pop-ups list them in their own order: entry 1 is w0,
  // entry 2 is w1 and entry 3 is w2.
  for (auto it = windows.rbegin(); it != windows.rend(); ++it) list.AddTWindow(*it);
  {
    TCrossCorrelateDialog dialog(&list, windows[1]);
    EXPECT_EQ(dialog.Windows().size(), 3u);
    // Entries count from 1, so 2 stands for windows[1]. The window passed in is preselected for
    // both images.
    EXPECT_EQ(dialog.GetControlValue(3), 2);
    TImageWindow *a = nullptr, *b = nullptr;
    dialog.GetImageChoices(&a, &b);
    EXPECT_EQ(a, windows[1]);
    EXPECT_EQ(b, windows[1]);
  }
  {
    // Pixel-calibrated images: the focus controls are inactive and only the limit comes back.
    TPhaseCorrelateDialog dialog(&list, windows[0]);
    EXPECT_FALSE(dialog.PlatformWindow()->IsControlEnabled(platform::QrvsId(6)));
    dialog.SetDialogItemText(10, "0.25");
    TImageWindow *a = nullptr, *b = nullptr;
    // The starting values differ from the expected ones, so the checks show that the call has
    // written its results.
    float limit = 0, df = 1, lambda = 1;
    bool find = true;
    dialog.GetImageChoices(&a, &b, limit, df, lambda, find);
    EXPECT_FLOAT_EQ(limit, 0.25f);
    EXPECT_EQ(df, 0.0f);
    EXPECT_FALSE(find);
    // Choosing the nm image as the second: controls active, limit in 1/nm.
    dialog.SetControlValue(4, 3);
    dialog.HandleCommand(FourChar("dg04"));
    // One image calibrated in nm is enough: the first choice is still w0, which is calibrated in
    // pixels.
    EXPECT_TRUE(dialog.PlatformWindow()->IsControlEnabled(platform::QrvsId(6)));
    EXPECT_EQ(Text(dialog, 11), "1/nm");
    // Typing a focus value switches on the option it belongs to, control 6.
    Type(dialog, 7, "50");
    EXPECT_EQ(dialog.GetControlValue(6), 1);
    dialog.SetDialogItemText(8, "200");
    dialog.SetControlValue(9, 1);
    dialog.HandleCommand(FourChar("dg09"));
    // Without the live phase-correlation window the focus finder stays dimmed and finds nothing.
    EXPECT_FALSE(dialog.PlatformWindow()->IsControlEnabled(platform::QrvsId(9)));
    dialog.GetImageChoices(&a, &b, limit, df, lambda, find);
    EXPECT_FALSE(find);
    // What counts is that an opener is installed; this one does nothing when called. The opener
    // installed before is kept and put back once the choices are read.
    const LivePhaseCorrelationOpener kept =
        InstallLivePhaseCorrelationWindow([](const TArray&, const TArray&, float, float, float, float) {});
    // The dialog looks for the opener when it updates its controls, so the command is sent again
    // after the installation.
    dialog.HandleCommand(FourChar("dg04"));
    EXPECT_TRUE(dialog.PlatformWindow()->IsControlEnabled(platform::QrvsId(9)));
    dialog.SetControlValue(9, 1);
    dialog.GetImageChoices(&a, &b, limit, df, lambda, find);
    InstallLivePhaseCorrelationWindow(kept);
    EXPECT_EQ(b, windows[2]);
    EXPECT_FLOAT_EQ(df, 50.0f);
    // The wavelength follows from the 200 kV typed in field 8 and is in ångströms.
    EXPECT_NEAR(lambda, 0.0250793f, 1e-6f);
    EXPECT_TRUE(find);
  }
  {
    TAlignImagesDialog dialog(&list, windows[2]);
    EXPECT_EQ(Text(dialog, 10), "0.667");
    EXPECT_EQ(Text(dialog, 11), "1/nm");
    dialog.SetControlValue(5, 1);
    dialog.HandleCommand(FourChar("dg05"));
    EXPECT_FALSE(dialog.PlatformWindow()->IsControlEnabled(platform::QrvsId(8)));
    TImageWindow *a = nullptr, *b = nullptr;
    std::int32_t method = 5;
    float limit = 7, df = 1, lambda = 1;
    dialog.GetImageChoices(&a, &b, method, limit, df, lambda);
    // With control 5 switched on the method is 0 and needs no limit, so the caller's limit of 7 is
    // left as it was, whereas the wavelength is set to 0.
    EXPECT_EQ(method, 0);
    EXPECT_FLOAT_EQ(limit, 7.0f);
    EXPECT_EQ(lambda, 0.0f);
  }
  {
    // A null second label brings up the default text.
    TChooseTwoImagesDialog dialog("First:", nullptr);
    EXPECT_EQ(Text(dialog, 5), "First:");
    EXPECT_EQ(Text(dialog, 6), "Second image:");
  }
  // The windows close while the hooks they were opened under are still installed; the old hooks
  // come back after that.
  for (TImageWindow* w : windows) w->Close();
  InstallImageDisplayHooks(previous);
}

TEST(ImageDialogs, ElectronWavelengthAtCommonVoltages) {
  // Relativistic wavelengths: 0.025079 Å at 200 kV and 0.019687 Å at 300 kV.
  EXPECT_NEAR(ElectronWavelength(200.0f), 0.025079, 2e-6);
  // The tolerance tells the relativistic value from the classical one, which is 12.264 / √300000 =
  // 0.02239 Å at 300 kV.
  EXPECT_NEAR(ElectronWavelength(300.0f), 0.019687, 2e-6);
}

// OK in the dialogs reached only from a lattice, a raw file or a ruler: a field whose whole text
// is no number, or whose number lies outside what the analysis keeps, is refused with its message,
// the dialog stays and its record is left as it was; the dialog's own values are taken.
TEST(ImageDialogs, MistypedNumbersKeepTheDialogAndTheRecord) {
  gImportFileSize = 0;
  RawImageFileRecord raw;
  raw.fileSize = 524288;
  raw.dataType = ImageDataType::kFloat32;
  // The vectors start at right angles, u = (10, 0) and v = (0, 10). Typing v = (20, 0) in a case
  // below makes 10 · 0 - 0 · 20 = 0, which is the parallel case.
  RefineLatticeRecord lattice;
  lattice.ux = 10;
  lattice.vy = 10;
  CalibrationRecord ruler{200, 0.025f, 5, CalibrationUnit::kNanometre};
  Lattice2D cells{10, 0, 0, 10, 0, 0};
  ExtractMotifRecord motif;
  const char* const angle = "The cell angle must lie between 0 and 180 degrees";
  const char* const tolerance = "The tolerance must lie above 0 and at most 0.5";
  const struct {
    const char* what;
    // Builds a fresh dialog for the case on one of the records above, which it reaches by
    // reference; those records must outlive the table.
    std::function<std::unique_ptr<TNibDialog>()> make;
    std::vector<std::pair<int, const char*>> typed;  // the fields typed, in order
    const char* refusal;                             // null: taken
  } cases[] = {
      {"a raw width with a decimal comma",
       [&] { return std::make_unique<TImportRawFileDialog>(&raw); },
       {{5, "362,5"}},
       "\"362,5\" is not a number: type a decimal point (362.5)"},
      {"a raw header of -4 bytes",
       [&] { return std::make_unique<TImportRawFileDialog>(&raw); },
       {{11, "-4"}},
       "The header length must be a whole number of bytes, not negative"},
      {"a raw cell angle of 180", [&] { return std::make_unique<TImportRawFileDialog>(&raw); }, {{61, "180"}}, angle},
      {"a raw cell angle of 60", [&] { return std::make_unique<TImportRawFileDialog>(&raw); }, {{61, "60"}}, nullptr},
      {"a lattice tolerance of 0",
       [&] { return std::make_unique<TRefineLatticeDialog>(&lattice); },
       {{18, "0"}},
       tolerance},
      {"parallel lattice vectors",
       [&] { return std::make_unique<TRefineLatticeDialog>(&lattice); },
       {{6, "20"}, {7, "0"}},
       "The lattice vectors must not be parallel"},
      {"a lattice vector with a word after it",
       [&] { return std::make_unique<TRefineLatticeDialog>(&lattice); },
       {{4, "10 px"}},
       "\"10 px\" is not a number"},
      {"a calibrated length with its unit",
       [&] { return std::make_unique<TCalibrationDialog>(&ruler); },
       {{3, "5 nm"}},
       "\"5 nm\" is not a number"},
      {"a negative calibrated length",
       [&] { return std::make_unique<TCalibrationDialog>(&ruler); },
       {{3, "-5"}},
       "The calibrated length must be above 0"},
      {"a displacement tolerance of 0,3",
       [&] { return std::make_unique<TAnalyseDisplacementsDialog>(&cells); },
       {{18, "0,3"}},
       "\"0,3\" is not a number: type a decimal point (0.3)"},
      {"displacement limits the wrong way round",
       [&] { return std::make_unique<TAnalyseDisplacementsDialog>(&cells); },
       {{44, "5"}, {45, "1"}},
       "The lower limit of the displacements drawn must not exceed the upper one"},
      {"cells along u of 2.5",
       [&] { return std::make_unique<TExtractMotifDialog>(&motif); },
       {{19, "2.5"}},
       "The numbers of cells must be whole numbers from 1 to 32767"},
      {"a resampled cell of 0 pixels",
       [&] { return std::make_unique<TExtractMotifDialog>(&motif); },
       {{17, "0"}},
       "The resampled cell must be a whole number of pixels from 1 to 32767"},
  };
  // The records are shared by the cases and carry over from one to the next, so the order of the
  // table matters for what a dialog opens with.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Copied before the dialog is built, so that a change made by its constructor would show up as
    // well as one made on OK.
    const RawImageFileRecord rawBefore = raw;
    const RefineLatticeRecord latticeBefore = lattice;
    const CalibrationRecord rulerBefore = ruler;
    const Lattice2D cellsBefore = cells;
    std::unique_ptr<TNibDialog> dialog = c.make();
    // The motif dialog without a lattice opens on templates: its cell fields are then chosen.
    if (dynamic_cast<TExtractMotifDialog*>(dialog.get()) != nullptr) dialog->HandleCommand(FourChar("dg04"));
    for (const auto& [item, text] : c.typed) Type(*dialog, item, text);
    // Starts after the typing, so that the messages counted are those of the OK alone.
    MessageCapture messages;
    // The command goes straight to the dialog and not through DoModal, so a refusal returns here
    // and Done tells whether the dialog would stay open.
    dialog->HandleCommand(FourChar("ok  "));
    if (c.refusal == nullptr) {
      EXPECT_TRUE(dialog->Done());
      // The streamed text is evaluated on failure alone, when there is a message, so front is not
      // called on an empty list.
      EXPECT_TRUE(messages.Messages().empty()) << messages.Messages().front();
      continue;
    }
    EXPECT_FALSE(dialog->Done());
    // Comparing the whole list also proves that the refusal is reported once and that no second
    // message follows.
    EXPECT_EQ(messages.Messages(), std::vector<std::string>{c.refusal});
    EXPECT_EQ(raw.width, rawBefore.width);
    EXPECT_EQ(raw.angle, rawBefore.angle);
    EXPECT_EQ(lattice.vx, latticeBefore.vx);
    EXPECT_EQ(lattice.tolerance, latticeBefore.tolerance);
    EXPECT_EQ(ruler.length, rulerBefore.length);
    EXPECT_EQ(cells.ux, cellsBefore.ux);
  }
  // The refused 180 left no trace, and the accepted 60 was stored and survived the later cases.
  EXPECT_EQ(raw.angle, 60.0f);
  // The accepted raw import left its file size behind; clearing it lets a later dialog start from
  // the square guess again.
  gImportFileSize = 0;
}
