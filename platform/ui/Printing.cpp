#include "platform/ui/Printing.h"

#include "platform/ui/ModalQuestions.h"
#include "platform/ui/OffscreenWorld.h"
#include "platform/ui/PlatformInternal.h"

#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>

#include <cmath>

namespace platform {

namespace {

// The format of the run, from the first page setup on.
QPageLayout& PageLayout() {
  static QPageLayout layout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(36, 36, 36, 36),
                            QPageLayout::Point);
  return layout;
}

// Draws the page at the page's own resolution in points and puts it on the device's page.
bool RenderPage(QPagedPaintDevice& device,
                const std::function<void(TPort&, const Rect&)>& drawPage) {
  const QRectF paint = PageLayout().paintRect(QPageLayout::Point);
  const Rect page = MakeRect(0, 0, static_cast<int>(std::floor(paint.width())),
                             static_cast<int>(std::floor(paint.height())));
  TOffscreenWorld world(page, 32);
  drawPage(world.Port(), page);
  QPainter painter;
  if (!painter.begin(&device)) return false;
  painter.drawImage(QRect(0, 0, device.width(), device.height()), PortImage(world.Port()));
  return painter.end();
}

}  // namespace

bool RunPageSetupDialog() {
  if (HasModalResponder()) {
    TModalQuestion question;
    question.kind = QuestionKind::PageSetup;
    question.text = "Page Setup";
    question.buttons = {"OK", "Cancel"};
    return AskModalResponder(question).button == 1;
  }
  if (IsHeadlessPlatform()) return false;
  QPrinter printer;
  printer.setPageLayout(PageLayout());
  QPageSetupDialog dialog(&printer);
  if (dialog.exec() != QDialog::Accepted) return false;
  PageLayout() = printer.pageLayout();
  return true;
}

bool PrintPage(const std::string& title,
               const std::function<void(TPort&, const Rect&)>& drawPage) {
  if (HasModalResponder()) {
    TModalQuestion question;
    question.kind = QuestionKind::PrintDialog;
    question.text = title;
    const TModalAnswer answer = AskModalResponder(question);
    if (!answer.file) return false;
    QPdfWriter writer(QString::fromStdString(answer.file->string()));
    writer.setTitle(QString::fromStdString(title));
    writer.setPageLayout(PageLayout());
    return RenderPage(writer, drawPage);
  }
  if (IsHeadlessPlatform()) return false;
  QPrinter printer(QPrinter::HighResolution);
  printer.setDocName(QString::fromStdString(title));
  printer.setPageLayout(PageLayout());
  // A window prints as one page, whatever range is asked for.
  printer.setFromTo(1, 1);
  QPrintDialog dialog(&printer);
  if (dialog.exec() != QDialog::Accepted) return false;
  return RenderPage(printer, drawPage);
}

}  // namespace platform
