// Writing data blocks as CIF text: a block's data_ line and its categories in the order they
// were added, each as name/value lines or a loop. Values are written as they were read, a
// number from its own digits (with the uncertainty it was given), a text quoted or as a text
// field, never altered; a text no CIF form can hold is refused. A file is written whole to a
// temporary file beside it and renamed over the old one, so a failed write keeps the old file.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cif/CifCodes.h"
#include "cif/CifFile.h"
#include "cif/FileIo.h"
#include "platform/FileReplace.h"
#include "platform/NumberText.h"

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

// Splits a number's text into its mantissa and exponent parts, without any uncertainty in
// parentheses.
void SplitNumberText(std::string_view text, std::string& mantissa, std::string& exponent) {
  std::string plain;
  size_t open = text.find('(');
  if (open == std::string_view::npos) {
    plain = text;
  } else {
    size_t close = text.find(')', open);
    plain = std::string(text.substr(0, open));
    if (close != std::string_view::npos) plain += text.substr(close + 1);
  }
  size_t e = plain.find_first_of("eE");
  mantissa = plain.substr(0, e);
  exponent = e == std::string::npos ? std::string() : plain.substr(e);
}

long DecimalsOf(const std::string& mantissa) {
  size_t point = mantissa.find('.');
  return point == std::string::npos ? 0 : static_cast<long>(mantissa.size() - point - 1);
}

// A non-negative decimal text as digits x 10^-scale; false for anything else.
bool DecimalDigits(std::string_view text, std::string& digits, long& scale) {
  std::string mantissa, exponent;
  SplitNumberText(text, mantissa, exponent);
  if (!mantissa.empty() && mantissa[0] == '+') mantissa.erase(0, 1);
  digits.clear();
  for (char c : mantissa)
    if (c >= '0' && c <= '9') digits += c;
    else if (c != '.') return false;
  if (digits.empty()) return false;
  long power = exponent.empty() ? 0 : std::strtol(exponent.c_str() + 1, nullptr, 10);
  if (power > 300 || power < -300) return false;
  scale = DecimalsOf(mantissa) - power;
  return true;
}

// A number with its standard uncertainty in the units of its last digit: 1.234 with 0.005 gives
// 1.234(5); where the uncertainty has more decimals than the number, the number gains zeros
// (1.2 with 0.005 gives 1.200(5)). Integers take the uncertainty rounded to whole units.
std::string NumberWithUncertainty(const std::string& number, int dataType, std::string_view esd) {
  std::string mantissa, exponent;
  SplitNumberText(number, mantissa, exponent);
  std::string digits;
  long scale = 0;
  if (!DecimalDigits(esd, digits, scale)) return number;
  long power = exponent.empty() ? 0 : std::strtol(exponent.c_str() + 1, nullptr, 10);
  long unit = DecimalsOf(mantissa) - power;  // the last digit counts 10^-unit
  long extra = scale - unit;                  // decimals the uncertainty has beyond the number
  while (extra > 0 && digits.size() > 1 && digits.back() == '0') {
    digits.pop_back();
    --extra;
  }
  if (extra > 0 && dataType == 3 && extra <= 30) {
    if (mantissa.find('.') == std::string::npos) mantissa += '.';
    mantissa.append(static_cast<size_t>(extra), '0');
  } else if (extra > 0) {
    double rounded =
        std::round(platform::ReadDouble(digits.c_str(), nullptr) / std::pow(10.0, static_cast<double>(extra)));
    digits = std::to_string(static_cast<long long>(std::max(rounded, 1.0)));
  } else if (extra < 0) {
    digits.append(static_cast<size_t>(-extra), '0');
  }
  size_t first = digits.find_first_not_of('0');
  digits = first == std::string::npos ? "0" : digits.substr(first);
  return mantissa + exponent + "(" + digits + ")";
}

std::string NumberWithoutUncertainty(const std::string& number) {
  std::string mantissa, exponent;
  SplitNumberText(number, mantissa, exponent);
  return mantissa + exponent;
}

