#include "builder/ui/BuilderFileDialogs.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "app/FieldNumber.h"

#include "app/ui/FilePanels.h"
#include "app/ui/OptionKeySetting.h"
#include "app/ui/TDialog.h"
#include "builder/CellTool.h"
#include "builder/FileCommands.h"
#include "builder/SubSlices.h"
#include "builder/TBuilderState.h"
#include "builder/ValueDialogs.h"
#include "builder/ui/TBuilderDialog.h"
#include "platform/ui/Events.h"
#include "platform/ui/ModalQuestions.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/FormatText.h"

namespace qrvs::builder {

namespace {

constexpr const char* kNoResource = "Unable to load specified resource";

// A field the dialog checked with RefuseOutOfRange.
float Number(const platform::TPlatformWindow& w, int item) {
  return static_cast<float>(ReadFieldNumber(w.GetControlText(platform::ItemId(item))).value_or(0));
}

constexpr double kAboveZero = std::numeric_limits<float>::min();

// Dialog 168's number fields: the microscope values within what QuorvalisX's own microscope
// fields take for the files it opens, and the atom limit as the preferences keep it.
const std::vector<TNumberField> kDefaultFileFields = {
    {4, kAboveZero, 10000, false, "The voltage must be greater than 0 kV and at most 10000 kV"},
    {5, -1000, 1000, false, "The spherical aberration must lie from -1000 to 1000 mm"},
    {6, 0, 100000, false, "The focus spread must lie from 0 to 100000 \u00c5"},
    {7, 0, 1000, false, "The beam convergence must lie from 0 to 1000 mrad"},
    {8, -1.0e6, 1.0e6, false, "The defocus must lie from -1000000 to 1000000 \u00c5"},
    {9, 0, 100000, false, "The thickness must lie from 0 to 100000 \u00c5"},
    {10, kAboveZero, 100, false, "The g-max must be greater than 0 and at most 100 1/\u00c5"},
    {11, 0, 1000, false, "The objective aperture must lie from 0 to 1000 1/\u00c5"},
    {24, kMinMaxAtoms, kMaxMaxAtoms, true, "The maximum number of atoms must be a whole number from 100 to 16777216"},
};

// Dialog 200's amount: the viewing distance, by which the drawing divides; the field shows two
// decimals, so a smaller distance would come back as 0.
const std::vector<TNumberField> kPerspectiveFields = {
    {4, 0.01, 1.0e6, false, "The amount of perspective must lie from 0.01 to 1000000 \u00c5"},
};

// Dialog 168's box that makes Super+Alt stand for Option.
constexpr int kOptionKeyItem = 30;

// Dialog 168: the last radii set clicked.
class TDefaultsDialog : public TDialog {
public:
  TDefaultsDialog() : TDialog(168) {}
  void ProcessDialogHit(short item) override {
    if (item == 25) radiiSet = 1;
    if (item == 26) radiiSet = 2;
  }
  int radiiSet = 0;
};

}  // namespace

std::optional<std::filesystem::path> ChooseSaveFile(std::string_view prompt, std::string_view proposed) {
  // The panel lists the files of the kind written: a CIF, or a structure file (".at" is added to
  // a name typed without an extension).
  const bool cif = prompt.find("CIF") != std::string_view::npos;
  platform::TSavePanel panel;
  panel.prompt = std::string(prompt);
  // A proposed path starts the panel in its folder.
  const std::filesystem::path path(proposed);
  panel.folder = path.parent_path();
  panel.defaultName = path.filename().string();
  panel.formats = {cif ? "CIF file" : "Structure file"};
  panel.patterns = {cif ? "*.cif" : "*.at"};
  const std::optional<platform::TSaveChoice> choice = platform::ChooseSaveFile(panel);
  if (!choice) return std::nullopt;
  if (!cif) return choice->file;
  // The panel asked before it gave back a file that is there; the name the CIF is written under,
  // with ".cif" added, is asked about here.
  const std::filesystem::path written = CifFileName(choice->file);
  std::error_code error;
  if (written != choice->file && std::filesystem::exists(written, error)) {
    platform::TAlert alert;
    alert.kind = platform::AlertKind::Caution;
    alert.text = "\"" + written.filename().string() + "\" already exists. Replace it?";
    alert.buttons = {"Replace", "Cancel"};
    if (platform::ShowAlert(alert) != 1) return std::nullopt;
  }
  return written;
}

std::optional<std::filesystem::path> ChooseOpenStructureFile(const TBuilderState& state, std::string_view command) {
  platform::TOpenPanel panel;
  panel.prompt = std::string(command);
  panel.nameFilters = {StructureFilePatterns()};
  auto file = platform::ChooseOpenFile(panel);
  // A name typed into the panel need not be of a kind the program reads.
  if (file && !StructureFileFilter(file->filename().string())) {
    state.PutMessage(NotAStructureFileName(file->filename().string()));
    return std::nullopt;
  }
  return file;
}

TSaveAnswer AskSaveChanges(std::string_view name) {
  platform::TAlert alert;
  alert.kind = platform::AlertKind::Caution;
  alert.text = "Save changes to " + std::string(name) + "?";
  alert.buttons = {"Save", "Don't Save", "Cancel"};
  switch (platform::ShowAlert(alert)) {
    case 1: return TSaveAnswer::kSave;
    case 2: return TSaveAnswer::kDontSave;
    default: return TSaveAnswer::kCancel;
  }
}

TWriteResult SubSliceCellDialog(TBuilderState& state) {
  if (!state.view.ucellDefined) return TWriteResult::kCancelled;
  if (!CellHoldsAtoms(state)) return TWriteResult::kFailed;  // asked for no slice count
  TDialog dialog(147);
  platform::TPlatformWindow* w = dialog.PlatformWindow();
  if (w == nullptr) {
    state.PutMessage(kNoResource);
    return TWriteResult::kFailed;
  }
  w->SelectControlText(platform::ItemId(4));
  // A count that is none (an empty field among them) is said and the dialog asks again.
  do {
    if (!dialog.DoDialog()) return TWriteResult::kCancelled;
  } while (RefuseOutOfRange(state, *w, {SubSliceCountField()}));
  return SubSliceCell(state, w->GetControlText(platform::ItemId(4)));
}

bool SetDefaultFileParameters(TBuilderState& state) {
  TDefaultsDialog dialog;
  platform::TPlatformWindow* w = dialog.PlatformWindow();
  if (w == nullptr) {
    state.PutMessage(kNoResource);
    return false;
  }
  const aPreference& p = state.preference;
  w->SetControlText(platform::ItemId(3), std::string(p.microscopeName.data(), strnlen(p.microscopeName.data(), 16)));
  w->SetControlText(platform::ItemId(4), platform::FormatText("%.2f", p.voltage));
  w->SetControlText(platform::ItemId(5), platform::FormatText("%.3f", p.sphericalAberration));
  w->SetControlText(platform::ItemId(6), platform::FormatText("%.2f", p.focusSpread));
  w->SetControlText(platform::ItemId(7), platform::FormatText("%.3f", p.convergenceMrad));
  w->SetControlText(platform::ItemId(8), platform::FormatText("%.0f", p.defocus));
  w->SetControlText(platform::ItemId(9), platform::FormatText("%.0f", p.thickness));
  w->SetControlText(platform::ItemId(10), platform::FormatText("%.2f", p.gMaximum));
  w->SetControlText(platform::ItemId(11), platform::FormatText("%.2f", p.objectiveAperture));
  w->SetControlText(platform::ItemId(24), std::to_string(p.maxAtoms));
  w->SetControlValue(platform::ItemId(kOptionKeyItem),
                     platform::CurrentOptionKey() == platform::OptionKey::kSuperAlt ? 1 : 0);
  // The kind of radii the atoms are drawn with is the one selected; radii edited one by one are
  // of neither kind.
  for (const int set : {1, 2})
    if (const auto radii = RadiiSet(set); radii && *radii == state.covRad)
      w->SetControlValue(platform::ItemId(24 + set), 1);
  w->SelectControlText(platform::ItemId(3));
  do {
    if (!dialog.DoDialog()) return false;  // Cancel: the radii stay as they were too
  } while (RefuseOutOfRange(state, *w, kDefaultFileFields));
  aPreference record = p;
  const std::string name = CutOnCharacter(w->GetControlText(platform::ItemId(3)), 15);
  record.microscopeName.fill(0);
  std::memcpy(record.microscopeName.data(), name.data(), name.size());
  record.voltage = Number(*w, 4);
  record.sphericalAberration = Number(*w, 5);
  record.focusSpread = Number(*w, 6);
  record.convergenceMrad = Number(*w, 7);
  record.defocus = Number(*w, 8);
  record.thickness = Number(*w, 9);
  record.gMaximum = Number(*w, 10);
  record.objectiveAperture = Number(*w, 11);
  record.maxAtoms = static_cast<std::int32_t>(Number(*w, 24));
  record = ApplyDefaultFileParameters(state, record, dialog.radiiSet);
  CBuilderPreferences preferences;
  preferences.SetPreferences(record);
  preferences.SavePreferences();
  const platform::OptionKey key = w->GetControlValue(platform::ItemId(kOptionKeyItem)) != 0
                                      ? platform::OptionKey::kSuperAlt
                                      : platform::OptionKey::kAlt;
  if (key != platform::CurrentOptionKey()) SetOptionKeySetting(preferences.File().parent_path(), key);
  return true;
}

bool SetPerspective(TBuilderState& state) {
  TDialog dialog(200);
  platform::TPlatformWindow* w = dialog.PlatformWindow();
  if (w == nullptr) {
    state.PutMessage(kNoResource);
    return false;
  }
  const std::string shown = platform::FormatText("%.2f", state.view.amountPerspective);
  w->SetControlValue(platform::ItemId(7), state.view.perspective ? 1 : 0);
  w->SetControlText(platform::ItemId(4), shown);
  w->SelectControlText(platform::ItemId(4));
  do {
    if (!dialog.DoDialog()) return false;
  } while (RefuseOutOfRange(state, *w, kPerspectiveFields));
  const std::string typed = w->GetControlText(platform::ItemId(4));
  ApplyPerspective(state, typed, w->GetControlValue(platform::ItemId(7)) != 0, typed != shown);
  return true;
}

void InstallBuilderFileHooks(TBuilderState& state) {
  state.hooks.chooseSaveFile = [](std::string_view prompt, std::string_view proposed) {
    return ChooseSaveFile(prompt, proposed);
  };
  state.hooks.askSave = [](std::string_view name) { return AskSaveChanges(name); };
}

}  // namespace qrvs::builder
