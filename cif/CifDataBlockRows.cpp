// Inserting rows and whole categories into a data block, merging blocks, and folding the rows
// of a dictionary block that repeat the same key.

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "cif/CifCodes.h"
#include "cif/CifDataBlock.h"
#include "cif/CifDictionaryIndex.h"

namespace {

// The null value that fills rows an insertion gives no value.
CifItemValue Placeholder() { return CifItemValue(1, 1, 1); }

// Statuses 1 and 2 are the two null kinds. A value whose status is above 2 still counts as usable,
// because it carries text of its own.
bool Usable(const CifItemValue& v) { return v.Status() != 1 && v.Status() != 2; }

// The column the reader adds to every category, holding the block's name.
bool IsBlockNameColumn(const CifDataItem& item) {
  return EqualNoCase(item._keyword.View(), "datablock_id");
}

// Pads a short item of a ragged category with null values up to rows.
void PadTo(CifDataItem& item, int rows) {
  while (item.CountValues() < rows) item.AppendItemValue(Placeholder());
}

// Removes the rows in which no item holds a usable value.
void RemoveEmptyRows(CifCategory& category) {
  // A row is kept as soon as one column has a usable value in it. Columns may be of different
  // lengths, so each is scanned only as far as it goes.
  int rows = category.CountRows();
  std::vector<char> keep(static_cast<size_t>(rows), 0);
  bool any = false;
  for (const CifDataItem& item : category._items)
    for (int r = 0; r < item.CountValues(); ++r)
      if (!keep[static_cast<size_t>(r)] && Usable(item._itemValues[static_cast<unsigned>(r)]))
        keep[static_cast<size_t>(r)] = 1;
  for (char k : keep) any = any || !k;
  if (!any) return;
  // Each column is compacted in place: kept values slide forward to out and the tail is cut off.
  // With keep = 1,0,1 the value of row 2 moves to row 1 and one entry is deleted. The test out !=
  // r avoids moving a value onto itself.
  for (CifDataItem& item : category._items) {
    ReVarCifArray<CifItemValue>& values = item._itemValues;
    unsigned out = 0;
    for (unsigned r = 0; r < values.Length(); ++r) {
      if (!keep[r]) continue;
      if (out != r) values[out] = std::move(values[r]);
      ++out;
    }
    values.DeleteAt(out, values.Length() - out);
  }
}

}  // namespace

// Decides whether a merge may go ahead and charges its cost to mergeBudget; a negative budget
// means no limit. oldRows is also an output: it is set to 0 to tell InsertRows that the incoming
// values join the one existing row. On refusal an error is recorded and the budget stays as it
// was.
bool CifDataBlock::PrepareMerge(const CifCategory& existing, const CifCategory& incoming,
                                int& oldRows, int newRows, int line) {
  long existingItems = existing._items.Length(), incomingItems = incoming._items.Length();
  auto refuse = [&]() {
    ErrorMessage(1, line, "Rows of category '" + std::string(existing._name.View()) +
                              "' not added: the category is repeated too often");
    return false;
  };
  if (mergeBudget >= 0 && existingItems + incomingItems > mergeBudget) return refuse();
  long shared = 0, sharedData = 0;
  for (const CifDataItem& item : incoming._items)
    if (existing.GetIndex(item._keyword.Text()) >= 0) {
      ++shared;
      if (!IsBlockNameColumn(item)) ++sharedData;
    }
  // Name/value pairs of one category that another category interrupts are one row: the
  // columns that are new join the existing row instead of starting a row of their own.
  if (oldRows == 1 && newRows == 1 && sharedData == 0) oldRows = 0;
  // The cost counts the items on both sides plus the nulls the merge has to write. With 3 existing
  // items, 4 incoming, 2 shared, 10 old rows and 1 new row it is 3 + 4 + 2*10 + 1*1 = 28. It is
  // computed after oldRows may have become 0, since a joined row needs no padding.
  long cost = existingItems + incomingItems + (incomingItems - shared) * oldRows +
              (oldRows > 0 ? (existingItems - shared) * newRows : 0);
  if (mergeBudget < 0) return true;
  if (cost > mergeBudget) return refuse();
  mergeBudget -= cost;
  return true;
}

