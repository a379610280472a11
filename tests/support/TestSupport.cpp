/*
 * Gives tests scoped capture of the program's messages, float comparisons that report through
 * GoogleTest, control over cores and kernel choice, and a way to read back PDFs. The scoped types
 * swap a process setting in their constructor, keep the earlier one and put it back in their
 * destructor, so nested ones must end in reverse order. The array overloads all end in the span
 * version. The PDF helpers run command-line tools through the shell, then read the file the tool
 * wrote beside the PDF.
 */
#include "tests/support/TestSupport.h"

#include "app/UserWarnings.h"

#include <sched.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "app/StopRequests.h"
#include "numeric/CpuFeatures.h"
#include "numeric/TArray.h"

namespace qrvs::test_support {

// The sinks capture this, so the object must stay at one address until its destructor has put the
// earlier sinks back.
CapturedMessages::CapturedMessages() {
  mPrevious = InstallMessageSinks({[this](std::string_view t) { messages.emplace_back(t); },
                                   [this](std::string_view t) { statuses.emplace_back(t); },
                                   [this](std::string_view t) { reported += t; }, [] {}});
  // A warning is kept in both lists, so AllMessages includes warnings in the order they arrived
  // among the messages.
  mPreviousWarnings = InstallWarningSink([this](std::string_view t) {
    messages.emplace_back(t);
    warnings.emplace_back(t);
  });
}

CapturedMessages::~CapturedMessages() {
  InstallMessageSinks(mPrevious);
  InstallWarningSink(mPreviousWarnings);
}

StopAtPoll::StopAtPoll(int stopAt) {
  mPrevious = InstallMessageSinks({[this](std::string_view t) { messages += std::string(t) + "\n"; },
                                   {},
                                   {},
                                   [this, stopAt] {
                                     // Equality makes the request on a single poll: with stopAt 3
                                     // and a count starting at 0, the third poll asks for the stop
                                     // and later ones only count.
                                     if (++polls == stopAt) RequestStop();
                                   }});
}

StopAtPoll::~StopAtPoll() { InstallMessageSinks(mPrevious); }

std::string CapturedMessages::AllMessages() const {
  std::string all;
  for (const std::string& m : messages) all += m;
  return all;
}

std::string CapturedMessages::LastStatus() const { return statuses.empty() ? std::string() : statuses.back(); }

void ExpectArraysNear(std::span<const float> actual, std::span<const float> expected, double absolute,
                      double relative) {
  if (actual.size() != expected.size()) {
    ADD_FAILURE() << "arrays of " << actual.size() << " and " << expected.size() << " floats";
    return;
  }
  std::size_t worst = 0, out = 0;
  double worstExcess = 0;
  for (std::size_t i = 0; i < actual.size(); ++i) {
    const double difference = std::fabs(double(actual[i]) - double(expected[i]));
    const double excess = difference - (absolute + relative * std::fabs(double(expected[i])));
    // A NaN on either side is always out.
    if (excess > 0 || std::isnan(difference)) {
      // A NaN excess loses every comparison, so once a NaN is recorded only a later NaN replaces
      // it, and the last one is reported.
      if (out == 0 || excess > worstExcess || std::isnan(difference)) worst = i, worstExcess = excess;
      ++out;
    }
  }
  if (out == 0) return;
  std::ostringstream text;
  text.precision(9);
  text << out << " of " << actual.size() << " floats out of " << absolute << " + " << relative
       << " relative; the worst, float " << worst << ": " << actual[worst] << " against " << expected[worst]
       << " (difference " << std::fabs(double(actual[worst]) - double(expected[worst])) << ")";
  ADD_FAILURE() << text.str();
}

// Compares the floats as one flat run; the counts must match, but the dimensions are not looked
// at.
void ExpectArraysNear(const TArray& actual, const TArray& expected, double absolute, double relative) {
  ExpectArraysNear(std::span<const float>(actual.mData, std::size_t(actual.FloatCount())),
                   std::span<const float>(expected.mData, std::size_t(expected.FloatCount())), absolute, relative);
}

void ExpectArraysNear(const TArray& actual, std::span<const float> expected, double absolute, double relative) {
  ExpectArraysNear(std::span<const float>(actual.mData, std::size_t(actual.FloatCount())), expected, absolute,
                   relative);
}

// Threads that work starts inherit the calling thread's mask, so they share the one core too.
void OnOneThread(const std::function<void()>& work) {
  cpu_set_t all, one;
  if (sched_getaffinity(0, sizeof all, &all) != 0) {
    ADD_FAILURE() << "the cores of the process could not be read";
    return;
  }
  CPU_ZERO(&one);
  // Takes the lowest core already allowed, since core 0 may be outside the mask: a process limited
  // to cores 4 to 7 is held to core 4.
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    if (CPU_ISSET(cpu, &all)) {
      CPU_SET(cpu, &one);
      break;
    }
  if (sched_setaffinity(0, sizeof one, &one) != 0) {
    ADD_FAILURE() << "the process could not be held to one core";
    return;
  }
  work();
  sched_setaffinity(0, sizeof all, &all);
}

PortableKernelsForTest::PortableKernelsForTest() : mBefore(numeric::ForcePortableKernels(true)) {}
PortableKernelsForTest::~PortableKernelsForTest() { numeric::ForcePortableKernels(mBefore); }

// Runs compute twice, so it must give the same floats on each call apart from the kernel form.
void ExpectSameFloatsInBothKernelForms(const std::function<std::vector<float>()>& compute) {
  const std::vector<float> fast = compute();
  std::vector<float> portable;
  {
    // The inner block ends the override before the comparison, even if compute throws.
    PortableKernelsForTest scope;
    portable = compute();
  }
  ASSERT_EQ(fast.size(), portable.size());
  // Comparing bits is stricter than ==: 0.0 and -0.0 differ, while NaNs with the same bits match.
  for (std::size_t i = 0; i < fast.size(); ++i)
    if (std::bit_cast<std::uint32_t>(fast[i]) != std::bit_cast<std::uint32_t>(portable[i])) {
      ADD_FAILURE() << "element " << i << " of " << fast.size() << ": wide " << fast[i] << ", portable "
                    << portable[i];
      return;
    }
}

namespace {

// Inside single quotes the shell takes everything literally except the quote itself, which has to
// close, escape and reopen: it's becomes 'it'\''s'.
std::string Quoted(const std::filesystem::path& path) {
  std::string quoted = "'";
  for (const char c : path.string()) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// A file that cannot be opened gives an empty string.
std::string FileBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

TRenderedPage RenderPdfPage(const std::filesystem::path& pdf, int dotsPerInch) {
  const std::filesystem::path stem = pdf.parent_path() / (pdf.stem().string() + "-rendered");
  const std::filesystem::path ppm = stem.string() + ".ppm";
  // Clears an earlier result, so that a stale image cannot pass for this run's output.
  std::filesystem::remove(ppm);
  // With -singlefile the tool adds only .ppm to the stem, without a page number, which matches the
  // name built above.
  const std::string command = "pdftoppm -f 1 -l 1 -singlefile -r " + std::to_string(dotsPerInch) + " " + Quoted(pdf) +
                              " " + Quoted(stem) + " 2>/dev/null";
  TRenderedPage page;
  if (std::system(command.c_str()) != 0) return page;
  // Binary PPM: "P6", width, height, the largest value (255), one blank, then the pixels.
  std::istringstream in(FileBytes(ppm));
  std::string magic;
  int width = 0, height = 0, largest = 0;
  in >> magic >> width >> height >> largest;
  // Takes exactly one byte; skipping all blanks would also swallow leading pixel bytes such as
  // 0x20.
  in.get();
  if (magic != "P6" || width <= 0 || height <= 0 || largest != 255) return page;
  std::vector<std::array<std::uint8_t, 3>> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  // Three bytes a pixel, so a 2 by 2 page needs 12. A short read returns the page still unfilled,
  // as the other failures do.
  if (!in.read(reinterpret_cast<char*>(pixels.data()), static_cast<std::streamsize>(pixels.size() * 3))) return page;
  page.width = width, page.height = height, page.pixels = std::move(pixels);
  return page;
}

// An empty result can mean either that the tool failed or that it found no text.
std::string PdfText(const std::filesystem::path& pdf) {
  const std::filesystem::path text = pdf.parent_path() / (pdf.stem().string() + "-text.txt");
  std::filesystem::remove(text);
  const std::string command = "pdftotext " + Quoted(pdf) + " " + Quoted(text) + " 2>/dev/null";
  if (std::system(command.c_str()) != 0) return {};
  return FileBytes(text);
}

}  // namespace qrvs::test_support
