/*
 * Builds one movie from script calls through a single shared TScriptMovie. Creating a movie only
 * records its file and marks it open; the first frame fixes the size and opens the track, and
 * later frames go through the same AddFrame. Each adding call first stores its frame duration in
 * the shared record. Closing the movie, creating another or ending the program runs Finish.
 */
#include "script/ui/MovieBuiltins.h"

#include "app/ui/TWindow.h"
#include "picturefiles/ui/MovieFiles.h"
#include "image/TImage.h"
#include "script/BuiltinFiles.h"
#include "script/BuiltinTable.h"
#include "script/ScriptErrors.h"
#include "script/TBuiltinCall.h"
#include "app/TObjectWindow.h"
#include "platform/FormatText.h"

#include <cmath>

namespace qrvs::script_ui {
namespace {

using script::ScriptExecutionError;
using script::TBuiltinCall;
using script::ThrowScriptText;
using script::TVariable;

constexpr std::int32_t kDefaultFrameDuration = 60;  // 0.1 s in units of 1/600 s

// The scripts' movie: made by createnewmovie, its track opened by the first frame.
struct TScriptMovie {
  MyMovieRecord record;
  // True from createnewmovie until Finish or a failed write. It differs from
  // record.movie.IsOpen(), which becomes true only once the first frame has opened the track.
  bool open = false;

  // Finishes a movie that has frames; one without frames leaves no file.
  void Finish() {
    if (open && record.movie.IsOpen()) {
      // The tracks are closed before the movie that contains them.
      CloseVideoTracks(&record);
      CloseMovie(&record);
    }
    open = false;
  }
  ~TScriptMovie() { Finish(); }
};

TScriptMovie& ScriptMovie() {
  // Built on first use and destroyed at program exit, where the destructor calls Finish.
  static TScriptMovie movie;
  return movie;
}

// Converts seconds to units of 1/600 s. A missing or non-numeric second argument silently gives
// the default.
std::int32_t FrameDuration(const TBuiltinCall& call) {
  if (call.Count() < 2 || call.Arg(1).mType != script::kNumber) return kDefaultFrameDuration;
  // 0.1 s gives 60 units. 0.001 s gives 0.6, which rounds to 1 and is accepted; 0.0005 s gives
  // 0.3, which rounds to 0 and is refused.
  const double units = std::round(600.0 * double(call.Number(1)));
  // Negating the range test refuses NaN as well. The upper bound of 2,160,000 units fits the
  // 32-bit result.
  if (!(units >= 1 && units <= 600.0 * 3600)) ThrowScriptText("The frame duration must lie between 1/600 s and one hour");
  return static_cast<std::int32_t>(units);
}

// Opens the track on the first frame, sized after that frame's image; then adds the frame.
void AddFrame(TImage& image, TWindow* window) {
  TScriptMovie& movie = ScriptMovie();
  if (!movie.open) ScriptExecutionError("There is no current movie track open");
  if (!movie.record.movie.IsOpen()) {
    // Height comes before width in the rectangle. The size is the image's even when a window is
    // being added, and later frames do not change it.
    movie.record.frameRect = platform::Rect{0, 0, static_cast<std::int32_t>(image.mHeight), static_cast<std::int32_t>(image.mWidth)};
    if (!OpenVideoTracks(&movie.record)) {
      // Cleared before the error is raised, so further frames report that no movie is open instead
      // of trying the file again.
      movie.open = false;
      ScriptExecutionError("The movie " + movie.record.movieFile.string() + " could not be written");
    }
  }
  const bool added = window != nullptr ? AddWindowToMovie(&movie.record, window) : AddImageToMovie(&movie.record, &image);
  if (!added) {
    movie.open = false;
    ScriptExecutionError("The movie " + movie.record.movieFile.string() + " could not be written");
  }
}

bool call_CreateNewMovie(TBuiltinCall& call) {
  call.Fetch(1);
  call.ExpectCount(1, "Wrong number of arguments to CreateNewMovie(CreateNewMovie kCrossHair=0, kEntireImage = 1 ");
  if (call.Arg(0).mType != script::kString)
    ScriptExecutionError(
        platform::FormatText("Argument %s to CreateNewMovie is not a string", call.Arg(0).mName.c_str()));
  // The argument is checked and the name resolved before Finish runs, so a call with a wrong
  // argument leaves the current movie running.
  const auto file = script::ScriptOutputFileOfName(call.Text(0));
  TScriptMovie& movie = ScriptMovie();
  movie.Finish();  // a movie still open is finished, not abandoned
  SetMovieFile(file, &movie.record);
  // Clears the previous movie's frame size; AddFrame sets it again from the first frame.
  movie.record.frameRect = {};
  movie.record.frameDuration = kDefaultFrameDuration;
  movie.open = true;
  return call.ReturnNumber(1);
}

bool call_AddImageToMovie(TBuiltinCall& call) {
  call.Fetch(2);
  if (call.Count() == 0) ThrowScriptText("Wrong number of arguments to AddImageToMovie(Image [, frameDuration = 0.1 sec])");
  TVariable& v = call.Target(0);
  if (!v.IsImageType())
    ScriptExecutionError(platform::FormatText("Argument %s to AddImageToMovie is not an image", v.mName.c_str()));
  if (v.mImage == nullptr) ScriptExecutionError(platform::FormatText("The image %s does not exist", v.mName.c_str()));
  // AddFrame takes no duration, so it must be in the record before the call. It applies to this
  // frame only, since each adding call sets it anew.
  ScriptMovie().record.frameDuration = FrameDuration(call);
  AddFrame(*v.mImage, nullptr);
  return call.ReturnNothing();
}

bool call_AddWindowToMovie(TBuiltinCall& call) {
  call.Fetch(2);
  if (call.Count() == 0) ThrowScriptText("Wrong number of arguments to AddWindowToMovie(Image [, frameDuration = 0.1 sec])  ");
  TVariable* v = call.Variable(0);
  if (v == nullptr || !v->IsImageType())
    ScriptExecutionError(
        platform::FormatText("Argument %s to AddImageToMovie is not an image", call.Arg(0).mName.c_str()));
  if (v->mImage == nullptr) ScriptExecutionError(platform::FormatText("The image %s does not exist", v->mName.c_str()));
  // An image without a window and one in a window that is not a TWindow both end as null here and
  // give the same error.
  auto* window = dynamic_cast<TWindow*>(v->mImage->GetWindow());
  if (window == nullptr)
    ScriptExecutionError(platform::FormatText("The image %s is not displayed in a window", v->mName.c_str()));
  ScriptMovie().record.frameDuration = FrameDuration(call);
  AddFrame(*v->mImage, window);
  return call.ReturnNothing();
}

// Does nothing when no movie is open, so a script may call it twice.
bool call_CloseMovie(TBuiltinCall& call) {
  call.Fetch(0);
  ScriptMovie().Finish();
  return call.ReturnNothing();
}

}  // namespace

void InstallMovieBuiltins() {
  script::InstallBuiltinHandler("createnewmovie", call_CreateNewMovie);
  script::InstallBuiltinHandler("addimagetomovie", call_AddImageToMovie);
  script::InstallBuiltinHandler("addwindowtomovie", call_AddWindowToMovie);
  script::InstallBuiltinHandler("closemovie", call_CloseMovie);
}

}  // namespace qrvs::script_ui
