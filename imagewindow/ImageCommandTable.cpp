// The image menu's table: enabling rules and actions by command id.

#include "imagewindow/ImageCommandTable.h"

#include "app/TDisplayObjectList.h"
#include "app/TObject.h"
#include "app/ui/ApplicationCommands.h"
#include "app/ui/TClipBoard.h"
#include "app/ui/TSelection.h"
#include "image/ImageTypes.h"
#include "image/TImage.h"
#include "image/TMask.h"
#include "image/TSectionImage.h"
#include "image/TStackImage.h"
#include "imagewindow/ImageMenuActions.h"
#include "imagewindow/ObjectPixels.h"
#include "imagewindow/TImageWindow.h"
#include "imagewindow/TLine.h"
#include "platform/ui/Events.h"
#include "platform/ui/Menus.h"

#include <algorithm>

// The rules and the table (named, so that the short names cannot meet others in a unity build).
namespace imagecommandrules {

using platform::FourChar;
using platform::FourCharCode;
using State = TImageCommandState;

// These two codes must equal what the objects return from GetObjectType, because HasObject finds
// them by that value.
constexpr FourCharCode kPeakListCode = FourChar("pkLs");
constexpr FourCharCode kLatticeCode = FourChar("latt");

// ---- What the rules read -------------------------------------------------------------------------

const TImage& ImageOf(TImageWindow& w) { return *w.Image(); }
// ImageOf dereferences the window's image unchecked, here and in the rules below.
// ImageCommandState turns away a window without an image before it calls a rule; any other caller
// must do the same.
bool RealSpaceOf(TImageWindow& w) { return ImageOf(w).mIsRealSpace; }
bool ComplexOf(TImageWindow& w) { return ImageOf(w).mIsComplex; }
bool SquareImageOf(TImageWindow& w) { return ImageOf(w).mData->mWidth == ImageOf(w).mData->mHeight; }
bool SelectionOf(TImageWindow& w) { return w.Selection() != nullptr; }
// The region is the selection if there is one, else the whole image. A 256 x 256 selection in a
// 512 x 300 image passes, while the same image without a selection does not.
bool SquareRegionOf(TImageWindow& w) {
  if (const TSelection* s = w.Selection()) return s->mSelectionRect.Width() == s->mSelectionRect.Height();
  return SquareImageOf(w);
}
// Compares the underlying numbers of CalibrationUnit. The rules pass literals such as {1, 2}, so
// renumbering the enumerators would silently change which images they accept.
bool UnitIn(TImageWindow& w, std::initializer_list<int> units) {
  const int unit = static_cast<int>(ImageOf(w).mCalibrationUnit);
  return std::find(units.begin(), units.end(), unit) != units.end();
}
// Finds an object of the type whether or not it is selected; CurrentObjectType looks at the
// current object alone.
bool HasObject(TImageWindow& w, FourCharCode type) {
  const TDisplayObjectList& list = w.DisplayObjects();
  for (int i = 0; i < list.Count(); ++i)
    if (list.GetObject(i)->GetObjectType() == type) return true;
  return false;
}
// 0 stands for no current object, which spares the rules a null check.
FourCharCode CurrentObjectType(TImageWindow& w) {
  return w.CurrentObject() != nullptr ? w.CurrentObject()->GetObjectType() : 0;
}
bool IsStackImage(TImageWindow& w) { return ImageOf(w).GetObjectType() == TStackImage::kStackImageType; }

State On(bool enabled, bool checked = false) { return State{enabled, checked}; }

// ---- The rules -----------------------------------------------------------------------------------

State Always(TImageWindow&) { return On(true); }
// For items that stay grey but still need a row, so that their command is found and absorbed.
State Never(TImageWindow&) { return On(false); }
State RealSpace(TImageWindow& w) { return On(RealSpaceOf(w)); }
State RealSpaceComplex(TImageWindow& w) { return On(RealSpaceOf(w) && ComplexOf(w)); }
State AberrationRule(TImageWindow& w) { return On(RealSpaceOf(w) && ComplexOf(w) && UnitIn(w, {0, 1, 2})); }
// A section image need not be complex here, though it must still be in real space with one of the
// same units. Other images follow AberrationRule.
State TomographyRule(TImageWindow& w) {
  if (ImageOf(w).GetObjectType() == TSectionImage::kSectionType) return On(RealSpaceOf(w) && UnitIn(w, {0, 1, 2}));
  return AberrationRule(w);
}
State EntropyRule(TImageWindow& w) { return On(SquareImageOf(w) && RealSpaceOf(w) && UnitIn(w, {1, 2})); }
State RealNotComplex(TImageWindow& w) { return On(RealSpaceOf(w) && !ComplexOf(w)); }
State NotComplex(TImageWindow& w) { return On(!ComplexOf(w)); }
State Complex(TImageWindow& w) { return On(ComplexOf(w)); }
State SquareImageRealSpace(TImageWindow& w) { return On(SquareImageOf(w) && RealSpaceOf(w)); }
State SquareRegionRealSpace(TImageWindow& w) { return On(SquareRegionOf(w) && RealSpaceOf(w)); }
State SquareRegionComplex(TImageWindow& w) { return On(SquareRegionOf(w) && ComplexOf(w)); }
State SquareRegionNotComplex(TImageWindow& w) { return On(SquareRegionOf(w) && !ComplexOf(w)); }
State SquareImageNotComplex(TImageWindow& w) { return On(SquareImageOf(w) && !ComplexOf(w)); }
// With a selection the region must be square and the image not complex. Without one, a square
// complex image also passes if it is marked as the transform of a real image; drawing a selection
// in such a transform therefore disables the command.
State WienerRule(TImageWindow& w) {
  if (SelectionOf(w)) return On(SquareRegionOf(w) && !ComplexOf(w));
  return On(SquareImageOf(w) && (!ComplexOf(w) || ImageOf(w).mTransformOfReal));
}
State SpectrumPartRule(TImageWindow& w) {
  return On(SquareImageOf(w) && ComplexOf(w) && !RealSpaceOf(w) && SelectionOf(w));
}
// Refuses a second live spectrum. With a selection the test is whether the window already finds a
// listener for kLiveSpectrum; without one it is whether the window's own messages support it. The
// square test likewise moves from the region to the whole image.
State LiveSpectrumRule(TImageWindow& w) {
  if (SelectionOf(w)) return On(w.GetListenerToMessage(kLiveSpectrum) == nullptr && SquareRegionOf(w) && RealSpaceOf(w));
  return On(!w.Messages().SupportsMessage(kLiveSpectrum) && SquareImageOf(w) && RealSpaceOf(w));
}
State HasSelection(TImageWindow& w) { return On(SelectionOf(w)); }
State NoLattice(TImageWindow& w) { return On(!HasObject(w, kLatticeCode)); }
State HasLattice(TImageWindow& w) { return On(HasObject(w, kLatticeCode)); }
State LatticeAndPeaks(TImageWindow& w) { return On(HasObject(w, kLatticeCode) && HasObject(w, kPeakListCode)); }
State ComplexAndPeaks(TImageWindow& w) { return On(ComplexOf(w) && HasObject(w, kPeakListCode)); }
State HasPeaks(TImageWindow& w) { return On(HasObject(w, kPeakListCode)); }
State HasMask(TImageWindow& w) { return On(HasObject(w, TMask::kMaskType)); }
State MaskSelected(TImageWindow& w) { return On(CurrentObjectType(w) == TMask::kMaskType); }
State RulerSelected(TImageWindow& w) { return On(CurrentObjectType(w) == TLine::kRulerType); }
// A selection that merely exists is not enough: it must itself be selected, unless an object is
// current.
State ObjectOrSelectionSelected(TImageWindow& w) {
  return On(w.CurrentObject() != nullptr || (w.Selection() != nullptr && w.Selection()->IsSelected()));
}
State ClipboardHoldsObjects(TImageWindow&) { return On(!IsClipBoardEmpty()); }
State StackImage(TImageWindow& w) { return On(IsStackImage(w)); }
// The four palette rules are always enabled and compare one field with different numbers, so at
// most one item carries the check mark.
State Palette1(TImageWindow& w) { return On(true, ImageOf(w).mPaletteKind == 1); }
State Palette2(TImageWindow& w) { return On(true, ImageOf(w).mPaletteKind == 2); }
State Palette5(TImageWindow& w) { return On(true, ImageOf(w).mPaletteKind == 5); }
State Palette6(TImageWindow& w) { return On(true, ImageOf(w).mPaletteKind == 6); }
// The flag is inverted: the item is checked while results go to new windows, that is while
// mProcessInPlace is false.
State NewWindowChecked(TImageWindow&) { return On(true, !TImageWindow::mProcessInPlace); }
// Evaluating this rule also sets the menu text, as do the next three rules, so calling one is not
// free of side effects. Saving is enabled only while the image is marked as modified.
State SaveRule(TImageWindow& w) {
  platform::SetMenuCommandText(FourChar("save"), "Save Image");
  return On(ImageOf(w).mModified);
}
State SaveAsRule(TImageWindow&) {
  platform::SetMenuCommandText(FourChar("svas"), "Save Image As...");
  return On(true);
}
State CloseRule(TImageWindow& w) {
  // The keys are read when the rule runs, so the text follows what is held at that moment. Both
  // keys are tested first, because Option alone would also match that case, and Option outranks a
  // selected mask.
  const bool option = platform::OptionKeyDown(), shift = platform::ShiftKeyDown();
  std::string text = "Close";
  if (option && shift)
    text = "Close all Image Windows";
  else if (option)
    text = "Close Image Window";
  else if (CurrentObjectType(w) == TMask::kMaskType)
    text = "Close Mask Properties";
  platform::SetMenuCommandText(FourChar("clos"), text);
  return On(true);
}
State EditRule(TImageWindow& w) {
  const TObject* object = w.CurrentObject();
  // The null test must come first, as the later branches call the object. A mask is tested before
  // IsEditable so that it gets its own wording.
  if (object == nullptr)
    platform::SetMenuCommandText(FourChar("obin"), "Image Info...");
  else if (object->GetObjectType() == TMask::kMaskType)
    platform::SetMenuCommandText(FourChar("obin"), "Edit Mask Properties...");
  else if (object->IsEditable())
    platform::SetMenuCommandText(FourChar("obin"), "Edit Object Properties...");
  return On(true);
}

// ---- The table -----------------------------------------------------------------------------------

TImageCommand Row(std::string_view id, TImageCommandRule rule, TImageCommandAction action = {}) {
  // Without an action the row is found but stays disabled, whatever its rule says, until
  // InstallImageCommand supplies one. The id needs all four characters, hence the trailing blank
  // in "fft " or "cut ".
  return TImageCommand{FourChar(id), rule, std::move(action), false};
}
// The action does nothing and returns true, so the command counts as handled. The last field,
// false in a Row, is set to mark such entries.
TImageCommand Absorbed(std::string_view id, TImageCommandRule rule) {
  return TImageCommand{FourChar(id), rule, [](TImageWindow&) { return true; }, true};
}
// Wraps a callable as an action. It is captured by copy, because the lambda passed in is a
// temporary that is gone once the row has been built.
template <typename F>
TImageCommandAction Act(F f) {
  return [f](TImageWindow& w) { return f(w); };
}

// Builds the rows once, for ImageCommandTable. FindImageCommand and InstallImageCommand stop at
// the first row with a matching id, so a second row with the same id would never be reached.
std::vector<TImageCommand> MakeImageCommandTable() {
  using namespace imagemenu;
  std::vector<TImageCommand> t;
  // Fourier commands
  t.push_back(Row("fft ", SquareRegionRealSpace, ForwardFFT));
  t.push_back(Row("hfft", SquareRegionRealSpace, HanningFFT));
  t.push_back(Row("scmf", SquareRegionRealSpace, CircularMaskFFT));
  t.push_back(Row("ifft", SquareRegionComplex, InverseFFT));
  t.push_back(Row("Lfft", LiveSpectrumRule, LiveFFT));
  // Takes the same rule as the transforms above, so a square selection is enough in an image that
  // is not square.
  t.push_back(Row("pwsp", SquareRegionRealSpace, PowerSpectrumCommand));
  // Tests the whole image, so a square selection does not help here.
  t.push_back(Row("acrl", SquareImageNotComplex, Autocorrelation));
  t.push_back(Row("az1d", SquareRegionNotComplex));  // the graph window installs it
  t.push_back(Row("az2d", SquareRegionNotComplex, RotationalAverage2D));
  t.push_back(Row("az2s", SquareRegionNotComplex, SplitPlaneAverage));
  t.push_back(Row("amsk", HasMask, ApplyMasks));
  t.push_back(Row("emsk", MaskSelected, EditSelectedMask));
  // Filters and pixel values
  t.push_back(Row("glpf", SquareRegionRealSpace, GaussianLowPass));
  t.push_back(Row("ghpf", SquareRegionRealSpace, GaussianHighPass));
  t.push_back(Row("alpf", SquareRegionRealSpace, AnnularLowPass));
  t.push_back(Row("ahpf", SquareRegionRealSpace, AnnularHighPass));
  // The three fixed rows share one function and differ in the factor they pass: 1, 4 and 0.5.
  // 'abgs' goes to a function of its own.
  t.push_back(Row("bgsf", SquareRegionNotComplex, Act([](TImageWindow& w) { return BackgroundSubtract(w, 1.0f); })));
  t.push_back(Row("sbgs", SquareRegionNotComplex, Act([](TImageWindow& w) { return BackgroundSubtract(w, 4.0f); })));
  t.push_back(Row("wbgs", SquareRegionNotComplex, Act([](TImageWindow& w) { return BackgroundSubtract(w, 0.5f); })));
  t.push_back(Row("abgs", SquareRegionNotComplex, AskedBackgroundSubtract));
  // Ids are case-sensitive: 'awfl' passes the factor 1 here, while 'aWFL' three rows below is a
  // different command.
  t.push_back(Row("awfl", WienerRule, Act([](TImageWindow& w) { return WienerFilterCommand(w, 1.0f); })));
  t.push_back(Row("sWFL", WienerRule, Act([](TImageWindow& w) { return WienerFilterCommand(w, 4.0f); })));
  t.push_back(Row("wWFL", WienerRule, Act([](TImageWindow& w) { return WienerFilterCommand(w, 0.5f); })));
  t.push_back(Row("aWFL", WienerRule, AskedWienerFilter));
  t.push_back(Row("lapl", NotComplex, LaplacianCommand));
  t.push_back(Row("sobl", NotComplex, SobelCommand));
  t.push_back(Row("shrp", NotComplex, SharpenCommand));
  t.push_back(Row("smth", NotComplex, SmoothCommand));
  t.push_back(Row("nvrt", NotComplex, NegateCommand));
  t.push_back(Row("rmdf", RealNotComplex, RemoveDefects));
  t.push_back(Row("conv", NotComplex));  // the kernel dialog installs it
  t.push_back(Row("cvrl", Complex, RealPartCommand));
  t.push_back(Row("cvim", Complex, ImaginaryPartCommand));
  t.push_back(Row("cvmo", Complex, ModulusCommand));
  t.push_back(Row("cvph", Complex, PhaseCommand));
  t.push_back(Row("cvm2", Complex, ModulusSquaredCommand));
  // Geometry and size
  t.push_back(Row("Bin2", RealSpace, Act([](TImageWindow& w) { return Bin(w, 2); })));
  t.push_back(Row("Bin3", RealSpace, Act([](TImageWindow& w) { return Bin(w, 3); })));
  t.push_back(Row("Bin4", RealSpace, Act([](TImageWindow& w) { return Bin(w, 4); })));
  t.push_back(Row("BinN", RealSpace, AskedBin));
  t.push_back(Row("oSmp", RealSpace, OversampleCommand));
  // Padding, like repeating below, has no real-space condition, unlike the other geometry
  // commands.
  t.push_back(Row("pad ", Always, PadCommand));
  t.push_back(Row("rota", RealSpace));  // the rotation dialog installs it
  t.push_back(Row("rtlf", RealSpace, RotateLeftCommand));
  t.push_back(Row("rtrg", RealSpace, RotateRightCommand));
  t.push_back(Row("flhr", RealSpace, FlipHorizontalCommand));
  t.push_back(Row("flvr", RealSpace, FlipVerticalCommand));
  t.push_back(Row("scal", RealSpace));  // the scale dialog installs it
  t.push_back(Row("rpti", Always, RepeatCommand));
  // Two images and stacks (the two-image choosers install theirs)
  t.push_back(Row("cnvl", RealNotComplex));
  t.push_back(Row("dcvl", RealNotComplex));
  t.push_back(Row("ccrl", NotComplex));
  t.push_back(Row("pcrl", NotComplex));
  t.push_back(Row("algn", NotComplex));
  t.push_back(Row("tmpl", NotComplex));
  // The number tells StackMenuItem which item was chosen. 3 is not passed, because 'exST' has its
  // own function, and the numbering goes on with 4 for 'sST1'.
  t.push_back(Row("alST", StackImage, Act([](TImageWindow& w) { return StackMenuItem(w, 1); })));
  t.push_back(Row("avST", StackImage, Act([](TImageWindow& w) { return StackMenuItem(w, 2); })));
  t.push_back(Row("exST", StackImage, ExtractStack));
  t.push_back(Row("sST1", StackImage, Act([](TImageWindow& w) { return StackMenuItem(w, 4); })));
  t.push_back(Row("sST2", StackImage, Act([](TImageWindow& w) { return StackMenuItem(w, 5); })));
  t.push_back(Row("sST3", StackImage, Act([](TImageWindow& w) { return StackMenuItem(w, 6); })));
  t.push_back(Row("sST4", StackImage, Act([](TImageWindow& w) { return StackMenuItem(w, 7); })));
  t.push_back(Row("uxpi", RealSpace, UseAsExperimentalImage));
  // Peaks, lattices and the analyses of other parts of the program: their actions come with
  // those parts.
  for (const char* id : {"fpks", "lPks", "Dabt"}) t.push_back(Row(id, Always));
  for (const char* id : {"sPkM", "sPkT", "PkSG", "PkDG", "xmtf"})
    t.push_back(Row(id, HasPeaks));
  t.push_back(Row("kPkS", HasSelection));
  t.push_back(Row("rPkS", HasSelection));
  for (const char* id : {"kPkL", "rPkL", "ftla", "adsp"})
    t.push_back(Row(id, LatticeAndPeaks));
  t.push_back(Row("Argn", ComplexAndPeaks));
  t.push_back(Row("ApPk", ComplexAndPeaks));
  // Adding and editing a lattice exclude each other: whichever way HasObject answers, exactly one
  // of these two rules holds.
  t.push_back(Row("AdLt", NoLattice));
  t.push_back(Row("edla", HasLattice));
  t.push_back(Row("xprc", SquareRegionNotComplex));
  t.push_back(Row("GphA", RealSpace));
  t.push_back(Row("nuvP", RealNotComplex));
  t.push_back(Row("dpqn", NotComplex));
  t.push_back(Row("BprT", TomographyRule));
  t.push_back(Row("RcnP", RealSpaceComplex));
  t.push_back(Row("fndf", WienerRule));
  t.push_back(Row("abcr", AberrationRule));
  t.push_back(Row("mxed", SquareImageRealSpace));
  t.push_back(Row("memx", EntropyRule));
  t.push_back(Row("sior", NotComplex));
  // Statistics, palettes, calibration, export, edit
  t.push_back(Row("stat", RealSpace, Statistics));
  t.push_back(Row("mnmx", RealSpace, MinimumAndMaximum));
  t.push_back(Row("mndv", RealSpace, MeanAndDeviation));
  // The code appears both as the row's id and as the argument to Palette, and the rule tests the
  // matching palette number. The three must be changed together, or the check mark lands on the
  // wrong item.
  t.push_back(Row("Gray", Palette1, Act([](TImageWindow& w) { return Palette(w, FourChar("Gray")); })));
  t.push_back(Row("cNDX", Palette2, Act([](TImageWindow& w) { return Palette(w, FourChar("cNDX")); })));
  t.push_back(Row("BlkB", Palette5, Act([](TImageWindow& w) { return Palette(w, FourChar("BlkB")); })));
  t.push_back(Row("Rain", Palette6, Act([](TImageWindow& w) { return Palette(w, FourChar("Rain")); })));
  t.push_back(Row("clbr", RulerSelected));  // the calibration dialog installs it
  t.push_back(Row("obin", EditRule, EditObjectOrImage));
  // Pairs of command id and the type number that ExportRaw receives; 's2bS', for example, passes
  // 3.
  const std::pair<const char*, int> exports[] = {{"s1bS", 1}, {"s1bU", 2}, {"s2bS", 3}, {"s2bU", 4},
                                                 {"s4bS", 5}, {"s4bU", 6}, {"s4bR", 7}};
  // The init-capture type = type below copies the number into the lambda; a plain capture of a
  // structured binding is not allowed before C++20.
  for (const auto& [id, type] : exports)
    t.push_back(Row(id, NotComplex,
                    Act([type = type](TImageWindow& w) { return ExportRaw(w, type); })));
  // The one export for complex images, kept out of the loop because it needs the opposite rule.
  t.push_back(Row("s4bC", Complex, Act([](TImageWindow& w) { return ExportRaw(w, 9); })));
  t.push_back(Row("save", SaveRule, Act([](TImageWindow& w) { return SaveCommand(w, false); })));
  t.push_back(Row("svas", SaveAsRule, Act([](TImageWindow& w) { return SaveCommand(w, true); })));
  // The window's handlers are wrapped so that the action can return true, meaning handled.
  t.push_back(Row("prnt", Always, Act([](TImageWindow& w) { w.OnCommandPrint(); return true; })));
  t.push_back(Row("clos", CloseRule, Act([](TImageWindow& w) { w.OnCommandClose(); return true; })));
  t.push_back(Row("cut ", ObjectOrSelectionSelected, Act([](TImageWindow& w) { w.OnCommandCut(); return true; })));
  t.push_back(Row("copy", Always, Act([](TImageWindow& w) { w.OnCommandCopy(); return true; })));
  t.push_back(Row("past", ClipboardHoldsObjects, Act([](TImageWindow& w) { w.OnCommandPaste(); return true; })));
  t.push_back(Row("clea", ObjectOrSelectionSelected, Act([](TImageWindow& w) { w.OnCommandClear(); return true; })));
  t.push_back(Row("sall", Always, Act([](TImageWindow& w) { w.OnCommandSelectAll(); return true; })));
  t.push_back(Row("iplc", NewWindowChecked, ToggleProcessInPlace));
  // Items with no command behind them: taken, nothing done.
  for (const char* id : {"clds", "clll", "clst", "cmi ", "flgv", "mpi1", "mpi2", "phsp", "unxy", "unyx"})
    t.push_back(Absorbed(id, Never));
  t.push_back(Absorbed("cpi ", SpectrumPartRule));
  // A null rule is allowed: ImageCommandState returns the default state without calling it, and
  // the absorbing action remains.
  t.push_back(Absorbed("cRGB", nullptr));
  t.push_back(Absorbed("cvrt", nullptr));
  return t;
}

std::vector<TImageCommand>& ImageCommandTable() {
  // Built on the first call, so code that installs an action during start-up finds a complete
  // table whatever the order of initialisation. It is the one instance, so installed actions last
  // for the whole run.
  static std::vector<TImageCommand> table = MakeImageCommandTable();
  return table;
}

}  // namespace imagecommandrules

