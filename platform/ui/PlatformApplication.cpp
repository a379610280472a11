#include "platform/ui/PlatformApplication.h"

#include "platform/ui/PlatformInternal.h"
#include "platform/TickClock.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLocale>

#include <clocale>

namespace platform {

namespace {

TPlatformApplication* gInstance = nullptr;

// Sees every event before its receiver.
class TInputWatcher : public QObject {
public:
  bool eventFilter(QObject* receiver, QEvent* event) override {
    switch (event->type()) {
      case QEvent::ShortcutOverride:
        UpdateStatusForShortcut(*static_cast<QKeyEvent*>(event));
        break;
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseMove:
        ObserveInputEvent(receiver, event);
        break;
      case QEvent::ApplicationDeactivate: ForgetHeldKeys(); break;
      default:
        break;
    }
    return false;
  }
};

}  // namespace

struct TPlatformApplication::TImpl {
  TImpl(int& argc, char** argv) : argc(argc), argv(argv), app(argc, argv) {}
  // What main was given, less the options Qt took for itself (it removes them in place).
  int& argc;
  char** argv;
  QApplication app;
  TInputWatcher watcher;
  std::function<void(bool)> activationHandler;
};

TPlatformApplication::TPlatformApplication(int& argc, char** argv)
    : mImpl(std::make_unique<TImpl>(argc, argv)) {
  // Qt's application object has just set the C library's locale from the environment. Numbers
  // keep a decimal point in every desktop language: files, the clipboard, scripts and fields are
  // read and written alike whatever the user speaks. Only the open panel shows sizes and dates in
  // the user's own way, through the system locale it asks for by name.
  std::setlocale(LC_NUMERIC, "C");
  QLocale::setDefault(QLocale::c());
  gInstance = this;
  SetProgramName("QuorvalisX");
  QApplication::setQuitOnLastWindowClosed(false);
  mImpl->app.installEventFilter(&mImpl->watcher);
  QObject::connect(&mImpl->app, &QGuiApplication::applicationStateChanged, &mImpl->app,
                   [impl = mImpl.get()](Qt::ApplicationState state) {
                     if (impl->activationHandler) impl->activationHandler(state == Qt::ApplicationActive);
                   });
  const int ms = QApplication::doubleClickInterval();
  if (ms > 0) SetDoubleClickTicks(static_cast<std::uint32_t>(ms * kTicksPerSecond / 1000));
}

TPlatformApplication::~TPlatformApplication() {
  mImpl->app.removeEventFilter(&mImpl->watcher);
  gInstance = nullptr;
}

TPlatformApplication* TPlatformApplication::Instance() { return gInstance; }

void TPlatformApplication::SetProgramName(const std::string& name) {
  const QString text = QString::fromStdString(name);
  QApplication::setApplicationName(text);
  QGuiApplication::setDesktopFileName(text.toLower());
}

std::vector<std::string> TPlatformApplication::Arguments() {
  // The bytes as given: a file name need not be UTF-8, and Qt's strings would replace what is not.
  std::vector<std::string> arguments;
  if (gInstance == nullptr) return arguments;
  const TImpl& impl = *gInstance->mImpl;
  for (int i = 1; i < impl.argc; ++i)
    if (impl.argv[i] != nullptr) arguments.emplace_back(impl.argv[i]);
  return arguments;
}

std::vector<std::filesystem::path> TPlatformApplication::ArgumentFiles() {
  std::vector<std::filesystem::path> files;
  std::error_code error;
  for (const std::string& argument : Arguments()) files.push_back(std::filesystem::absolute(argument, error));
  return files;
}

int TPlatformApplication::Run() { return QApplication::exec(); }

void TPlatformApplication::Quit(int status) { QApplication::exit(status); }

bool TPlatformApplication::IsInBackground() {
  // A display-less run has no other program in front of it.
  return !IsHeadlessPlatform() && QGuiApplication::applicationState() != Qt::ApplicationActive;
}

void TPlatformApplication::SetActivationHandler(std::function<void(bool active)> handler) {
  mImpl->activationHandler = std::move(handler);
}

void TPlatformApplication::RequestAttention() {
  if (TPlatformWindow* front = FrontNonFloatingWindow()) QApplication::alert(FrameWidget(*front));
}

}  // namespace platform
