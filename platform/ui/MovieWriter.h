#pragma once
// Movie files in place of the movie toolbox: one video track compressed with the .mov
// animation codec ('rle ', lossless run lengths of 24-bit RGB) in a .mov file whose track counts
// 600 units a second. Frames are added in order, each with its own duration. Any failure is
// reported through the error text; an unfinished movie never stays on disk.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace platform {

class TMovieWriter {
public:
  static constexpr int kTimeScale = 600;

  TMovieWriter();
  ~TMovieWriter();  // an open, unfinished movie is abandoned
  TMovieWriter(const TMovieWriter&) = delete;
  TMovieWriter& operator=(const TMovieWriter&) = delete;

  // Creates the file (replacing an old one) for frames of width × height pixels.
  bool Open(const std::filesystem::path& path, int width, int height, std::string* error);
  // Appends a frame of height rows of width RGB byte triples, `stride` bytes apart, lasting
  // `duration` units of 1/600 s.
  bool AddFrame(const std::uint8_t* rgb, int stride, int duration, std::string* error);
  // Finishes the file; false, with the file removed, when it cannot be finished.
  bool Close(std::string* error);
  // Closes and removes the file.
  void Abandon();
  bool IsOpen() const;

private:
  struct TImpl;
  std::unique_ptr<TImpl> mImpl;
};

}  // namespace platform
