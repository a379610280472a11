/*
 * Builds images from a function of the pixel, runs an NVSession on them and keeps what it draws,
 * logs and writes for a test to read back. A TTestSession passes its own canvas and folder to the
 * session, so drawing calls end in the canvas's public vectors and output files in the folder.
 * ReadOutput and OutputLines ask the session for the full path, so a test gives just the fixed
 * part of a name. The log capture stands apart and must be alive before the call whose messages
 * are wanted.
 */
#pragma once
// A canvas that records what the analysis draws, a session on a synthetic image in a temporary
// folder, and the log captured while it runs.

#include "app/UserMessages.h"
#include "image/TImage.h"
#include "latticeimage/NVSession.h"
#include "latticeimage/TNuvarCanvas.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

class TRecordingCanvas : public TNuvarCanvas {
public:
  void SetColor(double, double, double) override {}
  void DrawPoint(int x, int y) override { points.push_back({x, y}); }
  void MarkPoint(int x, int y) override { marks.push_back({x, y}); }
  // Both kinds of line raise one counter, so a test can tell how many were drawn but not which
  // kind or where.
  void Line(int, int, int, int) override { ++lines; }
  void MarkLine(int, int, int, int) override { ++lines; }
  void ColorCell(int i, int j, double min, double max, double value) override { cells.push_back({i, j, min, max, value}); }
  void ShowHueScale(const THueScaleKey& key) override { keys.push_back(key); }
  void Flush() override {}

  struct TCell {
    int i, j;
    double min, max, value;
  };
  std::vector<std::array<int, 2>> points;
  std::vector<std::array<int, 2>> marks;
  std::vector<TCell> cells;
  std::vector<THueScaleKey> keys;
  int lines = 0;
};

// Captures the log while it lives.
class TCapturedLog {
  qrvs::test_support::CapturedMessages mCaptured;

public:
  std::string& text = mCaptured.reported;
  std::vector<std::string>& messages = mCaptured.messages;
};

// A temporary folder removed at the end.
class TTempFolder {
public:
  TTempFolder() {
    path = std::filesystem::temp_directory_path() /
           ("latticeimage_test_" + std::to_string(reinterpret_cast<std::uintptr_t>(this)) + "_" + std::to_string(::getpid()));
    std::filesystem::create_directories(path);
  }
  ~TTempFolder() {
    // The overload with an error code keeps a failed removal from throwing out of the destructor.
    std::error_code error;
    std::filesystem::remove_all(path, error);
  }
  std::filesystem::path path;
};

inline std::unique_ptr<TImage> MakeImage(int w, int h, const std::function<float(int, int)>& f, const std::string& name = "lattice") {
  auto image = std::make_unique<TImage>(w, h);
  float* p = image->Pixels();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) p[x + static_cast<long>(y) * w] = f(x, y);
  image->SetName(name);
  return image;
}

// The session of one image, its canvas and its output folder.
struct TTestSession {
  explicit TTestSession(const TImage& image) : session(image, canvas, folder.path) {}
  std::string ReadOutput(const std::string& fixedName) const {
    std::ifstream in(session.OutputPath(fixedName));
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::vector<std::string> OutputLines(const std::string& fixedName) const {
    std::istringstream in(ReadOutput(fixedName));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // The order matters: members are built from the top, so the folder and the canvas exist when the
  // session receives them and outlive it on destruction.
  TTempFolder folder;
  TRecordingCanvas canvas;
  NVSession session;
};
