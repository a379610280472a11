// Writing data blocks as CIF text: a block's data_ line and its categories in the order they
// were added, each as name/value lines or a loop. Values are written as they were read, a
// number from its own digits (with the uncertainty it was given), a text quoted or as a text
// field, never altered; a text no CIF form can hold is refused. A file is written whole to a
// temporary file beside it and renamed over the old one, so a failed write keeps the old file.

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

#include "cif/CifCodes.h"
#include "cif/CifFile.h"

namespace {

bool IsBookkeeping(const CifDataItem& item) {
  return item._keyword.View() == "datablock_id" || item._keyword.View() == "file_offset";
}

// The column of the end of text: the display width of its last line (tab stops every 8).
size_t CurrentColumn(const std::string& text) {
  size_t start = text.rfind('\n');
  start = start == std::string::npos ? 0 : start + 1;
  size_t column = 0;
  for (size_t k = start; k < text.size(); ++k) column = text[k] == '\t' ? (column / 8 + 1) * 8 : column + 1;
  return column;
}

// A number written from its own digits; one set in memory has no text and is written in its
// shortest form that reads back to the same number.
std::string NumberText(const CifItemValue& v, int dataType) {
  if (!v.Text().Empty()) return std::string(v.Text().View());
  char buffer[64];
  std::to_chars_result r = dataType == 2 ? std::to_chars(buffer, buffer + sizeof buffer, v.IntegerValue())
                                         : std::to_chars(buffer, buffer + sizeof buffer, v.RealValue());
  return std::string(buffer, r.ptr);
}

struct TCifWriter {
  std::string out;
  CifDataBlock* block = nullptr;
  bool failed = false;

  void Refuse(const std::string& itemName, std::string_view text) {
    failed = true;
    if (block)
      block->ErrorMessage(1, -1, "Value '" + std::string(text.substr(0, 40)) + "' of item '" +
                                     itemName + "' holds a line that begins with ';' and cannot be written");
  }

  // Writes a text value; true when it was written as a text field (which ends its own line).
  bool Text(std::string_view text, const std::string& itemName) {
    bool needsField = text.size() >= 79 || text.find_first_of("\n'\"") != std::string_view::npos;
    if (!needsField) {
      if (CurrentColumn(out) + text.size() + 2 >= 80 && CurrentColumn(out) > 0) out += '\n';
      out += '\'';
      out += text;
      out += "'  ";
      return false;
    }
    // Inside a text field only a line that begins with ';' cannot stand: it would end the
    // field. Such a value is refused rather than altered.
    if ((!text.empty() && text[0] == ';') || text.find("\n;") != std::string_view::npos) {
      Refuse(itemName, text);
      out += " ?  ";
      return false;
    }
    if (!out.empty() && out.back() != '\n') out += '\n';
    out += ";\n";
    out += text;
    out += "\n;\n";
    return true;
  }

