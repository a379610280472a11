/*
 * Binds script commands that fit peak models to the peaks of an image, either all peaks of its
 * window's list, pairs of them, or one peak at a given pixel. Each command fetches its arguments,
 * resolves the image variable, runs a fit driver on real data and gets back one row of numbers per
 * fit. Those rows become the returned image, can also go to a table, the log or a file, depending
 * on the command, and supply the peak list that replaces the window's old one. The small member
 * structs carry what differs between commands, so FitAllPeaks and FitOnePeak hold the shared
 * sequence.
 */
#include "script/ui/PeakFitBuiltins.h"

#include "app/UserMessages.h"
#include "app/ui/TTable.h"
#include "image/TImage.h"
#include "numeric/Rounding.h"
#include "numeric/TArray.h"
#include "peaks/PeakFitDrivers.h"
#include "peaks/PeakMenuActions.h"
#include "peaks/TPeakArray.h"
#include "peaks/TPeakList.h"
#include "platform/Geometry.h"
#include "script/BuiltinTable.h"
#include "script/ScriptErrors.h"
#include "script/ScriptRun.h"
#include "script/TBuiltinCall.h"
#include "script/TVariable.h"
#include "script/ui/PeakBuiltins.h"
#include "script/ui/TPeakHost.h"
#include "platform/FormatText.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace qrvs::script_ui {
namespace {

using script::ScriptExecutionError;
using script::TBuiltinCall;
using script::ThrowScriptText;
using script::TVariable;

// ---- The fit frame: models, options, result images, table, log lines ------------------------

// A peak model as the fits present it: its columns, their table labels and the log header.
struct TFitModel {
  PeakShapeType shape;
  std::vector<const char*> labels;  // one per column
  const char* logHeader;            // null: the model is never logged
  // The width of the zero row returned by FailureImage comes from here, so a label added or
  // dropped also changes what a script receives after a failed fit.
  long Columns() const { return long(labels.size()); }
};

// All models but kPairModel share a layout the helpers rely on: columns 0 and 1 are the start
// pixel, 2 and 3 the fitted centre, 4 the height or amplitude, and the last the chi-square.
// LogRows and FittedPeakList address these by number, not by label.
const TFitModel kGaussianModel{PeakShapeType::kGaussian,
                               {" IX ", " IY ", "  X  ", "  Y  ", "Amplitude", "Sigma", "Baseline", "Chi-Square"},
                               "IX\tIY\tX\tY\tAmp\tSigma\tBaseline\tChiSq\n"};
// Copies the Gaussian labels at start-up, so it must stay below kGaussianModel: objects in one
// source file are initialised in order of definition, and an earlier copy would find the vector
// still empty.
const TFitModel kExponentialModel{PeakShapeType::kExponential, kGaussianModel.labels, kGaussianModel.logHeader};
const TFitModel kParabolaModel{PeakShapeType::kParabola,
                               {" IX ", " IY ", "  X  ", "  Y  ", "Height", "a", "b", "Chi-Square"},
                               "IX\tIY\tX\tY\tHeight\ta\tb\tChiSq\n"};
const TFitModel kConeModel{PeakShapeType::kCone,
                           {" IX ", " IY ", "  X  ", "  Y  ", "Height", "a", "b", "c", "Chi-Square"},
                           "IX\tIY\tX\tY\tHeight\ta\tb\tc\tChiSq\n"};
const TFitModel kCosineModel{PeakShapeType::kCosine,
                             {" IX ", " IY ", "  X  ", "  Y  ", "Height-c", "a", "b", "Baseline-d", "Chi-Square"},
                             "IX\tIY\tX\tY\tAmp\ta\tb\tBaseline-d\tChiSq\n"};
const TFitModel kDonutModel{PeakShapeType::kDonut,
                            {" IX ", " IY ", "  X  ", "  Y  ", "Height", "a-xsq", "b-ysq", "Gaussian Amplitude",
                             "Gaussian sigma", "Chi-Square"},
                            "IX\tIY\tX\tY\tHeight\ta-xsq\tb-ysq\tGaussian Amplitude\tGaussian sigma\tChiSq\n"};
// A row here describes two peaks: columns 0 to 2 are the first, 3 to 5 the second, and sigma,
// baseline and chi-square are shared. There is no start pixel, so FittedPeakList must not be used
// on such rows; it would take the first amplitude as an x position.
const TFitModel kPairModel{PeakShapeType::kGaussian,
                           {" X1", " Y1 ", "Amplitude", " X2  ", " Y2  ", "Amplitude", "Sigma", "Baseline", "Chi-Square"},
                           nullptr};

// The options every fit takes after its fixed arguments.
struct TFitOptions {
  // 0 gives no extra output, 1 a table, 2 log lines, and 3 a text file for the Gaussian commands.
  // Other values, and 3 for the other models, pass through without output.
  int output = 0;
  float maxChiSquare = 10.0f;
  // ReadFitOptions passes the defaults for this and the next two fields to Short itself, and
  // FitDoublePeaks repeats them, so a changed default has to be changed in all three places. The
  // chi-square default of ReadFitOptions comes from the initialiser above.
  int peakWidth = 26;
  int pixelsPerPeak = 100;
  int iterations = 10;
};

// A number argument truncated to a 16-bit integer (out-of-range values held at its ends).
int Short(const TBuiltinCall& call, std::size_t i, int fallback) {
  // An omitted trailing argument is not an error; the count is tested first so that Whole is
  // called only for an argument that was given.
  if (i >= call.Count()) return fallback;
  // The clamp works on the long value before narrowing, so 40000 becomes 32767 instead of wrapping
  // to a negative number.
  return int(std::clamp(call.Whole(i), long(INT16_MIN), long(INT16_MAX)));
}

// Options from argument `first` on. Output mode 2 opens the log window at once, before the fit.
TFitOptions ReadFitOptions(const TBuiltinCall& call, std::size_t first) {
  // Five consecutive positions are read: output, chi-square limit, peak width, pixels per peak,
  // iterations. With `first` = 1 they are arguments 1 to 5, with `first` = 3 arguments 3 to 7,
  // which is why the callers fetch 6 and 8 arguments.
  TFitOptions o;
  o.output = Short(call, first, 0);
  if (o.output == 2) OpenLogWindow();
  if (first + 1 < call.Count()) o.maxChiSquare = call.Number(first + 1);
  o.peakWidth = Short(call, first + 2, 26);
  o.pixelsPerPeak = Short(call, first + 3, 100);
  o.iterations = Short(call, first + 4, 10);
  return o;
}

// Values lie row after row, so with 8 columns row 2 starts at value 16. The row number is not
// checked, and the pointer is good only as long as the array lives.
const float* Row(const TArray& rows, long r) { return rows.mData + r * rows.mWidth; }

// The fit rows as a real image with a 90° cell, named.
std::unique_ptr<TImage> FitResultImage(const TArray& rows, const std::string& name) {
  auto image = std::make_unique<TImage>(&rows, 90.0f);
  image->SetName(name);
  return image;
}

// One row of zeros as wide as the model's rows, named.
std::unique_ptr<TImage> FailureImage(const TFitModel& model, const std::string& name) {
  auto image = std::make_unique<TImage>(model.Columns(), 1);
  image->SetName(name);
  return image;
}

// The log lines of the rows: start pixel as whole numbers, column 4 with three decimals, the
// others with two.
void LogRows(const TArray& rows, const TFitModel& model) {
  // The model must have a log header; kPairModel has none and may not be passed here.
  Report(model.logHeader);
  // Holds one value at a time, so its size does not depend on the number of columns. Even the
  // largest float needs only 45 characters with tab, sign and three decimals.
  char cell[64];
  for (long r = 0; r < rows.mHeight; ++r) {
    const float* row = Row(rows, r);
    std::snprintf(cell, sizeof cell, "%ld\t%ld", numeric::near(row[0]), numeric::near(row[1]));
    std::string line = cell;
    // Starts at 2 because the start pixel is already in the line. A Gaussian row might read 12,
    // 13, 12.34, 13.08, 105.250, 1.80 and so on, with tabs between.
    for (long c = 2; c < rows.mWidth; ++c) {
      std::snprintf(cell, sizeof cell, c == 4 ? "\t%.3f" : "\t%.2f", double(row[c]));
      line += cell;
    }
    Report(line + "\n");
  }
}

// The fit table on the result, labelled by the model; the window owns itself.
TTable* ShowFitTable(const TImage& result, const TFitModel& model, const std::string& title) {
  auto* table = new TTable(result, 80, 16);
  // Table columns are numbered from 1 while the labels are indexed from 0, hence the shift.
  for (std::size_t i = 0; i < model.labels.size(); ++i) table->SetColLabel(long(i + 1), model.labels[i]);
  table->SetTableTitle(title);
  table->Show();
  return table;
}

// Rows selected in the table select the peak at the same position in the list; with bothWays a
// peak picked in the window selects its row too.
void LinkTable(TTable& table, TPeakList& list, bool bothWays) {
  constexpr long kSelectRow = platform::FourChar("sRow");
  // Each direction takes two steps: the receiver adds the message it responds to and is attached
  // to the sender. Here the list listens to the table; the second half below is the mirror image.
  list.Messages().AddMessage(kSelectRow);
  list.AttachToCommander(&table);
  if (!bothWays) return;
  table.Messages().AddMessage(kSelectRow);
  table.AttachToCommander(&list);
}

// Writes the rows as the table saves them (a tab before every number, no label line) into the
// named file of the script working folder, saying in the log which file it was.
void SaveFitTable(const TArray& rows, const char* name) {
  const std::filesystem::path file = script::ScriptWorkingFolder() / name;
  // This table is never shown. It exists only for its file format and is closed whether or not the
  // save succeeded; the log line appears only on success.
  auto* table = new TTable(rows, 80, 16);
  const bool saved = table->SaveContent(file);
  table->Close();
  if (saved) Report("The fitted peaks were written to " + file.string() + "\n");
}

// The peaks of the rows at their fitted centres, valued by column 4, in row order.
std::unique_ptr<TPeakList> FittedPeakList(const TArray& rows) {
  std::vector<TPeak> peaks;
  // Reads columns 2, 3 and 4, so the rows must come from a single-peak model. Keeping row order
  // matters, because LinkTable pairs table rows and peaks by position.
  for (long r = 0; r < rows.mHeight; ++r) peaks.emplace_back(Row(rows, r)[2], Row(rows, r)[3], Row(rows, r)[4]);
  return std::make_unique<TPeakList>(std::move(peaks));
}

// The image the fit reads: complex data as they are shown, real data as they are. Null for
// complex data shown in a way that has no real form.
struct TFitImage {
  // Owns the real form of complex data and stays null for real data. `image` points either to this
  // copy or to the caller's image, so it may be used only while both this struct and the caller's
  // image live.
  std::unique_ptr<TImage> copy;
  const TImage* image = nullptr;
};
TFitImage FitImageOf(const TImage& image) {
  TFitImage f;
  if (!image.mData->mIsComplex) {
    f.image = &image;
    return f;
  }
  f.copy = RealCopyAsShown(image);
  // The pointer stays valid when the struct is returned, since moving the unique_ptr does not move
  // the image it owns. If no real copy was made, `image` stays null and the callers skip the fit.
  if (f.copy != nullptr && !f.copy->mData->mIsComplex) f.image = f.copy.get();
  return f;
}

// ---- Fits of all peaks -----------------------------------------------------------------------

struct TAllPeaksMember {
  // Held by reference, so the model must outlive the struct; the constants at the top of the file
  // do.
  const TFitModel& model;
  const char* resultName;
  const char* wrongCount;
  const char* notImage;
  bool savesFile;  // output mode 3
};

// Fits every peak of the window's list and replaces that list with the fitted centres. The checks
// run from argument count through image variable, window and list, and nothing in the window is
// changed until the fit has delivered rows.
bool FitAllPeaks(TBuiltinCall& call, const TAllPeaksMember& m) {
  call.Fetch(6);
  if (call.Count() == 0) ThrowScriptText(m.wrongCount);
  TVariable& v = NamedImageVariable(call, m.notImage);
  // Set before the exits below, so that a variable without image data or a missing host ends the
  // command with no value instead of an error.
  call.ReturnNothing();
  if (v.mImage == nullptr) return false;
  if (v.mImage->GetWindow() == nullptr)
    ScriptExecutionError(
        platform::FormatText("The Image %s has no window and peaklist associated with it", v.mName.c_str()));
  const TPeakHost host(v.mImage);
  const bool donut = m.model.shape == PeakShapeType::kDonut;
  // The donut fit is limited to image windows; on a graph window it ends quietly here.
  if (!host.Exists() || (donut && host.imageWindow == nullptr)) return false;
  const TPeakList* list = host.List();
  if (list == nullptr)
    ScriptExecutionError(platform::FormatText("The Image %s has no peaklist associated with it", v.mName.c_str()));
  // Built from the list before the fit, while the window still has its old peaks. The list was
  // dereferenced only after the null test, which relies on the error call above not returning.
  const TPeakArray input(*list);
  const TFitOptions o = ReadFitOptions(call, 1);

  std::unique_ptr<TArray> rows;
  {
    // The inner block releases a real copy of complex data as soon as the fit is over; only the
    // rows are needed afterwards.
    const TFitImage fit = FitImageOf(*v.mImage);
    // The donut driver takes no pixels-per-peak value. That argument still holds its place in the
    // script call, so iterations remain argument 5 for every model.
    if (fit.image != nullptr)
      rows = donut ? FitDonutPeaks(*fit.image, input, o.maxChiSquare, o.peakWidth, o.iterations)
                   : FitPeaks(*fit.image, &input, o.maxChiSquare, o.peakWidth, o.pixelsPerPeak, o.iterations,
                              m.model.shape);
  }
  // Covers both a fit that kept no peak and complex data with no real form, where no fit was run.
  // The window's old list is still in place at this point.
  if (!rows || rows->mHeight == 0) ScriptExecutionError("No peaks were properly fitted");

  std::unique_ptr<TImage> result = FitResultImage(*rows, m.resultName);
  std::unique_ptr<TPeakList> fitted = FittedPeakList(*rows);
  TTable* table = nullptr;
  if (o.output == 1) {
    table = ShowFitTable(*result, m.model, m.resultName);
  } else if (o.output == 2) {
    LogRows(*rows, m.model);
  } else if (o.output == 3 && m.savesFile) {
    SaveFitTable(*rows, "FittedGaussians.txt");
  }
  // Linking must come before Replace: the list is moved out there and `fitted` is null afterwards.
  // On a graph window the table is shown but not linked.
  if (table != nullptr && host.imageWindow != nullptr) LinkTable(*table, *fitted, true);
  host.Replace(std::move(fitted));
  return call.ReturnImage(std::move(result));
}

// The only all-peaks command that sets savesFile, so output mode 3 writes a file here and does
// nothing for the others.
bool call_FitPeaks(TBuiltinCall& call) {
  return FitAllPeaks(call, {kGaussianModel, "Fitted Gaussians", "Wrong number of arguments to FitPeaks(Image,[number createTable = false])",
                            "First argument to FitPeaks is not an image", true});
}
bool call_FitExponentials(TBuiltinCall& call) {
  return FitAllPeaks(call, {kExponentialModel, "Fitted Exponentials",
                            "Wrong number of arguments to FitExponentials(Image,[number createTable = false])",
                            "First argument to FitExponentials is not an image", false});
}
bool call_FitParabolas(TBuiltinCall& call) {
  return FitAllPeaks(call, {kParabolaModel, "Fitted Parabolas",
                            "Wrong number of arguments to FitParabolas(Image,[number createTable = false])",
                            "First argument to FitParabolas is not an image", false});
}
bool call_FitCones(TBuiltinCall& call) {
  return FitAllPeaks(call, {kConeModel, "Fitted Cones", "Wrong number of arguments to FitCones(Image,[number createTable = false])",
                            "First argument to FitCones is not an image", false});
}
bool call_FitCosines(TBuiltinCall& call) {
  return FitAllPeaks(call, {kCosineModel, "Fitted Cosines",
                            "Wrong number of arguments to FitCosines(Image,[number createTable = false])",
                            "First argument to FitCosines is not an image", false});
}
bool call_FitDonuts(TBuiltinCall& call) {
  return FitAllPeaks(call, {kDonutModel, "Fitted Donuts", "Wrong number of arguments to FitDonuts(Image,[number createTable = false])",
                            "First argument to FitDonuts is not an image", false});
}

// Fits pairs of neighbouring peaks from the window's list. It follows the same order as
// FitAllPeaks but has its own option positions, row layout and list building, and its only extra
// output is the table.
bool call_FitDoublePeaks(TBuiltinCall& call) {
  call.Fetch(10);
  if (call.Count() == 0)
    ThrowScriptText("Wrong number of arguments to FitDoublePeaks(Image,[number maxPeakSeparation=10] [,number outputTable=false])");
  TVariable& v = NamedImageVariable(call, "First argument to FitDoublePeaks is not an image");
  call.ReturnNothing();
  if (v.mImage == nullptr) return false;
  if (v.mImage->GetWindow() == nullptr)
    ScriptExecutionError(
        platform::FormatText("The Image %s has no window and peaklist associated with it", v.mName.c_str()));
  const TPeakHost host(v.mImage);
  // A host that does not exist is treated like a missing list and raises the error below, whereas
  // FitAllPeaks returns quietly in that case.
  const TPeakList* list = host.Exists() ? host.List() : nullptr;
  if (list == nullptr)
    ScriptExecutionError(platform::FormatText("The Image %s has no peaklist associated with it", v.mName.c_str()));
  const TPeakArray input(*list);
  // ReadFitOptions does not fit here, because the separation at argument 2 pushes the chi-square
  // limit to 3 and peak width, pixels per peak and iterations to 4, 5 and 6. Any nonzero number
  // turns the table on.
  const bool showTable = call.Count() >= 2 && call.Number(1) != 0;
  const int maxSeparation = Short(call, 2, 10);
  const float maxChiSquare = call.Count() >= 4 ? call.Number(3) : 10.0f;
  const int peakWidth = Short(call, 4, 26), pixelsPerPeak = Short(call, 5, 100), iterations = Short(call, 6, 10);
  const bool pairSingles = call.Count() >= 8 && call.Number(7) != 0;
  const int dx = Short(call, 8, 0), dy = Short(call, 9, 0);

  TDoublePeakFit fit;
  {
    const TFitImage image = FitImageOf(*v.mImage);
    if (image.image != nullptr)
      fit = FitDoublePeaks(*image.image, input, maxChiSquare, peakWidth, pixelsPerPeak, float(maxSeparation), iterations,
                           pairSingles, float(dx), float(dy));
  }
  if (!fit.table || fit.table->mHeight == 0) ScriptExecutionError("No peaks were properly fitted");

  std::unique_ptr<TImage> result = FitResultImage(*fit.table, "Fitted Double Gaussians");
  // Read from its first peak the list runs from the last pair's second peak back to the first
  // pair's first.
  std::vector<TPeak> peaks;
  // The test lowers r before the body runs, so r goes from the last row to 0 and an empty table
  // would give no pass. Two rows A and B give the list B2, B1, A2, A1.
  for (long r = fit.table->mHeight; r-- > 0;) {
    const float* row = Row(*fit.table, r);
    peaks.emplace_back(row[3], row[4], row[5]);
    peaks.emplace_back(row[0], row[1], row[2]);
  }
  // The list holds two peaks for each table row, so it is twice as long as the result image is
  // high.
  auto pairs = std::make_unique<TPeakList>(std::move(peaks));
  if (showTable) LinkTable(*ShowFitTable(*result, kPairModel, "Fitted Double Gaussians"), *pairs, false);
  host.Replace(std::move(pairs));
  return call.ReturnImage(std::move(result));
}

// ---- Fits of one peak ------------------------------------------------------------------------

struct TOnePeakMember {
  // A reference to one of the constant models, as in TAllPeaksMember.
  const TFitModel& model;
  const char* resultName;
  const char* failureName;
  const char* title;       // table title on image windows and without a window
  const char* graphTitle;  // on graph windows
  const char* wrongCount;
  const char* notImage;
  const char* tooFew;
  bool gaussian;    // output mode 3 and the count line
  bool linksTable;  // the table of mode 1 selects peaks of the list
};

// Fits one peak starting from a pixel given by the script. Unlike FitAllPeaks it needs no window
// or existing peak list, and a failed fit returns a zero row instead of raising an error.
bool FitOnePeak(TBuiltinCall& call, const TOnePeakMember& m) {
  call.Fetch(8);
  if (call.Count() == 0) ThrowScriptText(m.wrongCount);
  TVariable& v = NamedImageVariable(call, m.notImage);
  // Tested after the image check, so a first argument of the wrong type is reported before missing
  // coordinates.
  if (call.Count() < 3) ThrowScriptText(m.tooFew);
  call.ReturnNothing();
  if (v.mImage == nullptr) return false;
  const TPeakHost host(v.mImage);
  // An image without a window may go on, since the result image can be returned without one. An
  // image with a window but no usable host ends here with no value.
  if (v.mImage->GetWindow() != nullptr && !host.Exists()) return false;

  // The start pixel, held far outside any image for values beyond it (the fit then refuses it).
  auto startPixel = [&](std::size_t i) {
    const float p = call.Number(i);
    // The fraction is cut off toward zero: 12.9 starts at pixel 12, and 5e7 is held at 1000000.
    // The isfinite test is needed because a NaN would pass through clamp unchanged; NaN and both
    // infinities become -1000000.
    return std::isfinite(p) ? std::trunc(std::clamp(p, -1.0e6f, 1.0e6f)) : -1.0e6f;
  };
  TPeakArray one;
  one.Add(startPixel(1), startPixel(2));
  const TFitOptions o = ReadFitOptions(call, 3);

  std::unique_ptr<TArray> rows;
  {
    const TFitImage fit = FitImageOf(*v.mImage);
    if (fit.image != nullptr)
      rows = FitPeaks(*fit.image, &one, o.maxChiSquare, o.peakWidth, o.pixelsPerPeak, o.iterations, m.model.shape);
  }
  // The script can tell failure from success by the image name or the all-zero row, which has the
  // model's usual width, for example 9 columns for a cone. The return comes before any table, file
  // or list change, so the window keeps its old peaks.
  if (!rows || rows->mHeight == 0) {
    Report(std::string(m.failureName) + "\n");
    return call.ReturnImage(FailureImage(m.model, m.failureName));
  }

  std::unique_ptr<TImage> result = FitResultImage(*rows, m.resultName);
  const bool graph = host.graphWindow != nullptr;
  TTable* table = nullptr;
  if (o.output == 1) {
    table = ShowFitTable(*result, m.model, graph ? m.graphTitle : m.title);
  } else if (o.output == 2) {
    LogRows(*rows, m.model);
  } else if (o.output == 3 && m.gaussian) {
    SaveFitTable(*rows, graph ? "FittedGaussian.txt" : "FittedGaussians.txt");
  }
  // The new list holds only what was just fitted, so peaks that were in the window before are
  // dropped. Without a host this step is skipped and the script still gets the result image.
  if (host.Exists()) {
    std::unique_ptr<TPeakList> fitted = FittedPeakList(*rows);
    // The link is one way: a selected row selects its peak, but picking a peak does not select the
    // row. As in FitAllPeaks, it has to precede the move into Replace.
    if (table != nullptr && m.linksTable && host.imageWindow != nullptr) LinkTable(*table, *fitted, false);
    host.Replace(std::move(fitted));
    if (m.gaussian) Report("Fitted " + std::to_string(rows->mHeight) + " Peaks to Gaussians");
  }
  return call.ReturnImage(std::move(result));
}

// The only one-peak command with the Gaussian flag set, so it alone writes a file in mode 3 and
// reports the number of fitted peaks.
bool call_FitSinglePeak(TBuiltinCall& call) {
  return FitOnePeak(
      call, {kGaussianModel, "Fitted Gaussian", "Failed to Fit Gaussian", "Fitted Gaussian", "Fitted Gaussian",
             "Wrong number of arguments to FitPeak(Image,number posX, number posY [number output (0:none[default], 1:Table, 2:Write to Log window)]",
             "First argument to FitPeak is not an image",
             "Insufficient number of arguments to FitSinglePeak/nMinimum set of arguments is an image plus (x,y) position",
             true, true});
}
bool call_FitSingleExponential(TBuiltinCall& call) {
  return FitOnePeak(
      call, {kExponentialModel, "Fitted Exponential", "Failed to Fit Exponential", "Fitted Exponential", "Fitted Exponential",
             "Wrong number of arguments to FitExponential(Image,number posX, number posY[,number createTable = false])",
             "First argument to FitExponentials is not an image",
             "Insufficient number of arguments to FitSingleExponential/nMinimum set of arguments is an image plus (x,y) position",
             false, true});
}
bool call_FitSingleCosine(TBuiltinCall& call) {
  return FitOnePeak(
      call, {kCosineModel, "Fitted Cosine", "Failed to Fit Cosine", "Fitted Cosine", "Fitted Cosines",
             "Wrong number of arguments to FitCosines(Image,[number createTable = false])", "First argument to FitCosine is not an image",
             "Insufficient number of arguments to FitCosine/nMinimum set of arguments is an image plus (x,y) position\nFitCosine fits a single peak",
             false, true});
}
bool call_FitSingleCone(TBuiltinCall& call) {
  return FitOnePeak(
      call, {kConeModel, "Fitted Cone", "Failed to Fit Cone", "Fitted Cone", "Fitted Cone",
             "Wrong number of arguments to FitCone(Image,number poxX, number posY [number createTable = false])",
             "First argument to FitCone is not an image",
             "Insufficient number of arguments to FitCone/nMinimum set of arguments is an image plus (x,y) position", false, true});
}
// Passes false for linksTable, so its mode 1 table is shown without being tied to the peak list,
// unlike those of the other one-peak commands.
bool call_FitSingleParabola(TBuiltinCall& call) {
  return FitOnePeak(
      call, {kParabolaModel, "Fitted Parabolas", "Failed to Fit Parabola", "Fitted Parabolas", "Fitted Parabola",
             "Wrong number of arguments to FitParabola(Image,number posX, number posY,[number createTable = false])",
             "First argument to FitParabola is not an image",
             "Insufficient number of arguments to FitParabola/nMinimum set of arguments is an image plus (x,y) position", false,
             false});
}

}  // namespace