// Puts one value into one column; keeping the other columns of the row in step is left to the
// caller. The value is changed in place, both by the check and by the default below. A status
// above 2 on the value is returned in preference to the column's own result, though the value has
// been inserted by then.
int CifDataBlock::InsertItemValue(CifDataBlock* dictionary, CifItemValue* value, int category,
                                  int item, int row, int verify, int line) {
  if (category < 0 || category >= CountCategories()) return cif::kNoCategory;
  CifCategory& c = categories[static_cast<unsigned>(category)];
  if (item < 0 || item >= c.CountItems()) return cif::kNoItem;
  if (!value) return cif::kRowOutOfRange;
  CifDataItem& column = c._items[static_cast<unsigned>(item)];
  if (verify) VerifyItemValue(dictionary, value, category, item, line);
  // A line of -1, which Merge passes, makes a null value take the column's default. This comes
  // after the check, so the default itself is not verified here. A default that is null hands over
  // its status and no text.
  if (line == -1 && !Usable(*value) && column._nameAttribute._defaultValue) {
    const CifItemValue& d = *column._nameAttribute._defaultValue;
    if (d.Status() == 1 || d.Status() == 2)
      value->UpdateItemValue(static_cast<unsigned>(value->DataType()), static_cast<int>(d.Status()),
                             nullptr);
    else
      value->UpdateItemValue(static_cast<unsigned>(value->DataType()), 0, d.Text().View());
  }
  int result = column.InsertItemValue(row, value);
  if (result == cif::kRowOutOfRange) return result;
  return value->Status() > 2 ? static_cast<int>(value->Status()) : result;
}

int CifDataBlock::InsertItemValue(CifDataBlock* dictionary, CifItemValue* value,
                                  const CifString& category, const CifString& item, int row,
                                  int verify, int line) {
  int c = GetIndex(category.Text());
  if (c < 0) return cif::kNoCategory;
  int i = categories[static_cast<unsigned>(c)].GetIndex(item.Text());
  if (i < 0) return cif::kNoItem;
  return InsertItemValue(dictionary, value, c, i, row, verify, line);
}

