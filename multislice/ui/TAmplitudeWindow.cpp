/*
 * Plots how the selected beams change with thickness and lets the user choose the beams, the
 * quantity shown and the output. PlotAmplitudesAndPhases decodes the stored amplitudes and
 * replaces the window held in gAmplitudeWindow, which then works on its own copy of the record.
 * Clicks and commands change mSelected, mIntensityMode or mShowPhase and plot again. A change of
 * selection must pass through RecomputeLimits first, because the vertical scales come from the
 * maxima stored there. Screen, picture, clipboard and printer share PlotSelectedBeams, which calls
 * PlotReflection for each selected beam.
 */
#include "multislice/ui/TAmplitudeWindow.h"

#include <array>
#include <cstdio>
#include <string>

#include "app/FileSaving.h"
#include "app/UserMessages.h"
#include "app/ui/ApplicationColors.h"
#include "app/ui/ApplicationFunctions.h"
#include "app/ui/ClipboardTransfer.h"
#include "app/ui/FilePanels.h"
#include "app/ui/PictureFiles.h"
#include "app/ui/TGWorld.h"
#include "app/ui/TClipBoard.h"
#include "app/ui/TList.h"
#include "app/ui/TPicture.h"
#include "app/ui/TPrinter.h"
#include "graph/GraphKernel.h"
#include "platform/ui/PictureFile.h"
#include "platform/ui/Menus.h"
#include "platform/ui/OffscreenWorld.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"
#include "multislice/StoredAmplitudesFile.h"
#include "multislice/TSimulation.h"
#include "platform/WholeFile.h"

TAmplitudeWindow* gAmplitudeWindow = nullptr;

namespace {

using platform::FourChar;

constexpr platform::RGBColor kPlotBackground{65525, 65535, 65535};
constexpr platform::RGBColor kPlotFrameGray{40000, 40000, 40000};
// The centres of the h, k and l columns of the beam list, from its left edge.
constexpr std::array<int, 3> kIndexColumns = {52, 76, 100};

// Beams past the end of gLayerColors share eight evenly spaced hues: if beam 11 lies past it, its
// hue is (11 % 8) * 8192 = 24576. The largest product, 7 * 8192 = 57344, still fits in 16 bits.
platform::RGBColor BeamColor(int beam) {
  if (beam >= 0 && beam < int(gLayerColors.size())) return gLayerColors[std::size_t(beam)];
  return HueToRGB(std::uint16_t((beam % 8) * 8192));
}

}  // namespace

TAmplitudeWindow::TAmplitudeWindow(const TAmplitudeDataRecord& record)
    : TWindow("main", "Amplitudes"), mData(record) {
  // The phases are made continuous before the limits are taken, so that BeamPhaseLimit measures
  // the values that will be plotted. The maxima of each beam are found once here; a later change
  // of selection just combines them.
  UnwrapPhases(mData);
  for (int j = 0; j < mData.beamCount; ++j) {
    mMaxAmplitude.push_back(BeamAmplitudeLimit(mData, j));
    mMaxPhase.push_back(BeamPhaseLimit(mData, j));
  }
  mSelected.assign(std::size_t(mData.beamCount), false);
  if (mData.beamCount > 0) mSelected[0] = true;
  // RecomputeLimits indexes mSelected and both lists of maxima by beam, so all three must be
  // filled by now. The list and the plot frame below need a platform window, hence the tests of
  // mList in other methods.
  RecomputeLimits();
  platform::TPlatformWindow* window = PlatformWindow();
  if (window == nullptr) return;
  const platform::Rect plot = window->ControlBounds(platform::QrvsId(25));
  // The inset keeps the image that Replot copies in from covering the one-pixel frame Draw puts on
  // the control's edge.
  mPlotFrame = platform::MakeRect(plot.left + 1, plot.top + 1, plot.right - 1, plot.bottom - 1);
  platform::Rect listBounds = window->ControlBounds(platform::QrvsId(3));
  listBounds.right -= TList::kScrollBarWidth;
  mList = std::make_unique<TList>(this, listBounds);
  // The procedure reads mData and mSelected at the time of drawing, so redrawing the list is
  // enough to show a toggled beam. It captures the window itself, which owns the list.
  mList->SetDrawProc([this](platform::TPort& port, const platform::Rect& cell, platform::Point where, TList&, void*) {
    port.ForeColor({65535, 65535, 65535});
    port.PaintRect(cell);
    if (where.v >= mData.beamCount) return;
    port.ForeColor({0, 0, 0});
    port.TextSize(11);
    if (mSelected[std::size_t(where.v)]) {
      port.MoveTo(cell.left + 8, cell.bottom - 6);
      port.LineTo(cell.left + 12, cell.bottom - 2);
      port.LineTo(cell.left + 16, cell.bottom - 10);
    }
    const auto& b = mData.beams[std::size_t(where.v)];
    for (std::size_t i = 0; i < kIndexColumns.size(); ++i) {
      const std::string index = std::to_string(b[i]);
      // Half the text's width is taken off to centre the index: a text 12 pixels wide in the
      // column at 76 starts at 70.
      port.MoveTo(cell.left + kIndexColumns[i] - port.StringWidth(index) / 2, cell.bottom - 2);
      port.DrawString(index);
    }
  });
  mList->AddRow(mData.beamCount, 0);
  for (int j = 0; j < mData.beamCount; ++j) mList->SetCell(this, j);
  mList->SelectRow(0);
  window->SetTitle("Beam Amplitudes");
  Show();
  Draw();
}

