/*
 * Builds the panels through which files are named and turns the user's answer into a path, a type
 * and a creator. The format panels share ChooseFormatFileWithOptions, which lists the entries,
 * maps the chosen index back to an entry and rewrites the extension to match. The image export
 * panel also remembers its choice in two globals, which decide the format it opens on next time.
 * The Options button comes from functions installed at run time, asked once when the panel is
 * built and again when the button is pressed.
 */
#include "app/ui/FilePanels.h"
#include "platform/AsciiCase.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "app/ui/TPrintFileDiffOptionsDialog.h"
#include "image/TImage.h"
#include "numeric/TArray.h"
#include "platform/ui/ModalQuestions.h"

using platform::FourChar;

// Type and creator change together, and only when ChooseImageFileName returns a choice. At the
// start TEXT opens the export panel on its last entry.
platform::FourCharCode gFileTypeToSave = FourChar("TEXT");
platform::FourCharCode gFileCreator = FourChar("ttxt");
TPrintFileOptions gPrintFileOptionRec;

namespace {

// The order must stay that of the formats, because the panel answers with an index into them;
// Patterns keeps the same order.
std::vector<std::string> Names(const std::vector<TFileFormatEntry>& formats) {
  std::vector<std::string> names;
  names.reserve(formats.size());
  for (const auto& entry : formats) names.push_back(entry.name);
  return names;
}

// The file names each entry's type is saved under, for the panel's listing: "*.tif *.tiff".
std::vector<std::string> Patterns(const std::vector<TFileFormatEntry>& formats) {
  std::vector<std::string> patterns;
  patterns.reserve(formats.size());
  for (const auto& entry : formats) {
    const std::optional<std::string> extension = PanelExtensionForType(entry.type);
    // A type without an extension lists every file, so the pattern list stays as long as the name
    // list.
    patterns.push_back(!extension ? "*" : *extension == ".tif" ? "*.tif *.tiff" : "*" + *extension);
  }
  return patterns;
}

// Checks lead and continuation bytes. The pair C3 A9 passes as one two-byte character, while a
// lone E9 announces three bytes and fails.
bool IsValidUtf8(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    const int length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xe ? 3 : (c >> 3) == 0x1e ? 4 : 0;
    // The length test comes before the continuation bytes are read, so a character cut off at the
    // end is refused without reading past the text.
    if (length == 0 || i + static_cast<std::size_t>(length) > text.size()) return false;
    for (int k = 1; k < length; ++k)
      if ((static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]) & 0xc0) != 0x80) return false;
    i += static_cast<std::size_t>(length);
  }
  return true;
}

struct TFileKind {
  std::string name, patterns;
};

// The kind of file the general save panel names, from the type the caller writes and the name
// it proposes: the panel lists the files of that kind. Nothing where neither tells.
std::optional<TFileKind> SaveKind(platform::FourCharCode type, const std::string& name) {
  // The type is asked first and the name only when the type does not tell, so a PICT is listed as
  // SVG whatever its proposed name.
  if (type == FourChar("PICT")) return TFileKind{"SVG picture", "*.svg"};
  if (type == FourChar("MRC ")) return TFileKind{"MRC file", "*.mrc"};
  const std::string lower = platform::AsciiLower(name);
  const auto endsWith = [&lower](std::string_view ending) {
    // The name must be longer than the ending: a bare .cif has no kind, while A.CIF has one
    // because the name was lowered first.
    return lower.size() > ending.size() && lower.compare(lower.size() - ending.size(), ending.size(), ending) == 0;
  };
  if (endsWith(".at")) return TFileKind{"Structure file", "*.at"};
  if (endsWith(".lay")) return TFileKind{"Layered structure file", "*.lay"};
  if (endsWith(".cif")) return TFileKind{"CIF file", "*.cif"};
  return std::nullopt;
}

}  // namespace

const std::vector<TFileFormatEntry>& ImageSaveFormats() {
  // The order matters: the first entry is the fallback when a panel is asked for a type the list
  // does not hold. Each type has the same creator as in the export list, though the order and one
  // of the names differ there.
  static const std::vector<TFileFormatEntry> formats{
      {FourChar("GCCD"), FourChar("TIFF"), "Floating Point TIFF"},
      {FourChar("8BIM"), FourChar("TF16"), "16 Bit Grayscale TIFF"},
      {FourChar("8BIM"), FourChar("TIF8"), "8 Bit TIFF"},
      {FourChar("QRVS"), FourChar("MAL "), "MAL Input File"},
      {FourChar("IMOD"), FourChar("MRC "), "MRC File"},
      {FourChar("QRVS"), FourChar("BIN "), "Binary"},
      {FourChar("ttxt"), FourChar("TEXT"), "ASCII"}};
  return formats;
}

