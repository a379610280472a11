#pragma once
// What the dialogs of a series share: the record they edit in place, the choice of the first
// image (button 18: its name in item 19, the base name in 13, the count in 20, the pixel size in
// 23, an existing MAL file's voltage and focus step in 8 and 7) and the look through the series
// (button 99, once the series checks).

#include "app/ui/TNibDialog.h"
#include "reconstruction/SeriesSelection.h"

struct TIERecord;

// The number fields of the series dialogs, each with the values the record, the transfer
// functions and the series files keep. Item numbers differ between the dialogs; the kinds do not.
enum class SeriesField {
  kVoltage,             // kV, a real wavelength
  kCs,                  // mm
  kCs5,                 // mm
  kFocus,               // Å
  kFocusStep,           // Å
  kFocusSpread,         // Å
  kConvergence,         // mrad
  kCutOff,              // 1/Å
  kInnerAperture,       // 1/Å, 0 for none
  kAperture,            // 1/Å, the objective aperture passes something
  kIterations,          // a whole count
  kSweeps,              // a whole count, 0 for the starting waves alone
  kCycles,              // a whole count
  kChiSquareChange,     // %
  kSampling,            // Å per pixel
  kAlignmentFrequency,  // the band limit of the alignment
  kRegularization,
  kIntensityEpsilon,
  kBackground,
  kPhaseShift,
  kPhasePlateRadius,  // 1/Å
  kStackImage,        // counted from 1
};

// The field of the kind at the item.
TNumberField SeriesFieldOf(SeriesField kind, int item);
// OK refuses the item's text unless it is a number within the kind's limits (TNibDialog::RequireNumber).
void RequireSeriesField(TNibDialog& dialog, int item, SeriesField kind);
// The number the item holds within the kind's limits; else, after saying why and selecting the
// field, none. For a field OK checks only in some states (a focus step that may show "N/A").
std::optional<double> TypedSeriesField(TWindow& dialog, int item, SeriesField kind);
// The number of a field that OK's checks passed.
double SeriesFieldNumber(const TWindow& dialog, int item);
// Whether the item is there and not dimmed: OK's check passes a dimmed field over, and the
// dialogs do not read one.
bool SeriesFieldInUse(const TWindow& dialog, int item);

class TSeriesRunDialog : public TNibDialog {
public:
  TSeriesRunDialog(const std::string& windowName, TIERecord* record, SeriesDialogKind kind);
  bool DoDialogCommand(std::uint32_t cmd) override;

  // Takes the file as the first image and shows what it gave; false when it was refused.
  bool TakeFirstImage(const std::filesystem::path& path);

protected:
  // The microscope, filter, sampling and stack-range fields the series dialogs share (one layout's
  // item means the same in another): those the layout has are checked by OK.
  void RequireSharedSeriesFields();
  // OK's checks, for a button that works on the series before OK (the areas, the look through
  // the series): the number fields, then VerifyInput; 0 when both pass, else the item refused.
  short CheckTypedInput();
  // The number of a field that OK's checks have passed.
  float FieldNumber(int item) const;
  int FieldInteger(int item) const;
  void EnableSeriesButtons(bool on);
  // Runs the phase-plate editor on the record's microscope; a change that leaves no plate puts
  // the plate geometry back to its defaults.
  void SetPhasePlate();

  TIERecord* mRecord;
  SeriesDialogKind mKind;
  // Where a MAL file's voltage and focus step are shown.
  int mVoltageItem = 8;
  int mFocusStepItem = 7;
};
