#pragma once
// What many test programs need alike: the messages the code under test shows captured, arrays
// compared element by element with the worst element named, and work run with the process held
// to one core.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "app/UserMessages.h"

class TArray;

namespace qrvs::test_support {

// Keeps what the code under test tells the user while it lives: the messages, status lines and
// log text; the sinks before it come back when it goes.
class CapturedMessages {
public:
  CapturedMessages();
  ~CapturedMessages();
  CapturedMessages(const CapturedMessages&) = delete;
  CapturedMessages& operator=(const CapturedMessages&) = delete;

  // The messages one after another as one text, for a search across all of them.
  std::string AllMessages() const;
  // The status line as the last WriteStatus left it; empty when none was written.
  std::string LastStatus() const;

  std::vector<std::string> messages;  // PutMessage and PutWarning, one entry each
  std::vector<std::string> warnings;  // PutWarning alone
  std::vector<std::string> statuses;  // WriteStatus, one entry each
  std::string reported;               // Report, joined as the log window shows it

private:
  TMessageSinks mPrevious;
  std::function<void(std::string_view)> mPreviousWarnings;
};

// While it lives, the run's event polls (made between the steps of long work) are counted and the
// run is stopped at poll `stopAt`, as Ctrl+period would; the messages shown meanwhile are kept,
// one a line. The sinks before it come back when it goes.
class StopAtPoll {
public:
  explicit StopAtPoll(int stopAt);
  ~StopAtPoll();
  StopAtPoll(const StopAtPoll&) = delete;
  StopAtPoll& operator=(const StopAtPoll&) = delete;

  int polls = 0;
  std::string messages;

private:
  TMessageSinks mPrevious;
};

// A fixture whose every test captures the messages (mCaptured).
class CapturedMessagesTest : public ::testing::Test {
protected:
  CapturedMessages mCaptured;
};

// Every element of actual within absolute + relative · |expected| of expected, and both of one
// size. A failure names the worst element: its index, both values and how many are out.
void ExpectArraysNear(std::span<const float> actual, std::span<const float> expected, double absolute,
                      double relative);
// The floats of the arrays (both parts of complex elements).
void ExpectArraysNear(const TArray& actual, const TArray& expected, double absolute, double relative);
void ExpectArraysNear(const TArray& actual, std::span<const float> expected, double absolute, double relative);

// Runs work with the process held to one core, so the workers that share out loops find one
// core and run their blocks on the calling thread; the cores are given back afterwards.
void OnOneThread(const std::function<void()>& work);

// While it lives, every kernel takes its portable form, as on a processor without wide
// instructions; the setting before comes back when it goes.
class PortableKernelsForTest {
public:
  PortableKernelsForTest();
  ~PortableKernelsForTest();
  PortableKernelsForTest(const PortableKernelsForTest&) = delete;
  PortableKernelsForTest& operator=(const PortableKernelsForTest&) = delete;

private:
  bool mBefore;
};

// Runs compute with the kernels the processor allows and again with the portable ones, and
// expects the very same floats (bit for bit, NaNs included). A failure names the first element
// that differs. Note: on a processor without wide instructions both runs take the portable form.
void ExpectSameFloatsInBothKernelForms(const std::function<std::vector<float>()>& compute);

// The first page of a PDF file as a reader shows it, rendered by poppler's pdftoppm: rows from the
// top, one red-green-blue triple a pixel. Empty when the file cannot be rendered.
struct TRenderedPage {
  int width = 0, height = 0;
  std::vector<std::array<std::uint8_t, 3>> pixels;
  bool empty() const { return pixels.empty(); }
  const std::array<std::uint8_t, 3>& At(int x, int y) const {
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
  }
};
TRenderedPage RenderPdfPage(const std::filesystem::path& pdf, int dotsPerInch);
// The text of a PDF file as poppler's pdftotext reads it.
std::string PdfText(const std::filesystem::path& pdf);

}  // namespace qrvs::test_support
