/*
 * Writes movies frame by frame from images, windows or recorded pictures. The record must have its
 * file, frame rectangle and frame duration before frames are added: OpenVideoTracks fixes the
 * size, the Add functions each render into a fresh offscreen world of that size, and
 * AddWorldToMovie turns it into RGB bytes for the writer. CloseMovie finishes the file. Failures
 * while opening or adding go through MovieFailure, which gives the movie up, so no further frames
 * can follow. WriteImageStackMovie runs the whole sequence for a stack.
 */
#include "picturefiles/ui/MovieFiles.h"

#include "app/UserMessages.h"
#include "app/ui/TWindow.h"
#include "image/TImage.h"
#include "image/TImageStack.h"
#include "platform/ui/ModalQuestions.h"
#include "platform/ui/OffscreenWorld.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"

#include <vector>

namespace {

// Returns false in every case, so that callers can give up the movie, tell the user and leave in
// one statement.
bool MovieFailure(MyMovieRecord* movie, const std::string& error) {
  movie->movie.Abandon();
  PutMessage("The movie " + movie->movieFile.filename().string() + " could not be written: " + error);
  return false;
}

// The world's pixels as rows of RGB bytes.
std::vector<std::uint8_t> FrameBytes(const platform::TOffscreenWorld& world, int width, int height) {
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
  std::size_t i = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Reading starts at (0, 0), which fits a frame rectangle with its corner there, as
      // WriteImageStackMovie makes it. Channels have 16 bits and the high byte is kept: 0x8000
      // becomes 128 and 0xFFFF becomes 255.
      const platform::RGBColor c = world.Port().GetPixel({static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)});
      rgb[i++] = static_cast<std::uint8_t>(c.red >> 8);
      rgb[i++] = static_cast<std::uint8_t>(c.green >> 8);
      rgb[i++] = static_cast<std::uint8_t>(c.blue >> 8);
    }
  return rgb;
}

bool AddWorldToMovie(MyMovieRecord* movie, const platform::TOffscreenWorld& world) {
  const int width = movie->frameRect.Width(), height = movie->frameRect.Height();
  const auto rgb = FrameBytes(world, width, height);
  std::string error;
  // The rows are packed without padding, so a frame 320 pixels wide has a row length of 960 bytes.
  if (!movie->movie.AddFrame(rgb.data(), width * 3, movie->frameDuration, &error))
    return MovieFailure(movie, error);
  return true;
}

}  // namespace

// Only chooses the name; no movie is opened here. False means that the panel or the replace
// question was cancelled, and the record is then unchanged.
bool CreateNewMovie(const char* defaultName, MyMovieRecord* movie) {
  platform::TSavePanel panel;
  panel.prompt = "Enter movie file name:";
  panel.defaultName = defaultName != nullptr ? defaultName : "untitled.mov";
  panel.formats = {"Movie"};
  panel.patterns = {"*.mov"};
  const auto choice = platform::ChooseSaveFile(panel);
  if (!choice) return false;
  std::filesystem::path file = choice->file;
  // The file is a QuickTime movie: a name typed without an extension gets the one that says so,
  // and a movie of that name already there is replaced only when the person says so (the panel
  // asked about the name typed).
  if (!file.has_extension()) {
    file += ".mov";
    std::error_code error;
    // The overload with an error code does not throw; a path that can't be examined counts as not
    // existing, and no question is asked.
    if (std::filesystem::exists(file, error)) {
      platform::TAlert alert;
      alert.kind = platform::AlertKind::Caution;
      alert.text = "\"" + file.filename().string() + "\" already exists. Replace it?";
      alert.buttons = {"Replace", "Cancel"};
      alert.defaultButton = 2;
      // Buttons count from 1, so any answer but Replace cancels. Cancel is the default, which
      // keeps a stray Return from replacing a file.
      if (platform::ShowAlert(alert) != 1) return false;
    }
  }
  SetMovieFile(file, movie);
  return true;
}

void SetMovieFile(const std::filesystem::path& file, MyMovieRecord* movie) { movie->movieFile = file; }

bool OpenVideoTracks(MyMovieRecord* movie) {
  std::string error;
  if (!movie->movie.Open(movie->movieFile, movie->frameRect.Width(), movie->frameRect.Height(), &error))
    return MovieFailure(movie, error);
  return true;
}

