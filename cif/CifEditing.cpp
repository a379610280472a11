// Editing single values of a block: deleting a value (it becomes null in its row, so the
// row's other values keep their places) and replacing one, with the dictionary's checks and a
// cascade to the child items that refer to the old value: marked (mode 1) or nulled and
// replaced in turn (mode 2).

#include <string>

#include "cif/CifCodes.h"
#include "cif/CifDataBlock.h"

namespace {

bool EditIndexesOk(const CifDataBlock& block, int category, int item) {
  return category >= 0 && category < block.CountCategories() && item >= 0 &&
         item < block.categories[static_cast<unsigned>(category)].CountItems();
}

CifDataItem& EditItem(CifDataBlock& block, int category, int item) {
  return block.categories[static_cast<unsigned>(category)]._items[static_cast<unsigned>(item)];
}

bool UsableForEdit(const CifItemValue& v) {
  return v.Status() != 1 && v.Status() != 2 && v.Status() < static_cast<unsigned>(cif::kNoValue);
}

bool SameText(const CifItemValue& a, const CifItemValue& b, bool caseSensitive) {
  return caseSensitive ? Compare(a.Text(), b.Text()) == 0 : CompareNoCase(a.Text(), b.Text()) == 0;
}

// The null that takes a deleted value's place: the item's type and entry size, status 1.
CifItemValue NullFor(const CifDataItem& item) {
  return CifItemValue(item.DataType(), static_cast<int>(item.StructureNumValue()),
                      item.CaseSensitive() ? 1 : 0);
}

}  // namespace

int CifDataBlock::CheckChildrenItemValueBeforeDelete(int category, int item, int row, int mode) {
  if (!EditIndexesOk(*this, category, item)) return 0;
  CifDataItem& parent = EditItem(*this, category, item);
  if (row < 0 || row >= parent.CountValues()) return 0;
  CifItemValue old = parent._itemValues[static_cast<unsigned>(row)];
  if (old.Status() == 1 || old.Status() == 2) return 0;
  if (ItemValueExist(old, category, item, row)) return 0;
  return CascadeFromValue(nullptr, old, nullptr, category, item, mode);
}

// The children of the item at (category, item) that hold old: in mode 2 they take the new
// value of an update (every one of them, so that no reference is lost) or become null with a
// delete; mode 1 marks them 10007. The changed value is stored before this runs, so
// a cycle of links comes back to a value that no longer matches, and ends.
int CifDataBlock::CascadeFromValue(CifDataBlock* dictionary, const CifItemValue& old,
                                   const CifItemValue* value, int category, int item, int mode) {
  int result = 0;
  ReVarCifArray<CifCategoryIndex> children = EditItem(*this, category, item)._children;
  bool caseSensitive = EditItem(*this, category, item).CaseSensitive();
  for (const CifCategoryIndex& link : children) {
    if (!EditIndexesOk(*this, link.categoryIndex, link.itemIndex)) continue;
    for (int j = 0; j < EditItem(*this, link.categoryIndex, link.itemIndex).CountValues(); ++j) {
      CifItemValue& w = EditItem(*this, link.categoryIndex, link.itemIndex)
                            ._itemValues[static_cast<unsigned>(j)];
      bool plain = w.Status() == 0;
      if (!(plain || (value && UsableForEdit(w))) || !SameText(w, old, caseSensitive)) continue;
      result = cif::kNotInParent;
      if (mode == 1) {
        w.SetStatusMark(cif::kNotInParent);
      } else if (value) {
        CifItemValue copy = *value;
        UpdateItemValue(dictionary, &copy, link.categoryIndex, link.itemIndex, j, 2);
      } else {
        DeleteItemValue(link.categoryIndex, link.itemIndex, j, mode);
      }
    }
  }
  return result;
}

int CifDataBlock::DeleteItemValue(int category, int item, int row, int mode) {
  if (category < 0 || category >= CountCategories()) return cif::kNoCategory;
  if (!EditIndexesOk(*this, category, item)) return cif::kNoItem;
  CifDataItem& column = EditItem(*this, category, item);
  if (row < 0 || row >= column.CountValues()) return cif::kRowOutOfRange;
  CifItemValue old = column._itemValues[static_cast<unsigned>(row)];
  // The value becomes null where it stands; removing it would move the item's later values up
  // against the other items of the category.
  column._itemValues[static_cast<unsigned>(row)] = NullFor(column);
  int child = 0;
  if (mode != 0 && UsableForEdit(old) && !ItemValueExist(old, category, item, row))
    child = CascadeFromValue(nullptr, old, nullptr, category, item, mode);
  return child != 0 ? child : 1;
}

int CifDataBlock::DeleteItemValue(const CifString& category, const CifString& item, int row,
                                  int mode) {
  int c = GetIndex(category.Text());
  if (c < 0) return cif::kNoCategory;
  int i = categories[static_cast<unsigned>(c)].GetIndex(item.Text());
  if (i < 0) return cif::kNoItem;
  return DeleteItemValue(c, i, row, mode);
}

int CifDataBlock::UpdateItemValue(CifDataBlock* dictionary, CifItemValue* value, int category,
                                  int item, int row, int mode) {
  if (category < 0 || category >= CountCategories()) return cif::kNoCategory;
  if (!EditIndexesOk(*this, category, item)) return cif::kNoItem;
  if (!value) return cif::kRowOutOfRange;
  CifDataItem& column = EditItem(*this, category, item);
  if (row < 0 || row >= column.CountValues()) return cif::kRowOutOfRange;
  if (mode != 0) {
    if ((value->Status() == 1 || value->Status() == 2) && column._nameAttribute._defaultValue) {
      const CifItemValue& d = *column._nameAttribute._defaultValue;
      value->UpdateItemValue(static_cast<unsigned>(value->DataType()), static_cast<int>(d.Status()),
                             d.Text().View());
    }
    if (dictionary) VerifyItemValue(dictionary, value, category, item, 0);
  }
  CifDataItem& target = EditItem(*this, category, item);
  CifItemValue old = target._itemValues[static_cast<unsigned>(row)];
  int result = target.UpdateItemValue(row, value, 0);
  if (result != cif::kRowOutOfRange && result != cif::kBadDataType && value->Status() > 2)
    result = static_cast<int>(value->Status());
  int child = 0;
  if (mode != 0 && UsableForEdit(old) && !ItemValueExist(old, category, item, row))
    child = CascadeFromValue(dictionary, old, value, category, item, mode);
  return child != 0 ? child : result;
}

int CifDataBlock::UpdateItemValue(CifDataBlock* dictionary, CifItemValue* value,
                                  const CifString& category, const CifString& item, int row,
                                  int mode) {
  int c = GetIndex(category.Text());
  if (c < 0) return cif::kNoCategory;
  int i = categories[static_cast<unsigned>(c)].GetIndex(item.Text());
  if (i < 0) return cif::kNoItem;
  return UpdateItemValue(dictionary, value, c, i, row, mode);
}
