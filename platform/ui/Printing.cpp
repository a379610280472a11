#include "platform/ui/Printing.h"

#include "platform/ui/ModalQuestions.h"
#include "platform/ui/OffscreenWorld.h"
#include "platform/ui/PlatformInternal.h"
#include "platform/ui/RecordedPicture.h"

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

// The page's printable area in points, (0, 0) at its top-left.
Rect PagePoints() {
  const QRectF paint = PageLayout().paintRect(QPageLayout::Point);
  return MakeRect(0, 0, static_cast<int>(std::floor(paint.width())), static_cast<int>(std::floor(paint.height())));
}

// Draws the page at the page's own resolution in points and puts it on the device's page.
bool RenderPage(QPagedPaintDevice& device, const std::function<void(TPort&, const Rect&)>& drawPage) {
  const Rect page = PagePoints();
  TOffscreenWorld world(page, 32);
  drawPage(world.Port(), page);
  QPainter painter;
  if (!painter.begin(&device)) return false;
  painter.drawImage(QRect(0, 0, device.width(), device.height()), PortImage(world.Port()));
  return painter.end();
}

// Plays the picture on the device's page as its drawing commands, scaled from points to the
// device's resolution.
bool ReplayPage(QPagedPaintDevice& device, const std::function<TPagePicture(const Rect&)>& placePicture) {
  const Rect page = PagePoints();
  const TPagePicture placed = placePicture(page);
  QPainter painter;
  if (!painter.begin(&device)) return false;
  if (placed.picture && !placed.destination.IsEmpty()) {
    const Rect frame = placed.picture->Frame();
    if (!frame.IsEmpty()) {
      const double perPoint = device.logicalDpiX() / 72.0;
      painter.scale(perPoint, perPoint);
      painter.setClipRect(QRect(0, 0, page.Width(), page.Height()));
      painter.translate(placed.destination.left, placed.destination.top);
      painter.scale(static_cast<double>(placed.destination.Width()) / frame.Width(),
                    static_cast<double>(placed.destination.Height()) / frame.Height());
      painter.translate(-frame.left, -frame.top);
      painter.drawPicture(0, 0, placed.picture->Impl().picture);
    }
  }
  return painter.end();
}

// The print dialog, or the responder's answer; the printing itself by `print`.
bool RunPrintDialog(const std::string& title, const std::function<bool(QPagedPaintDevice&)>& print) {
  if (HasModalResponder()) {
    TModalQuestion question;
    question.kind = QuestionKind::PrintDialog;
    question.text = title;
    const TModalAnswer answer = AskModalResponder(question);
    if (!answer.file) return false;
    QPdfWriter writer(QString::fromStdString(answer.file->string()));
    writer.setTitle(QString::fromStdString(title));
    writer.setPageLayout(PageLayout());
    return print(writer);
  }
  if (IsHeadlessPlatform()) return false;
  QPrinter printer(QPrinter::HighResolution);
  printer.setDocName(QString::fromStdString(title));
  printer.setPageLayout(PageLayout());
  // A window prints as one page, whatever range is asked for.
  printer.setFromTo(1, 1);
  QPrintDialog dialog(&printer);
  if (dialog.exec() != QDialog::Accepted) return false;
  return print(printer);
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

bool PrintPage(const std::string& title, const std::function<void(TPort&, const Rect&)>& drawPage) {
  return RunPrintDialog(title, [&](QPagedPaintDevice& device) { return RenderPage(device, drawPage); });
}

bool PrintPicture(const std::string& title, const std::function<TPagePicture(const Rect& page)>& placePicture) {
  return RunPrintDialog(title, [&](QPagedPaintDevice& device) { return ReplayPage(device, placePicture); });
}

}  // namespace platform
