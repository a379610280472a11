#pragma once
// What the crystal-window tests share: a program state with a structure file of
// tests/data/builder/files opened as crystal A and shown in a square view window (400 × 400
// unless the test asks for a smaller one), whose messages are captured; the pixels of the window
// and of its offscreen picture; posted drags.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "builder/TBuilderState.h"
#include "builder/ui/ViewWindow.h"
#include "platform/Geometry.h"
#include "platform/ui/Events.h"
#include "platform/ui/ModalQuestions.h"
#include "tests/app/ui/AppTestSupport.h"

namespace platform {
class TPort;
}

namespace qrvs::builder::test {

class TViewFixture {
public:
  explicit TViewFixture(const std::string& structureFile, std::int32_t size = 400);
  TScratchHome home;
  TBuilderState state;
  std::vector<std::string> messages;
  TViewWindow window;
};

std::vector<platform::RGBColor> Pixels(const platform::TPort& port, const platform::Rect& rect);
// The drawing area as the window shows it, and as the offscreen picture holds it.
std::vector<platform::RGBColor> WindowPixels(TViewWindow& window);
std::vector<platform::RGBColor> WorldPixels(TViewWindow& window);
int CountPixels(const platform::TPort& port, const platform::Rect& rect, platform::RGBColor color);
// Some pixel of the rectangle is not white.
bool HasInk(const platform::TPort& port, const platform::Rect& rect);

// A press at the first point, moves through the others and a release at the last.
void Drag(platform::TPlatformWindow& window, const std::vector<platform::Point>& path,
          platform::TModifiers modifiers = {});

using Fill = std::function<void(platform::TPlatformWindow&)>;
// Answers the dialogs in turn: each fill runs on the dialog's window (and clicks its button, or
// returns to be asked again); a save panel gets `file` (nothing for Cancel). `asked` collects
// the layouts and panels asked.
platform::ModalResponder Answer(std::vector<Fill> fills, std::optional<std::filesystem::path> file,
                                std::vector<std::string>& asked);
void Click(platform::TPlatformWindow& w, int item);

void ExpectMatrixNear(const TMatrix& got, const TMatrix& expected, double tolerance);

}  // namespace qrvs::builder::test
