#pragma once
// The reader of the program's layout files: the toolkit's own loader, which also makes the
// program's controls named by their class in a layout (TStepper).

#include <QUiLoader>

class TLayoutLoader : public QUiLoader {
public:
  QWidget* createWidget(const QString& className, QWidget* parent = nullptr, const QString& name = QString()) override;
};
