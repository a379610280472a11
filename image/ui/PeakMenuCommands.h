#pragma once
// The image menu's commands on the peaks and lattice of a window and on a template: the
// displacement analysis ('adsp'), motif averaging ('xmtf') and template matching ('tmpl').
// Installed into the image menu's table at start-up.

#include "image/ui/TExtractMotifDialog.h"

class TImage;
class TImageWindow;
class TLattice;
struct TPeakArray;

void InstallPeakMenuCommands();

// Asks the analysis's options, ties the peaks to the lattice, and writes the table and shows the
// arrows over a copy of the window's image (or a blank one) in a new window, as the options say.
void AnalyseDisplacements(TImageWindow& window, const TPeakArray& peaks, const TLattice& lattice);
// The same dialog and lists for a peak array: the table as the options say, and the arrows (or
// lines) on the image window the array lies on.
void DoListDisplacements(TPeakArray& peaks, const TLattice& lattice);
// Averages the motif of the record's image window over the record's peaks (and lattice) and
// shows the results in new windows.
void ExtractMotif(const ExtractMotifRecord& record);
// The correlation of the template with every position of the image, shown in a new window;
// nothing when cancelled.
void XCorrelateTemplateWithImage(const TImage& templateImage, const TImage& image, bool removeMean);
