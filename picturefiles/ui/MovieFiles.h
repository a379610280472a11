#pragma once
// Writing movies frame by frame: images (their rendered display), window contents and recorded
// pictures are drawn into a cleared offscreen frame and appended to one video track, each frame
// lasting the record's frame duration in units of 1/600 s. A failure says why, removes the unfinished file
// and answers false; the program goes on.

#include "platform/Geometry.h"
#include "platform/ui/MovieWriter.h"
#include "platform/ui/RecordedPicture.h"

#include <cstdint>
#include <filesystem>
#include <string>

class TImage;
class TImageStack;
class TWindow;

struct MyMovieRecord {
  platform::TMovieWriter movie;
  std::filesystem::path movieFile;   // the file chosen; the movie is named after it
  platform::Rect frameRect{};        // top 0, left 0, bottom the frame height, right its width
  std::int32_t frameDuration = 60;   // units of 1/600 s
};

// Asks for the file ("Enter movie file name:", "untitled.mov" unless a name is given); a name
// typed without an extension gets ".mov". False when cancelled.
bool CreateNewMovie(const char* defaultName, MyMovieRecord* movie);
// Sets the file without asking (replaced when it exists).
void SetMovieFile(const std::filesystem::path& file, MyMovieRecord* movie);
// Opens the file for frames of frameRect's size.
bool OpenVideoTracks(MyMovieRecord* movie);
// One frame showing the image's display (rendered first when it never was), cut at the frame's
// edges, white beyond the image.
bool AddImageToMovie(MyMovieRecord* movie, TImage* image);
// One frame showing the window's content.
bool AddWindowToMovie(MyMovieRecord* movie, TWindow* window);
// One frame showing the recorded picture drawn into the whole frame (scaled when its own frame
// has another size) on white.
bool AddPictToMovie(MyMovieRecord* movie, const platform::TRecordedPicture& picture);
// Ends the track; the file is complete after CloseMovie.
bool CloseVideoTracks(MyMovieRecord* movie);
bool CloseMovie(MyMovieRecord* movie);

// The stack as a movie at the path: one frame per image, each rendered as its window shows it,
// `frameDuration` units of 1/600 s each. False, reported, with no file left, when an image
// cannot be read or the movie cannot be written.
bool WriteImageStackMovie(TImageStack& stack, const std::filesystem::path& path, std::int32_t frameDuration = 60);
