#include "platform/ui/Printing.h"

#include "platform/ui/ModalQuestions.h"
#include "platform/ui/OffscreenWorld.h"
#include "platform/ui/PlatformInternal.h"
#include "platform/ui/RecordedPicture.h"

#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPainter>
#include <QCoreApplication>
#include <QPicture>
#include <QPrintDialog>
#include <QPrinter>

#include <algorithm>
#include <cmath>
#include <optional>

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

// Plays the picture on the painter's page as its drawing commands, one picture pixel to one
// point. The toolkit scales a picture by itself from the resolution it was recorded at to the
// device's, so the page's scale is the one from points to the device less that of the picture.
void PlayPicture(QPainter& painter, const QPagedPaintDevice& device, const Rect& page, const TPagePicture& placed) {
  if (!placed.picture || placed.destination.IsEmpty()) return;
  const Rect frame = placed.picture->Frame();
  if (frame.IsEmpty()) return;
  const QPicture& picture = placed.picture->Impl().picture;
  painter.save();
  painter.scale(device.logicalDpiX() / 72.0, device.logicalDpiY() / 72.0);
  painter.setClipRect(QRect(0, 0, page.Width(), page.Height()));
  painter.translate(placed.destination.left, placed.destination.top);
  painter.scale(static_cast<double>(placed.destination.Width()) / frame.Width(),
                static_cast<double>(placed.destination.Height()) / frame.Height());
  painter.translate(-frame.left, -frame.top);
  painter.scale(static_cast<double>(picture.logicalDpiX()) / device.logicalDpiX(),
                static_cast<double>(picture.logicalDpiY()) / device.logicalDpiY());
  painter.drawPicture(0, 0, picture);
  painter.restore();
}

// Plays the pictures, each on a page of its own, in their order, until `placePicture` gives none.
// Each is made as its page comes, so that a document of many pages holds one at a time.
bool ReplayPages(QPagedPaintDevice& device,
                 const std::function<std::optional<TPagePicture>(const Rect& page, int index)>& placePicture) {
  const Rect page = PagePoints();
  QPainter painter;
  if (!painter.begin(&device)) return false;
  for (int k = 0;; ++k) {
    const std::optional<TPagePicture> placed = placePicture(page, k);
    if (!placed) break;
    if (k > 0 && !device.newPage()) {
      painter.end();
      return false;
    }
    PlayPicture(painter, device, page, *placed);
  }
  return painter.end();
}

// The print dialog, or the responder's answer (a PDF file, as the dialog's Print to File gives);
// either way the page goes to the printer the dialog works on, at its own resolution.
bool RunPrintDialog(const std::string& title, const std::function<bool(QPagedPaintDevice&)>& print,
                    bool onePage = true) {
  QPrinter printer(QPrinter::HighResolution);
  // The dialog proposes the document's name for a file printed to: a title that holds a "/"
  // ("A/B", a crystal named in a file) would name a folder that is not there.
  const std::string fileName = PrintFileName(title);
  printer.setDocName(QString::fromStdString(fileName));
  printer.setCreator(QCoreApplication::applicationName());
  printer.setPageLayout(PageLayout());
  // A window prints as one page, whatever range is asked for.
  if (onePage) printer.setFromTo(1, 1);
  if (HasModalResponder()) {
    TModalQuestion question;
    question.kind = QuestionKind::PrintDialog;
    question.text = title;
    question.defaultName = fileName;
    const TModalAnswer answer = AskModalResponder(question);
    if (!answer.file) return false;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(ToQtPath(*answer.file));
    return print(printer);
  }
  if (IsHeadlessPlatform()) return false;
  QPrintDialog dialog(&printer);
  if (dialog.exec() != QDialog::Accepted) return false;
  return print(printer);
}

}  // namespace

std::string PrintFileName(const std::string& title) {
  std::string name = title;
  std::replace(name.begin(), name.end(), '/', '-');
  name.erase(std::remove(name.begin(), name.end(), '\0'), name.end());
  return name;
}

bool RunPageSetupDialog() {
  if (HasModalResponder()) {
    TModalQuestion question;
    question.kind = QuestionKind::PageSetup;
    question.text = "Page Setup";
    question.buttons = {"OK", "Cancel"};
    question.formats = {"Portrait", "Landscape"};
    question.format = PageLayout().orientation() == QPageLayout::Landscape ? 1 : 0;
    const TModalAnswer answer = AskModalResponder(question);
    if (answer.button != 1) return false;
    PageLayout().setOrientation(answer.format == 1 ? QPageLayout::Landscape : QPageLayout::Portrait);
    return true;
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

bool PrintPages(const std::string& title, const std::function<bool(QPagedPaintDevice&)>& print) {
  return RunPrintDialog(title, print, false);
}

bool PrintPicture(const std::string& title, const std::function<TPagePicture(const Rect& page)>& placePicture) {
  return RunPrintDialog(title, [&](QPagedPaintDevice& device) {
    return ReplayPages(device, [&](const Rect& page, int index) -> std::optional<TPagePicture> {
      if (index > 0) return std::nullopt;
      return placePicture(page);
    });
  });
}

bool PrintPictures(const std::string& title,
                   const std::function<std::optional<TPagePicture>(const Rect& page, int index)>& placePicture) {
  return RunPrintDialog(
      title, [&](QPagedPaintDevice& device) { return ReplayPages(device, placePicture); }, false);
}

}  // namespace platform
