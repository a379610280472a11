#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cif/CifCacheReader.h"
#include "cif/CifCodes.h"
#include "cif/CifFile.h"
#include "cif/CifNameAttributes.h"
#include "cif/CifNames.h"
#include "tests/cif/CifTestSupport.h"

namespace {

CifNameAttribute Attribute(const char* name) {
  CifNameAttribute a;
  a._name.Copy(name);
  return a;
}

void AddAlias(CifNameAttribute& a, const char* alias) {
  if (!a.aliasNames) a.aliasNames = std::make_unique<ReVarCifArray<CifAlias>>();
  CifAlias entry;
  entry.alias_name.Copy(alias);
  entry.dictionary.Copy("cif_core.dic");
  a.aliasNames->Add(entry);
}

}  // namespace

TEST(CifNameAttributes, SortedLookupAndAliases) {
  CifNameAttributes table;
  EXPECT_EQ(table.GetInsertIndex("_x.y"), 0);
  CifNameAttribute a = Attribute("_a.x"), b = Attribute("_b.y");
  AddAlias(b, "_b_old");
  table.Insert(b);
  table.Insert(a);
  EXPECT_EQ(table.GetInsertIndex("_B.Y"), 1);
  EXPECT_EQ(table.GetInsertIndex("_c.z"), 2);
  EXPECT_EQ(table.GetInsertIndex("_a.a"), 0);
  EXPECT_EQ(table.GetIndex("_B_OLD"), 1);
  EXPECT_EQ(table.GetIndex("_none"), -1);
  const CifNameAttribute& fresh = CifNameAttribute();
  EXPECT_TRUE(fresh.CaseSensitive());
  EXPECT_EQ(fresh._constructIndex, -1);
  // Copy replaces the aliases and drops them when the source has none.
  CifNameAttribute c = Attribute("_c.z");
  AddAlias(c, "one");
  AddAlias(c, "two");
  c.Copy(b);
  ASSERT_TRUE(c.aliasNames);
  EXPECT_EQ(c.aliasNames->Length(), 1u);
  c.Copy(a);
  EXPECT_FALSE(c.aliasNames);
}

TEST(CifNameAttributes, RecordRoundTrip) {
  CifNameAttribute a = Attribute("_cell.length_a");
  a._dataType = 3;
  a._defaultValue = std::make_unique<CifItemValue>(1.5);
  AddAlias(a, "_cell_length_a");
  AddAlias(a, "_cell_a");
  std::string record = RecordOf([&](FILE* f) { a.PermanentWrite(f); });
  CifCacheReader r(record);
  CifNameAttribute b;
  ASSERT_TRUE(b.PermanentRead(r));
  EXPECT_STREQ(b._name.Text(), "_cell.length_a");
  EXPECT_EQ(b._dataType, 3);
  ASSERT_TRUE(b._defaultValue);
  EXPECT_DOUBLE_EQ(b._defaultValue->RealValue(), 1.5);
  ASSERT_TRUE(b.aliasNames);
  ASSERT_EQ(b.aliasNames->Length(), 2u);
  EXPECT_STREQ((*b.aliasNames)[1].alias_name.Text(), "_cell_a");
}

TEST(CifDataItem, NamesAndAliases) {
  CifDataItem item;
  item.SetKeyword("_Atom_Site", nullptr);
  EXPECT_STREQ(item._keyword.Text(), "_Atom_Site");
  item.SetKeyword("Atom_Site", "Fract_X", "_atom_site_fract_x");
  EXPECT_STREQ(item._keyword.Text(), "Fract_X");
  EXPECT_STREQ(item.Name().Text(), "_atom_site.fract_x");
  item.SetKeyword("_a.b", "");
  ASSERT_TRUE(item._alias);
  EXPECT_TRUE(item._alias->alias_name.Empty());
  EXPECT_EQ(item.GetItemAliasName(nullptr, nullptr), item._alias.get());
}

