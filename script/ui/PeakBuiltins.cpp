/*
 * Gives scripts access to the peak lists of image and graph windows: reading, replacing, merging,
 * thinning, saving and searching them, and averaging image areas around the peaks. TPeakHost hides
 * which kind of window holds the list, and new lists are handed to it through Replace or Place.
 * Peaks travel to and from scripts as images with one row per peak and x, y and value in columns 0
 * to 2. Order matters throughout, because lists are kept head first while script tables are added
 * row by row. NamedImageVariable checks the first argument for many of these handlers and for the
 * lattice ones.
 */
#include "script/ui/PeakBuiltins.h"
#include "script/ui/TPeakHost.h"
#include "script/ui/TomographyBuiltins.h"

#include "app/TDisplayObjectList.h"
#include "app/UserMessages.h"
#include "app/ui/TSelection.h"
#include "fileformats/PeakListFile.h"
#include "fileformats/ui/ImageFileHooks.h"
#include "peaks/ArgandPlot.h"
#include "peaks/DiffractionSpotCriteria.h"
#include "peaks/FittedPeakImages.h"
#include "peaks/TLattice.h"
#include "numeric/Rounding.h"
#include "peaks/PeakWindowHooks.h"
#include "graph/TGraphWindow.h"
#include "image/TImage.h"
#include "imagewindow/TImageWindow.h"
#include "numeric/TArray.h"
#include "peaks/PeakCriteraRecord.h"
#include "peaks/PeakFiles.h"
#include "peaks/PeakMenuActions.h"
#include "peaks/PlateauPeakSearch.h"
#include "peaks/TPeakList.h"
#include "script/BuiltinFiles.h"
#include "script/BuiltinTable.h"
#include "script/ScriptRun.h"
#include "script/ScriptErrors.h"
#include "script/TBuiltinCall.h"
#include "platform/FormatText.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace qrvs::script_ui {
namespace {

using script::ScriptExecutionError;
using script::TBuiltinCall;
using script::ThrowScriptText;
using script::TVariable;

// The peak-list image: x, y and value of the list's peaks, head first, one row each.
std::unique_ptr<TImage> PeakListImage(const TPeakList& list) {
  auto image = std::make_unique<TImage>(3, list.Count());
  TArray& a = *image->mData;
  for (long r = 0; r < list.Count(); ++r) {
    const TPeak& p = list.peaks[std::size_t(r)];
    *a.GetRealHK(0, r) = p.x;
    *a.GetRealHK(1, r) = p.y;
    *a.GetRealHK(2, r) = p.value;
  }
  return image;
}

// The rows of a peak-list image as peaks in row order. Narrower than 3 columns is refused with
// the variable's name.
std::vector<TPeak> PeakRows(const TVariable& table) {
  // The caller must have checked that mImage is not null. Columns after the third are ignored.
  const TArray& a = *table.mImage->mData;
  if (a.mWidth < 3)
    ScriptExecutionError(platform::FormatText("The peakList Image %s has fewer than 3 columns", table.mName.c_str()));
  std::vector<TPeak> rows;
  // A negative height would become an enormous size after the cast, so it is raised to 0 first.
  rows.reserve(std::size_t(std::max(0L, a.mHeight)));
  for (long r = 0; r < a.mHeight; ++r)
    rows.emplace_back(*a.GetRealHK(0, r), *a.GetRealHK(1, r), *a.GetRealHK(2, r));
  return rows;
}

// The peak-list image of argument 1, checked as setpeaklist and addpeaklist read it; the rows
// reversed, as a list built by adding them one by one holds them.
std::vector<TPeak> HeadFirstRows(TBuiltinCall& call, const std::string& secondText) {
  // A variable without an image and a table without rows end in the same error, so callers receive
  // at least one peak.
  TVariable* table = call.Variable(1);
  if (table == nullptr || table->mType != script::kImage) ThrowScriptText(secondText);
  std::vector<TPeak> rows;
  if (table->mImage != nullptr) rows = PeakRows(*table);
  if (rows.empty())
    ScriptExecutionError(platform::FormatText("The peakList Image %s has no peaks defined", table->mName.c_str()));
  // Table rows a, b, c come back as c, b, a. As PeakListImage writes the head first, a list read
  // with getpeaklist and set again is in reverse order.
  return {rows.rbegin(), rows.rend()};
}

// The peak-list image "PeakList" of the window's peaks; null without them.
std::unique_ptr<TImage> WindowPeakList(const TImage& image) {
  const TPeakList* list = TPeakHost(&image).List();
  if (list == nullptr) return nullptr;
  auto table = PeakListImage(*list);
  table->SetName("PeakList");
  return table;
}

bool call_GetPeakList(TBuiltinCall& call) {
  call.Fetch(1);
  call.ExpectCount(1, "Wrong number of arguments to GetPeakList(Image)");
  TVariable& v = NamedImageVariable(call, "First argument to GetPeakList is not an image");
  // No window gives a null image; a window without peaks is an error below.
  if (v.mImage == nullptr || v.mImage->GetWindow() == nullptr) return call.ReturnImage(nullptr);
  std::unique_ptr<TImage> table = WindowPeakList(*v.mImage);
  if (table == nullptr)
    ScriptExecutionError(platform::FormatText("The Image %s has no peaks defined", v.mName.c_str()));
  return call.ReturnImage(std::move(table));
}

bool call_SetPeakList(TBuiltinCall& call) {
  call.Fetch(2);
  call.ExpectCount(2, "Wrong number of arguments to SetPeakList(Image img, Image peakList)");
  TVariable& v = NamedImageVariable(call, "First argument to SetPeakList is not an image");
  call.ReturnNothing();
  if (v.mImage == nullptr) return false;
  // The table is read before the window is looked at, so a bad table is reported even if there is
  // nowhere to put the peaks.
  auto list = std::make_unique<TPeakList>(HeadFirstRows(call, "Second argument to SetPeakList is not an image"));
  const TPeakHost host(v.mImage);
  // Replace takes ownership of the list. Without a suitable window the list is dropped and the
  // call ends quietly.
  if (host.Exists()) host.Replace(std::move(list));
  return false;
}

bool call_AddPeakList(TBuiltinCall& call) {
  call.Fetch(2);
  call.ExpectCount(2, "Wrong number of arguments to AddPeakList(Image img, Image peakList)");
  TVariable& v = NamedImageVariable(call, "First argument to AddPeakList is not an image");
  call.ReturnNothing();
  if (v.mImage == nullptr) return false;
  std::vector<TPeak> rows = HeadFirstRows(call, "Second argument to AddPeakList is not an image");
  const TPeakHost host(v.mImage);
  if (!host.Exists()) return false;
  if (TPeakList* list = host.List()) {
    // The new peaks go in front of the old ones: table rows a, b added to the list p, q give b, a,
    // p, q. The list is edited in place, so the window has to be redrawn explicitly.
    list->peaks.insert(list->peaks.begin(), rows.begin(), rows.end());
    host.Redraw();
  } else {
    host.Place(std::make_unique<TPeakList>(std::move(rows)));
  }
  return false;
}

// Of peaks closer than d to each other the latest in list order stays: visited from the tail,
// a peak is kept unless it lies within d of a peak already kept (on a graph only x counts).
// Kept peaks are looked up in a grid of d-sized cells. The survivors come back tail first.
std::vector<TPeak> SparsePeaks(const std::vector<TPeak>& headFirst, float d, bool xOnly) {
  const double d2 = double(d) * double(d);
  // The cell size must not be 0, because coordinates are divided by it. With d = 0 the cells are 1
  // wide and only coinciding peaks count as close.
  const double cell = std::isfinite(d) && d > 0 ? double(d) : 1.0;
  // Different cells may share a key. That only adds candidates, since the real distance is tested
  // for each of them. The arithmetic is unsigned, so overflow wraps in a defined way.
  auto key = [](long long cx, long long cy) { return (std::uint64_t(cx) * 0x9E3779B97F4A7C15ULL) ^ std::uint64_t(cy); };
  std::unordered_multimap<std::uint64_t, std::size_t> grid;
  std::vector<TPeak> kept;
  // Rounds down rather than towards zero, so that cells have equal width across the origin: with
  // cell 3, x = 7 is in cell 2 and x = −1 in cell −1. Values that are not finite go to cell 0,
  // because converting them to an integer is undefined.
  auto cellOf = [&](double v) { return std::isfinite(v / cell) ? static_cast<long long>(std::floor(v / cell)) : 0LL; };
  // Counts an unsigned index down: the test comes before the decrement, so the body sees size − 1
  // to 0 and an empty list is skipped.
  for (std::size_t k = headFirst.size(); k-- > 0;) {
    const TPeak& p = headFirst[k];
    const double py = xOnly ? 0.0 : p.y;
    const long long cx = cellOf(p.x), cy = cellOf(py);
    bool close = false;
    // Two peaks within d differ by at most one cell per axis, so the nine cells around the peak
    // are enough. With d = 3, x = 2 is in cell 0 and x = 4 in cell 1.
    for (long long i = cx - 1; i <= cx + 1 && !close; ++i) {
      for (long long j = cy - 1; j <= cy + 1 && !close; ++j) {
        const auto [from, to] = grid.equal_range(key(i, j));
        for (auto it = from; it != to; ++it) {
          const TPeak& q = kept[it->second];
          const double dx = double(q.x) - p.x, dy = xOnly ? 0.0 : double(q.y) - p.y;
          // A distance of exactly d counts as close. A NaN coordinate makes the test false, so
          // such a peak is kept.
          if (dx * dx + dy * dy <= d2) {
            close = true;
            break;
          }
        }
      }
    }
    if (close) continue;
    // Only kept peaks enter the grid, so a dropped peak cannot remove others. With d = 3 and x =
    // 0, 2, 4 from head to tail, 4 is kept, 2 is dropped and 0 stays, being 4 away from the
    // nearest kept peak. The index is taken before push_back and is therefore that of the new
    // element.
    grid.emplace(key(cx, cy), kept.size());
    kept.push_back(p);
  }
  return kept;
}

// Thins the window's list with SparsePeaks and replaces it. An image without a suitable window is
// passed over quietly, but a window without a peak list is an error.
bool call_RemoveClosePeaks(TBuiltinCall& call) {
  call.Fetch(2);
  if (call.Count() == 0) ThrowScriptText("Wrong number of arguments to RemoveClosePeaks(Image[, number closestDistance=3)]");
  TVariable& v = NamedImageVariable(call, "First argument to RemoveClosePeaks is not an image");
  const float d = call.Count() >= 2 ? call.Number(1) : 3.0f;
  call.ReturnNothing();
  const TPeakHost host(v.mImage);
  if (!host.Exists()) return false;
  // Still owned by the window, so the survivors must be copied out of it before Replace is called.
  const TPeakList* list = host.List();
  if (list == nullptr) ThrowScriptText("The image does not have a peak list");
  // A list built by adding the survivors in list order holds them tail first, as SparsePeaks gives them.
  host.Replace(std::make_unique<TPeakList>(SparsePeaks(list->peaks, d, host.graphWindow != nullptr)));
  return false;
}

bool call_MergePeakLists(TBuiltinCall& call) {
  call.Fetch(1);
  call.ExpectCount(1, "Wrong number of arguments to MergePeakLists(Image)");
  TVariable& v = NamedImageVariable(call, "First argument to MergePeakLists is not an image");
  call.ReturnNothing();
  const TPeakHost host(v.mImage);
  if (!host.Exists()) return false;
  // Each peak is added to the front of the merged list, newest list first.
  std::vector<TPeak> added;
  const TDisplayObjectList& objects = host.Objects();
  // Collects copies in list order, each list from its head. Lists a, b and c, d give a, b, c, d
  // here and d, c, b, a after the reversal below.
  for (int i = 0; i < objects.Count(); ++i)
    if (const auto* list = dynamic_cast<const TPeakList*>(objects.GetObject(i)))
      added.insert(added.end(), list->peaks.begin(), list->peaks.end());
  // If no list holds a peak, the window's lists stay as they are.
  if (added.empty()) return false;
  // Must follow the copying above, since the peaks are taken from the lists removed here. The
  // merged list is placed afterwards so that it is not removed with them.
  host.RemoveLists();
  host.Place(std::make_unique<TPeakList>(std::vector<TPeak>(added.rbegin(), added.rend())));
  return false;
}

bool call_HasPeakList(TBuiltinCall& call) {
  call.Fetch(1);
  call.ExpectCount(1, "Wrong number of arguments to HasPeakList(Image)");
  TVariable& v = call.Target(0);
  if (!v.IsImageType()) ThrowScriptText("First argument to HasPeakList is not an image");
  // Tests for the list itself, not its length: a list without peaks also gives 1.
  return call.ReturnNumber(TPeakHost(v.mImage).List() != nullptr ? 1.0f : 0.0f);
}

// Writes the window's peaks in the chosen format. A missing window or an unusable file name ends
// the call without a file or an error, while a missing peak list, a wrong type number and a failed
// write raise one.
bool call_SavePeaks(TBuiltinCall& call) {
  call.Fetch(3);
  call.ExpectCountBetween(2, 3, "Wrong number of arguments to SavePeaks(Image, string filename [, number type = text(1)])");
  TVariable& v = NamedImageVariable(call, "First argument to SavePeaks is not an image");
  call.ReturnNothing();
  const long type = call.Count() >= 3 ? call.Whole(2) : 1;
  // The number is later cast to PeakFileType, so values outside 1 to 3 are stopped here, before
  // the window is examined.
  if (type < 1 || type > 3) ThrowScriptText("The file type of SavePeaks must be 1 (text), 2 (structure) or 3 (binary)");
  if (v.mImage == nullptr || v.mImage->GetWindow() == nullptr) return false;
  const TPeakHost host(v.mImage);
  const TPeakList* list = host.List();
  if (list == nullptr) ScriptExecutionError(platform::FormatText("The Image %s has no peaks defined", v.mName.c_str()));
  if (call.Arg(1).mType != script::kString || call.Text(1).empty()) return false;
  // Names longer than 255 bytes are cut, not refused.
  const std::filesystem::path file = script::ScriptOutputFileOfName(call.Text(1).substr(0, 255));
  // The cast gives both branches of the conditional a common pointer type. One of the two windows
  // is set, because a list was found.
  TObjectWindow* window = host.imageWindow != nullptr ? static_cast<TObjectWindow*>(host.imageWindow) : host.graphWindow;
  if (!SavePeakArray(list->Array(), file, static_cast<PeakFileType>(type), PeakFileGeometryOf(window)))
    ThrowScriptText("I/O Error");
  return false;
}

bool call_ReadPeakList(TBuiltinCall& call) {
  // Fetches up to two arguments although one is the limit, so that a surplus argument can be
  // noticed and refused.
  call.Fetch(2);
  if (call.Count() == 0) {
    // Without an argument no path is passed on; a null result is then treated as no file having
    // been chosen.
    std::unique_ptr<TImage> image = ReadPeakListFromFile();
    if (!image) ThrowScriptText("No image chosen");
    return call.ReturnImage(std::move(image));
  }
  if (call.Count() > 1) ThrowScriptText("Wrong number of arguments to ReadPeakList");
  if (call.Arg(0).mType != script::kString || call.Text(0).empty()) ThrowScriptText("ReadPeakList must be called with a string");
  bool hasFolder = false;
  const std::filesystem::path file = script::ScriptFileOfName(call.Text(0), hasFolder);
  std::unique_ptr<TImage> image = ReadPeakListFromFile(file);
  if (!image) {
    // The message names the file, which the short error text raised after it does not.
    PutMessage("The file " + file.string() + " could not be read");
    ThrowScriptText("I/O Error");
  }
  image->SetFilePath(file);
  return call.ReturnImage(std::move(image));
}

bool call_SavePeaksWithDialog(TBuiltinCall& call) {
  call.Fetch(2);
  call.ExpectCountBetween(1, 2, "Wrong number of arguments to SavePeaksWithDialog(Image [, number type = text(1)])");
  TVariable& v = NamedImageVariable(call, "First argument to SavePeaksWithDialog is not an image");
  call.ReturnNothing();
  const long type = call.Count() >= 2 ? call.Whole(1) : 1;
  // The check also protects the kNames lookup below, which uses type − 1 as its index.
  if (type < 1 || type > 3) ThrowScriptText("The file type of SavePeaksWithDialog must be 1 (text), 2 (structure) or 3 (binary)");
  if (v.mImage == nullptr || v.mImage->GetWindow() == nullptr) return false;
  const TPeakHost host(v.mImage);
  const TPeakList* list = host.List();
  if (list == nullptr) ScriptExecutionError(platform::FormatText("The Image %s has no peaks defined", v.mName.c_str()));
  static const char* const kNames[] = {"Peaks.txt", "Peaks.at", "Peaks.smp"};
  const auto& ask = PeakWindowHooks().askSavePath;
  // The hook may be unset. That is treated like a dialog without an answer: nothing is saved and
  // no error is raised.
  const std::optional<std::filesystem::path> file = ask ? ask("Save Peaks as", kNames[type - 1]) : std::nullopt;
  if (!file) return false;
  TObjectWindow* window = host.imageWindow != nullptr ? static_cast<TObjectWindow*>(host.imageWindow) : host.graphWindow;
  if (!SavePeakArray(list->Array(), *file, static_cast<PeakFileType>(type), PeakFileGeometryOf(window)))
    ThrowScriptText("I/O Error");
  return false;
}

// The Argand listings: the complex values at the peaks of an image window's list.
bool PrintPeakValues(TBuiltinCall& call, bool amplitudes) {
  const std::string who = amplitudes ? "PrintPeakAmplitudeAndPhase" : "PrintPeakRealAndImaginary";
  call.Fetch(2);
  if (amplitudes)
    call.ExpectCount(1, "Wrong number of arguments to PrintPeakAmplitudeAndPhase(Image)");
  else
    call.ExpectCountBetween(1, 2, "Wrong number of arguments to PrintPeakRealAndImaginary(Image [ , number n])");
  // The radius also selects the listing: −1 is passed for amplitudes and phases. A negative n from
  // the script is therefore raised to 0, so that printpeakrealandimaginary with n = −1 cannot
  // switch to the other form.
  const long radius = amplitudes ? -1 : (call.Count() >= 2 ? std::max(0L, call.Whole(1)) : 0);
  const TVariable& v = call.Target(0);
  if (!v.IsImageType())
    ScriptExecutionError(
        platform::FormatText("Argument %s to %s is not  a complex image", v.mName.c_str(), who.c_str()));
  if (v.mImage == nullptr) script::AlertAndThrow(platform::FormatText("The Image %s does not exist", v.mName.c_str()));
  if (!v.mImage->mData->mIsComplex)
    script::AlertAndThrow(platform::FormatText("The Image %s is not complex", v.mName.c_str()));
  const TPeakHost host(v.mImage);
  // Only image windows are accepted; a list in a graph window is treated as missing.
  const TPeakList* list = host.imageWindow != nullptr ? host.List() : nullptr;
  if (list == nullptr)
    script::AlertAndThrow(platform::FormatText("The Image %s does not contain a peak list", v.mName.c_str()));
  call.ReturnNothing();
  Report(ArgandListText(*v.mImage, *list, radius));
  return false;
}

bool call_PrintPeakAmplitudeAndPhase(TBuiltinCall& call) { return PrintPeakValues(call, true); }
bool call_PrintPeakRealAndImaginary(TBuiltinCall& call) { return PrintPeakValues(call, false); }

// Builds an image from a table of fitted peaks with at least 8 columns and returns it. Both the
// table and the image must exist; the table is checked first, so its error is the one seen if both
// are wrong.
bool call_FittedPeaks(TBuiltinCall& call) {
  call.Fetch(6);
  call.ExpectCountBetween(2, 6, "Wrong number of arguments to FittedPeaks(Image theImage, Image fittedPeaks [number maxChiSquare = 2.0])");
  TVariable& v = NamedImageVariable(call, "First argument to FittedPeaks is not an image");
  TVariable* table = call.Variable(1);
  if (table == nullptr || table->mType != script::kImage || table->mImage == nullptr)
    ThrowScriptText("Second argument to FittedPeaks is not a table of fitted peaks");
  if (table->mImage->mData->mWidth < 8)
    ScriptExecutionError(
        platform::FormatText("The table %s of fitted peaks has fewer than 8 columns", table->mName.c_str()));
  if (v.mImage == nullptr) ScriptExecutionError(platform::FormatText("The Image %s does not exist", v.mName.c_str()));
  const float maxChiSquare = call.Count() >= 3 ? call.Number(2) : 2.0f;
  return call.ReturnImage(CreateFittedPeaks(*v.mImage, *table->mImage, maxChiSquare));
}

// ---- Averages about the peaks --------------------------------------------------------------

// The mean of the w × h neighbourhoods (bilinear) about the peaks whose box fits in the image.
std::unique_ptr<TImage> AverageAboutPeaks(const TImage& image, const TPeakList& list, long w, long h) {
  // Sizes below 1 are raised to 1 for the result image, so it has at least one pixel.
  auto mean = std::make_unique<TImage>(std::max(1L, w), std::max(1L, h));
  const long W = image.mData->mWidth, H = image.mData->mHeight, hw = w / 2, hh = h / 2;
  long count = 0;
  for (const TPeak& p : list.peaks) {
    // Boxes that would cross the edge are left out, not clipped. For w = 36 in an image 100 wide,
    // hw is 18: x = 18 gives 0 and passes, while x = 82 gives 100, above the last column 99, and
    // is skipped.
    if (!(long(p.x - hw) >= 0 && long(p.y - hh) >= 0 && long(hw + p.x) <= W - 1 && long(hh + p.y) <= H - 1)) continue;
    std::unique_ptr<TImage> box = image.Extract(p.x, p.y, w, h);
    if (box == nullptr) continue;
    *mean += *box;
    // Counted only after a box has been added, so the divisor equals the number of boxes summed.
    ++count;
  }
  // With no usable peak the division is skipped and the image is still returned, so callers get no
  // null.
  if (count > 0) *mean->mData /= float(count);
  script::ResetDisplay(*mean);
  return mean;
}

// The window's lattice refined twice against all its peaks; null without one.
const TLattice* RefinedLattice(const TPeakHost& host, const TPeakList& list) {
  if (host.imageWindow == nullptr) return nullptr;
  auto* object = dynamic_cast<TLattice*>(host.imageWindow->GetLattice());
  if (object == nullptr) return nullptr;
  const TPeakArray peaks(list);
  // Changes the window's own lattice, so asking for an average also refines the lattice in the
  // window. It runs two fixed passes, ignores the selection and does not wait for the deviation to
  // settle as call_FitLattice does.
  object->Refine(peaks, 0.1f);
  object->Refine(peaks, 0.1f);
  return object;
}

// The peaks of the image's window with the checks both averages share, and the image they are
// averaged on (the real copy as shown for complex data).
struct TAveraging {
  TPeakHost host;
  // Owned by the window, not by this struct.
  const TPeakList* list = nullptr;
  std::unique_ptr<TImage> realCopy;
  // Points either to the variable's image or into realCopy. Moving the struct keeps it valid,
  // because the unique_ptr moves while the image it owns stays at its address.
  const TImage* image = nullptr;
};
// Expects a variable whose image is not null. The format attribute marks noWindow as a printf
// format, which must take exactly one string, the variable's name.
__attribute__((format(printf, 2, 0))) TAveraging Averaging(const TVariable& v, const char* noWindow) {
  TAveraging a{TPeakHost(v.mImage), nullptr, nullptr, nullptr};
  if (v.mImage->GetWindow() == nullptr) ScriptExecutionError(platform::FormatText(noWindow, v.mName.c_str()));
  // Averages work on image windows only; a graph's list counts as missing.
  a.list = a.host.imageWindow != nullptr ? a.host.List() : nullptr;
  if (a.list == nullptr)
    ScriptExecutionError(platform::FormatText("The Image %s has no peaklist associated with it", v.mName.c_str()));
  a.image = v.mImage;
  // Real images are used directly, without a copy.
  if (v.mImage->mData->mIsComplex) {
    a.realCopy = RealCopyAsShown(*v.mImage);
    if (a.realCopy == nullptr)
      ScriptExecutionError(platform::FormatText("The Image %s cannot be made real as shown", v.mName.c_str()));
    a.image = a.realCopy.get();
  }
  return a;
}

float Length(float x, float y) { return std::sqrt(x * x + y * y); }

// Has two forms. If the second argument is an image, it is a table of fitted peaks and the work
// goes to FindAverageFittedPeakMotif; otherwise the square areas around the window's peaks are
// averaged. An argument that is neither image nor number gives a null image.
bool call_FindAveragePeak(TBuiltinCall& call) {
  call.Fetch(6);
  if (call.Count() == 0)
    ThrowScriptText("Wrong number of arguments to FindAveragePeak(Image theImage, Image fittedPeaks) or FindAveragePeak(Image theImage, number peakSize)");
  TVariable& v = NamedImageVariable(call, "First argument to FindAveragePeak is not an image");
  if (v.mImage == nullptr) return call.ReturnImage(nullptr);
  const std::string name = platform::FormatText("Average Peak from %s", v.mName.c_str());
  if (call.Count() >= 2 && call.Arg(1).IsImageType()) {
    TVariable* table = call.Variable(1);
    if (table == nullptr || table->mImage == nullptr) return call.ReturnImage(nullptr);
    const TPeakHost host(v.mImage);
    const TLattice* lattice =
        host.imageWindow != nullptr ? dynamic_cast<TLattice*>(host.imageWindow->GetLattice()) : nullptr;
    std::unique_ptr<TImage> mean = FindAverageFittedPeakMotif(*v.mImage, *table->mImage, lattice ? lattice : nullptr);
    if (mean) mean->SetName(name);
    return call.ReturnImage(std::move(mean));
  }
  if (call.Count() >= 2 && call.Arg(1).mType != script::kNumber) return call.ReturnImage(nullptr);
  const TAveraging a = Averaging(v, "The Image %s has no window and peaklist associated with it");
  long size = call.Count() >= 2 ? call.Whole(1) : 36;
  if (const TLattice* l = RefinedLattice(a.host, *a.list)) {
    // Half the shorter lattice vector is scaled by psizer, rounded and doubled, so the size is
    // even. Vectors 40 and 30 long with psizer 0.6 give 15 × 0.6 = 9, hence 18.
    const long fromLattice = 2 * numeric::near(std::min(Length(l->u.x, l->u.y), Length(l->v.x, l->v.y)) / 2 * RememberedSpotCriteria().psizer);
    // The lattice can only reduce the size: a requested 50 becomes 18 in that example, and a
    // requested 10 stays 10.
    size = call.Count() >= 2 ? std::min(size, fromLattice) : std::min(fromLattice, 36L);
  }
  // Catches both a script's size below 1 and a lattice so small that its size rounds to 0.
  if (size < 1) ThrowScriptText("The peak size of FindAveragePeak must be at least 1 pixel");
  std::unique_ptr<TImage> mean = AverageAboutPeaks(*a.image, *a.list, size, size);
  mean->SetName(name);
  return call.ReturnImage(std::move(mean));
}

// Averages a width × height area around the peaks. Sizes given by the script are used as they are;
// only without them is the lattice refined and the size taken from it, with 36 × 36 if there is no
// lattice.
bool call_FindAverageMotif(TBuiltinCall& call) {
  call.Fetch(6);
  if (call.Count() == 0) ThrowScriptText("Wrong number of arguments to FindAverageMotif(Image theImage [number width=36],[number height=width])");
  TVariable& v = NamedImageVariable(call, "First argument to FindAverageMotif is not an image");
  if (v.mImage == nullptr) return call.ReturnImage(nullptr);
  if (call.Count() >= 2 && call.Arg(1).mType != script::kNumber) return call.ReturnImage(nullptr);
  const TAveraging a = Averaging(v, "The Image %s has no window associated with it");
  long w = 36, h = 36;
  if (call.Count() >= 2) {
    w = call.Whole(1);
    h = call.Count() >= 3 && call.Arg(2).mType == script::kNumber ? call.Whole(2) : w;
  } else if (const TLattice* l = RefinedLattice(a.host, *a.list)) {
    const long U = numeric::near(Length(l->u.x, l->u.y)), V = numeric::near(Length(l->v.x, l->v.y)), m = std::min(U, V);
    // A vector counts as horizontal if its y part is under a tenth of its length, about 6 degrees.
    // The length is rounded and can be 0, so it is tested before the division.
    auto horizontal = [](float, float y, long length) { return length > 0 && std::fabs(y / float(length)) < 0.1f; };
    auto vertical = [](float x, float, long length) { return length > 0 && std::fabs(x / float(length)) < 0.1f; };
    // With u = (40, 1) and v = (2, 30), u is horizontal (1/40) and v vertical (2/30), giving 40 ×
    // 30. With v = (15, 26), also about 30 long, v is not vertical, so the height is the shorter
    // length, again 30.
    if (horizontal(l->u.x, l->u.y, U)) {
      w = U, h = vertical(l->v.x, l->v.y, V) ? V : m;
    } else if (horizontal(l->v.x, l->v.y, V)) {
      w = V, h = vertical(l->u.x, l->u.y, U) ? U : m;
    } else {
      // Neither vector is near horizontal, so a square with the shorter length as its side is
      // used.
      w = h = m;
    }
  }
  if (w < 1 || h < 1) ThrowScriptText("The motif size of FindAverageMotif must be at least 1 pixel");
  std::unique_ptr<TImage> mean = AverageAboutPeaks(*a.image, *a.list, w, h);
  mean->SetName(platform::FormatText("Average Motif from %s", v.mName.c_str()));
  return call.ReturnImage(std::move(mean));
}

// ---- Peak search -------------------------------------------------------------------------------

// The search of findmaxima and findminima. The bounds are taken from the image searched (for
// complex data the real copy as shown), over the selection for minima.
bool FindExtrema(TBuiltinCall& call, bool maxima) {
  // The window decides where the peaks go: with one, they replace its list; without one, a maxima
  // search returns them as a table and a minima search does nothing.
  call.Fetch(5);
  if (call.Count() == 0)
    ThrowScriptText(maxima ? "Wrong number of arguments to FindMaxima(Image, number minPeak, [number minPeakDistance], "
                             "[number cmRadius], [number distanceFromEdgde])"
                           : "Wrong number of arguments to FindMinima(Image, number maxPeak, [number minPeakDistance], "
                             "[number cmRadius], [number distanceFromEdgde])");
  TVariable* v = call.Variable(0);
  // Volumes branch off before the image checks and for maxima only; findminima refuses them as not
  // being images.
  if (maxima && v != nullptr && v->mType == script::kImage3D) return FindVolumeMaxima(call, *v);
  if (v == nullptr || !v->IsImageType()) {
    if (maxima)
      ScriptExecutionError(
          platform::FormatText("Argument %s to FindPeaks is not an Image or image3D", call.Arg(0).mName.c_str()));
    ThrowScriptText("First argument to FindMinima is not an image");
  }
  call.ReturnNothing();
  if (v->mImage == nullptr) return false;
  TImage& image = *v->mImage;
  const TPeakHost host(&image);
  const bool hasWindow = image.GetWindow() != nullptr;
  // The image is in a window that cannot hold peaks, so there is nowhere to put a result.
  if (hasWindow && !host.Exists()) return false;
  if (!maxima && !hasWindow) return false;

  // Complex data are searched as they are shown (modulus, phase, ...).
  std::unique_ptr<TImage> searched = RealCopyAsShown(image);
  if (searched == nullptr) return false;
  TSelection* selection = host.imageWindow != nullptr ? host.imageWindow->Selection() : nullptr;
  // For a selection of another shape this is only its rectangle; the peaks outside the shape are
  // removed after the search.
  std::optional<platform::Rect> area;
  if (selection != nullptr) area = selection->mSelectionRect;

  PeakCriteraRecord criteria;
  criteria.findMaxima = maxima;
  TArray& a = *searched->mData;
  // The criteria hold 16-bit values, so −5 becomes 0 and 40000 becomes 32767 instead of wrapping.
  auto clampShort = [](long n) { return static_cast<std::int16_t>(std::clamp(n, 0L, 32767L)); };
  criteria.minDistance = clampShort(call.Count() >= 3 ? call.Whole(2) : 0);
  criteria.cmRadius = clampShort(call.Count() >= 4 ? call.Whole(3) : 0);
  criteria.useCMRadius = criteria.cmRadius > 0;
  criteria.border = clampShort(call.Count() >= 5 ? call.Whole(4) : 0);
  if (maxima) {
    const float hi = a.Max(), lo = a.Min();
    criteria.maxValue = hi;
    // The default threshold lies 80 % of the way up the range: with values from 10 to 110 it is 10
    // + 0.8 × 100 = 90. The range is that of the whole image, even if a selection limits the
    // search.
    criteria.minValue = call.Count() >= 2 ? call.Number(1) : lo + 0.8f * (hi - lo);
  } else {
    FRect fraction;
    const FRect* region = nullptr;
    if (area && a.mWidth > 0 && a.mHeight > 0) {
      // The region is passed as fractions of the image size: a top edge at row 20 of 200 becomes
      // 0.1. Empty images are excluded above, which avoids dividing by 0.
      fraction = {float(area->top) / float(a.mHeight), float(area->left) / float(a.mWidth),
                  float(area->bottom) / float(a.mHeight), float(area->right) / float(a.mWidth)};
      region = &fraction;
    }
    const float lo = a.Min(region), hi = a.Max(region);
    criteria.minValue = lo;
    // The default ceiling lies 20 % of the way up: a range from 10 to 110 gives 30.
    criteria.maxValue = call.Count() >= 2 ? call.Number(1) : lo + 0.2f * (hi - lo);
  }
  std::unique_ptr<TPeakList> found = FindPeaks(*searched, criteria, area ? &*area : nullptr);
  // If nothing is found the window keeps its earlier list, and a call without a window returns
  // nothing.
  if (!found || found->Count() == 0) return false;
  if (!hasWindow) return call.ReturnImage(PeakListImage(*found));
  if (selection != nullptr && selection->GetObjectType() != platform::FourChar("tsel"))
    found->RemovePeaksOutside([selection](platform::Point p) { return selection->IsInside(p); });
  // Hands the list over, so found is empty afterwards.
  host.Replace(std::move(found));
  return false;
}

bool call_FindMaxima(TBuiltinCall& call) { return FindExtrema(call, true); }
bool call_FindMinima(TBuiltinCall& call) { return FindExtrema(call, false); }

}  // namespace

