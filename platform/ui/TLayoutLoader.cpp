#include "platform/ui/TLayoutLoader.h"

#include "platform/ui/TStepper.h"

QWidget* TLayoutLoader::createWidget(const QString& className, QWidget* parent, const QString& name) {
  if (className == QLatin1String("TStepper")) {
    auto* stepper = new TStepper(parent);
    stepper->setObjectName(name);
    return stepper;
  }
  return QUiLoader::createWidget(className, parent, name);
}
