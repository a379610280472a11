#include "builder/ui/SectionCommands.h"

#include <chrono>
#include <memory>
#include <functional>
#include <string>
#include <vector>

#include "app/StopRequests.h"
#include "app/ui/TWindow.h"
#include "builder/CellTool.h"
#include "builder/CrossSections.h"
#include "builder/RandomDisplacement.h"
#include "builder/SectionEdits.h"
#include "builder/TBuilderState.h"
#include "builder/ui/FieldOfViewDialog.h"
#include "builder/ui/RandomizeDialog.h"
#include "builder/ui/ScreenRedraw.h"
#include "builder/ui/ViewWindow.h"
#include "builder/ui/ViewWindowPainter.h"
#include "platform/ui/Events.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"

namespace qrvs::builder {

namespace {

constexpr short kRandomizeProgress = 154;
// Events are looked at no more often than this while atoms are displaced.
constexpr auto kPollInterval = std::chrono::milliseconds(20);
// How long the progress window may take to reach the screen before the work starts [ms].
constexpr int kExposeWait = 1000;

}  // namespace

void RepaintSectionView(TBuilderState& state, TViewWindow& window) {
  ReDrawScreenAtoms(state, window);
  window.RebuildLayerMenu();
  window.DrawLayerBar();
}

bool ViewCrystalSectionInWindow(TBuilderState& state, TViewWindow& window, const std::array<std::int16_t, 3>& zone) {
  if (ViewXtalXSection(state, zone) != TSectionResult::kBuilt) return false;
  RepaintSectionView(state, window);
  return true;
}

bool DrawXSectionInWindow(TBuilderState& state, TViewWindow& window) {
  std::int32_t accepted = 0;
  const std::int32_t kind = GetFieldOfView(state, accepted, state.ifBoundary.kind);
  state.ifBoundary.kind = static_cast<std::int16_t>(kind);
  if (accepted == 0) return false;
  if (DrawXSection(state, kind) != TSectionResult::kBuilt) return false;
  RepaintSectionView(state, window);
  return true;
}

bool DrawCoincidenceLatticeInWindow(TBuilderState& state, TViewWindow& window) {
  std::int32_t accepted = 0;
  GetFieldOfView(state, accepted, 0);
  if (accepted == 0) return false;
  if (DrawCoincidenceLattice(state) != TSectionResult::kBuilt) return false;
  RepaintSectionView(state, window);
  return true;
}

namespace {

// Only the reciprocal lattices: the interface frames, the interface view, the lattices of A and
// B painted into the erased picture.
bool DrawInterfaceLatticesOnly(TBuilderState& state, TViewWindow& window, bool overlapping) {
  if (!SetXSectionRotationMatrices(state)) return false;
  state.view.currentView = TViewKind::kInterface;
  if (!overlapping) state.view.xtalView = TXtalViewKind::kSection;
  state.view.coincidence = overlapping;
  RepaintSectionView(state, window);
  return true;
}

}  // namespace

bool DrawInterfaceCommand(TBuilderState& state, TViewWindow& window, bool overlapping) {
  const TViewState& v = state.view;
  bool drawn = false;
  if (v.drawRealLattice)
    drawn = overlapping ? DrawCoincidenceLatticeInWindow(state, window) : DrawXSectionInWindow(state, window);
  else if (v.drawRecLattice)
    drawn = DrawInterfaceLatticesOnly(state, window, overlapping);
  if (!drawn) return false;
  EndPickedCell(state);
  window.Window().SetTitle(std::string(overlapping ? "Overlapping Lattices:  " : "Interface Cross-Section:  ") +
                           state.Slot(TCrystalId::A).name + "/" + state.Slot(TCrystalId::B).name);
  return true;
}

bool RedrawInterfaceInWindow(TBuilderState& state, TViewWindow& window) {
  if (state.view.currentView != TViewKind::kInterface) return false;
  if (!state.view.drawRealLattice) return DrawInterfaceLatticesOnly(state, window, state.view.coincidence);
  if (RedrawInterfaceView(state) != TSectionResult::kBuilt) return false;
  RepaintSectionView(state, window);
  return true;
}

bool RandomizeInWindow(TBuilderState& state, TViewWindow& window, const TCanvasRegion* region) {
  if (!SetRandomize(state, region != nullptr)) return false;
  TRandomizeOutcome outcome;
  {
    auto progress = std::make_unique<TWindow>("DLOG", std::to_string(kRandomizeProgress));
    platform::TPlatformWindow* w = progress->PlatformWindow();
    if (w == nullptr) {
      state.PutMessage(kNoResourceText);
      return false;
    }
    // A progress window, kept in front, shows no menu bar. It opens as wide as its largest count
    // needs, so that it keeps its size while the count grows.
    const auto total = static_cast<std::int32_t>(state.screenAtoms.size());
    w->SetControlText(platform::ItemId(3), std::to_string(total));
    w->SetControlText(platform::ItemId(6), "of " + std::to_string(total) + " atoms");
    w->KeepInFront();
    progress->Show();
    w->WaitUntilExposed(kExposeWait);
    // What the run has to say waits until its progress window is gone: an alert under a window
    // kept in front would hide its text until it is answered.
    std::vector<std::string> said;
    const auto putMessage = state.hooks.putMessage;
    struct TMessagesBack {
      TBuilderState& state;
      std::function<void(std::string_view)> putMessage;
      ~TMessagesBack() { state.hooks.putMessage = std::move(putMessage); }
    } back{state, putMessage};
    state.hooks.putMessage = [&said](std::string_view text) { said.emplace_back(text); };
    // This run's own stop: Ctrl+period stops the displacement, and a stop of the command stops it.
    TStopScope scope;
    auto lastPoll = std::chrono::steady_clock::now() - kPollInterval;
    std::int32_t shown = -1;
    outcome = RandomizeXSection(
        state, region, scope.Token(),
        [&](std::int32_t atom) {
          const auto now = std::chrono::steady_clock::now();
          if (now - lastPoll < kPollInterval) return;
          lastPoll = now;
          if (atom != shown) w->SetControlText(platform::ItemId(3), std::to_string(atom + 1));
          shown = atom;
          if (platform::PollEvents()) scope.RequestStop();
        },
        [&] {
          // Every atom is through: the count shows it before what the run has to say (the text laid
          // out, then painted at once).
          w->SetControlText(platform::ItemId(3), std::to_string(total));
          platform::PollEvents();
          w->UpdateNow();
        });
    progress->Hide();
    state.hooks.putMessage = putMessage;
    for (const std::string& text : said) state.PutMessage(text);
  }
  if (!outcome.ran) return false;
  // Stopped or not, the moves made are shown.
  RepaintSectionView(state, window);
  return true;
}

}  // namespace qrvs::builder
