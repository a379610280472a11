#pragma once
// Printing one page: the page setup dialog, whose format holds for the rest of the run, and the
// print dialog, after which the caller draws the page into a port the size of the page's
// printable area (in points, 1/72 inch). A test answers both dialogs through the modal
// responder (ModalQuestions.h): the print dialog's answer names a PDF file to print into.

#include "platform/Geometry.h"

#include <functional>
#include <string>

namespace platform {

class TPort;

// Shows the page setup dialog on the page format of the run; true when the user accepted it.
bool RunPageSetupDialog();

// Shows the print dialog and, unless it is cancelled, prints one page: `drawPage` draws into a
// port whose bounds are the page rectangle, (0, 0) at its top-left. True when a page was printed.
bool PrintPage(const std::string& title, const std::function<void(TPort&, const Rect&)>& drawPage);

}  // namespace platform
