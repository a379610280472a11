#pragma once
// What the reconstruction runs share on the way in: the series read (files by the record's
// series rule, or the images of its stack), the area of the run, the calibration of the images
// and the test for Ctrl+period between stages.

#include "numeric/FRect.h"
#include "numeric/Rect.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TImage;
struct TIERecord;

// Polls the events; true (the abort cleared, status "Canceled") when Ctrl+period was pressed.
bool RunCancelled();

// The area of a run on W × H images: corners near(W left), near(H top), near(W right),
// near(H bottom) of the fractions (halves away from zero), held inside the image and at least
// one pixel wide and high; its size is that of the rounded corners, so every image cut to it has
// the same size.
numeric::Rect RunArea(const FRect& fractions, long width, long height);

// Image k (0-based) of the record's numbered series, read by the record's file kind. Null when
// it cannot be read, with `reason` saying why: empty for a file that does not exist, else the
// reader's own message (taken, not shown) or the text of what it threw ("Out of Memory"
// included, so that a run without a handler of its own stops with one message).
std::unique_ptr<TImage> LoadSeriesImage(const TIERecord& record, int k, std::string& reason);

// The points of PrepareSeries at which a run shows its progress.
enum class TSeriesStage { kReading, kRead, kRemovingDefects };

// How a run takes its series in. Where the runs differ they say so here.
struct TSeriesPreparation {
  int first = 0;  // the series' (or the stack's) index of the first image
  int count = 0;
  // Complex images are made real; otherwise they are refused.
  bool makeComplexReal = false;
  // Defects are removed from simulated images too (by default only from recorded ones).
  bool cleanSimulated = false;
  // Each image is calibrated in Å with the record's pixel size.
  bool calibrate = true;
  // The size every image must have, with the run's own message; 0 × 0: that of the first image.
  long width = 0, height = 0;
  // Each image is cut to it as soon as it is read (null: kept whole).
  const numeric::Rect* area = nullptr;
  // The run's test between stages (true: stop); it says so itself.
  std::function<bool()> cancelled = [] { return RunCancelled(); };
  // Told at each stage (with the image's index while reading).
  std::function<void(TSeriesStage, int)> stage;
};

struct TPreparedSeries {
  enum class Failure { kNone, kUnread, kRefused, kCancelled };
  std::vector<std::unique_ptr<TImage>> images;
  Failure failure = Failure::kNone;
  std::string error;  // what failed, for the run to show; empty after a cancel
  explicit operator bool() const { return failure == Failure::kNone; }
};

// Reads the series (the stack's images when the record has one, which is then deleted, else the
// numbered files), checks that the images are real and of one size, polls for a cancel, removes
// the CCD defects of recorded images (each image by one worker), polls again and calibrates.
// On a failure the images are dropped, the error says which image and why; nothing is shown.
TPreparedSeries PrepareSeries(TIERecord& record, const TSeriesPreparation& preparation);

// Where a run says why its series could not be taken in: every failure as a message, unread
// images in the log and refusals as messages, or every failure in the log.
enum class TPreparationReport { kMessages, kUnreadInLog, kLog };
// Says the failure (a cancel has said so itself) and sets the status "IDLE" after a failure
// other than a cancel.
void ReportPreparationFailure(const TPreparedSeries& prepared, TPreparationReport where);

// The series of a transport-of-intensity run: at least three images, read and cleaned unless
// simulated, not calibrated. Empty after the run's message when they cannot be had.
std::vector<std::unique_ptr<TImage>> PrepareTransportSeries(TIERecord& record);

// Cuts every image to the area unless it already is the whole image.
void CutToArea(std::vector<std::unique_ptr<TImage>>& images, const numeric::Rect& area);

// Calibrates the image in Å with the pixel size d.
void CalibrateInAngstrom(TImage& image, float d);

