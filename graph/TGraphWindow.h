#pragma once
// The window that plots the rows of an image as curves: each row against its index (line
// plots), rows in pairs as x and y values (XY plots), or one complex row as its real and
// imaginary parts. This is the part of the graph window that showing an image needs; axes,
// options and markers come with the graph windows themselves.

#include "app/TObjectWindow.h"
#include "app/ui/TWindow.h"

#include <memory>

class TImage;

class TGraphWindow : public TWindow, public TObjectWindow {
public:
  static constexpr std::uint32_t kWindowType = platform::FourChar("igrf");

  TGraphWindow(TImage* image, TCommander* commander = nullptr);
  ~TGraphWindow() override;

  TImage* Image() const { return mImage.get(); }
  void SetImage(std::unique_ptr<TImage> image);
  // Redraws, recomputing the value ranges first when asked (and always the first time).
  void DoUpdate(bool recomputeRanges);
  void DoUpdate() override { DoUpdate(false); }
  void Draw() override;

  platform::Rect PortBounds() const override;
  void ObjectRenamed(TObject& object, std::string_view name) override;
  void DetachAndClose(TObject& object) override;
  void ObjectDestroyed(TObject& object) override;

private:
  void ComputeRanges();

  std::unique_ptr<TImage> mImage;
  bool mRangesKnown = false;
  float mXMin = 0, mXMax = 1, mYMin = 0, mYMax = 1;
};
