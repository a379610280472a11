/*
 * Sets up a crystal view for the tests, feeds it input and reads its pixels back. The fixture
 * opens a structure file into its state and leaves the first drawing to the test. Drag posts
 * events, Answer replies to dialogs, and the pixel helpers compare window with offscreen picture.
 */
#include "tests/builder/ui/ViewWindowTestSupport.h"

#include <filesystem>
#include <memory>

#include "builder/StructureReading.h"
#include "platform/ui/Port.h"
#include "platform/ui/SyntheticEvents.h"

namespace qrvs::builder::test {

TViewFixture::TViewFixture(const std::string& structureFile, std::int32_t size)
    : home("builder-view"), window(state, 40, 40, size, size) {
  // Both hooks are set before the file is opened, so messages from reading it are kept too. They
  // hold this, so the fixture must not be copied or moved.
  state.hooks.putMessage = [this](std::string_view text) { messages.emplace_back(text); };
  state.hooks.tooManyAtoms = [this](std::int32_t) { messages.emplace_back("too many atoms"); };
  const auto file = std::filesystem::path(QRVS_TEST_DATA_DIR) / "builder" / "files" / structureFile;
  EXPECT_EQ(OpenStructFile(state, TCrystalId::A, file), TOpenResult::kOpened) << file;
  state.current = TCrystalId::A;
  state.view.currentView = TViewKind::kCrystal;
  state.view.xtalView = TXtalViewKind::kUnitCellBlock;
}

// Row by row from the top left, right and bottom edges excluded, so the results for two equally
// sized rectangles compare pixel by pixel.
std::vector<platform::RGBColor> Pixels(const platform::TPort& port, const platform::Rect& rect) {
  std::vector<platform::RGBColor> out;
  for (std::int32_t v = rect.top; v < rect.bottom; ++v)
    for (std::int32_t h = rect.left; h < rect.right; ++h) out.push_back(port.GetPixel({h, v}));
  return out;
}

std::vector<platform::RGBColor> WindowPixels(TViewWindow& window) {
  return Pixels(window.Window().Port(), window.DrawingArea());
}

std::vector<platform::RGBColor> WorldPixels(TViewWindow& window) {
  return Pixels(window.OffscreenPort(), window.DrawingArea());
}

int CountPixels(const platform::TPort& port, const platform::Rect& rect, platform::RGBColor color) {
  int n = 0;
  for (const platform::RGBColor& c : Pixels(port, rect)) n += c == color ? 1 : 0;
  return n;
}

bool HasInk(const platform::TPort& port, const platform::Rect& rect) {
  // An empty rectangle has no ink, since 0 < 0 is false.
  return CountPixels(port, rect, platform::kWhite) < rect.Width() * rect.Height();
}

// The path needs at least one point. Events are only queued here; the test delivers them.
void Drag(platform::TPlatformWindow& window, const std::vector<platform::Point>& path, platform::TModifiers modifiers) {
  platform::PostMouseDown(window, path.front(), platform::MouseButton::Primary, modifiers);
  for (std::size_t k = 1; k < path.size(); ++k) platform::PostMouseMove(window, path[k], modifiers);
  platform::PostMouseUp(window, path.back(), platform::MouseButton::Primary, modifiers);
}

platform::ModalResponder Answer(std::vector<Fill> fills, std::optional<std::filesystem::path> file,
                                std::vector<std::string>& asked) {
  // Shared, so copies of the responder go on counting through the same fills.
  auto next = std::make_shared<std::size_t>(0);
  return [fills, file, next, &asked](const platform::TModalQuestion& q) {
    platform::TModalAnswer answer;
    if (q.kind == platform::QuestionKind::SavePanel) {
      asked.push_back("save panel");
      answer.file = file;
    } else if (q.window != nullptr) {
      asked.push_back(q.layout);
      // The index moves on before the fill runs, so a dialog opened from within it gets the next
      // fill. Once the fills are used up, dialogs are still recorded and get the default answer.
      if (*next < fills.size()) fills[(*next)++](*q.window);
    }
    return answer;
  };
}

void Click(platform::TPlatformWindow& w, int item) { w.ClickControl(platform::ItemId(item)); }

void ExpectMatrixNear(const TMatrix& got, const TMatrix& expected, double tolerance) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(got.m[i][j], expected.m[i][j], tolerance) << "element " << i << j;
}

}  // namespace qrvs::builder::test