// Adds a category's rows to the block, either merged into the category of that name or as a new
// category at its sorted place. With takeOver the contents are moved out and the source is
// emptied, except when PrepareMerge refuses; then the source keeps its items.
void CifDataBlock::InsertRows(CifDataBlock* dictionary, CifCategory* category, int verify,
                              int line, bool takeOver) {
  if (!category || category->CountItems() == 0) return;
  int p = GetInsertIndex(category->_name.Text());
  bool same = p < CountCategories() &&
              CompareNoCase(category->_name, categories[static_cast<unsigned>(p)]._name) == 0;
  // Both sides are checked against the key list of the category already in the block, before any
  // row is added.
  if (same && this != dictionary) {
    ReVarCifArray<CifString> keys = categories[static_cast<unsigned>(p)]._keys;
    category->CheckKeys(category, &keys, this, line);
    category->CheckKeys(&categories[static_cast<unsigned>(p)], &keys, this, line);
  }
  if (same) {
    CifCategory& existing = categories[static_cast<unsigned>(p)];
    // Both row counts are taken before the loop, because the loop adds columns to existing and,
    // with takeOver, moves items out of the incoming category.
    int oldRows = existing.CountItems() > 0 ? existing.CountRows() : 0;
    int newRows = category->CountRows();
    if (!PrepareMerge(existing, *category, oldRows, newRows, line)) return;
    // One flag per existing column, set when the incoming category supplies it. Columns added
    // below push a flag too, so the indexes stay aligned with _items.
    std::vector<char> marked(existing._items.Length(), 0);
    for (CifDataItem& incoming : category->_items) {
      int u = existing.GetIndex(incoming._keyword.Text());
      if (u < 0) {
        if (takeOver)
          existing._items.Add(std::move(incoming));
        else
          existing._items.Add(incoming);
        ReVarCifArray<CifItemValue>& values = existing._items.Last()._itemValues;
        // A column new to the category gets a null for each old row in front of its values. With 3
        // old rows and 2 incoming values it ends up with 5 entries, the first 3 null.
        std::vector<CifItemValue> placeholders(static_cast<size_t>(oldRows), Placeholder());
        values.InsertNAt(0, placeholders.data(), static_cast<unsigned>(oldRows));
        marked.push_back(1);
        continue;
      }
      marked[static_cast<size_t>(u)] = 1;
      // Joining one row: the block name is in the row already.
      if (oldRows == 0 && IsBlockNameColumn(incoming)) continue;
      // Without this padding a short column would refuse the insertion, as a row beyond the
      // column's current length is out of range.
      PadTo(existing._items[static_cast<unsigned>(u)], oldRows);
      // Checked here with the column's definitions looked up once, then inserted unchecked.
      std::optional<CifColumnCheck> check;
      if (verify && dictionary) check = ColumnCheck(dictionary, p, u);
      for (int v = 0; v < incoming.CountValues(); ++v) {
        // Checking and inserting can both alter the value, so they work on a copy and the incoming
        // category keeps its own.
        CifItemValue value = incoming._itemValues[static_cast<unsigned>(v)];
        if (check) VerifyItemValue(dictionary, *check, &value, p, u, line);
        InsertItemValue(dictionary, &value, p, u, oldRows + v, 0, line);
      }
    }
    // Columns the incoming rows do not mention get a null for each new row, so that they stay as
    // long as the others. When line is -1, InsertItemValue turns these nulls into the column's
    // default, if it has one.
    if (newRows > 0 && oldRows > 0)
      for (unsigned u = 0; u < marked.size(); ++u) {
        if (marked[u]) continue;
        PadTo(existing._items[u], oldRows);
        for (int r = 0; r < newRows; ++r) {
          CifItemValue placeholder = Placeholder();
          InsertItemValue(dictionary, &placeholder, p, static_cast<int>(u), oldRows + r, verify,
                          line);
        }
      }
    if (takeOver) category->DeleteElement();
    return;
  }
  // The count before insertion records the order of arrival, while p is the sorted position: a
  // third category gets order 2 even if it is placed at 0.
  category->_order = CountCategories();
  if (this != dictionary && dictionary) {
    if (auto keys = dictionary->BuildCategoryKeys(category->_name.Text())) {
      category->_keys = *keys;
      category->CheckKeys(category, &category->_keys, this, line);
    }
  }
  if (takeOver) {
    categories.InsertMovedAt(static_cast<unsigned>(p), category, 1);
    category->DeleteElement();
  } else {
    categories.InsertNAt(static_cast<unsigned>(p), category, 1);
  }
  NoteCategoryAppended(p);
  // Links refer to categories by position, and the insertion shifts those from p on, so lists that
  // were already built are built again.
  if (mLinksBuilt && dictionary) BuildParentsChildrenLinkList(dictionary);
  if (verify) {
    const CifCategory& inserted = categories[static_cast<unsigned>(p)];
    for (unsigned u = 0; u < inserted._items.Length(); ++u)
      VerifyColumn(dictionary, p, static_cast<int>(u), line);
  }
}

void CifDataBlock::InsertRowsFromFile(CifDataBlock* dictionary, int verify, int line,
                                      long frameOffset, CifCategory* category,
                                      const CifString* blockName,
                                      const CifString* categoryFrameName,
                                      const CifString* itemFrameName, bool takeOver) {
  if (!category) return;
  // Must run before the columns below are added; their values would make otherwise empty rows look
  // filled.
  RemoveEmptyRows(*category);
  if (category->CountItems() == 0 || category->CountRows() == 0) return;
  auto addFrameItem = [&](const char* keyword, const CifString& text) {
    if (this == dictionary)
      category->AddDataItem(this, keyword, text);
    else
      category->AddImplicitItem(dictionary, this, keyword, text, line);
  };
  if (itemFrameName) addFrameItem("temp.name", *itemFrameName);
  if (categoryFrameName) addFrameItem("temp.category_id", *categoryFrameName);
  // The name is left out if the category already has such a column, or if it is the datablock
  // category with an id of its own.
  if (blockName) {
    bool named = category->GetIndex("datablock_id") >= 0 ||
                 (EqualNoCase(category->_name.View(), "datablock") && category->GetIndex("id") >= 0);
    if (!named) category->AddDataItem(dictionary, "datablock_id", *blockName);
  }
  if (EqualNoCase(category->_name.View(), "category") || EqualNoCase(category->_name.View(), "item"))
    category->AddDataItem(dictionary, "file_offset", frameOffset);
  InsertRows(dictionary, category, verify, line, takeOver);
}