const std::vector<TFileFormatEntry>& ImageExportFormats() {
  static const std::vector<TFileFormatEntry> formats{
      {FourChar("QRVS"), FourChar("BIN "), "Binary"},
      {FourChar("8BIM"), FourChar("TIF8"), "8 Bit TIFF"},
      {FourChar("8BIM"), FourChar("TF16"), "16 Bit Grayscale TIFF"},
      {FourChar("GCCD"), FourChar("TIFF"), "Floating Point TIFF"},
      {FourChar("QRVS"), FourChar("MAL "), "Focal Series Reconstruction Input File(s)"},
      {FourChar("IMOD"), FourChar("MRC "), "MRC File"},
      {FourChar("ttxt"), FourChar("TEXT"), "ASCII"}};
  return formats;
}

const std::vector<TFileFormatEntry>& DiffractionPatternFormats() {
  static const std::vector<TFileFormatEntry> formats{{FourChar("ttxt"), FourChar("TEXT"), "ASCII"}};
  return formats;
}

std::optional<std::string> PanelExtensionForType(platform::FourCharCode type) {
  switch (type) {
    case FourChar("BIN "): return ".bin";
    case FourChar("MAL "): return ".dat";
    case FourChar("MRC "): return ".mrc";
    case FourChar("TEXT"): return ".txt";
    case FourChar("TIFF"):
    case FourChar("TF16"):
    case FourChar("TIF8"):
    case FourChar("TF32"): return ".tif";
    default: return std::nullopt;
  }
}

std::string RewriteExtension(const std::string& name, platform::FourCharCode type) {
  const std::optional<std::string> extension = PanelExtensionForType(type);
  if (!extension) return name;
  // Without a dot rfind gives npos, and min turns that into the whole name. Only the last dot
  // counts, so scan.1.tif saved as binary becomes scan.1.bin.
  std::string stem = name.substr(0, std::min(name.rfind('.'), name.size()));
  // Only the stem is tested, so invalid bytes in the dropped extension do no harm.
  if (!IsValidUtf8(stem)) stem = "untitled";
  return stem + *extension;
}

std::optional<std::filesystem::path> ChooseSaveFile(const std::string& prompt, const std::string& defaultName,
                                                    platform::FourCharCode type, platform::FourCharCode) {
  platform::TSavePanel panel;
  panel.prompt = prompt;
  panel.defaultName = defaultName;
  // Without a kind the panel's format and pattern lists stay empty. Unlike the format panels, this
  // one returns the chosen path with its name unchanged.
  if (const std::optional<TFileKind> kind = SaveKind(type, defaultName)) {
    panel.formats = {kind->name};
    panel.patterns = {kind->patterns};
  }
  const std::optional<platform::TSaveChoice> choice = platform::ChooseSaveFile(panel);
  if (!choice) return std::nullopt;
  return choice->file;
}

std::optional<std::filesystem::path> ChooseOpenFile(const std::string& prompt) {
  platform::TOpenPanel panel;
  panel.prompt = prompt;
  return platform::ChooseOpenFile(panel);
}

bool IsPictureFileName(const std::string& name) {
  for (const char* ending : {".pct", ".pict", ".svg"})
    if (platform::AsciiLower(name).find(ending) != std::string::npos) return true;
  return false;
}

std::optional<std::filesystem::path> ChooseOpenPICTFile(const std::filesystem::path& folder) {
  platform::TOpenPanel panel;
  panel.prompt = "Open Picture";
  panel.folder = folder;
  panel.nameFilters = {"Pictures (*.svg *.pct *.PCT *.pict *.PICT)"};
  auto file = platform::ChooseOpenFile(panel);
  // A chosen file that fails the name test gives nothing, the same result as Cancel.
  if (file && !IsPictureFileName(file->filename().string())) return std::nullopt;
  return file;
}

namespace {

TExportPanelOptions& ExportPanelOptions() {
  static TExportPanelOptions options;
  return options;
}

// The Options button of an export panel, when the results palette offers one now.
std::function<void()> ExportOptionsButton() {
  const TExportPanelOptions& options = ExportPanelOptions();
  // Both the function itself and its answer are tested, since calling an empty std::function would
  // throw.
  if (!options.offered || !options.offered()) return {};
  return [] {
    // The options are looked up again at the press, so the dialog follows what is installed and
    // shown then, not what held when the panel opened. An unset exitWaves counts as false.
    const TExportPanelOptions& now = ExportPanelOptions();
    SetPrintFileOptions(now.exitWaves && now.exitWaves());
  };
}

std::optional<TFormatChoice> ChooseFormatFileWithOptions(const std::string& prompt, const std::string& defaultName,
                                                         const std::vector<TFileFormatEntry>& formats,
                                                         platform::FourCharCode initialType,
                                                         std::function<void()> options) {
  platform::TSavePanel panel;
  panel.options = std::move(options);
  panel.prompt = prompt;
  panel.defaultName = defaultName;
  panel.formats = Names(formats);
  panel.patterns = Patterns(formats);
  const auto initial = std::find_if(formats.begin(), formats.end(),
                                    [&](const auto& entry) { return entry.type == initialType; });
  // An initial type not in the list opens the panel on entry 0.
  panel.format = initial == formats.end() ? 0 : static_cast<int>(initial - formats.begin());
  const std::optional<platform::TSaveChoice> choice = platform::ChooseSaveFile(panel);
  // An empty list must leave here, because the clamp below would get an upper bound of -1, under
  // its lower one.
  if (!choice || formats.empty()) return std::nullopt;
  const TFileFormatEntry& entry =
      formats[static_cast<std::size_t>(std::clamp<int>(choice->format, 0, static_cast<int>(formats.size()) - 1))];
  TFormatChoice result;
  result.type = entry.type;
  result.creator = entry.creator;
  // The chosen entry decides the extension whatever the user typed: wave.txt with the MRC entry is
  // returned as wave.mrc in the same folder.
  result.file = choice->file.parent_path() / RewriteExtension(choice->file.filename().string(), entry.type);
  return result;
}

}  // namespace