TAmplitudeWindow::~TAmplitudeWindow() {
  // The test keeps the destruction of some other amplitude window from clearing the pointer to the
  // current one.
  if (gAmplitudeWindow == this) gAmplitudeWindow = nullptr;
}

void TAmplitudeWindow::RecomputeLimits() {
  // With no beam selected both maxima stay 0 and the control that writes the text file is
  // disabled. mPlotMaxAmplitude is an amplitude in either mode and PlotReflection squares it for
  // intensities, so a change of mode needs no new pass here.
  mPlotMaxAmplitude = mPlotMaxPhase = 0;
  bool any = false;
  for (int j = 0; j < mData.beamCount; ++j)
    if (mSelected[std::size_t(j)]) {
      any = true;
      mPlotMaxAmplitude = std::max(mPlotMaxAmplitude, mMaxAmplitude[std::size_t(j)]);
      mPlotMaxPhase = std::max(mPlotMaxPhase, mMaxPhase[std::size_t(j)]);
    }
  if (platform::TPlatformWindow* window = PlatformWindow()) {
    if (any)
      EnableControlByID(platform::QrvsId(1));
    else
      DisableControlByID(platform::QrvsId(1));
    (void)window;
  }
}

void TAmplitudeWindow::ToggleBeam(int beam) {
  // The row comes straight from the list's selection, so an index that is no beam is ignored here
  // rather than in the callers.
  if (beam < 0 || beam >= mData.beamCount) return;
  mSelected[std::size_t(beam)] = !mSelected[std::size_t(beam)];
  RecomputeLimits();
  if (mList) mList->Draw();
  Replot();
}

bool TAmplitudeWindow::DoMouseDownInContent(const platform::TMouseEvent& event) {
  if (!mList || !mList->ViewRect().Contains(event.where)) return TWindow::DoMouseDownInContent(event);
  mList->Click(event);
  // The list handles the click first, since the beam to toggle is then read from its selected row.
  // A click in the strip of the scroll bar's width at the right reaches the list but toggles
  // nothing.
  if (event.where.h < mList->ViewRect().right - TList::kScrollBarWidth) ToggleBeam(mList->SelectedRow());
  return true;
}

bool TAmplitudeWindow::HandleCommand(std::uint32_t cmd) {
  switch (cmd) {
    case FourChar("dg01"): File(); return true;
    case FourChar("dg03"):
      if (mList) ToggleBeam(mList->SelectedRow());
      return true;
    case FourChar("dg14"):
      // Controls 14 and 15 exclude each other, and both are set by hand to match the flag.
      mIntensityMode = false;
      SetControlValue(14, 1);
      SetControlValue(15, 0);
      Replot();
      return true;
    case FourChar("dg15"):
      mIntensityMode = true;
      SetControlValue(14, 0);
      SetControlValue(15, 1);
      Replot();
      return true;
    case FourChar("dg16"):
      mShowPhase = GetControlValue(16) != 0;
      Replot();
      return true;
    case FourChar("clos"): DoGoAway(); return true;
    case FourChar("copy"):
      OnCommandCopy();
      SetClipBoardIsConverted(false);
      return true;
    case FourChar("prnt"): OnCommandPrint(); return true;
    case FourChar("svwn"): SaveAsPictFile(); return true;
    default: return TWindow::HandleCommand(cmd);
  }
}

bool TAmplitudeWindow::UpdateCommandStatus(std::uint32_t cmd) {
  switch (cmd) {
    case FourChar("clos"):
    case FourChar("copy"):
    case FourChar("prnt"):
    case FourChar("svwn"): platform::EnableMenuCommand(cmd, true); return true;
    default: return TWindow::UpdateCommandStatus(cmd);
  }
}

