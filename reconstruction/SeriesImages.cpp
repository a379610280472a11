/*
 * Turns the series a record describes into a vector of images ready for a reconstruction run.
 * PrepareSeries is the centre: it copies images from the record's stack or loads files through
 * LoadSeriesImage, checks and optionally cuts them, then removes defects and calibrates, polling
 * for a cancel before and after the cleaning. It shows no failure itself but returns it in the
 * result, which the caller passes to ReportPreparationFailure. Reader messages are caught by
 * swapping the installed message sinks for a while, so they end up in that result too.
 */
#include "reconstruction/SeriesImages.h"

#include "app/UserMessages.h"
#include "image/TImage.h"
#include "image/TImageStack.h"
#include "numeric/ParallelBlocks.h"
#include "reconstruction/TIERecord.h"
#include "platform/FormatText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

// Needs a width and height of at least 1, or the clamp bounds would cross. Left and top are
// settled first because right and bottom are held beyond them: at width 1000, left and right
// fractions of 0.25 both round to 250, and right becomes 251.
numeric::Rect RunArea(const FRect& f, long width, long height) {
  const auto near = [](double v) { return static_cast<long>(std::lround(v)); };
  long left = std::clamp(near(double(width) * f.left), 0L, width - 1);
  long top = std::clamp(near(double(height) * f.top), 0L, height - 1);
  long right = std::clamp(near(double(width) * f.right), left + 1, width);
  long bottom = std::clamp(near(double(height) * f.bottom), top + 1, height);
  return numeric::Rect{int32_t(top), int32_t(left), int32_t(bottom), int32_t(right)};
}

namespace {

// Takes the messages put while it lives (the other sinks stay as they were) and puts the previous
// sinks back when it goes.
class TTakenMessages {
public:
  // Installing empty sinks is how the current ones are obtained; the body then installs a copy of
  // them in which only putMessage differs.
  TTakenMessages() : mPrevious(InstallMessageSinks({})) {
    TMessageSinks sinks = mPrevious;
    // The sink keeps a pointer to this object, which is why copying is deleted and the destructor
    // has to put the old sinks back.
    sinks.putMessage = [this](std::string_view text) {
      if (!mText.empty()) mText += "; ";
      mText += text;
    };
    InstallMessageSinks(std::move(sinks));
  }
  ~TTakenMessages() { InstallMessageSinks(std::move(mPrevious)); }
  TTakenMessages(const TTakenMessages&) = delete;
  TTakenMessages& operator=(const TTakenMessages&) = delete;
  const std::string& Text() const { return mText; }

private:
  TMessageSinks mPrevious;
  std::string mText;
};

}  // namespace

std::unique_ptr<TImage> LoadSeriesImage(const TIERecord& record, int k, std::string& reason) {
  reason.clear();
  std::error_code error;
  // The error_code overload does not throw; a path that cannot be examined counts as absent and
  // leaves the reason empty.
  if (!std::filesystem::exists(record.SeriesFilePath(k), error)) return nullptr;
  std::unique_ptr<TImage> image;
  TTakenMessages taken;
  try {
    image = record.ReadSeriesImage(k);
  } catch (const std::exception& e) {
    image.reset();
    reason = e.what();
  }
  // The text of an exception takes precedence over messages put before it was thrown.
  if (!image && reason.empty()) reason = taken.Text();
  return image;
}