// Appends the other block's content to this one. Nothing happens for a null block, for the block
// itself, or for one that uses a different dictionary index.
void CifDataBlock::Merge(CifDataBlock* dictionary, CifDataBlock* other) {
  if (!other || other == this || other->dictionaryIndex != dictionaryIndex) return;
  for (CifCategory& category : other->categories) InsertRows(dictionary, &category, 0, -1);
  // Must be read before the constructs are appended, since it is the offset for the copied
  // records. With 5 constructs here, an incoming index 2 becomes 7; -1 means no construct and
  // stays.
  int constructCount = static_cast<int>(constructs.Length());
  for (const CifNameAttribute& record : other->nameAttributes.records) {
    CifNameAttribute copy(record);
    if (copy._constructIndex != -1) copy._constructIndex += constructCount;
    nameAttributes.Insert(copy);
  }
  for (const CifString& s : other->constructs) constructs.Add(s);
  if ((mLinksBuilt || other->mLinksBuilt) && dictionary) BuildParentsChildrenLinkList(dictionary);
  for (const CifString& s : other->errors) errors.Add(s);
  for (const CifString& s : other->warnings) warnings.Add(s);
}

// Keeps the first row for each key and folds later ones into it. Key texts are compared without
// regard to case, and every pair of rows is compared, so the time grows with the square of the row
// count.
void CifDataBlock::DeleteDuplicateRows() {
  if (verbose) {
    std::printf("Deleting duplicate rows \n");
    std::fflush(stdout);
  }
  for (CifCategory& category : categories) {
    if (category._keys.Empty()) continue;
    std::vector<unsigned> keyColumns;
    for (const CifString& key : category._keys)
      for (unsigned u = 0; u < category._items.Length(); ++u)
        if (Compare(category._items[u]._keyword, key) == 0) keyColumns.push_back(u);
    // Keys that name no item cannot tell rows apart; such a category is left as it is.
    if (keyColumns.empty()) continue;
    auto textAt = [&](unsigned u, int row) -> const CifString* {
      CifDataItem& item = category._items[u];
      return row < item.CountValues() ? &item._itemValues[static_cast<unsigned>(row)].Text()
                                      : nullptr;
    };
    // Two missing entries match each other, but a missing entry does not match a present one.
    auto sameText = [&](unsigned u, int i, int j) {
      const CifString* a = textAt(u, i);
      const CifString* b = textAt(u, j);
      if (!a || !b) return !a && !b;
      return CompareNoCase(*a, *b) == 0;
    };
    bool keysOnly = category._items.Length() == category._keys.Length();
    for (int i = 0; i < category.CountRows(); ++i) {
      // j advances only when nothing was deleted, because after a deletion the next row has slid
      // into place j.
      for (int j = i + 1; j < category.CountRows();) {
        bool duplicate = true;
        for (unsigned u : keyColumns) duplicate = duplicate && sameText(u, i, j);
        if (!duplicate) {
          ++j;
          continue;
        }
        for (CifDataItem& item : category._items) {
          // As i is below j, this test covers both accesses that follow.
          if (j >= item.CountValues()) continue;
          CifItemValue& a = item._itemValues[static_cast<unsigned>(i)];
          CifItemValue& b = item._itemValues[static_cast<unsigned>(j)];
          if (keysOnly && !EqualNoCase(item._keyword.View(), "datablock_id") &&
              !EqualNoCase(item._keyword.View(), "file_offset") &&
              !EqualNoCase(item._keyword.View(), "id") && CompareNoCase(a.Text(), b.Text()) != 0 &&
              a.Status() == 0 && b.Status() == 0)
            ErrorMessage(1, -1, "Key item '" + std::string(item.Name().View()) +
                                    "' has duplicated value '" + std::string(b.Text().View()) +
                                    "'");
          // The kept row takes over a value it lacks: if row i is null and row j holds text, the
          // text survives. If both have one, that of row i stays.
          if (a.Status() != 0 && b.Status() == 0) a = b;
          item.DeleteItemValue(j);
        }
      }
    }
  }
}
