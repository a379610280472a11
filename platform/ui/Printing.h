#pragma once
// Printing one page: the page setup dialog, whose format holds for the rest of the run, and the
// print dialog, after which the caller draws the page into a port the size of the page's
// printable area (in points, 1/72 inch). A test answers both dialogs through the modal
// responder (ModalQuestions.h): the print dialog's answer names a PDF file to print into.

#include "platform/Geometry.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform {

class TPort;
class TRecordedPicture;

// A picture and the page rectangle its frame is drawn into (page points, (0, 0) top-left).
struct TPagePicture {
  std::unique_ptr<TRecordedPicture> picture;
  Rect destination{};
};

// The name the print dialog proposes for printing to a file: the title with each "/" made a "-",
// so that the file lands in the folder the dialog shows.
std::string PrintFileName(const std::string& title);

// Shows the page setup dialog on the page format of the run; true when the user accepted it. A
// responder answers button 1 to accept and chooses the orientation as format (0 portrait, 1
// landscape; the question's format is the one in use).
bool RunPageSetupDialog();

// Shows the print dialog and, unless it is cancelled, prints one page: `drawPage` draws into a
// port whose bounds are the page rectangle, (0, 0) at its top-left. True when a page was printed.
bool PrintPage(const std::string& title, const std::function<void(TPort&, const Rect&)>& drawPage);

// Shows the print dialog and, unless it is cancelled, prints one page on which the picture made
// by `placePicture` (given the page rectangle) is played as the drawing it holds, one picture
// pixel to one point, cut at the page's edges. True when a page was printed.
bool PrintPicture(const std::string& title, const std::function<TPagePicture(const Rect& page)>& placePicture);

// The same for a document of many pages: `placePicture`, given the page rectangle and the
// page's index from 0, makes the picture of that page, or nothing after the last one. Each is
// played on a page of its own, all of them whatever range the print dialog names. True when the
// pages were printed.
bool PrintPictures(const std::string& title,
                   const std::function<std::optional<TPagePicture>(const Rect& page, int index)>& placePicture);

}  // namespace platform
