#pragma once
// One block of a CIF file: a data block (data_<name>) or a dictionary block of DDL2 form. It holds
// the block's categories in ascending order of name compared without regard to case, the
// attribute table and the value-type constructs derived from the dictionary, and the
// diagnostics recorded while it was read, checked or edited.

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "cif/CifArray.h"
#include "cif/CifCategory.h"
#include "cif/CifCategoryIndex.h"
#include "cif/CifNameAttributes.h"
#include "cif/CifString.h"

class CifCacheReader;
class CifFileIo;
class CifJoin;
struct CifColumnCheck;
struct CifDictionaryIndex;

class CifDataBlock {
public:
  CifDataBlock() = default;
  CifDataBlock(const CifDataBlock& other) { Copy(other); }
  CifDataBlock(CifDataBlock&&) noexcept = default;
  CifDataBlock& operator=(const CifDataBlock& other) {
    if (this != &other) Copy(other);
    return *this;
  }
  CifDataBlock& operator=(CifDataBlock&&) noexcept = default;

  CifDataBlock& Copy(const CifDataBlock& other);
  void DeleteElement();
  void SetDatablockName(const char* name);

  // Diagnostics: type 1 errors, 2 warnings; line -1 when the finding has no source line.
  void ErrorMessage(int type, int line, std::string_view message);

  // Where a category of that name is or would be placed: its place in name order, or, while a
  // text is read, its place in reading order (the end for a new name).
  int GetInsertIndex(const char* categoryName) const;
  int GetIndex(const char* categoryName) const;
  int CountCategories() const { return static_cast<int>(categories.Length()); }
  std::unique_ptr<CifCategoryIndex> GetTableIndex(const char* itemName) const;
  std::unique_ptr<CifCategoryIndex> GetTableIndex(const char* categoryName,
                                                  const char* itemName) const;
  ReVarCifArray<CifItemValue>* GetColumnItemValues(int category, int item);
  ReVarCifArray<CifItemValue>* GetColumnItemValues(const CifString& categoryName,
                                                   const CifString& itemName);
  // The dictionary's full name of an item name or alias, in result; result unchanged when the
  // attribute table knows neither.
  CifString* GetItemNameFromAlias(const CifString* name, CifString* result) const;
  CifItemValue* GetItemDefaultValue(const CifString& itemName);

  // Appends the block as CIF text to out; 1, or 10004 when a value could not be written (the
  // reason is in the errors). Items go under their aliases for a target dictionary, else under
  // their names with uncertainties in parentheses from their esd columns, or (plainItems) with
  // the esd columns written as items of their own. comments: the dictionary's descriptions
  // before each category.
  int WriteDataBlock(std::string& out, const CifString* targetDictionary,
                     const CifString* targetVersion, int comments = 0, int plainItems = 0,
                     CifDataBlock* dictionary = nullptr);

  // The cross product of the query's tables, restricted to the selected columns and those its
  // conditions name (all columns when it selects none), as a new category the caller owns;
  // null when the query has no table or names one the block lacks. Join then keeps the rows
  // that satisfy the conditions.
  std::unique_ptr<CifCategory> JoinTable(CifJoin* join) const;
  std::unique_ptr<CifCategory> Join(CifJoin* join) const;
  // One block record of the parsed-file cache; the reader gives false on any flaw.
  void PermanentWrite(FILE* f) const;
  bool PermanentRead(CifCacheReader& r);
  void MarkLinksBuilt(bool built) { mLinksBuilt = built; }
  void FreeExtra();
  void Print() const;
  void PrintDetails() const;
  void PrintTable() const;

  // Reading (the current token of io starts the block).
  void ReadDatablock(CifFileIo* io, CifDataBlock* globalBlock, CifDataBlock* dictionary,
                     int validate);
  void RefineDataBlock(CifDataBlock* dictionary, int validate);
  const CifString* GetDictionaryTitle();
  const CifString* GetDictionaryVersion();
  CifCategory* AddCategory(CifDataBlock* dictionary, const char* categoryName);
  int AddRow(int categoryIndex);
  CifDataItem* AddDataItem(CifDataBlock* dictionary, int categoryIndex, const char* itemName);