  // One entry; true when it ended its own line.
  bool Entry(const CifDataItem& item, int row, bool loop) {
    const CifItemValue* v =
        row < item.CountValues() ? &item._itemValues[static_cast<unsigned>(row)] : nullptr;
    unsigned status = v ? v->Status() : 1u;
    if (status == 2 || (v && status == 1) || !v || (status != 0 && status != cif::kBadDataType &&
                                                   v->Text().Empty())) {
      out += loop ? "  " : " ";
      out += status == 2 ? '.' : '?';
      if (loop) out += "  ";
      return false;
    }
    // A marked value keeps its text: it is written as read.
    std::string text(v->Text().View());
    bool numeric = (item.DataType() == 2 || item.DataType() == 3) && v->DataType() == item.DataType() &&
                   status == 0;
    if (numeric) {
      std::string number = NumberText(*v, item.DataType());
      if (!loop) out += ' ';
      if (CurrentColumn(out) + number.size() > 79) out += '\n';
      out += number;
      if (loop) out += "  ";
      return false;
    }
    if (!loop) out += ' ';
    return Text(text, std::string(item.Name().View()));
  }
};

void WriteCategoryText(TCifWriter& w, CifCategory& category, const CifString* dictName,
                       const CifString* dictVersion) {
  std::vector<std::pair<CifDataItem*, std::string>> written;
  for (CifDataItem& item : category._items) {
    if (IsBookkeeping(item)) continue;
    if (dictName) {
      CifAlias* alias = item.GetItemAliasName(dictName, dictVersion);
      if (!alias) {
        if (w.block)
          w.block->ErrorMessage(2, -1, "No alias name found for item '" +
                                           std::string(item.Name().View()) + "'");
        continue;
      }
      written.emplace_back(&item, std::string(alias->alias_name.View()));
    } else {
      // The name as the category and keyword spell it (the full name is kept lower-cased).
      written.emplace_back(&item, "_" + std::string(category._name.View()) + "." +
                                      std::string(item._keyword.View()));
    }
  }
  if (written.empty()) {
    std::string message = "No alias name found in category '" + std::string(category._name.View()) + "' for items";
    for (unsigned k = 0; k < category._items.Length(); ++k)
      message += std::string(k ? ", " : "") + " '" + std::string(category._items[k]._keyword.View()) + "'";
    if (w.block) w.block->ErrorMessage(2, -1, message);
    return;
  }
  int rows = 0;
  for (auto& [item, name] : written) rows = std::max(rows, item->CountValues());
  if (rows < 2) {
    for (auto& [item, name] : written) {
      w.out += name;
      w.out += "\t  ";
      if (!w.Entry(*item, 0, false)) w.out += '\n';
    }
  } else {
    w.out += "loop_\n";
    for (auto& [item, name] : written) {
      w.out += name;
      w.out += '\n';
    }
    for (int r = 0; r < rows; ++r) {
      bool ended = false;
      for (auto& [item, name] : written) ended = w.Entry(*item, r, true);
      if (!ended) w.out += '\n';
    }
  }
  w.out += "#\n";
}

// Replaces (or, for appending, extends) the file in one step; the old file stays whole when
// anything fails.
int WriteWholeFile(const char* path, const std::string& text, bool append) {
  std::filesystem::path target(path);
  std::string content;
  if (append) {
    std::ifstream in(target, std::ios::binary);
    if (in) content.assign(std::istreambuf_iterator<char>(in), {});
  }
  content += text;
  std::filesystem::path folder = target.parent_path().empty() ? "." : target.parent_path();
  std::string pattern = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  int fd = mkstemp(name.data());
  if (fd < 0) return cif::kCannotOpen;
  size_t done = 0;
  while (done < content.size()) {
    ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  bool ok = done == content.size() && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  std::error_code error;
  if (ok) {
    std::filesystem::perms mode = std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                  std::filesystem::perms::group_read | std::filesystem::perms::others_read;
    if (std::filesystem::exists(target, error))
      mode = std::filesystem::status(target, error).permissions();
    std::filesystem::permissions(name.data(), mode, error);
    std::filesystem::rename(name.data(), target, error);
    ok = !error;
  }
  if (!ok) {
    std::filesystem::remove(name.data(), error);
    return cif::kCannotOpen;
  }
  return 1;
}

bool ModeOk(char mode) { return mode == 'w' || mode == 'W' || mode == 'a' || mode == 'A'; }

}  // namespace

int CifDataBlock::WriteDataBlock(std::string& out, const CifString* targetDictionary,
                                 const CifString* targetVersion) {
  if (verbose) {
    std::printf("Please be patient, writing datablock %s\n", datablockName.Text());
    std::fflush(stdout);
  }
  TCifWriter w;
  w.block = this;
  w.out = "data_" + std::string(datablockName.View()) + "\n";
  // Categories in the order they were added; equal order numbers keep their sorted order.
  std::vector<CifCategory*> order;
  for (CifCategory& c : categories) order.push_back(&c);
  std::stable_sort(order.begin(), order.end(),
                   [](const CifCategory* a, const CifCategory* b) { return a->_order < b->_order; });
  bool ownDictionary =
      targetDictionary && CompareNoCase(dictionaryName, *targetDictionary) == 0 &&
      (targetVersion ? CompareNoCase(dictionaryVersion, *targetVersion) == 0 : dictionaryVersion.Empty());
  const CifString* dictName = ownDictionary ? nullptr : targetDictionary;
  const CifString* dictVersion = ownDictionary ? nullptr : targetVersion;
  for (CifCategory* c : order) WriteCategoryText(w, *c, dictName, dictVersion);
  out += w.out;
  return w.failed ? cif::kBadDataType : 1;
}

int CifFile::WriteFile(const char* fileName, const char* outputPath, char mode,
                       const char* targetDictionary, const char* targetVersion) {
  if (!ModeOk(mode)) return cif::kBadMode;
  if (!outputPath) return cif::kCannotOpen;
  CifString dictionary(targetDictionary ? targetDictionary : "", 1);
  CifString version(targetVersion ? targetVersion : "", 1);
  const CifString* d = dictionary.Empty() ? nullptr : &dictionary;
  const CifString* v = version.Empty() ? nullptr : &version;
  std::string text;
  int result = 1;
  if (globalBlock.CountCategories() > 0) {
    text += "global_\n";
    std::string global;
    if (globalBlock.WriteDataBlock(global, d, v) != 1) result = cif::kBadDataType;
    // The global values stand without a data_ line of their own.
    text += global.substr(global.find('\n') + 1);
  }
  for (CifDataBlock& block : dataBlocks) {
    if (!fileName || block.fileName.View() != std::string_view(fileName)) continue;
    if (block.WriteDataBlock(text, d, v) != 1) result = cif::kBadDataType;
  }
  if (result != 1) return result;
  return WriteWholeFile(outputPath, text, mode == 'a' || mode == 'A');
}

int CifFile::WriteDataBlock(const char* outputPath, char mode, const char* blockName,
                            const char* targetDictionary, const char* targetVersion) {
  if (!ModeOk(mode)) return cif::kBadMode;
  int k = GetIndex(blockName);
  if (k < 0) return cif::kNoDataBlock;
  if (!outputPath) return cif::kCannotOpen;
  CifString dictionary(targetDictionary ? targetDictionary : "", 1);
  CifString version(targetVersion ? targetVersion : "", 1);
  std::string text;
  int result = dataBlocks[static_cast<unsigned>(k)].WriteDataBlock(
      text, dictionary.Empty() ? nullptr : &dictionary, version.Empty() ? nullptr : &version);
  if (result != 1) return result;
  return WriteWholeFile(outputPath, text, mode == 'a' || mode == 'A');
}
