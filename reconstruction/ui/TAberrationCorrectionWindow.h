#pragma once
// The aberration correction of an exit wave shown in an image window: the amplitude (pane 100)
// and phase (101) of the corrected working area and, with checkbox 202, the image it gives at
// the defocus in 201 (102). The nine corrections (radio, value and step items 2–4, 5–7, …,
// 20–22, 40–42, 43–45) change by typing or with the arrow keys: left and right change the chosen
// correction by its step, up and down the step. 'dg24' corrects the source window's wave, 'dg29'
// writes a focal series of it, 'dg71' and 'dg72' save and load the aberration file. The window
// follows the source window's selection ('chsl') and closes with it ('clos').

#include "app/TObjectWindow.h"
#include "app/ui/TWindow.h"
#include "reconstruction/AberrationCorrectionModel.h"

#include <memory>

class TImage;
class TImageWindow;

class TAberrationCorrectionWindow : public TWindow, public TObjectWindow {
public:
  TAberrationCorrectionWindow(TImageWindow* source, const TMicroscope& microscope);
  ~TAberrationCorrectionWindow() override;

  bool HandleCommand(std::uint32_t cmd) override;
  bool ListenToMessage(TMessage& message) override;
  using TListener::ListenToMessage;
  void DoKeyDown(const platform::TKeyEvent& key) override;
  void DoKeyDownInControl(int controlId, const platform::TKeyEvent& key) override;
  // A click in a pane with the pointer or the line-trace tool of the palette goes to the pane's
  // image, which then draws, picks or moves its line trace; the palette returns to the pointer.
  bool DoMouseDownInContent(const platform::TMouseEvent& event) override;
  // The pane being clicked while its click is served, so that a trace stays inside it.
  platform::Rect GetDrawingBounds() const override;
  void Draw() override;

  const TAberrationCorrectionModel& Correction() const { return *mCorrection; }
  AberrationTerm SelectedTerm() const;
  // The shown panes.
  const TImage& AmplitudeImage() const { return *mAmplitudeImage; }
  const TImage& PhaseImage() const { return *mPhaseImage; }
  const TImage* PropagatedImage() const { return mPropagatedImage.get(); }

  // The pane images lie in this window; it owns them, so they are never handed away.
  platform::Rect PortBounds() const override { return GetDrawingBounds(); }
  void ObjectRenamed(TObject&, std::string_view) override {}
  void DetachAndClose(TObject&) override {}
  void ObjectDestroyed(TObject&) override {}

  // The file commands without their panels.
  bool SaveAberrationFile(const std::filesystem::path& path);
  bool LoadAberrationFile(const std::filesystem::path& path);
  // The propagation defocus moved by one step of item 211 (direction ±1), as the little arrows
  // 210 do; the arrows 212 set the step.
  void StepPropagationDefocus(int direction);
  // Cuts the working area again from the source window's selection.
  void UpdateImageSelection();

private:
  void ShowPanes();
  // The pane image shows the values: refreshed in place (its line trace kept, its profile taken
  // again) while the size stays, made anew otherwise.
  void ShowInPane(std::unique_ptr<TImage>& image, const TArray& values);
  // Deletes the selected line traces of the panes.
  void DeleteSelectedTraces();
  void UpdatePropagatedImage();
  void ShowValue(AberrationTerm t);
  void ShowStep(AberrationTerm t);
  void ApplyCorrectionToExitWave();
  void GenerateFocalSeries();

  TImageWindow* mSource;
  std::unique_ptr<TAberrationCorrectionModel> mCorrection;
  std::unique_ptr<TImage> mAmplitudeImage, mPhaseImage, mPropagatedImage;
  int mActivePane = 0;  // 100, 101 or 102 while a click in that pane is served
  std::uint32_t mPreviousClick = 0;
};

// Image ▸ Analysis ▸ Aberration Correction… on a complex image window: the window opened on it.
void ApplyAberrationCorrectionPhasePlate(TImageWindow* window, const TMicroscope& microscope);
