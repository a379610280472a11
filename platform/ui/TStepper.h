#pragma once
// The little arrows of a layout (class "TStepper"): two arrow buttons, one over the other, that
// add (upper) or subtract (lower) the single step to the value within its range, once per click
// and repeatedly while the button is held. A value the person changes sends the control's command
// as a slider does; values the program sets send nothing. The arrows never take the keyboard
// focus, so arrow keys stay with the window.

#include <QAbstractSlider>

class TStepper : public QAbstractSlider {
public:
  explicit TStepper(QWidget* parent = nullptr);

  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  // The action of a press at height y: the upper half adds, the lower half subtracts.
  SliderAction ActionAt(int y) const;

  SliderAction mPressed = SliderNoAction;
};