  // Dictionary services. Called on a dictionary block: fills an item's dictionary attributes
  // from the attribute table (nothing when the table does not know the item); gives the key
  // items of a category (none when the dictionary names none).
  int GetItemInfo(CifDataItem* item) const;
  std::unique_ptr<ReVarCifArray<CifString>> BuildCategoryKeys(const char* categoryName);
  // Checks a value against the dictionary's definition of its item; marks and reports failures.
  // 1 when it passed, 0 when a check failed (the value is then marked), else the result of the
  // check that stopped the others (1001 found in some parents only; 10052, 10053 bad indexes).
  int VerifyItemValue(CifDataBlock* dictionary, CifItemValue* value, int category, int item,
                      int line);
  // The same for many values of one column, with what the dictionary says of the column
  // looked up once (ColumnCheck). VerifyColumn checks every value of the column.
  CifColumnCheck ColumnCheck(CifDataBlock* dictionary, int category, int item);
  int VerifyItemValue(CifDataBlock* dictionary, CifColumnCheck& check, CifItemValue* value,
                      int category, int item, int line);
  void VerifyColumn(CifDataBlock* dictionary, int category, int item, int line);
  int ItemValueConstructCheck(CifDataBlock* dictionary, CifColumnCheck& check,
                              CifItemValue* value, int category, int item, int line);
  int ItemValueInParents(const CifItemValue* value, int category, int item);
  int ItemValueInEnumerationList(const CifColumnCheck& check, const CifItemValue* value,
                                 int category, int item, int line);
  int ItemValueInItemRange(const CifColumnCheck& check, double number, int category, int item,
                           int line);
  // After reading (afterReading 1) the parent relations and the defaults; on demand (0) the
  // category keys too.
  void CheckDataBlock(CifDataBlock* dictionary, int afterReading);
  // A dictionary read against itself: its save frames' temporary key columns become the real
  // key columns or go.
  void CheckIdAndItemColumns(CifDataBlock* dictionary);

  // Dictionary definitions, called on the dictionary block.
  void BuildItemTypeListConstruct();
  void BuildNameAttributes();
  void GetDDLItemInfo(CifDataBlock* dictionary, int validate);
  int GetIdOrItemKeyword(const CifString& categoryName, const char* hiddenKeyword,
                         CifString* result);
  int GetMandatoryCode(const CifString& itemName, CifItemValue** result);
  // The ancestors (parents, their parents, ...) or descendants of an item from item_linked, in
  // depth-first order; null when there are none. A cycle is followed once round.
  std::unique_ptr<ReVarCifArray<CifString>> GetParentsName(const CifString& itemName);
  std::unique_ptr<ReVarCifArray<CifString>> GetChildrenName(const CifString& itemName);
  // The indexed ancestors of an item (lower-cased names), kept by the dictionary block.
  const std::vector<std::string>& AncestorsOf(std::string_view itemName);
  // The dictionary's lookup tables, built once the dictionary is refined.
  CifDictionaryIndex& DictionaryIndex();

  // Relations of a block's items, from its dictionary.
  void BuildParentsChildrenLinkList(CifDataBlock* dictionary);
  void CheckParentsChildrenRelation();
  // Dependent links, related links, and the uncertainty columns of numbers written with their
  // uncertainty in parentheses ("1.234(5)" gives 0.005 in the item's associated_esd column).
  void BuildDependentItems(CifDataBlock* dictionary);
  void BuildRelatedItems(CifDataBlock* dictionary);
  // Called on a dictionary block: where the definition of an item (a name with '.') or of a
  // category begins in the dictionary's text, or -1.
  int GetItemFileOffset(const char* name) const;
  // Whether a usable value equal to value stands in the item (a null or not-applicable value
  // counts as present; another data type as absent).
  bool ItemValueExist(const CifItemValue& value, int category, int item, int exceptRow = -1);

