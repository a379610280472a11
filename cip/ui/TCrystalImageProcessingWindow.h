#pragma once
// The crystallographic image-processing window: the Fourier transform of a crystal image, on
// which the user marks two diffraction spots and gives their indices; the reciprocal lattice
// follows from them and is refined against the transform, an aperture limits the reflections,
// and "Find Motif" measures the reflections and opens the motif window on them. Under the mouse
// the amplitudes and phases of the 3 × 3 transform pixels are read out.

#include <memory>
#include <optional>

#include "app/TObjectList.h"
#include "app/ui/TWindow.h"
#include "peaks/TLattice.h"

class TAnnotationCircle;
class TAnnotationTextRect;
class TImage;
namespace platform {
class TOffscreenWorld;
}

class TCrystalImageProcessingWindow : public TWindow {
public:
  // The window's mouse tools (the same scheme as the diffraction-analysis window's); with none
  // current the program's palette decides: its magnifying glass and hand work here too.
  enum class Tool { kMarkSpot1 = 0, kMarkSpot2 = 1, kAperture = 2, kMagnify = 3, kHand = 4, kNone = 5 };

  // The marked spots (position in transform pixels) with their indices, and the annotations
  // that show them over the transform: the red "1" and blue "2" markers about the spots and the
  // green aperture circle about the centre. The annotations belong to the window's overlay list.
  struct TMarks {
    float spot1X = 0, spot1Y = 0, spot2X = 0, spot2Y = 0;
    long h1 = 0, k1 = 0, h2 = 0, k2 = 0;
    bool spot1Marked = false, spot2Marked = false;
    TAnnotationTextRect* spot1Marker = nullptr;
    TAnnotationTextRect* spot2Marker = nullptr;
    TAnnotationCircle* apertureCircle = nullptr;
  };

  // The window on the masked Fourier transform of a copy of the image, shown; null with
  // "Allocation Failure" when the transform cannot be made (no window is left behind).
  static TCrystalImageProcessingWindow* Open(const TImage& image);
  ~TCrystalImageProcessingWindow() override;

  bool HandleCommand(std::uint32_t cmd) override;
  bool DoMouseDownInContent(const platform::TMouseEvent& event) override;
  void Draw() override;
  void SelectCursor() override;
  // The amplitude and phase boxes follow the mouse over the pane whichever window is in front.
  void DoMouseMoved(platform::Point where) override;
  void Activated() override;
  void Select() override;
  void Resized() override;
  platform::Rect GetImageWindowRect() const override { return mImageRect; }

  // True when a new lattice was made from the two marked spots and their indices (refined
  // against the transform); messages say why not.
  bool DefineZIZERLattice();
  void RefineZIZERLattice();
  // Forgets both marks and the aperture; "Define Lattice" is dimmed again.
  void RemoveZIZERAnnotations();
  // With a lattice: the reflections measured in the transform, shown in a new motif window.
  void FindMotif();
  // Amplitude (|F|·1000/(W·H)) and phase [degrees] of the 3 × 3 pixels about a transform pixel
  // into the read-out boxes; nothing for the outer rows and columns or the pixel shown last.
  void DrawCursorInfo(long x, long y);
  void ResetPanAndZoom() override;

  void ImagePtToPortPt(float x, float y, float& h, float& v) const;
  void PortPtToImagePt(float h, float v, float& x, float& y) const;

  const TImage& Transform() const { return *mTransform; }
  // The mean of the crystal image before its transform; the motif images add it back.
  float MeanOfZizerImage() const { return mMeanOfZizerImage; }
  const TLattice* Lattice() const { return mLattice ? &*mLattice : nullptr; }
  const std::optional<TMarks>& Marks() const { return mMarks; }
  // The overlays drawn over the transform, oldest first.
  const TObjectList& Objects() const { return mObjects; }
  Tool CurrentTool() const { return mTool; }

private:
  TCrystalImageProcessingWindow(std::unique_ptr<TImage> transform, float meanOfZizerImage);
  void FetchImageArea();
  void ComputeImageRect();
  Tool EffectiveTool() const;
  void MarkSpot(int which, float x, float y);
  // Takes the annotation out of the overlays and deletes it; the pointer becomes null.
  template <class Annotation>
  void RemoveOverlay(Annotation*& annotation);
  // The transform, its overlays and the lattice grid at one pixel per transform pixel.
  void RenderTransformWorld();
  void IndicesEntered();
  void ShowLatticeTexts();
  void EnableControls(std::initializer_list<int> ids, bool enable);

  std::unique_ptr<TImage> mTransform;
  float mMeanOfZizerImage = 0;
  std::optional<TLattice> mLattice;
  std::optional<TMarks> mMarks;
  TObjectList mObjects;
  std::unique_ptr<platform::TOffscreenWorld> mTransformWorld;
  bool mShowLattice = false;
  platform::Rect mImageArea{}, mImageRect{};
  int mCentreX = 0, mCentreY = 0;
  float mMagnification = 1;
  Tool mTool = Tool::kMarkSpot1;
  long mCursorX = -9999, mCursorY = -9999;
};

// Gives the image windows' 'xprc' its action (the processing window on the image shown) and
// 'sior' (the motif origin of the image shown).
void InstallCrystalImageProcessingCommands();
