/*
 * Lets scripts work with the maxima of a 3D image: extract a motif from it, threshold its peaks
 * against a motif, analyse it by value limits or by the peaks of a 2D image, and list its maxima
 * as a table. Each handler fetches its arguments, checks them and raises a script error on a wrong
 * type before the numeric code runs. Results come back as an image, as a model window or as a
 * changed peak list on the volume. FindVolumeMaxima differs in that its caller has already looked
 * up the variable.
 */
#include "script/ui/TomographyBuiltins.h"

#include "app/ui/Prompts.h"
#include "graph/TGraphWindow.h"
#include "image/TImage.h"
#include "image/TImage3D.h"
#include "imagewindow/TImageWindow.h"
#include "numeric/TArray.h"
#include "numeric/TArray3D.h"
#include "peaks/TPeakList.h"
#include "propagation/BackPropagatedAnalysis.h"
#include "propagation/PeakMotif.h"
#include "propagation/TBigBangObject.h"
#include "propagation/ThreeDMaxima.h"
#include "propagation/ui/TBigBangWindow.h"
#include "script/BuiltinTable.h"
#include "script/ScriptErrors.h"
#include "script/TBuiltinCall.h"
#include "script/TVariable.h"
#include "platform/FormatText.h"

#include <algorithm>
#include <memory>