void InstallPeakFitBuiltins() {
  struct TBinding {
    const char* name;
    script::BuiltinHandler handler;
  };
  // Several names share a handler and behave identically. Singular and plural are different
  // commands: "fitgaussian" needs a position and fits one peak, while "fitgaussians" works through
  // the window's whole list.
  static constexpr TBinding kBindings[] = {
      {"fitpeaks", call_FitPeaks},
      {"fitgaussians", call_FitPeaks},
      {"fitexponentials", call_FitExponentials},
      {"fitparabolas", call_FitParabolas},
      {"fitcones", call_FitCones},
      {"fitcosines", call_FitCosines},
      {"fitdonuts", call_FitDonuts},
      {"fitdoublepeaks", call_FitDoublePeaks},
      {"fitpeak", call_FitSinglePeak},
      {"fitgaussian", call_FitSinglePeak},
      {"fitsinglegaussian", call_FitSinglePeak},
      {"fitsinglepeak", call_FitSinglePeak},
      {"fitexponential", call_FitSingleExponential},
      {"fitsingleexponential", call_FitSingleExponential},
      {"fitcosine", call_FitSingleCosine},
      {"fitsinglecosine", call_FitSingleCosine},
      {"fitcone", call_FitSingleCone},
      {"fitsinglecone", call_FitSingleCone},
      {"fitparabola", call_FitSingleParabola},
      {"fitsingleparabola", call_FitSingleParabola},
  };
  for (const TBinding& b : kBindings) script::InstallBuiltinHandler(b.name, b.handler);
}

}  // namespace qrvs::script_ui