bool AddImageToMovie(MyMovieRecord* movie, TImage* image) {
  if (image == nullptr || !movie->movie.IsOpen()) return MovieFailure(movie, "no image or no open movie");
  // A picture already rendered is reused as it is, so a caller that has changed the pixels must
  // drop mOffscreen first.
  if (!image->mOffscreen) image->CreateGWorld(true, false);
  if (!image->mOffscreen) return MovieFailure(movie, "the image could not be rendered");
  const TIndexedPicture& picture = *image->mOffscreen;
  platform::TOffscreenWorld world(movie->frameRect, 32);  // erased to white
  // Source and destination are the same rectangle, so the picture is copied unscaled to the top
  // left. A picture of 100 by 80 in a frame of 120 by 90 leaves 20 white columns at the right and
  // 10 white rows at the bottom.
  const platform::Rect area = platform::MakeRect(0, 0, picture.mWidth, picture.mHeight);
  platform::CopyIndexedPixels(picture.mPixels.data(), picture.mWidth, picture.mHeight, picture.mWidth,
                              image->DisplayColors(), world.Port(), area, area);
  return AddWorldToMovie(movie, world);
}

bool AddWindowToMovie(MyMovieRecord* movie, TWindow* window) {
  if (window == nullptr || window->PlatformWindow() == nullptr || !movie->movie.IsOpen())
    return MovieFailure(movie, "no window or no open movie");
  platform::TPort& port = window->PlatformWindow()->Port();
  platform::TOffscreenWorld world(movie->frameRect, 32);
  const platform::Rect area = movie->frameRect;
  // Takes the window's pixels as they stand in its port, without asking it to redraw, and at their
  // own size.
  platform::CopyBits(port, world.Port(), area, area, platform::TransferMode::Copy);
  return AddWorldToMovie(movie, world);
}

bool AddPictToMovie(MyMovieRecord* movie, const platform::TRecordedPicture& picture) {
  if (!movie->movie.IsOpen()) return MovieFailure(movie, "no open movie");
  platform::TOffscreenWorld world(movie->frameRect, 32);  // erased to white
  picture.Draw(world.Port(), movie->frameRect);
  return AddWorldToMovie(movie, world);
}

// Writes nothing: it reports whether the movie is still open, and the file is finished by
// CloseMovie.
bool CloseVideoTracks(MyMovieRecord* movie) { return movie->movie.IsOpen(); }

bool CloseMovie(MyMovieRecord* movie) {
  std::string error;
  if (!movie->movie.Close(&error)) {
    PutMessage("The movie " + movie->movieFile.filename().string() + " could not be written: " + error);
    return false;
  }
  return true;
}

bool WriteImageStackMovie(TImageStack& stack, const std::filesystem::path& path, std::int32_t frameDuration) {
  TImage* first = stack.GetImage(0);
  if (first == nullptr) {
    PutMessage("The stack has no image to make a movie of");
    return false;
  }
  MyMovieRecord movie;
  SetMovieFile(path, &movie);
  if (!first->mOffscreen) first->CreateGWorld(true, false);
  if (!first->mOffscreen) {
    PutMessage("The stack's first image could not be rendered");
    return false;
  }
  // The first image's rendered size becomes the frame size of the whole movie, since the size
  // can't change once the tracks are open. Later images of another size are not scaled to it.
  movie.frameRect = platform::MakeRect(0, 0, first->mOffscreen->mWidth, first->mOffscreen->mHeight);
  movie.frameDuration = frameDuration;
  if (!OpenVideoTracks(&movie)) return false;
  for (std::int32_t i = 0; i < stack.ImageCount(); ++i) {
    WriteStatus("Adding Image # " + std::to_string(i + 1));
    TImage* image = stack.GetImage(i);
    if (image == nullptr) return MovieFailure(&movie, "image " + std::to_string(i + 1) + " could not be read");
    // A file-backed stack reuses one image: its picture is rendered anew for each.
    if (stack.mFileBacked) image->mOffscreen.reset();
    if (!AddImageToMovie(&movie, image)) return false;
  }
  WriteStatus("IDLE");
  // CloseMovie runs only if the movie is still open, and its result decides whether the whole
  // export succeeded.
  return CloseVideoTracks(&movie) && CloseMovie(&movie);
}
