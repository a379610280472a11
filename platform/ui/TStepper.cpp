/*
 * Turns a press on the upper or lower half into one slider step at once, then timed repeats until
 * the release. The press stores its action in mPressed, painting draws that half sunken, and the
 * release clears it.
 */
#include "platform/ui/TStepper.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>

namespace {

// The first repeat follows a held press after this long, the next ones at the shorter interval.
constexpr int kRepeatDelayMs = 400;
constexpr int kRepeatIntervalMs = 60;

}  // namespace

TStepper::TStepper(QWidget* parent) : QAbstractSlider(parent) {
  setFocusPolicy(Qt::NoFocus);
  setOrientation(Qt::Vertical);
  setRange(-1, 1);
  setSingleStep(1);
}

QSize TStepper::sizeHint() const { return {16, 24}; }

QAbstractSlider::SliderAction TStepper::ActionAt(int y) const {
  // Must split where paintEvent does: at height 25 the half is 12, so y 11 adds and y 12
  // subtracts, and the lower button is the taller one.
  return y < height() / 2 ? SliderSingleStepAdd : SliderSingleStepSub;
}

void TStepper::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const int half = height() / 2;
  const QRect halves[2] = {QRect(0, 0, width(), half), QRect(0, half, width(), height() - half)};
  const SliderAction actions[2] = {SliderSingleStepAdd, SliderSingleStepSub};
  const QStyle::PrimitiveElement arrows[2] = {QStyle::PE_IndicatorArrowUp, QStyle::PE_IndicatorArrowDown};
  for (int k = 0; k < 2; ++k) {
    QStyleOption option;
    option.initFrom(this);
    option.rect = halves[k];
    const bool down = mPressed == actions[k];
    option.state |= down ? QStyle::State_Sunken : QStyle::State_Raised;
    if (!isEnabled()) option.state &= ~QStyle::State_Enabled;
    style()->drawPrimitive(QStyle::PE_PanelButtonTool, &option, &painter, this);
    option.rect = halves[k].adjusted(2, 2, -2, -2);
    style()->drawPrimitive(arrows[k], &option, &painter, this);
  }
}

void TStepper::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !isEnabled()) {
    event->ignore();
    return;
  }
  event->accept();
  mPressed = ActionAt(qRound(event->position().y()));
  // Steps now because the repeat timer first fires after kRepeatDelayMs; a click shorter than that
  // changes the value once.
  triggerAction(mPressed);
  setRepeatAction(mPressed, kRepeatDelayMs, kRepeatIntervalMs);
  update();
}

void TStepper::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    event->ignore();
    return;
  }
  event->accept();
  // Stops the repeat timer; otherwise the value would keep stepping after the button is let go.
  setRepeatAction(SliderNoAction);
  mPressed = SliderNoAction;
  update();
}