TEST(CifDataItem, EntriesByRow) {
  CifDataItem item;
  CifItemValue real(2.0);
  EXPECT_EQ(item.AppendItemValue(&real), cif::kBadDataType);
  EXPECT_EQ(item.CountValues(), 1);
  CifItemValue text(1, CifString("x", 1));
  EXPECT_EQ(item.InsertItemValue(1, &text), 1);
  EXPECT_EQ(item.InsertItemValue(3, &text), cif::kRowOutOfRange);
  CifItemValue* out = nullptr;
  EXPECT_EQ(item.GetItemValue(-1, &out), cif::kRowOutOfRange);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(item.DeleteItemValue(2), cif::kRowOutOfRange);
  EXPECT_EQ(item.DeleteItemValue(1), 1);
  EXPECT_EQ(item.CountValues(), 1);
}

TEST(CifDataItem, SubValuesAndOrder) {
  CifDataItem item(1, -1, 1);
  item._nameAttribute._structureNumValue = 3;
  item._nameAttribute._structureDimension = 3;
  item.AppendItemValue(CifItemValue(1, 3, 1));
  CifItemValue v(1, CifString("a", 1));
  EXPECT_EQ(item.UpdateItemValue(0, &v, 0), 1);
  EXPECT_EQ(item.UpdateItemValue(0, &v, 3), cif::kRowOutOfRange);
  int order = -1;
  int two = 2, four = 4;
  EXPECT_EQ(item.GetItemValueOrder(&two, 1, &order), 0);
  EXPECT_EQ(order, 1);
  EXPECT_EQ(item.GetItemValueOrder(&four, 1, &order), cif::kBadSubscripts);
  int pair[2] = {1, 1};
  EXPECT_EQ(item.GetItemValueOrder(pair, 2, &order), cif::kBadSubscripts);
}

TEST(CifDataItem, RecordRoundTrip) {
  CifDataItem item;
  item.SetKeyword("atom_site", "label", "_atom_site_label");
  item.AppendItemValue(CifItemValue(1, CifString("Si1", 1)));
  item.AppendItemValue(CifItemValue());
  CifCategoryIndex parent(2, 3);
  parent.name.Copy("_atom_type.symbol");
  item._parents.Add(parent);
  CifRelatedItem related;
  related.name.Copy("_x.y");
  related.function_code.Copy("alternate");
  item._relatedItems.Add(related);
  std::string record = RecordOf([&](FILE* f) { item.PermanentWrite(f); });
  CifCacheReader r(record);
  CifDataItem back;
  ASSERT_TRUE(back.PermanentRead(r));
  EXPECT_TRUE(r.AtEnd());
  EXPECT_STREQ(back.Name().Text(), "_atom_site.label");
  EXPECT_STREQ(back._alias->alias_name.Text(), "_atom_site_label");
  ASSERT_EQ(back.CountValues(), 2);
  EXPECT_STREQ(back._itemValues[0].Text().Text(), "Si1");
  EXPECT_EQ(back._itemValues[1].Status(), 1u);
  ASSERT_EQ(back._parents.Length(), 1u);
  EXPECT_EQ(back._parents[0].itemIndex, 3);
  EXPECT_STREQ(back._relatedItems[0].function_code.Text(), "alternate");
}

