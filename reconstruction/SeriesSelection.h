#pragma once
// Choosing the first image of a series and checking a numbered series: what the run dialogs of
// the series share. The first image may be a numbered file, a MAL file, or a multi-image file
// (DM3, DM4 or MRC stack); the check parses the first file's name against the base name and
// looks for the files the series will read.

#include "fileformats/ImageFiles.h"

#include <filesystem>
#include <optional>
#include <string>

struct TIERecord;

// Which dialog chooses: the align-series dialog also renews the per-image entries of a
// multi-image file.
enum class SeriesDialogKind { kTIE, kAlign, kCreateStack };

// What the dialog shows after a choice.
struct TFirstImageChoice {
  bool taken = false;
  std::string fileName;            // the chosen file's name
  std::optional<float> pixelSize;  // [Å], when the image is calibrated in Å or nm
  // From an existing MAL file of a .dat series the user chose to use.
  std::optional<float> voltage;    // [kV]
  std::optional<float> focusStep;  // [Å]
};

// Takes the file as the first image of the series into the record (its folder, base name,
// format, size and raw layout, or the stack of a multi-image file). `ask` answers the question
// whether to use an existing MAL file; `askRawLayout` the layout of a raw file. Failures are said
// in a message and give taken false; the record may keep what was set before the failure.
TFirstImageChoice SelectFirstImage(TIERecord& record, const std::filesystem::path& path, SeriesDialogKind kind,
                                   const RawLayoutAsker& askRawLayout = {});

// The name of the first file parsed against the base name: firstNumber, numberDigits (the width
// of a number written with leading zeros: 0 none, n for n + 1 digits) and extension. False when
// no digit follows the base name.
bool ParseSeriesFirstName(TIERecord& record);

// The check of a numbered series of n files: the first name parsed, then the next file (n > 1)
// and the last file looked for. 0 when they exist; otherwise, after a message, 13 (base name:
// no number in the name, next file missing) or 20 (count below 1, last file missing).
short CheckNumberedSeries(TIERecord& record, int n);