// Defined outside the unnamed namespace because the lattice built-ins call it too. It checks the
// variable's type only: its image may still be null, so callers test mImage or pass it to
// TPeakHost and ask Exists.
TVariable& NamedImageVariable(TBuiltinCall& call, const std::string& text) {
  TVariable* v = call.Variable(0);
  if (v == nullptr || !v->IsImageType()) ThrowScriptText(text);
  return *v;
}

void InstallPeakBuiltins() {
  struct TBinding {
    const char* name;
    script::BuiltinHandler handler;
  };
  // findpeaks is a second name for findmaxima and runs the same handler.
  static constexpr TBinding kBindings[] = {
      {"getpeaklist", call_GetPeakList},       {"setpeaklist", call_SetPeakList},
      {"addpeaklist", call_AddPeakList},       {"removeclosepeaks", call_RemoveClosePeaks},
      {"mergepeaklists", call_MergePeakLists}, {"haspeaklist", call_HasPeakList},
      {"savepeaks", call_SavePeaks},           {"readpeaklist", call_ReadPeakList},
      {"findmaxima", call_FindMaxima},         {"findpeaks", call_FindMaxima},
      {"findminima", call_FindMinima},         {"savepeakswithdialog", call_SavePeaksWithDialog},
      {"printpeakamplitudeandphase", call_PrintPeakAmplitudeAndPhase},
      {"printpeakrealandimaginary", call_PrintPeakRealAndImaginary}, {"fittedpeaks", call_FittedPeaks},
      {"findaveragepeak", call_FindAveragePeak}, {"findaveragemotif", call_FindAverageMotif},
  };
  for (const TBinding& b : kBindings) script::InstallBuiltinHandler(b.name, b.handler);
  // Changes one hook in the set taken out here and installs that set again; installing a fresh set
  // with only windowPeakList would drop the others, such as windowLattice.
  script::TScriptHooks sinks = script::InstallScriptHooks({});
  sinks.windowPeakList = WindowPeakList;
  script::InstallScriptHooks(std::move(sinks));
}

}  // namespace qrvs::script_ui
