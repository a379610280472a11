#pragma once
// A family of equally spaced parallel lines across the image, one through the origin: the lines
// run along `lineDirection`, the spacing handle at `spacingVector` lies on line `lineCount`, and
// its mirror on line −lineCount. The direction handle turns the lines, the spacing handles move
// along the spacing vector, an Option-click on a spacing handle adds a line between the origin
// and the handle (Shift: removes one, never below 1), on the direction handle widens the lines
// by a pixel (Shift: narrows them, never below 1).

#include "image/FourierMaskArrays.h"
#include "imagewindow/TWindowMask.h"

class TLineMask : public TWindowMask {
public:
  // D = (0.5 cx, −0.25 cy), spacing cx / 5 perpendicular to D, one line, width 1.
  explicit TLineMask(TImageWindow* window);

  void Draw(platform::TPort& port, bool redraw) override;
  // The squares −7 … +7 around the direction handle and the two spacing handles.
  bool HitHandles(const platform::Point& p) const;
  bool InMask(const platform::Point& p) const override;
  void EditMask(const platform::Point& p) override;
  void Modify(const platform::Point& p) override;
  std::unique_ptr<TArray> GetMask(const TImage& image) const override;
  std::string InfoText(CalibrationUnit unit, double scale) const override;
  TObject* Copy() const override;

  // The line index limit N for the window's image.
  long LineIndexLimit() const;
  // Sets the count (1 to 32767) and the spacing from it; false when refused.
  bool SetLineCount(long count);

  MaskVector lineDirection;
  MaskVector spacingVector;
  std::int32_t lineCount = 1;
  float spacing = 0;
  float lineWidth = 1.0f;

protected:
  TMaskOptionsWindow* MakeOptionWindow() override;

private:
  TLineMask(const TLineMask& source);
  MaskGrid Grid() const;
  // Rebuilds the spacing vector perpendicular to the direction, lineCount · spacing long.
  void TurnSpacingVector();
};
