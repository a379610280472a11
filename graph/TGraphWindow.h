#pragma once
// The window that plots the rows of an image as curves: each row against its index (line
// plots), rows in pairs as x and y values (XY plots), or one complex row as its real and
// imaginary parts. This is the part of the graph window that showing an image needs; axes,
// options and markers come with the graph windows themselves.

//
// A graph may plot a line trace's profile (x the distance along the trace times its calibration,
// y the value); it then follows the trace as the trace is edited, and keeps the last profile when
// the trace goes away.

#include "app/TObjectWindow.h"
#include "app/ui/TWindow.h"
#include "imagewindow/TLineTraceGraph.h"

#include <memory>

class TImage;

class TGraphWindow : public TWindow, public TObjectWindow, public TLineTraceGraph {
public:
  static constexpr std::uint32_t kWindowType = platform::FourChar("igrf");

  TGraphWindow(TImage* image, TCommander* commander = nullptr);
  // Plots the trace's profile, titled "LineTrace <name of the trace's image>".
  explicit TGraphWindow(TLineTrace* trace, TCommander* commander = nullptr);
  ~TGraphWindow() override;

  TImage* Image() const { return mImage.get(); }
  TImage* ShownImage() const override { return mImage.get(); }
  void SetImage(std::unique_ptr<TImage> image);
  // Redraws, recomputing the value ranges first when asked (and always the first time).
  void DoUpdate(bool recomputeRanges) override;
  void DoUpdate() override { DoUpdate(false); }
  using TWindow::Update;
  // Takes over the trace's present profile: the values when the number of samples is the same,
  // otherwise the whole profile.
  void Update(TLineTrace* trace) override;
  void ForgetLineTrace(TLineTrace* trace) override;
  TLineTrace* LineTrace() const { return mLineTrace; }
  void Draw() override;

  platform::Rect PortBounds() const override;
  void ObjectRenamed(TObject& object, std::string_view name) override;
  void DetachAndClose(TObject& object) override;
  void ObjectDestroyed(TObject& object) override;

private:
  void ComputeRanges();

  std::unique_ptr<TImage> mImage;
  TLineTrace* mLineTrace = nullptr;  // not owned
  bool mRangesKnown = false;
  float mXMin = 0, mXMax = 1, mYMin = 0, mYMax = 1;
};