void TAmplitudeWindow::Draw() {
  TWindow::Draw();
  platform::TPlatformWindow* window = PlatformWindow();
  if (window == nullptr) return;
  platform::TPort& port = window->Port();
  port.ForeColor(kPlotFrameGray);
  port.FrameRect(window->ControlBounds(platform::QrvsId(25)));
  // Each index's heading centred over its column of the list, just above it.
  const platform::Rect list = window->ControlBounds(platform::QrvsId(3));
  port.ForeColor({0, 0, 0});
  port.TextSize(11);
  const std::array<const char*, 3> headings = {"h", "k", "l"};
  for (std::size_t i = 0; i < headings.size(); ++i) {
    port.MoveTo(list.left + kIndexColumns[i] - port.StringWidth(headings[i]) / 2, list.top - 5);
    port.DrawString(headings[i]);
  }
  SetControlValue(14, mIntensityMode ? 0 : 1);
  SetControlValue(15, mIntensityMode ? 1 : 0);
  SetControlValue(16, mShowPhase ? 1 : 0);
  if (mList) mList->Draw();
  Replot();
}

// PlotReflection's plot calls name no port, so `port` must already be the current one: Replot
// calls this between BeginDrawing and EndDrawing, PlotPicture and Print under a TPortSaver. `area`
// must start at the origin, as its right and bottom are passed on as the display's size.
void TAmplitudeWindow::PlotSelectedBeams(platform::TPort& port, const platform::Rect& area) {
  port.ForeColor(kPlotBackground);
  port.PaintRect(area);
  port.ForeColor({0, 0, 0});
  plot::SetDisplayLimits(short(area.right), short(area.bottom));
  bool first = true;
  for (int j = 0; j < mData.beamCount; ++j)
    if (mSelected[std::size_t(j)]) {
      // The first selected beam also draws the frames and the axis title; with beams 2 and 5
      // selected, beam 2 does so and beam 5 adds its curves and legend.
      PlotReflection(j, first);
      first = false;
    }
}

void TAmplitudeWindow::Replot() {
  platform::TPlatformWindow* window = PlatformWindow();
  if (window == nullptr) return;
  const platform::Rect area = platform::MakeRect(0, 0, mPlotFrame.right - mPlotFrame.left, mPlotFrame.bottom - mPlotFrame.top);
  // The plot is built off screen and copied in one step, so the half-drawn state never shows in
  // the window.
  TGWorld world(area, 0, 0, nullptr, &kPlotBackground);
  world.BeginDrawing();
  PlotSelectedBeams(world.Port(), area);
  world.EndDrawing();
  world.CopyImage(window->Port(), area, mPlotFrame);
  window->Port().Flush();
}

std::unique_ptr<platform::TRecordedPicture> TAmplitudeWindow::PlotPicture() {
  const platform::Rect area = platform::MakeRect(0, 0, mPlotFrame.Width(), mPlotFrame.Height());
  if (area.IsEmpty()) return nullptr;
  return platform::RecordPicture(area, 32, [&](platform::TPort& port) {
    platform::TPortSaver saver(&port);
    PlotSelectedBeams(port, area);
  });
}

bool TAmplitudeWindow::SaveAsPictFile() {
  return SavePictureFile("Save Amplitude Plot to File:", "AmplitudePict.svg", [this] { return PlotPicture(); });
}

void TAmplitudeWindow::OnCommandCopy() {
  std::shared_ptr<const platform::TRecordedPicture> picture = PlotPicture();
  if (picture) AddObjectToClipBoard(new TPicture(std::move(picture)));
}

void TAmplitudeWindow::Print(const platform::Rect& page, platform::TPort& pagePort) {
  // The plot with its axes and labels, fitted whole to the page.
  const platform::Rect area = platform::MakeRect(0, 0, mPlotFrame.Width(), mPlotFrame.Height());
  if (area.IsEmpty()) return;
  platform::TOffscreenWorld world(area, 32);
  {
    // The system font applies to this plot alone. The block ends before PrintFitted, so the font
    // and the saver's port are restored before the page is drawn.
    platform::TPortSaver saver(&world.Port());
    const std::string font = GetCurrentFontID();
    SetCurrentFontID(GetSystemFontID());
    PlotSelectedBeams(world.Port(), area);
    SetCurrentFontID(font);
  }
  PrintFitted(world.Port(), area, pagePort, page);
}