using imagecommandrules::ImageCommandTable;

// Gives other code a read-only view; actions are exchanged through InstallImageCommand.
const std::vector<TImageCommand>& ImageCommands() { return ImageCommandTable(); }

// The pointer leads into the shared table. Installing swaps an action inside its row and moves no
// rows, so the pointer stays valid and sees the new action. An unknown id gives null.
const TImageCommand* FindImageCommand(platform::FourCharCode id) {
  for (const TImageCommand& command : ImageCommandTable())
    if (command.id == id) return &command;
  return nullptr;
}

TImageCommandAction InstallImageCommand(platform::FourCharCode id, TImageCommandAction action) {
  for (TImageCommand& command : ImageCommandTable())
    if (command.id == id) {
      // After the swap the parameter holds the former action, which the caller can keep to call or
      // restore later. An empty result means either that the row had none or that the id is
      // unknown, in which case nothing was installed.
      std::swap(command.action, action);
      return action;
    }
  return {};
}

TImageCommandState ImageCommandState(const TImageCommand& command, TImageWindow& window) {
  // Must come before the rule is called, since the rules read the image without a test.
  if (command.rule == nullptr || window.Image() == nullptr) return {};
  TImageCommandState state = command.rule(window);
  // A rule can hold for a command nobody has implemented yet: 'conv' on an image that is not
  // complex stays disabled until its action is installed.
  if (!command.action) state.enabled = false;
  // Comes after the action test, so that an item disabled there loses its check mark as well.
  if (!state.enabled) state.checked = false;
  return state;
}

// Registers the same command id with the application. It needs no window, because the flag is a
// static member shared by all image windows, and the check mark uses the same inverted test as
// NewWindowChecked, so both always agree.
void InstallProcessInPlaceCommand() {
  // Checked while image commands open their results in new windows, as the image windows show it.
  InstallApplicationCommand(
      platform::FourChar("iplc"), [] { TImageWindow::mProcessInPlace = !TImageWindow::mProcessInPlace; }, {},
      [] { return !TImageWindow::mProcessInPlace; });
}