namespace qrvs::script_ui {

using script::TBuiltinCall;
using script::TVariable;

namespace {

// The count is tested first, so this can be asked about an optional argument that was not given;
// the answer is then false and the caller takes its default.
bool IsNumberArgument(const TBuiltinCall& call, std::size_t i) {
  return i < call.Count() && (call.Arg(i).mType == script::kNumber || call.Arg(i).mType == script::kComplexNumber);
}

// A table of the maxima: 4 columns (x, y, z, value), one row per maximum in list order.
std::unique_ptr<TImage> MaximaTable(TListArray<TPeak3D>& list) {
  const long n = list.GetCount();
  // An empty list still gives a table of one row, as the height is never less than 1.
  auto table = std::make_unique<TImage>(4, std::max(n, 1L));
  for (long i = 0; i < n; ++i) {
    const TPeak3D& p = *list.GetEntry(i);
    // Rows follow one another, four floats each, so the maximum with index 2 starts at element 8.
    float* row = table->mData->mData + 4 * i;
    row[0] = p.x;
    row[1] = p.y;
    row[2] = p.z;
    row[3] = p.value;
  }
  // The cells were written straight into the buffer, so the array's statistics are reset before
  // the table is handed out.
  table->mData->ResetStatistics();
  return table;
}

// The format must hold a single %s, filled with the argument's name. The attribute marks it as a
// printf text whose values are not there to be checked. The code relies on the error call not
// returning, since the volume is dereferenced right after it.
__attribute__((format(printf, 3, 0))) TImage3D& VolumeArgument(TBuiltinCall& call, std::size_t i, const char* format) {
  TVariable* v = call.Variable(i);
  if (v == nullptr || v->mType != script::kImage3D || v->mVolume == nullptr)
    script::ScriptExecutionError(platform::FormatText(format, call.Arg(i).mName.c_str()));
  return *v->mVolume;
}

void Redraw(TImage3D& volume) {
  if (script::VolumeShown(volume)) script::VolumeChanged(volume);
}

bool call_GetPeakMotif(TBuiltinCall& call) {
  call.Fetch(2);
  if (call.Count() < 1 || call.Count() > 2)
    script::ThrowScriptText("Wrong number of arguments to Image GetPeakMotif(image3d image[, number widthInAngstrom])");
  TVariable* v = call.Variable(0);
  if (v == nullptr || !v->IsVolumeType())
    script::ScriptExecutionError(
        platform::FormatText("Argument %s to GetPeakMotif is not a 3D Image", call.Arg(0).mName.c_str()));
  // A missing width, or one that is not a number, becomes 1.0.
  const float width = IsNumberArgument(call, 1) ? call.Number(1) : 1.0f;
  std::unique_ptr<TImage> motif = ExtractPeakMotif(v->mVolume, width);
  if (!motif)
    script::ThrowScriptText("No Peak Motif was found in GetPeakMotif(image3d image[, number widthInAngstrom])");
  return call.ReturnImage(std::move(motif));
}

bool call_ThresholdPeaksUsingPeakMotif(TBuiltinCall& call) {
  call.Fetch(3);
  call.ExpectCountBetween(2, 3, "Wrong number of arguments to ThresholdPeaksUsingPeakMotif(Image3D image, Image motif "
                                "[, float thresholdValue = 0.9])");
  // Set before the checks, so the quiet exits below leave the call with an empty result.
  call.ReturnNothing();
  TVariable* v = call.Variable(0);
  if (v == nullptr || !v->IsVolumeType())
    script::ScriptExecutionError(platform::FormatText("Argument %s to ThresholdPeaksUsingPeakMotif is not a 3D Image",
                                                      call.Arg(0).mName.c_str()));
  TVariable* m = call.Variable(1);
  if (m == nullptr || m->mType != script::kImage || m->mImage == nullptr)
    script::ScriptExecutionError(platform::FormatText(
        "Second Argument %s to ThresholdPeaksUsingPeakMotif is not an Image", call.Arg(1).mName.c_str()));
  const float threshold = IsNumberArgument(call, 2) ? call.Number(2) : 0.9f;
  // A volume without peaks ends the call quietly, and does so before the motif's shape is looked
  // at; a motif that is not square is an error only when there are peaks to compare.
  if (v->mVolume == nullptr || !v->mVolume->mPeaks) return false;
  if (m->mImage->mWidth != m->mImage->mHeight)
    script::ScriptExecutionError("The motif given to ThresholdPeaksUsingPeakMotif is not square");
  ThresholdPeaksUsingPeakMotif(v->mVolume, *m->mImage, threshold);
  Redraw(*v->mVolume);
  return false;
}

bool call_AnalyzeBackPropagatedExitWave(TBuiltinCall& call) {
  call.Fetch(3);
  call.ReturnNothing();
  if (call.Count() < 1) script::ThrowScriptText("Wrong number of arguments to AnalyzeBackPropagatedExitWave");
  // The second argument chooses the form. A call with (volume, 0.15) takes the number form with
  // cutoff 0.15 and the default radius 0.2, while (volume, image) uses the peak list of the
  // image's window.
  const bool two = call.Count() >= 2 && !IsNumberArgument(call, 1);
  TImage3D& volume = VolumeArgument(call, 0,
                                    call.Count() == 1 ? "Argument %s to AnalyzeBackPropagatedExitWave is not a 3D Image"
                                                      : "First Argument %s to AnalyzeBackPropagatedExitWave is not a 3D Image");
  if (!two) {
    // In this branch a second argument, if given, is known to be a number, so the count alone is
    // enough of a test.
    const float cutoff = call.Count() >= 2 ? call.Number(1) : 0.1f;
    const float radius = IsNumberArgument(call, 2) ? call.Number(2) : 0.2f;
    float lo = 0.12f, hi = 0.25f;
    // Cancel ends the call before any analysis, with no result and no window.
    if (!Prompt2FloatsOrCancel("Enter Minimum and Maximum Value for Peaks", 0.12f, 0.25f, &lo, &hi)) return false;
    std::unique_ptr<TListArray<TPeak3D>> maxima = AnalyzeBackPropagatedExitWave(volume, lo, hi);
    // The extents are pixel counts times the scale of each axis: 200 pixels at 0.1 give 20.
    auto model = std::make_unique<TBigBangObject>(maxima.get(), float(volume.mWidth) * volume.mXScale,
                                                  float(volume.mHeight) * volume.mYScale,
                                                  float(volume.mDepth) * volume.mZScale);
    model->SetSlices(volume, cutoff, radius);
    if (TBigBangWindow* view = DisplayMaximaModel(std::move(model))) view->DisplayCrystal();
    return false;
  }
  TVariable* second = call.Variable(1);
  if (second == nullptr || !second->IsImageType())
    script::ScriptExecutionError(platform::FormatText(
        "Second Argument %s to AnalyzeBackPropagatedExitWave is not an Image", call.Arg(1).mName.c_str()));
  // Peaks belong to the window and not to the image, so an image without a window ends the call
  // quietly. A window without a peak list is reported as an error further down.
  if (second->mImage == nullptr || second->mImage->GetWindow() == nullptr) return false;
  TPeakList* peaks = nullptr;
  if (auto* w = dynamic_cast<TImageWindow*>(second->mImage->GetWindow())) peaks = dynamic_cast<TPeakList*>(w->GetPeakList());
  else if (auto* g = dynamic_cast<TGraphWindow*>(second->mImage->GetWindow())) peaks = dynamic_cast<TPeakList*>(g->GetPeakList());
  if (peaks == nullptr)
    script::ScriptExecutionError(platform::FormatText("The Image %s has no peaks defined", call.Arg(1).mName.c_str()));
  std::unique_ptr<TBigBangObject> model;
  // Two results come back, the model through the pointer and the amplitudes as the return value.
  // Each is tested separately, so the model is shown even when there is no image to return.
  std::unique_ptr<TImage> amplitudes = AnalyzeBackPropagatedExitWave(volume, *peaks, &model);
  if (model) DisplayMaximaModel(std::move(model));
  if (!amplitudes) return false;
  return call.ReturnImage(std::move(amplitudes));
}

}  // namespace

bool FindVolumeMaxima(TBuiltinCall& call, TVariable& variable) {
  call.ReturnNothing();
  if (variable.mVolume == nullptr) return false;
  TImage3D& volume = *variable.mVolume;
  const TArray3D& a = *volume.mData;
  const float lo = a.Min(), hi = a.Max();
  // Without a given limit, the search starts at 80 percent of the value range: with a minimum of
  // -1 and a maximum of 4 that is -1 + 0.8 * 5 = 3. The upper limit is always the volume's
  // maximum.
  const float lower = call.Count() >= 2 ? call.Number(1) : lo + 0.8f * (hi - lo);
  const float distance = call.Count() >= 3 ? call.Number(2) : 0.0f;
  std::unique_ptr<TListArray<TPeak3D>> list = ExperimentalFindMaxima(&volume, lower, hi, distance);
  if (!list) return false;
  // The table has to be filled before the list is moved into the volume below, as the pointer is
  // empty after the move.
  std::unique_ptr<TImage> table = MaximaTable(*list);
  // The volume takes the list only while it is shown; otherwise the list is deleted on return and
  // the table alone remains.
  if (script::VolumeShown(volume)) {
    volume.SetPeakList(std::move(list));
    Redraw(volume);
  }
  return call.ReturnImage(std::move(table));
}

// The handlers sit in the unnamed namespace, so these bindings are what makes them reachable from
// a script.
void InstallTomographyBuiltins() {
  script::InstallBuiltinHandler("getpeakmotif", call_GetPeakMotif);
  script::InstallBuiltinHandler("thresholdpeakswithmotif", call_ThresholdPeaksUsingPeakMotif);
  script::InstallBuiltinHandler("analyzebackpropagatedexitwave", call_AnalyzeBackPropagatedExitWave);
}

}  // namespace qrvs::script_ui