// Comment lines: '#', tabs, and the text cut at its newlines and at 80 characters (before the
// last blank of a full segment when it has one).
void AppendCommentText(std::string& out, std::string_view text, int tabs) {
  size_t pos = 0;
  while (pos < text.size()) {
    size_t newline = text.find('\n', pos);
    size_t end = std::min(newline == std::string_view::npos ? text.size() : newline, pos + 80);
    bool atNewline = newline != std::string_view::npos && end == newline;
    std::string_view segment = text.substr(pos, end - pos);
    size_t next = atNewline ? end + 1 : end;
    if (!atNewline && segment.size() == 80 && end < text.size() && text[end] != ' ' &&
        text[end] != '\t' && text[end] != '\n') {
      size_t cut = segment.find_last_of(" \t\n");
      if (cut != std::string_view::npos) {
        segment = segment.substr(0, cut);
        next = pos + cut + 1;
      }
    }
    if (!segment.empty() && segment[0] == ' ') segment.remove_prefix(1);
    out += '#';
    out.append(static_cast<size_t>(tabs), '\t');
    out += segment;
    out += '\n';
    pos = next;
  }
}

void AppendCommentList(std::string& out, std::string_view heading,
                       const ReVarCifArray<CifString>& lines) {
  if (lines.Empty()) return;
  AppendCommentText(out, heading, 1);
  for (const CifString& line : lines) {
    bool indented = !line.Empty() && (line.Text()[0] == '\t' || line.Text()[0] == ' ');
    AppendCommentText(out, line.View(), indented ? 0 : 2);
  }
}

bool RelatedAs(const CifDataItem& item, const CifCategory& category, const char* code,
               const CifDataItem** target) {
  for (const CifRelatedItem& link : item._relatedItems) {
    if (link.itemIndex == -1 || !EqualNoCase(link.function_code.View(), code)) continue;
    if (target) {
      *target = link.itemIndex >= 0 && link.itemIndex < category.CountItems()
                    ? &category._items[static_cast<unsigned>(link.itemIndex)]
                    : nullptr;
    }
    return true;
  }
  return false;
}

// The item that holds an item's uncertainties (its associated_esd column), or null.
const CifDataItem* EsdColumnOf(const CifDataItem& item, const CifCategory& category) {
  const CifDataItem* esd = nullptr;
  RelatedAs(item, category, "associated_esd", &esd);
  return esd;
}