void TAmplitudeWindow::PlotReflection(int beam, bool first) {
  const int n = mData.thicknessCount;
  if (n < 1) return;
  std::vector<float> values(static_cast<std::size_t>(n), 0.0f);
  for (int i = 0; i < n; ++i) {
    const float a = mData.Amplitude(i, beam);
    values[std::size_t(i)] = mIntensityMode ? a * a : a;
  }
  const auto& b = mData.beams[std::size_t(beam)];
  char legend[64];
  std::snprintf(legend, sizeof legend, "%ld %ld %ld", long(b[0]), long(b[1]), long(b[2]));
  const platform::RGBColor color = BeamColor(beam);
  const float last = mData.thicknesses[std::size_t(n - 1)];
  const float top = mIntensityMode ? mPlotMaxAmplitude * mPlotMaxAmplitude : mPlotMaxAmplitude;
  // The legend's place follows the beam's index, not its rank among the selected: beam 3 is always
  // 0.12 below beam 0, so entries stay put when other beams are toggled.
  const float d = -0.04f * float(beam);
  plot::black();
  if (mShowPhase) {
    // With phases shown the amplitude takes the upper part, from 0.55 to 0.95, and the phase the
    // lower, from 0.1 to 0.5. Alone, the amplitude spans 0.1 to 0.8.
    plot::physor(0.1f, 0.55f);
    plot::area2d(0.75f, 0.4f);
  } else {
    plot::physor(0.1f, 0.1f);
    plot::area2d(0.75f, 0.7f);
  }
  if (first) {
    plot::drawframe();
    if (!mShowPhase) plot::xname("Thickness \xC3\x85", 1.4f);
  }
  // A beam that is zero throughout would give an axis of no height, so the top falls back to 1.
  // Otherwise a largest amplitude of 0.5 gives a top of 0.25 for intensities.
  plot::graph2d(0, last, 0, top > 0 ? top : 1, false, false);
  plot::curve(mData.thicknesses.data(), values.data(), n, 0, kGraphLines, &color);
  if (!mShowPhase) {
    plot::filled_square(0.88f, 0.762f + d, 0.02f, color, 0);
    plot::messag(0.9f, 0.75f + d, 1.0f, 0, legend);
  } else {
    // The buffer can be reused because the amplitude curve has already been drawn from it.
    for (int i = 0; i < n; ++i) values[std::size_t(i)] = mData.Phase(i, beam);
    plot::physor(0.1f, 0.1f);
    plot::area2d(0.75f, 0.4f);
    if (first) {
      plot::drawframe();
      plot::xname("Thickness \xC3\x85", 1.4f);
    }
    const float limit = mPlotMaxPhase > 0 ? mPlotMaxPhase : 1;
    // The range is symmetric about zero, which puts the zero line in the middle of the frame.
    plot::graph2d(0, last, -limit, limit, false, false);
    plot::line(0, 0, last, 0);
    plot::curve(mData.thicknesses.data(), values.data(), n, 0, kGraphLines, &color);
    plot::filled_square(0.88f, 0.912f + d, 0.02f, color, 0);
    plot::messag(0.9f, 0.9f + d, 1.0f, 0, legend);
  }
  plot::black();
}

bool TAmplitudeWindow::File() {
  const std::string defaultName = std::string(mIntensityMode ? "intensities" : "amplitudes") + ".txt";
  const auto file = ChooseSaveFile("Write the data to File:", defaultName, FourChar("TEXT"), FourChar("ttxt"));
  if (!file) return false;
  return SaveWholeFile(*file, AmplitudeTableText(mData, mSelected, mIntensityMode, mShowPhase),
                       "The file " + file->filename().string() + " could not be written");
}

TAmplitudeWindow* PlotAmplitudesAndPhases(const TSimulation& simulation) {
  const auto path = simulation.WorkFilePath(".aout");
  const auto text = platform::ReadWholeFile(path);
  if (!text) {
    PutMessage("Error opening the file " + path.filename().string());
    return nullptr;
  }
  const std::vector<std::uint8_t> bytes(text->begin(), text->end());
  std::string message;
  const auto stored = DecodeStoredAmplitudes(bytes, message);
  const auto record = stored ? AmplitudeRecordOf(*stored) : std::nullopt;
  if (!record) {
    // The decoder's own message takes precedence. The general one serves when decoding gave no
    // message and yet no record came out.
    PutMessage(message.empty() ? "The file " + path.filename().string() + " holds no beam amplitudes" : message);
    return nullptr;
  }
  // The old window goes only once a new record is at hand, so after a failure it stays open. Its
  // destructor clears gAmplitudeWindow, which therefore is null while the new window's constructor
  // shows and draws it.
  delete gAmplitudeWindow;
  gAmplitudeWindow = new TAmplitudeWindow(*record);
  return gAmplitudeWindow;
}