TExportPanelOptions InstallExportPanelOptions(TExportPanelOptions options) {
  // After the swap the parameter holds the previous options, which are then returned.
  std::swap(ExportPanelOptions(), options);
  return options;
}

std::optional<TFormatChoice> ChooseFormatFile(const std::string& prompt, const std::string& defaultName,
                                              const std::vector<TFileFormatEntry>& formats,
                                              platform::FourCharCode initialType) {
  return ChooseFormatFileWithOptions(prompt, defaultName, formats, initialType, {});
}

std::optional<TFormatChoice> ChooseImageFileName(const std::string& defaultName) {
  auto choice = ChooseFormatFileWithOptions("Save Image As", defaultName, ImageExportFormats(), gFileTypeToSave,
                                            ExportOptionsButton());
  // Cancel leaves both globals as they were, so the next panel opens on the last confirmed format.
  if (choice) {
    gFileTypeToSave = choice->type;
    gFileCreator = choice->creator;
  }
  return choice;
}

std::optional<TFormatChoice> ChooseDiffractionPatternFileName() {
  // The list has a single entry, and the remembered export type is neither read nor changed here.
  return ChooseFormatFileWithOptions("Save Diffraction Pattern", "DiffractionPattern", DiffractionPatternFormats(),
                                     FourChar("TEXT"), ExportOptionsButton());
}

platform::FourCharCode InitialImageSaveType(const TImage& image) {
  // Names without .tif are settled before the data is touched; for the others mData must be set.
  if (platform::AsciiLower(image.mName).find(".tif") == std::string::npos) return FourChar("TIFF");
  const float maximum = image.mData->Max();
  if (maximum > 200 && maximum < 256) return FourChar("TIF8");
  // Both ranges are open, so a maximum of exactly 256 fits neither and gives floating point. A
  // maximum of 4095 gives TF16, which opens the save panel on its second entry.
  if (maximum > 256 && maximum < 65536) return FourChar("TF16");
  return FourChar("TIFF");
}

std::optional<TFormatChoice> ChooseImageSaveFile(const TImage& image) {
  const std::string& name = image.mName;
  const std::size_t dot = name.rfind('.');
  // A name without a dot is proposed as it stands and gets its extension after the panel, from the
  // chosen entry.
  const std::string defaultName = dot == std::string::npos ? name : name.substr(0, dot) + ".tif";
  return ChooseFormatFile("Save Image", defaultName, ImageSaveFormats(), InitialImageSaveType(image));
}

std::string SaveAsDefaultName(const std::string& name, platform::FourCharCode type) {
  // The whole name is tested here, not just its stem, so one invalid byte anywhere gives untitled.
  std::string stem = name.empty() || !IsValidUtf8(name) ? std::string("untitled") : name;
  const std::optional<std::string> extension = PanelExtensionForType(type);
  if (!extension) return stem;
  // A name that still ends in a file's extension of ours (an image saved once under its whole file
  // name) gives it up; any other text after a "." belongs to the name ("df -50.5 nm").
  const std::size_t dot = stem.rfind('.');
  // A dot in first place is no extension, so erasing cannot leave an empty stem.
  if (dot != std::string::npos && dot > 0) {
    // The ending is a copy, so the loop can go on after the erase, and at most one extension is
    // removed. For TIFF, foo.MRC becomes foo.tif, while df -50.5 nm has the ending .5 nm and
    // becomes df -50.5 nm.tif.
    const std::string ending = platform::AsciiLower(stem.substr(dot));
    for (const char* known : {".tif", ".tiff", ".mrc", ".dat", ".bin", ".txt"})
      if (ending == known) stem.erase(dot);
  }
  return stem + *extension;
}

std::optional<TFormatChoice> ChooseImageSaveAsFile(const TImage& image, platform::FourCharCode proposedType) {
  return ChooseFormatFile("Save Image As", SaveAsDefaultName(image.mName, proposedType), ImageSaveFormats(),
                          proposedType);
}

int PeakFileKind(platform::FourCharCode creator) {
  switch (creator) {
    case FourChar("QRVS"): return 2;
    case FourChar("GCCD"): return 3;
    // Every other creator, ttxt among them, counts as text.
    default: return 1;
  }
}
