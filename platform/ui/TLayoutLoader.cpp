/*
 * Builds steppers and guarded text edits itself, naming them as the layout does, and leaves other
 * classes to QUiLoader.
 */
#include "platform/ui/TLayoutLoader.h"

#include "platform/ui/PlatformInternal.h"
#include "platform/ui/TStepper.h"

QWidget* TLayoutLoader::createWidget(const QString& className, QWidget* parent, const QString& name) {
  if (className == QLatin1String("TStepper")) {
    auto* stepper = new TStepper(parent);
    stepper->setObjectName(name);
    return stepper;
  }
  // TTextView::Attach casts to the guarded type; a plain edit would be taken for a pane.
  if (className == QLatin1String("QPlainTextEdit")) {
    QWidget* edit = platform::NewGuardedTextEdit(parent);
    edit->setObjectName(name);
    return edit;
  }
  return QUiLoader::createWidget(className, parent, name);
}