  // Value editing with a cascade to the child items that hold the old value: mode 0 none, 1
  // marks them 10007, 2 nulls (delete) or replaces (update) them in turn. A deleted value
  // becomes null in its row. Results: 1 (delete) or the stored value's status (update);
  // 10051 to 10053 for bad indexes; 10004 for a value not of the item's type; 10007 when
  // child values held the old value (the change is made all the same).
  int DeleteItemValue(int category, int item, int row, int mode);
  int DeleteItemValue(const CifString& category, const CifString& item, int row, int mode);
  int CheckChildrenItemValueBeforeDelete(int category, int item, int row, int mode);
  int UpdateItemValue(CifDataBlock* dictionary, CifItemValue* value, int category, int item,
                      int row, int mode);
  int UpdateItemValue(CifDataBlock* dictionary, CifItemValue* value, const CifString& category,
                      const CifString& item, int row, int mode);

  // Row editing.
  int InsertItemValue(CifDataBlock* dictionary, CifItemValue* value, int category, int item,
                      int row, int verify, int line);
  int InsertItemValue(CifDataBlock* dictionary, CifItemValue* value, const CifString& category,
                      const CifString& item, int row, int verify, int line);
  // Adds the rows of category to the category of that name, or the category itself at its
  // sorted place. With takeOver the category's columns are moved in rather than copied, and the
  // caller's object is left empty.
  void InsertRows(CifDataBlock* dictionary, CifCategory* category, int verify, int line,
                  bool takeOver = false);
  void InsertRowsFromFile(CifDataBlock* dictionary, int verify, int line, long frameOffset,
                          CifCategory* category, const CifString* blockName,
                          const CifString* categoryFrameName, const CifString* itemFrameName,
                          bool takeOver = false);
  void Merge(CifDataBlock* dictionary, CifDataBlock* other);
  void DeleteDuplicateRows();

  int verbose = 0;
  int dictionaryIndex = -1;
  // Whether the block was checked against its dictionary when it was read (1) or not (0).
  int validated = 0;
  long fileOffset = 0;
  CifString datablockName{1, 1};
  CifString dictionaryName{1, 1};
  CifString dictionaryVersion{1, 1};
  CifString fileName{1, 1};
  CifNameAttributes nameAttributes;
  ReVarCifArray<CifString> constructs;
  ReVarCifArray<CifString> errors;
  ReVarCifArray<CifString> warnings;
  ReVarCifArray<CifCategory> categories;
  // While a text is read: how much work the merging of repeated categories may still do (items
  // visited and null values added, about two per byte of text), so that a small text that
  // repeats a category again and again cannot take the time and memory of a large one.
  // Negative: no limit.
  long mergeBudget = -1;

private:
  // While a text is read, new categories are appended and found through this index of their
  // lower-cased names; they are sorted by name once the text is read (SortReadCategories).
  // Inserting each at its sorted place would move all the categories after it every time.
  std::unique_ptr<std::unordered_map<std::string, int>> mReadingIndex;
  void BeginReadingCategories();
  void NoteCategoryAppended(int at);
  void SortReadCategories(CifDataBlock* dictionary);

  std::shared_ptr<CifDictionaryIndex> mDictionaryIndex;
  // The parent and child links have been built; they are built again whenever categories
  // move (a category inserted or merged in), so that their positions stay right.
  bool mLinksBuilt = false;

  int CascadeFromValue(CifDataBlock* dictionary, const CifItemValue& old,
                       const CifItemValue* value, int category, int item, int mode);
  bool PrepareMerge(const CifCategory& existing, const CifCategory& incoming, int& oldRows,
                    int newRows, int line);
};
