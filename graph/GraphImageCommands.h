#pragma once
// The commands that graph windows and panes share: processing of the graph image (Fourier
// transforms, conversions of complex data, inversion, autocorrelation), their enabling, and the
// statistics texts. Each processing command runs on the graph image itself (process in place)
// or on a copy that a new graph window shows under the command's name prefix.

#include "platform/Geometry.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class TGraphData;
class TImage;
class TKernel;

struct TGraphImageCommand {
  std::string prefix;      // of the copy's name
  bool alwaysCopy = false; // the result always goes to a new window
  std::function<bool(TImage&)> apply;  // false when the image does not suit the command
};

// Asks the user for a one-row convolution kernel; null when cancelled. The image dialogs install
// it at start-up (they live above the graph windows); without it the Convolve command stays
// disabled.
using TGraphKernelChooser = std::function<std::unique_ptr<TKernel>()>;
// Installs the chooser and returns the previous one.
TGraphKernelChooser InstallGraphKernelChooser(TGraphKernelChooser chooser);
bool HasGraphKernelChooser();
// The 'conv' command: a kernel from the chooser, or nothing when cancelled or not installed.
std::optional<TGraphImageCommand> GraphConvolutionCommand();


// The processing command of that code, or nothing.
std::optional<TGraphImageCommand> GraphImageCommand(std::uint32_t cmd);
// Whether the command is one whose enabling depends on the graph image alone, and then the
// enabling in `enabled`.
bool GraphImageCommandStatus(std::uint32_t cmd, const TImage* image, bool& enabled);
// The commands every graph holder enables alike (copy, statistics, print, select all, save, the
// disabled Save As with their item texts); false for others.
bool GraphCommonCommandStatus(std::uint32_t cmd, int objectCount, bool& enabled);
// "Mean = …", "Min = … at …" and "Min … Max … Mean … Std Dev" of the statistics commands.
std::optional<std::string> GraphStatisticsText(std::uint32_t cmd, const TGraphData& graph);
// Writes the statistics text of a statistics command to the log, as a line of its own so that the
// next output starts below it, and to the status line; false for other commands.
bool ReportGraphStatistics(std::uint32_t cmd, const TGraphData& graph);
// A copy of the image processed by the command and shown in a new graph window; false when the
// command does not suit the image.
bool ShowProcessedCopy(const TImage& image, const TGraphImageCommand& command);

class TGraphPane;
class TGraphWindow;
// The peak commands of graph windows ('fpks', 'sPkT'), which the peak tools install: status
// answers whether the id is theirs (and sets enabled), handle carries it out.
struct TGraphPeakCommands {
  std::function<bool(TGraphWindow&, std::uint32_t cmd, bool& enabled)> status;
  std::function<bool(TGraphWindow&, std::uint32_t cmd)> handle;
  // The rotate tool's click at a window point (it places a lattice there).
  std::function<void(TGraphWindow&, platform::Point)> rotateToolClick;
  // The same on graph panes (points in the host window's coordinates).
  std::function<bool(TGraphPane&, std::uint32_t cmd, bool& enabled)> paneStatus;
  std::function<bool(TGraphPane&, std::uint32_t cmd)> paneHandle;
  std::function<void(TGraphPane&, platform::Point)> paneRotateToolClick;
};
// Installs the commands and returns the previous ones.
TGraphPeakCommands InstallGraphPeakCommands(TGraphPeakCommands commands);
const TGraphPeakCommands& GraphPeakCommands();
