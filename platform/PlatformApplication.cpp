/*
 * Keeps Qt's application object and one main window behind a class whose header names no Qt type.
 */
#include "platform/PlatformApplication.h"

#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>

namespace platform {

struct TPlatformApplication::TImpl {
  TImpl(int& argc, char** argv) : app(argc, argv) {}
  QApplication app;
  // Declared after app, so it is destroyed first: Qt widgets must be gone before the QApplication
  // is.
  std::unique_ptr<QMainWindow> window;
};

TPlatformApplication::TPlatformApplication(int& argc, char** argv)
    : mImpl(std::make_unique<TImpl>(argc, argv)) {
  QApplication::setApplicationName("QuorvalisX");
}

TPlatformApplication::~TPlatformApplication() = default;

void TPlatformApplication::ShowMainWindow(const std::string& title) {
  // A second call destroys the window shown before.
  mImpl->window = std::make_unique<QMainWindow>();
  mImpl->window->setWindowTitle(QString::fromStdString(title));
  QMenu* file = mImpl->window->menuBar()->addMenu("File");
  file->addAction("Quit", QKeySequence::Quit, [] { Quit(); });
  mImpl->window->resize(640, 480);
  mImpl->window->show();
}

int TPlatformApplication::Run() { return QApplication::exec(); }

void TPlatformApplication::Quit() { QApplication::quit(); }

}  // namespace platform