TPreparedSeries PrepareSeries(TIERecord& record, const TSeriesPreparation& p) {
  using Failure = TPreparedSeries::Failure;
  TPreparedSeries result;
  // Moves the result out, so each caller must return at once and not touch result again.
  const auto fail = [&result](Failure failure, std::string error) {
    result.images.clear();
    result.failure = failure;
    result.error = std::move(error);
    return std::move(result);
  };
  const auto stage = [&p](TSeriesStage s, int k) {
    if (p.stage) p.stage(s, k);
  };
  long width = p.width, height = p.height;
  for (int k = 0; k < p.count; ++k) {
    stage(TSeriesStage::kReading, k);
    const int index = p.first + k;
    std::unique_ptr<TImage> image;
    if (record.imageStack) {
      TImage* slot = index >= 0 && index < record.imageStack->ImageCount() ? record.imageStack->GetImage(index) : nullptr;
      if (slot == nullptr)
        return fail(Failure::kUnread, platform::FormatText("Canceled. Could not set Image # %ld", long(k) + 1));
      // A copy, because the stack must stay whole in case a later image fails.
      image = std::make_unique<TImage>(*slot);
    } else {
      std::string reason;
      image = LoadSeriesImage(record, index, reason);
      if (!image)
        return fail(Failure::kUnread, "Canceled. Could not open file " + record.SeriesFileName(index) +
                                          (reason.empty() ? "" : ": " + reason));
    }
    if (image->mData->mIsComplex) {
      if (!p.makeComplexReal) return fail(Failure::kRefused, "The images of the series need to be real and of one size");
      image->mData->MakeReal();
    }
    if (p.width > 0 || p.height > 0) {
      // The size is tested before any cut to the area, so width and height are those of the full
      // image.
      if (image->mWidth != width || image->mHeight != height)
        return fail(Failure::kRefused,
                    platform::FormatText("Canceled. Image # %ld has %ld x %ld pixels, not %ld x %ld", long(k) + 1,
                                         long(image->mWidth), long(image->mHeight), long(width), long(height)));
    } else if (k == 0) {
      // Without a prescribed size the first image sets the one that the rest must match.
      width = image->mWidth, height = image->mHeight;
    } else if (image->mWidth != width || image->mHeight != height) {
      return fail(Failure::kRefused, "The images of the series need to be real and of one size");
    }
    if (p.area != nullptr) {
      numeric::Rect r = *p.area;
      const bool whole = r.left == 0 && r.top == 0 && r.right == image->mWidth && r.bottom == image->mHeight;
      if (!whole) image = std::make_unique<TImage>(*image, &r);
    }
    result.images.push_back(std::move(image));
  }
  // Released only after the whole loop succeeded: a missing or refused image leaves the record
  // with its stack, while a cancel from here on does not.
  if (record.imageStack) record.imageStack.reset();
  stage(TSeriesStage::kRead, p.count);
  // The error stays empty because the test has already told the user; an unset test means the run
  // cannot be cancelled here.
  if (p.cancelled && p.cancelled()) return fail(Failure::kCancelled, "");
  if (!record.imagesAreSimulated || p.cleanSimulated) {
    stage(TSeriesStage::kRemovingDefects, p.count);
    // Each image by one worker: the result does not depend on the number of threads.
    numeric::ForEachBlock(long(result.images.size()), 1,
                          [&result](long, long k, long) { result.images[std::size_t(k)]->RemoveCCDDefects(10.0f); });
  }
  if (p.cancelled && p.cancelled()) return fail(Failure::kCancelled, "");
  if (p.calibrate)
    for (auto& image : result.images) CalibrateInAngstrom(*image, record.sampling);
  return result;
}

void ReportPreparationFailure(const TPreparedSeries& prepared, TPreparationReport where) {
  using Failure = TPreparedSeries::Failure;
  // Returning before the status line is written keeps the "Canceled" that RunCancelled put there.
  if (prepared.failure == Failure::kNone || prepared.failure == Failure::kCancelled) return;
  // With kUnreadInLog, a file that cannot be opened goes to the log, but an image of the wrong
  // size is still put as a message.
  const bool toLog = where == TPreparationReport::kLog ||
                     (where == TPreparationReport::kUnreadInLog && prepared.failure == Failure::kUnread);
  if (toLog) Report(prepared.error + "\n");
  else PutMessage(prepared.error);
  WriteStatus("IDLE");
}

void CutToArea(std::vector<std::unique_ptr<TImage>>& images, const numeric::Rect& area) {
  for (auto& image : images) {
    if (area.left == 0 && area.top == 0 && area.right == image->mWidth && area.bottom == image->mHeight) continue;
    numeric::Rect r = area;
    // The cut image is built from the old one before the assignment frees it.
    image = std::make_unique<TImage>(*image, &r);
  }
}

void CalibrateInAngstrom(TImage& image, float d) {
  image.mXScale = image.mYScale = d;
  image.mCalibrationUnit = CalibrationUnit::kAngstrom;
  image.UpdateCalibrationUnitString();
}

bool RunCancelled() {
  // Pending events are handled first so that a key press still waiting in the queue can count as a
  // stop request.
  ProcessEvents();
  if (!CurrentStop().stop_requested()) return false;
  WriteStatus("Canceled");
  return true;
}

std::vector<std::unique_ptr<TImage>> PrepareTransportSeries(TIERecord& record) {
  // Tested before PrepareSeries, so a series that is too short costs no reading and keeps its
  // stack.
  if (record.numberOfImages < 3) {
    PutMessage("The transport of intensity needs a series of at least three images");
    WriteStatus("IDLE");
    return {};
  }
  TSeriesPreparation preparation;
  preparation.count = record.numberOfImages;
  preparation.calibrate = false;
  TPreparedSeries prepared = PrepareSeries(record, preparation);
  if (!prepared) {
    ReportPreparationFailure(prepared, TPreparationReport::kMessages);
    return {};
  }
  // The explicit move is needed: a member of a local object is not moved implicitly on return, and
  // unique_ptr elements cannot be copied.
  return std::move(prepared.images);
}
