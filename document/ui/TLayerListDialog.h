#pragma once
// The stacking dialog of a layered specimen (classic dialog 8000): the layers with their colours,
// the sequence as text, and the specimen drawn as a column of coloured bands, one per run of
// equal layers, entrance surface at the top. Deposit (item 2), Insert (3) and Repeat (4) ask for
// their numbers; Reset (5) empties the sequence; the text field (6) may be typed into. The
// dialog edits a copy of the list; OK (item 1) ends it, and the caller takes the copy back.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/ui/TDialog.h"
#include "platform/Geometry.h"
#include "multislice/TLayerList.h"

class TLayerListDialog : public TDialog {
public:
  // Says "No Phasegratings have been defined" and makes no window for a list without layers.
  explicit TLayerListDialog(const TLayerList& list);

  bool Created() const { return PlatformWindow() != nullptr; }
  // Runs until OK.
  void Process();
  void ProcessDialogHit(short item) override;
  void Draw() override;

  void DepositPhasegrating();
  void InsertPhasegrating();
  void RepeatPhasegratingSequence();
  void ResetPhasegratingSequence();
  // Takes the sequence typed into the text field (trailing commas and blanks dropped); a text
  // that names no layer is said and the field shows the sequence again.
  void EditPhasegratingSequence();

  void DisplayLayers();
  void DisplaySequence();
  void DisplaySpecimen();
  // The bands of the specimen column as drawn: rectangle and layer number (from 1), top first.
  std::vector<std::pair<platform::Rect, int>> SpecimenBands() const;

  const TLayerList& List() const { return mList; }
  bool Modified() const { return mModified; }

private:
  // Asks for one number with the prompt shown in the prompt area; none when cancelled.
  std::optional<float> Ask(const std::string& prompt, float defaultValue);
  void Changed();
  TLayerList mList;
  bool mModified = false;
};

class TLayeredSimulation;

// Edits the simulation's stacking sequence with the dialog: on OK the simulation takes the
// edited list and follows it (thickness, slices, defocus; a changed sequence clears its exit
// waves). A simulation without layers gets the message and no dialog. True on OK.
bool StackPhasegratings(TLayeredSimulation& simulation);