bool IsEsdColumn(const CifDataItem& item, const CifCategory& category) {
  return RelatedAs(item, category, "associated_value", nullptr);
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

  // How uncertainties are written: in parentheses from the esd columns (which are then left
  // out), or as columns of their own (separateEsd).
  bool separateEsd = false;
  bool aliasMode = false;
  const CifCategory* category = nullptr;

  // One entry; true when it ended its own line.
  bool Entry(const CifDataItem& item, int row, bool loop) {
    const CifItemValue* v =
        row < item.CountValues() ? &item._itemValues[static_cast<unsigned>(row)] : nullptr;
    // A vector or matrix entry is written as its elements, as many as the item has, in stored
    // order ('?' for an element it lacks), so that it reads back whole; a null or
    // not-applicable entry as that many '?' or '.'.
    if (v && v->IsMultiValued() && item.StructureNumValue() >= 2) {
      const ReVarCifArray<CifItemValue>* elements = v->Status() == 0 ? v->SubValues() : nullptr;
      const CifItemValue missing(item.DataType(), item.CaseSensitive() ? 1 : 0, v->Status() == 2 ? 2 : 1,
                                 nullptr);
      bool endedLine = false;
      for (unsigned k = 0; k < item.StructureNumValue(); ++k)
        endedLine = Value(item, elements && k < elements->Length() ? &(*elements)[k] : &missing, row,
                          loop, false);
      return endedLine;
    }
    return Value(item, v, row, loop, true);
  }

  // One value; the esd column is looked at when `withEsd`.
  bool Value(const CifDataItem& item, const CifItemValue* v, int row, bool loop, bool withEsd) {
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
      if (const CifDataItem* esd = withEsd && category ? EsdColumnOf(item, *category) : nullptr) {
        const CifItemValue* e =
            row < esd->CountValues() ? &esd->_itemValues[static_cast<unsigned>(row)] : nullptr;
        if (separateEsd)
          number = NumberWithoutUncertainty(number);
        else if (e && e->Status() == 0 && (e->DataType() == 2 || e->DataType() == 3))
          number = NumberWithUncertainty(number, item.DataType(),
                                         e->Text().Empty() ? NumberText(*e, e->DataType())
                                                           : std::string(e->Text().View()));
      }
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

// The dictionary's comments before a category: its description and each written item's
// description and examples.
void WriteCategoryComments(TCifWriter& w, CifCategory& category, CifDataBlock& dict,
                           const std::vector<std::pair<CifDataItem*, std::string>>& written) {
  auto lookup = [&](const char* name, const char* key, const char* attribute) {
    struct {
      CifCategory* category = nullptr;
      int key = -1, attribute = -1;
    } found;
    int c = dict.GetIndex(name);
    if (c < 0) return found;
    found.category = &dict.categories[static_cast<unsigned>(c)];
    found.key = found.category->GetIndex(key);
    found.attribute = found.category->GetIndex(attribute);
    return found;
  };
  auto categories = lookup("category", "id", "description");
  auto descriptions = lookup("item_description", "name", "description");
  auto examples = lookup("item_examples", "name", "case");
  w.out += "#" + std::string(75, '-') + "\n";
  AppendCommentText(w.out, "Category: " + std::string(category._name.View()), 1);
  ReVarCifArray<CifString> lines;
  if (categories.category) {
    categories.category->GetItemAttribute(category._name, categories.key, categories.attribute, &lines);
    AppendCommentList(w.out, "Category description: ", lines);
  }
  for (const auto& [item, name] : written) {
    w.out += "#\n";
    AppendCommentText(w.out, w.aliasMode ? std::string_view(name) : item->_keyword.View(), 1);
    if (descriptions.category) {
      descriptions.category->GetItemAttribute(item->Name(), descriptions.key, descriptions.attribute,
                                              &lines);
      AppendCommentList(w.out, "Item description: ", lines);
    }
    if (examples.category) {
      examples.category->GetItemAttribute(item->Name(), examples.key, examples.attribute, &lines);
      AppendCommentList(w.out, "Item examples: ", lines);
    }
  }
  w.out += "#\n";
}

void WriteCategoryText(TCifWriter& w, CifCategory& category, const CifString* dictName,
                       const CifString* dictVersion, CifDataBlock* dict, bool comments) {
  w.category = &category;
  std::vector<std::pair<CifDataItem*, std::string>> written;
  for (CifDataItem& item : category._items) {
    if (IsBookkeeping(item)) continue;
    bool esdColumn = IsEsdColumn(item, category);
    if (dictName) {
      CifAlias* alias = item.GetItemAliasName(dictName, dictVersion);
      if (!alias) {
        if (w.block && !esdColumn)
          w.block->ErrorMessage(2, -1, "No alias name found for item '" +
                                           std::string(item.Name().View()) + "'");
        continue;
      }
      written.emplace_back(&item, std::string(alias->alias_name.View()));
    } else {
      if (esdColumn && !w.separateEsd) continue;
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
  if (comments && dict) WriteCategoryComments(w, category, *dict, written);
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

// The text of the CIF at path with `text` appended, on a line of its own. Nothing, the reason
// printed, when a file is there that cannot be read whole, or whose text does not read as CIF to
// its end: the blocks appended to it would be lost in it, or it with them.
std::optional<std::string> AppendedCifText(const char* path, const std::string& text) {
  const auto refuse = [path](const std::string& why) {
    std::printf("The file %s cannot be appended to: it %s; it is left as it was\n", path, why.c_str());
    return std::nullopt;
  };
  std::string why;
  std::optional<std::string> content = TextWithAppended(path, text, &why);
  if (!content) return refuse(why);
  const std::size_t old = content->size() - text.size();
  if (old == 0) return content;
  CifFile check;
  check.useCache = false;
  if (check.ReadBuffer(std::string_view(*content).substr(0, old), path, nullptr, 0) != 1)
    return refuse("does not read as CIF to its end");
  if ((*content)[old - 1] != '\n') content->insert(old, 1, '\n');
  return content;
}

// Replaces (or, for appending, extends) the file in one step through the platform's save (the
// old file whole when anything fails).
int ReplaceCifFile(const char* path, const std::string& text, bool append) {
  const std::optional<std::string> content = append ? AppendedCifText(path, text) : text;
  if (!content) return cif::kCannotOpen;
  return platform::ReplaceFileContents(path, *content) ? 1 : cif::kCannotOpen;
}

bool ModeOk(char mode) { return mode == 'w' || mode == 'W' || mode == 'a' || mode == 'A'; }

}  // namespace

int CifDataBlock::WriteDataBlock(std::string& out, const CifString* targetDictionary,
                                 const CifString* targetVersion, int comments, int plainItems,
                                 CifDataBlock* dictionary) {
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
  w.aliasMode = dictName != nullptr;
  w.separateEsd = !dictName && plainItems != 0;
  for (CifCategory* c : order)
    WriteCategoryText(w, *c, dictName, dictVersion, dictionary, comments != 0);
  out += w.out;
  return w.failed ? cif::kBadDataType : 1;
}

int CifFile::WriteFile(const char* fileName, const char* outputPath, char mode,
                       const char* targetDictionary, const char* targetVersion, int comments,
                       int plainItems) {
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
    if (globalBlock.WriteDataBlock(global, d, v, 0, plainItems) != 1) result = cif::kBadDataType;
    // The global values stand without a data_ line of their own.
    text += global.substr(global.find('\n') + 1);
  }
  for (unsigned k = 0; k < dataBlocks.Length(); ++k) {
    CifDataBlock& block = dataBlocks[k];
    if (!fileName || block.fileName.View() != std::string_view(fileName)) continue;
    CifDataBlock* dictionary = block.dictionaryIndex >= 0 && block.dictionaryIndex < CountDataBlocks()
                                   ? &dataBlocks[static_cast<unsigned>(block.dictionaryIndex)]
                                   : nullptr;
    if (block.WriteDataBlock(text, d, v, comments, plainItems, dictionary) != 1)
      result = cif::kBadDataType;
  }
  if (result != 1) return result;
  return ReplaceCifFile(outputPath, text, mode == 'a' || mode == 'A');
}

int CifFile::WriteDataBlock(const char* outputPath, char mode, const char* blockName,
                            const char* targetDictionary, const char* targetVersion, int comments,
                            int plainItems) {
  if (!ModeOk(mode)) return cif::kBadMode;
  int k = GetIndex(blockName);
  if (k < 0) return cif::kNoDataBlock;
  if (!outputPath) return cif::kCannotOpen;
  CifString dictionary(targetDictionary ? targetDictionary : "", 1);
  CifString version(targetVersion ? targetVersion : "", 1);
  std::string text;
  CifDataBlock& block = dataBlocks[static_cast<unsigned>(k)];
  CifDataBlock* dictionaryBlock =
      block.dictionaryIndex >= 0 && block.dictionaryIndex < CountDataBlocks()
          ? &dataBlocks[static_cast<unsigned>(block.dictionaryIndex)]
          : nullptr;
  int result = block.WriteDataBlock(text, dictionary.Empty() ? nullptr : &dictionary,
                                    version.Empty() ? nullptr : &version, comments, plainItems,
                                    dictionaryBlock);
  if (result != 1) return result;
  return ReplaceCifFile(outputPath, text, mode == 'a' || mode == 'A');
}
