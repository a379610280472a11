/*
 * Cuts a text held in memory into CIF tokens and gathers the name/value pairs of one category or
 * one loop into a CifCategory. Both category readers pull tokens through GetNextCifToken, which
 * leaves its result in tokenCode, mToken and valueStatus and moves inMemoryOffset and currLineNo
 * past what it read. GiveBack makes the next call serve the same token again, for a reader that
 * wanted a value and met something else. Syntax problems are recorded in the block and reading
 * carries on with the next token.
 */
#include "cif/CifFileIo.h"
#include "cif/CifCharacters.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <unordered_set>

#include "cif/CifCategory.h"
#include "cif/CifDataBlock.h"

namespace {


bool StartsNoCase(std::string_view text, std::string_view word) {
  return text.size() >= word.size() && EqualNoCase(text.substr(0, word.size()), word);
}

// The category part of an item name: without one leading '_', cut at the first '.'.
std::string_view CategoryOf(std::string_view name) {
  // "_cell.length_a" gives "cell". Without a '.', find returns npos and the whole rest of the name
  // is the category.
  if (!name.empty() && name[0] == '_') name.remove_prefix(1);
  return name.substr(0, name.find('.'));
}

std::string Lower(std::string s) {
  // The cast to unsigned char matters: tolower is undefined for negative char values other than
  // EOF.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The full names of a category's items, lower-cased, so that a category of many items is
// checked for duplicates in constant time per name.
std::unordered_set<std::string> NamesOf(const CifCategory& category) {
  std::unordered_set<std::string> names;
  for (const CifDataItem& item : category._items)
    names.insert(Lower(std::string(item.Name().View())));
  return names;
}

}  // namespace

// Walks the list once, with mNextDiagnostic remembering the place between calls. It stops at the
// first finding on a later line, so it relies on the list being in line order. Without a block
// nothing is consumed, and the findings wait for a later call.
void CifFileIo::FlushTextDiagnostics(CifDataBlock* block) {
  if (!block) return;
  while (mNextDiagnostic < mDiagnostics.size() &&
         (tokenCode == TokenEnd || mDiagnostics[mNextDiagnostic].line <= currLineNo)) {
    const CifTextDiagnostic& d = mDiagnostics[mNextDiagnostic++];
    block->ErrorMessage(d.type, d.line, d.message);
  }
}

int CifFileIo::GetNextCifToken(CifDataBlock* block, CifDataBlock* dictionary) {
  // The token's text, code and value status are all still in place, so only the flag has to be
  // cleared. There is room for one token only.
  if (mGivenBack) {
    mGivenBack = false;
    return tokenCode;
  }
  // Cleared for each new token, so that a '?' or '.' read before does not mark the next value as
  // null.
  valueStatus = 0;
  mToken = {};
  const std::string& t = *text;
  size_t n = t.size();
  size_t pos = static_cast<size_t>(inMemoryOffset);
  while (pos < n) {
    char c = t[pos];
    if (c == ' ' || c == '\t') {
      ++pos;
    } else if (c == '\n') {
      ++pos;
      ++currLineNo;
    } else if (c == '#') {
      // Stops on the line end, not after it, so that the branch above counts the line.
      size_t eol = t.find('\n', pos);
      pos = eol == std::string::npos ? n : eol;
    } else {
      break;
    }
  }
  mTokenStart = static_cast<long>(pos);
  // ReadQuoted and ReadTextField start from this offset, so it must point at the opening character
  // before they are called.
  inMemoryOffset = static_cast<long>(pos);
  if (pos >= n) {
    // Findings at the end of the text name its last line, not the empty one after a final
    // line end.
    currLineNo = std::max(1, totalLineNo + (n > 0 && t[n - 1] == '\n' ? 0 : 1));
    // Set before the flush, which releases all remaining findings only when it sees TokenEnd.
    tokenCode = TokenEnd;
    FlushTextDiagnostics(block);
    return tokenCode;
  }
  char c = t[pos];
  if (c == '\'' || c == '"') {
    ReadQuoted(block);
  } else if (c == ';') {
    ReadTextField(block);
  } else {
    size_t end = pos + 1;
    while (end < n && !cif::IsBlankCharacter(t[end])) ++end;
    mToken = std::string_view(t.data() + pos, end - pos);
    inMemoryOffset = static_cast<long>(end);
    if (c == '_') {
      tokenCode = TokenItemName;
      if (dictionary) {
        // The spelling in the text is kept here, because the category readers store it as the
        // item's alias when it differs from the dictionary's name.
        nameAsRead.Assign(mToken);
        CifString full(1, 1);
        dictionary->GetItemNameFromAlias(&nameAsRead, &full);
        if (!full.Empty()) {
          // The name is copied because full ends with this block while mToken must outlive the
          // call. The view then holds until mScratch is next written.
          mScratch.assign(full.View());
          mToken = mScratch;
        }
      }
    } else {
      ClassifyBare(block);
    }
  }
  // Done after the token is read, so that findings on the lines a quoted value or text field ran
  // over are included.
  FlushTextDiagnostics(block);
  return tokenCode;
}

// Reserved words are matched as prefixes in any case, so "DATA_1abc" is a data block token. The
// first letter is tested before the longer comparison, and whatever matches nothing stays a value.
void CifFileIo::ClassifyBare(CifDataBlock* block) {
  tokenCode = TokenValue;
  char c = static_cast<char>(std::tolower(static_cast<unsigned char>(mToken[0])));
  if (c == 'g' && StartsNoCase(mToken, "global_")) {
    tokenCode = TokenGlobal;
  } else if (c == 'd' && StartsNoCase(mToken, "data_")) {
    tokenCode = TokenDataBlock;
    // Repeated categories are looked for within one data block or save frame, so the set starts
    // empty at each one.
    categoriesInFile.clear();
  } else if (c == 's' && StartsNoCase(mToken, "save_")) {
    categoriesInFile.clear();
    bool hasDot = mToken.find('.') != std::string_view::npos;
    if (inSaveFrame) {
      // Five characters is a bare "save_", which closes the open frame. A longer word opens one:
      // "save_cell" is a category frame, while "save__cell.length_a" has a '.' and is an item
      // frame.
      if (mToken.size() == 5) {
        inSaveFrame = 0;
        tokenCode = TokenSaveEnd;
      } else {
        // The frame before was never closed. The error is recorded and the new frame's token is
        // still returned, so reading goes on with the frame state left open.
        SetSyntaxError(block, "Reserved word 'save_' missing");
        tokenCode = hasDot ? TokenSaveItem : TokenSaveCategory;
      }
    } else if (mToken.size() == 5) {
      SetSyntaxError(block, "Reserved word 'save' redundent");
      tokenCode = TokenSaveEnd;
    } else {
      inSaveFrame = 1;
      // Counted from 1: a frame at the very start of the text has offset 1.
      saveFrameOffset = mTokenStart + 1;
      tokenCode = hasDot ? TokenSaveItem : TokenSaveCategory;
    }
  } else if (c == 'i' && StartsNoCase(mToken, "include_")) {
    tokenCode = TokenInclude;
  } else if (c == 'l' && StartsNoCase(mToken, "loop_")) {
    tokenCode = TokenLoop;
  } else if (mToken.size() == 1 && mToken[0] == '?') {
    // Only bare marks get here. A quoted '?' is read by ReadQuoted, keeps status 0 and is an
    // ordinary text.
    valueStatus = 1;
  } else if (mToken.size() == 1 && mToken[0] == '.') {
    valueStatus = 2;
  }
}

void CifFileIo::ReadQuoted(CifDataBlock* block) {
  const std::string& t = *text;
  size_t n = t.size();
  size_t i = static_cast<size_t>(inMemoryOffset);
  char q = t[i++];
  int openLine = currLineNo;
  mScratch.clear();
  bool matched = false;
  for (;;) {
    if (i >= n) break;
    char c = t[i];
    // A quoted value cannot run over a line end. What was gathered so far becomes the value, and
    // matched stays false.
    if (c == '\n') {
      ++i;
      ++currLineNo;
      break;
    }
    ++i;
    mScratch += c;
    if (c != q) continue;
    if (i >= n) {
      // A closing quote at the very end of the text closes the value.
      mScratch.pop_back();
      matched = true;
      break;
    }
    char next = t[i];
    // A quote closes the value only when a blank follows, so 'a dog's life' keeps its inner quote.
    // In 'a'' the first inner quote is followed by another, which is looked at in its turn and
    // closes the value, giving a'.
    if (cif::IsBlankCharacter(next)) {
      // mScratch already ends with the quote itself, so the character before it is at size - 2.
      bool escaped = mScratch.size() >= 2 && mScratch[mScratch.size() - 2] == '\\';
      ++i;
      if (next == '\n') ++currLineNo;
      if (!escaped) {
        mScratch.pop_back();
        matched = true;
        break;
      }
    } else if (next != q) {
      mScratch += next;
      ++i;
    }
  }
  inMemoryOffset = static_cast<long>(i);
  // An unmatched quote is reported at its own line.
  if (!matched && block) block->ErrorMessage(1, openLine, q == '\'' ? "Unmatched '" : "Unmatched \"");
  // Taken only when mScratch is complete, since appending to it could move its storage and leave
  // the view dangling.
  mToken = mScratch;
  tokenCode = TokenValue;
}

void CifFileIo::ReadTextField(CifDataBlock* block) {
  const std::string& t = *text;
  size_t n = t.size();
  size_t pos = static_cast<size_t>(inMemoryOffset);
  size_t start = pos + 1;
  int openLine = currLineNo;
  // The search starts right after the opening ';', so an empty field, ";" with "\n;" directly
  // behind it, closes at once with an empty value.
  size_t close = t.find("\n;", start);
  size_t end = close == std::string::npos ? n : close;
  size_t next = close == std::string::npos ? n : close + 2;
  // A line end straight after the opening ';' is not part of the value, nor is the one before the
  // closing ';'. With "abc" alone on the line between the two, the value is just "abc".
  if (start < end && t[start] == '\n') ++start;
  mToken = std::string_view(t.data() + start, end > start ? end - start : 0);
  if (next < n && cif::IsBlankCharacter(t[next])) ++next;
  // The token is taken in one piece, so its line ends are counted afterwards, including a line end
  // skipped behind the closing ';'.
  currLineNo += static_cast<int>(std::count(t.begin() + static_cast<long>(pos),
                                            t.begin() + static_cast<long>(next), '\n'));
  inMemoryOffset = static_cast<long>(next);
  tokenCode = TokenValue;
  // The rest of the text has become the value. The error names the line where the field opened,
  // and the whole file is marked as failed.
  if (close == std::string::npos) {
    if (block) block->ErrorMessage(1, openLine, "Unterminated text field");
    mFailed = true;
  }
}

void CifFileIo::SetSyntaxError(CifDataBlock* block, std::string_view message) {
  if (block) block->ErrorMessage(1, currLineNo, message);
}

int CifFileIo::CheckRepeatedCategoryInFile(std::string_view itemName, CifDataBlock* block) {
  std::string_view category = CategoryOf(itemName);
  std::string key(category);
  for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // The key is lower-cased, so "_cell.a" and "_CELL.b" meet in one entry, while the message shows
  // the spelling that was read. Both category readers ignore the result: a repeat is reported and
  // its items are still read.
  if (!categoriesInFile.insert(std::move(key)).second) {
    SetSyntaxError(block, "Repeated category '" + std::string(category) + "' at item name '" +
                              std::string(itemName) + "'");
    return 0;
  }
  return 1;
}

// Like strcmp, 0 means a match, but only the start of the token is compared. A null or empty word
// matches every token.
int CifFileIo::CompareToken(const char* word) const {
  std::string_view w = word ? word : "";
  if (w.empty()) return 0;
  return StartsNoCase(mToken, w) ? 0 : 1;
}

// Expects the first item name to be the current token already. Takes names as long as they belong
// to that name's category, and leaves the first token that does not as the current one.
void CifFileIo::GetCifNonLoopedValue(CifDataBlock* dictionary, CifDataBlock* block,
                                     CifCategory* category) {
  std::string first(mToken);
  category->SetCategoryName(first.c_str());
  std::string catName(category->_name.View());
  std::unordered_set<std::string> names = NamesOf(*category);
  bool checkedRepeat = false;
  while (tokenCode == TokenItemName) {
    std::string name(mToken);
    std::string_view body = std::string_view(name).substr(1);
    bool belongs = StartsNoCase(body, catName) &&
                   (body.size() == catName.size() || body[catName.size()] == '.');
    if (!belongs) break;
    // The 2 stands for the leading '_' and the '.', so the name must have at least one character
    // of item part: "_cell.a" has 7 characters against 4 + 2.
    if (!checkedRepeat && name.size() > catName.size() + 2) {
      CheckRepeatedCategoryInFile(name, block);
      checkedRepeat = true;
    }
    std::string itemPart, alias;
    std::string asRead = dictionary ? std::string(nameAsRead.View()) : std::string();
    if (name.size() > catName.size() + 2 && body[catName.size()] == '.') {
      itemPart = std::string(body.substr(catName.size() + 1));
      if (dictionary && !EqualNoCase(asRead, name)) alias = asRead;
    } else {
      // A name with no item part is kept whole: "_symmetry" in category symmetry becomes
      // "_symmetry._symmetry".
      itemPart = name;
      alias = asRead;
    }
    std::string fullName = "_";
    fullName.append(catName).append(".").append(itemPart);
    fullName = Lower(std::move(fullName));
    if (!names.insert(fullName).second) {
      SetSyntaxError(block, "Duplicate item names");
      // Steps over the duplicate's value. If no value follows, the token just read is already the
      // one the loop must look at.
      if (GetNextCifToken(block, dictionary) == TokenValue) GetNextCifToken(block, dictionary);
      continue;
    }
    CifDataItem item;
    item.SetKeyword(catName.c_str(), itemPart.c_str(), alias.c_str());
    // Comes before any value is read, because the item's type and element count decide below how
    // its values are stored. A block that serves as its own dictionary is not asked.
    if (dictionary && dictionary != block) dictionary->GetItemInfo(&item);
    category->_items.Add(std::move(item));
    CifDataItem& stored = category->_items.Last();
    // A vector or matrix item takes as many values as it has elements, as in a loop.
    if (stored.StructureNumValue() >= 2) {
      const unsigned type = static_cast<unsigned>(stored.DataType());
      CifItemValue entry(static_cast<int>(type), static_cast<int>(stored.StructureNumValue()), 1);
      entry.SetStatusMark(0);
      for (unsigned got = 0; got < stored.StructureNumValue(); ++got) {
        if (GetNextCifToken(block, dictionary) != TokenValue) {
          SetSyntaxError(block, "Item value expected");
          // The token that broke off the entry is served again by the call after the loop, so a
          // following item name is not lost.
          GiveBack();
          break;
        }
        CifItemValue element;
        if (valueStatus == 1 || valueStatus == 2)
          element.UpdateItemValue(type, valueStatus, nullptr);
        else
          element.UpdateItemValue(type, 0, mToken);
        entry.SubValues()->Add(std::move(element));
      }
      stored.AppendItemValue(std::move(entry));
      GetNextCifToken(block, dictionary);
      continue;
    }
    CifItemValue value;
    if (GetNextCifToken(block, dictionary) == TokenValue) {
      if (valueStatus == 1 || valueStatus == 2)
        value.UpdateItemValue(static_cast<unsigned>(stored.DataType()), valueStatus, nullptr);
      else
        value.UpdateItemValue(static_cast<unsigned>(stored.DataType()), 0, mToken);
    } else {
      SetSyntaxError(block, "Item value expected");
      // A name without a value gets a null. In "_a.x _a.y 5", x becomes null and y still gets 5.
      value.UpdateItemValue(static_cast<unsigned>(stored.DataType()), 1, nullptr);
      GiveBack();
    }
    stored.AppendItemValue(std::move(value));
    GetNextCifToken(block, dictionary);
  }
}

// Fills a broken-off last row from column from onwards, so that the columns keep equal lengths.
// Dropped columns, marked -1, have no item to fill.
void CifFileIo::AppendNullValues(CifCategory* category, const std::vector<int>& slots,
                                 size_t from) {
  for (size_t j = from; j < slots.size(); ++j) {
    if (slots[j] < 0) continue;
    CifDataItem& item = category->_items[static_cast<unsigned>(slots[j])];
    item.AppendItemValue(CifItemValue(item.DataType(), static_cast<int>(item.StructureNumValue()), 1));
  }
}

// Expects the loop_ word as the current token. Reads all names first, then deals the values out
// row by row until a token comes that is not a value.
void CifFileIo::GetCifLoopedValue(CifDataBlock* dictionary, CifDataBlock* block,
                                  CifCategory* category) {
  if (GetNextCifToken(block, dictionary) != TokenItemName) {
    SetSyntaxError(block, "Item name expected");
    return;
  }
  // One entry for each name in the loop: its index in _items, or -1 for a name that was refused.
  // Refused names keep their place, since their values still stand in every row and must be
  // skipped to keep the others aligned.
  std::vector<int> slots;
  std::string catName(category->_name.View());
  std::unordered_set<std::string> names = NamesOf(*category);
  // Stays true until a name with an item part has set the category.
  bool settingName = true;
  while (tokenCode == TokenItemName) {
    std::string name(mToken);
    std::string asRead = dictionary ? std::string(nameAsRead.View()) : std::string();
    if (settingName) {
      category->SetCategoryName(name.c_str());
      catName.assign(category->_name.View());
      if (name.size() > catName.size() + 2) {
        settingName = false;
        CheckRepeatedCategoryInFile(name, block);
      }
    }
    std::string_view body = std::string_view(name).substr(1);
    bool belongs = body.size() > catName.size() + 1 && StartsNoCase(body, catName) &&
                   body[catName.size()] == '.';
    if (names.count(Lower(name))) {
      SetSyntaxError(block, "Duplicate item names");
      slots.push_back(-1);
    } else if (!belongs) {
      std::string message = "Item name '";
      message.append(name).append("' is not in the same category group '").append(catName).append("'");
      SetSyntaxError(block, message);
      slots.push_back(-1);
    } else {
      std::string itemPart(body.substr(catName.size() + 1));
      std::string alias = dictionary && !EqualNoCase(asRead, name) ? asRead : std::string();
      CifDataItem item;
      item.SetKeyword(catName.c_str(), itemPart.c_str(), alias.c_str());
      if (dictionary && dictionary != block) dictionary->GetItemInfo(&item);
      names.insert(Lower(std::string(item.Name().View())));
      category->_items.Add(std::move(item));
      slots.push_back(static_cast<int>(category->_items.Length()) - 1);
    }
    GetNextCifToken(block, dictionary);
  }
  if (tokenCode == TokenEnd) SetSyntaxError(block, "Item value expected");

  struct TColumn {
    CifDataItem* item;
    unsigned type;
    unsigned count;
  };
  std::vector<TColumn> columns;
  // Pointers are taken only now that all items are added, since adding could move them.
  for (int slot : slots) {
    if (slot < 0) {
      columns.push_back({nullptr, 1, 1});
      continue;
    }
    CifDataItem& item = category->_items[static_cast<unsigned>(slot)];
    columns.push_back({&item, static_cast<unsigned>(item.DataType()),
                       std::max(1u, item.StructureNumValue())});
  }
  auto setValue = [&](CifItemValue& value, unsigned type) {
    if (valueStatus == 1 || valueStatus == 2)
      value.UpdateItemValue(type, valueStatus, nullptr);
    else
      value.UpdateItemValue(type, 0, mToken);
  };
  // The token that ended the names is the first value.
  GiveBack();
  size_t endColumn = 0;
  for (bool more = !columns.empty(); more;) {
    for (size_t j = 0; j < columns.size(); ++j) {
      TColumn& column = columns[j];
      if (GetNextCifToken(block, dictionary) != TokenValue) {
        endColumn = j;
        more = false;
        break;
      }
      if (!column.item) continue;
      if (column.count == 1) {
        CifItemValue value;
        setValue(value, column.type);
        column.item->AppendItemValue(std::move(value));
        continue;
      }
      CifItemValue entry(static_cast<int>(column.type), static_cast<int>(column.count), 1);
      entry.SetStatusMark(0);
      unsigned got = 0;
      for (; got < column.count; ++got) {
        // The first element was already fetched by the row loop, so only the later ones read a
        // token.
        if (got > 0 && GetNextCifToken(block, dictionary) != TokenValue) break;
        CifItemValue sub;
        setValue(sub, column.type);
        entry.SubValues()->Add(std::move(sub));
      }
      column.item->AppendItemValue(std::move(entry));
      if (got < column.count) {
        // The short entry is kept as it is, and filling with nulls begins at the column after it.
        endColumn = j + 1;
        more = false;
        break;
      }
    }
  }
  // 0 means the values ended on a row boundary. With three columns and four values, the second row
  // stops at column 1, so columns 1 and 2 each get a null.
  if (endColumn != 0) {
    SetSyntaxError(block, "Number of item values does not match number of item names");
    AppendNullValues(category, slots, endColumn);
  }
}