TEST(CifCategory, NamesRowsAndLookup) {
  struct TCase {
    const char* given;
    const char* name;
  };
  for (const TCase& c : {TCase{"_atom_site.fract_x", "atom_site"}, TCase{"cell", "cell"},
                         TCase{"_.x", ""}, TCase{".x", ""},
                         TCase{"_atom_sites.fract_transf_matrix[1][1]", "atom_sites"}}) {
    CifCategory category;
    category.SetCategoryName(c.given);
    EXPECT_STREQ(category._name.Text(), c.name) << c.given;
  }
  CifCategory ragged = MakeCategory("t", {{"a", {"1", "2", "3"}}, {"b", {"1", "2", "3", "4", "5"}},
                                          {"fract_x", {"1", "2", "3", "4"}}});
  EXPECT_EQ(ragged.CountRows(), 5);
  EXPECT_EQ(ragged.GetIndex("FRACT_X"), 2);
  EXPECT_EQ(ragged.GetIndex("fract_x[1]"), -1);
  // A row that a short item does not reach reads as null.
  CifString* out = nullptr;
  EXPECT_EQ(ragged.GetItemValue(&out, CifString("a", 1), 4), 1);
  EXPECT_TRUE(out->Empty());
  EXPECT_EQ(ragged.GetItemValue(&out, CifString("a", 1), 5), cif::kRowOutOfRange);
  EXPECT_EQ(ragged.GetItemValue(&out, CifString("none", 1), 0), cif::kNoItem);
  CifCategory empty;
  EXPECT_EQ(empty.CountRows(), 0);
}

TEST(CifCategory, MultiValuedItemsByBracketedName) {
  CifCategory category = MakeCategory("atom_sites", {{"fract_transf_matrix2", {"x"}}});
  CifDataItem matrix;
  matrix.SetKeyword("atom_sites", "fract_transf_matrix", "");
  matrix._nameAttribute._structureNumValue = 3;
  matrix._nameAttribute._structureDimension = 3;
  CifItemValue entry(1, 3, 1);
  for (const char* t : {"a", "b", "c"}) entry.SubValues()->Add(CifItemValue(1, CifString(t, 1)));
  matrix.AppendItemValue(&entry);
  category._items.Add(matrix);
  EXPECT_EQ(category.GetIndex("fract_transf_matrix[1][2]"), 1);
  CifString* out = nullptr;
  EXPECT_EQ(category.GetItemValue(&out, CifString("fract_transf_matrix[2]", 1), 0), 0);
  EXPECT_STREQ(out->Text(), "b");
  EXPECT_EQ(category.GetItemValue(&out, CifString("fract_transf_matrix[1][2]", 1), 0),
            cif::kBadSubscripts);
  EXPECT_STREQ(out->Text(), "a");
  CifItemValue whole(1, 3, 1);
  whole.SubValues()->Add(CifItemValue(1, CifString("z", 1)));
  // The plain name replaces the whole entry (whose status is that of the new entry).
  EXPECT_EQ(category.UpdateItemValue(&whole, CifString("fract_transf_matrix", 1), 0), 1);
  EXPECT_EQ(category._items[1]._itemValues[0].SubValues()->Length(), 1u);
}

TEST(CifCategory, AttributesAndAddedColumns) {
  CifCategory category = MakeCategory("t", {{"key", {"a", "A", "b", "a"}}, {"attr", {"1", "2", "3", "4"}}});
  ReVarCifArray<CifString> out;
  out.Add(CifString("stale", 1));
  category.GetItemAttribute(CifString("a", 1), 0, 1, &out);
  EXPECT_EQ(Lines(out), (std::vector<std::string>{"1", "4"}));
  category._items[0].SetCaseSensitivity(0);
  category.GetItemAttribute(CifString("a", 1), 0, 1, &out);
  EXPECT_EQ(Lines(out), (std::vector<std::string>{"1", "2", "4"}));
  category.GetItemAttribute(CifString("a", 1), -1, 1, &out);
  EXPECT_TRUE(out.Empty());
  category.AddDataItem(nullptr, "label", CifString("x", 1));
  category.AddDataItem(nullptr, "count", 7L);
  category.AddDataItem(nullptr, "LABEL", CifString("y", 1));
  EXPECT_EQ(Column(category, "label"), (std::vector<std::string>(4, "x")));
  EXPECT_EQ(category._items[3]._itemValues[3].IntegerValue(), 7);
  EXPECT_EQ(category.CountItems(), 4);
  CifCategory none;
  none.SetCategoryName("n");
  none.AddDataItem(nullptr, "label", CifString("x", 1));
  EXPECT_EQ(none._items[0].CountValues(), 0);
}

TEST(CifCategory, RecordForm) {
  CifCategory cell;
  cell.SetCategoryName("cell");
  cell._order = 2;
  std::string record = RecordOf([&](FILE* f) { cell.PermanentWrite(f); });
  EXPECT_EQ(record, "2 4 cell\n0\n0\n");
  CifCacheReader r(record);
  CifCategory back;
  ASSERT_TRUE(back.PermanentRead(r));
  EXPECT_EQ(back._order, 2);
  EXPECT_STREQ(back._name.Text(), "cell");
  EXPECT_EQ(back.CountItems(), 0);
  CifCategory full = MakeCategory("t", {{"a", {"1"}}});
  full.DeleteElement();
  EXPECT_STREQ(full._name.Text(), "t");
}

TEST(CifFile, ValuesByIndex) {
  CifFile file;
  CifItemValue* value = nullptr;
  EXPECT_EQ(file.GetItemValue(&value, 0, 0, 0, 0), cif::kNoDataBlock);
  ASSERT_EQ(file.ReadBuffer("data_b\n_t.a ?\n_t.b x\nloop_\n_u.p\n1\n2\n", "m.cif", nullptr, 0), 1);
  struct TCase {
    int block, category, item, row, result;
  };
  for (const TCase& c : {TCase{-1, 0, 0, 0, cif::kNoDataBlock}, TCase{0, -1, 0, 0, cif::kNoCategory},
                         TCase{0, 0, -1, 0, cif::kNoItem}, TCase{0, 0, 0, -1, cif::kRowOutOfRange},
                         TCase{0, 1, 0, 1, 0}, TCase{0, 1, 0, 2, cif::kRowOutOfRange}}) {
    value = nullptr;
    EXPECT_EQ(file.GetItemValue(&value, c.block, c.category, c.item, c.row), c.result)
        << c.block << c.category << c.item << c.row;
    EXPECT_EQ(value == nullptr, c.result >= cif::kNoValue);
  }
  int t = file.dataBlocks[0].GetIndex("t");
  int a = file.dataBlocks[0].categories[static_cast<unsigned>(t)].GetIndex("a");
  EXPECT_EQ(file.GetItemValue(&value, 0, t, a, 0), 1);
  EXPECT_EQ(value->Status(), 1u);
  EXPECT_EQ(file.CountDataBlocks(), 1);
  EXPECT_STREQ(file.GetDataBlockName(0)->Text(), "b");
  EXPECT_EQ(file.GetDataBlockName(1), nullptr);
  EXPECT_EQ(file.CountCategories(0), 2);
  EXPECT_EQ(file.CountCategories(3), 0);
  EXPECT_STREQ(file.GetCategoryName(0, t)->Text(), "t");
  EXPECT_STREQ(file.GetItemName(0, t, a)->Text(), "_t.a");
  EXPECT_STREQ(file.GetItemKeyword(0, t, a)->Text(), "a");
  EXPECT_EQ(file.GetColumnItemValues(0, 1 - t, 0)->Length(), 2u);
  CifString* text = nullptr;
  EXPECT_EQ(file.GetItemValue(&text, 0, 1 - t, 0, 1), 0);
  EXPECT_STREQ(text->Text(), "2");
}

TEST(CifNames, JoinAndSubscripts) {
  CifString full(1, 1);
  EXPECT_EQ(JoinCategoryItemName("cell", "length_a", &full), 1);
  EXPECT_STREQ(full.Text(), "_cell.length_a");
  EXPECT_EQ(JoinCategoryItemName("cell", nullptr, &full), 0);
  std::vector<int> indexes;
  CifString bare(1, 1);
  GetDataItemIndexes(CifString("m[2][10]", 1), &indexes, &bare);
  EXPECT_STREQ(bare.Text(), "m");
  EXPECT_EQ(indexes, (std::vector<int>{2, 10}));
  GetDataItemIndexes(CifString("plain", 1), &indexes, &bare);
  EXPECT_STREQ(bare.Text(), "plain");
  EXPECT_TRUE(indexes.empty());
}
