// The C functions on vector and matrix items (read against a small dictionary of one category
// with a vector, two matrices and a single value), the file positions of definitions, merging
// and checking blocks.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include <unistd.h>

#include "cif/CifInterface.h"

namespace {

const std::filesystem::path kMatrixDictionary =
    std::filesystem::path(QRVS_TEST_DATA_DIR) / "cif" / "matrix.dic";

// Takes over a list of count texts (null slots allowed) and frees it.
std::vector<std::string> TakeTexts(char** list, int count) {
  std::vector<std::string> out;
  if (!list) return out;
  for (int k = 0; k < count; ++k) out.emplace_back(list[k] ? list[k] : "<null>");
  for (int k = 0; k < count; ++k) std::free(list[k]);
  std::free(list);
  return out;
}

// The error lines of a block.
std::vector<std::string> BlockErrors(const char* block) {
  int count = 0;
  char** list = cifGetDataBlockErrors(block, &count);
  return TakeTexts(list, count);
}

// A workspace on the fixture dictionary with the data file read against it; freed at the end.
class CifMatrixInterface : public ::testing::Test {
protected:
  void SetUp() override {
    mFolder = std::filesystem::temp_directory_path() / ("cif-matrix-" + std::to_string(::getpid()));
    std::filesystem::create_directories(mFolder);
    mData = mFolder / "frames.cif";
    std::ofstream(mData) << "data_f\n"
                            "loop_\n_frame.id\n_frame.origin\n_frame.rotation\n_frame.shear\n_frame.scale\n"
                            "A 0.1 0.2 0.3  1 2 3 4 5 6 7 8 9  11 21 12 22  2.5\n"
                            "B ? ? ?        ? ? ? ? ? ? ? ? ?  . . . .      .\n"
                            "data_g\n"
                            "loop_\n_frame.id\n_frame.origin\n_frame.rotation\n_frame.shear\n_frame.scale\n"
                            "C 1 1 1  0 1 0 -1 0 0 0 0 1  1 0 0 1  4\n";
    ASSERT_EQ(cifInit(kMatrixDictionary.c_str(), 0, 0), 1);
    ASSERT_EQ(cifReadFile(mData.c_str(), "matrix.dic"), 1);
  }
  void TearDown() override {
    cifFree();
    std::filesystem::remove_all(mFolder);
  }
  // The sub-value texts of one entry, with the function's result.
  std::vector<std::string> Matrix(const char* block, const char* item, int row, int* result) {
    char** values = nullptr;
    int count = -7;
    *result = cifGetMatrixItemValues(&values, block, "frame", item, row, &count);
    if (*result != 0) {
      EXPECT_EQ(values, nullptr);
      EXPECT_EQ(count, -7);  // left as it was
      return {};
    }
    return TakeTexts(values, count);
  }
  std::string Value(const char* block, const char* name, int row, int* result) {
    char* text = nullptr;
    *result = cifGetItemValue(&text, block, "frame", name, row);
    std::string out = text ? text : "<null>";
    std::free(text);
    return out;
  }

  std::filesystem::path mFolder, mData;
};

using TTexts = std::vector<std::string>;

TEST_F(CifMatrixInterface, StructureOfTheItemsComesFromTheDictionary) {
  const struct {
    const char* item;
    int values, dimension, index, organization;
  } cases[] = {{"origin", 3, 3, 1, 0}, {"rotation", 9, 3, 2, 0}, {"shear", 4, 2, 2, 1}, {"scale", 1, 1, 1, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(cifGetItemStructureNumValue("f", "frame", c.item), c.values) << c.item;
    EXPECT_EQ(cifGetItemStructureDimension("f", "frame", c.item), c.dimension) << c.item;
    EXPECT_EQ(cifGetItemStructureIndex("f", "frame", c.item), c.index) << c.item;
    EXPECT_EQ(cifGetItemStructureOrganization("f", "frame", c.item), c.organization) << c.item;
  }
}

TEST_F(CifMatrixInterface, EntriesGiveTheirSubValuesInStoredOrder) {
  int result = -1;
  EXPECT_EQ(Matrix("f", "rotation", 0, &result), (TTexts{"1", "2", "3", "4", "5", "6", "7", "8", "9"}));
  EXPECT_EQ(result, 0);
  EXPECT_EQ(Matrix("f", "origin", 0, &result), (TTexts{"0.1", "0.2", "0.3"}));
  EXPECT_EQ(Matrix("f", "scale", 0, &result), (TTexts{"2.5"}));
  EXPECT_EQ(Matrix("g", "rotation", 0, &result), (TTexts{"0", "1", "0", "-1", "0", "0", "0", "0", "1"}));
  // A single value read as "." is not applicable; rows and names that do not exist.
  Matrix("f", "scale", 1, &result);
  EXPECT_EQ(result, 2);
  Matrix("f", "rotation", 2, &result);
  EXPECT_EQ(result, 10051);
  Matrix("nosuch", "rotation", 0, &result);
  EXPECT_EQ(result, 10052);
  Matrix("f", "nosuch", 0, &result);
  EXPECT_EQ(result, 10052);
  char** values = nullptr;
  int count = -7;
  EXPECT_EQ(cifGetMatrixItemValuesByIndex(&values, 0, 99, 0, 0, &count), 10053);
  EXPECT_EQ(cifGetMatrixItemValuesByIndex(&values, 99, 0, 0, 0, &count), 10054);
}

// A subscripted name reads one element: row by row for a rowwise matrix, column by column for a
// columnwise one; subscripts that do not fit the item's structure give 10057 and no text.
TEST_F(CifMatrixInterface, SubscriptedNamesReadOneElement) {
  const struct {
    const char* name;
    const char* text;
    int result;
  } cases[] = {
      {"origin[2]", "0.2", 0},      {"origin[3]", "0.3", 0},      {"rotation[1][1]", "1", 0},
      {"rotation[2][3]", "6", 0},   {"rotation[3][1]", "7", 0},   {"rotation[3][3]", "9", 0},
      {"shear[1][2]", "12", 0},     {"shear[2][1]", "21", 0},     {"shear[2][2]", "22", 0},
      {"origin[4]", "<null>", 10057},  {"origin[0]", "<null>", 10057},  {"rotation[4][1]", "<null>", 10057},
      {"rotation[1][0]", "<null>", 10057}, {"rotation[2]", "<null>", 10057}, {"origin[1][1]", "<null>", 10057},
  };
  for (const auto& c : cases) {
    int result = -1;
    const std::string text = Value("f", c.name, 0, &result);
    EXPECT_EQ(result, c.result) << c.name;
    EXPECT_EQ(text, c.text) << c.name;
  }
  int result = -1;
  EXPECT_EQ(Value("f", "scale", 0, &result), "2.5");
  EXPECT_EQ(result, 0);
  Value("f", "scale[1]", 0, &result);  // a single value has no elements
  EXPECT_EQ(result, 10052);
}

TEST_F(CifMatrixInterface, UpdatesReplaceTheWholeEntry) {
  const int block = cifGetDataBlockIndex("f");
  const int category = cifGetCategoryIndex("f", "frame");
  int result = -1;
  // "" is null, "." not applicable, and a fourth text beyond the vector's three is ignored.
  const char* origin[] = {"1.5", "", ".", "9"};
  EXPECT_EQ(cifUpdateMatrixItemValues(origin, "f", "frame", "origin", 0, 4), 0);
  EXPECT_EQ(Value("f", "origin[1]", 0, &result), "1.5");
  EXPECT_EQ(result, 0);
  Value("f", "origin[2]", 0, &result);
  EXPECT_EQ(result, 1);
  Value("f", "origin[3]", 0, &result);
  EXPECT_EQ(result, 2);

  const char* rotation[] = {"0", "0", "1", "0", "1", "0", "-1", "0", "0"};
  EXPECT_EQ(cifUpdateMatrixItemValues(rotation, "f", "frame", "rotation", 1, 9), 0);
  EXPECT_EQ(Matrix("f", "rotation", 1, &result), (TTexts{"0", "0", "1", "0", "1", "0", "-1", "0", "0"}));
  EXPECT_EQ(Value("f", "rotation[3][1]", 1, &result), "-1");
  // Row 0 is untouched by the update of row 1.
  EXPECT_EQ(Matrix("f", "rotation", 0, &result), (TTexts{"1", "2", "3", "4", "5", "6", "7", "8", "9"}));

  // A single-valued item takes the first text as an ordinary update.
  const char* scale[] = {"3.25", "7"};
  EXPECT_EQ(cifUpdateMatrixItemValues(scale, "f", "frame", "scale", 1, 2), 0);
  EXPECT_EQ(Value("f", "scale", 1, &result), "3.25");

  EXPECT_EQ(cifUpdateMatrixItemValues(rotation, "nosuch", "frame", "rotation", 0, 9), 10052);
  EXPECT_EQ(cifUpdateMatrixItemValuesByIndex(rotation, block, 99, 0, 0, 9), 0);
  EXPECT_EQ(cifUpdateMatrixItemValuesByIndex(nullptr, block, category, 0, 0, 9), 0);

  // The written block reads back with its matrices whole.
  const std::filesystem::path written = mFolder / "written.cif";
  ASSERT_EQ(cifWriteDataBlock(written.c_str(), 'w', "f", 0, 0, nullptr, nullptr), 1);
  cifFree();
  ASSERT_EQ(cifInit(kMatrixDictionary.c_str(), 0, 0), 1);
  ASSERT_EQ(cifReadFile(written.c_str(), "matrix.dic"), 1);
  EXPECT_EQ(Matrix("f", "rotation", 1, &result), (TTexts{"0", "0", "1", "0", "1", "0", "-1", "0", "0"}));
  EXPECT_EQ(Matrix("f", "shear", 0, &result), (TTexts{"11", "21", "12", "22"}));
  EXPECT_EQ(Value("f", "origin[1]", 0, &result), "1.5");
  Value("f", "origin[3]", 0, &result);
  EXPECT_EQ(result, 2);
  // A block of one row is written without a loop, its matrices element by element as well, and
  // read back whole.
  const std::filesystem::path single = mFolder / "single.cif";
  ASSERT_EQ(cifReadFile(mData.c_str(), "matrix.dic"), 1);
  ASSERT_EQ(cifWriteDataBlock(single.c_str(), 'w', "g", 0, 0, nullptr, nullptr), 1);
  cifFree();
  ASSERT_EQ(cifInit(kMatrixDictionary.c_str(), 0, 0), 1);
  ASSERT_EQ(cifReadFile(single.c_str(), "matrix.dic"), 1);
  EXPECT_TRUE(BlockErrors("g").empty());
  EXPECT_EQ(Matrix("g", "rotation", 0, &result), (TTexts{"0", "1", "0", "-1", "0", "0", "0", "0", "1"}));
  EXPECT_EQ(Matrix("g", "origin", 0, &result), (TTexts{"1", "1", "1"}));
  EXPECT_EQ(Value("g", "scale", 0, &result), "4");
}

// The position of a definition in the dictionary file is where its save frame starts, counted
// from 1.
TEST_F(CifMatrixInterface, FileOffsetsOfDefinitions) {
  std::ifstream in(kMatrixDictionary);
  std::stringstream text;
  text << in.rdbuf();
  const std::string dictionary = text.str();
  const int block = cifGetDataBlockIndex("matrix.dic");
  ASSERT_GE(block, 0);
  const struct {
    const char* name;
    const char* frame;
  } cases[] = {{"_frame.rotation", "save__frame.rotation"},
               {"_frame.id", "save__frame.id"},
               {"frame", "save_frame\n"},
               {"_frame", "save_frame\n"}};
  for (const auto& c : cases) {
    const int offset = cifGetItemFileOffset(block, c.name);
    ASSERT_GE(offset, 0) << c.name;
    EXPECT_EQ(static_cast<int>(dictionary.find(c.frame)) + 1, offset) << c.name;
  }
  EXPECT_EQ(cifGetItemFileOffset(block, "_frame.nosuch"), -1);
  EXPECT_EQ(cifGetItemFileOffset(block, nullptr), -1);
  EXPECT_EQ(cifGetItemFileOffset(99, "_frame.id"), -1);
  // A data block has no definitions.
  EXPECT_EQ(cifGetItemFileOffset(cifGetDataBlockIndex("f"), "_frame.id"), -1);
}

TEST_F(CifMatrixInterface, MergingTwoBlocksKeepsTheRowsOfBoth) {
  const int blocks = cifCountDataBlocks();
  const int merged = cifMergeDataBlocks("fg", "f", "g");
  EXPECT_EQ(merged, blocks);
  EXPECT_EQ(cifCountDataBlocks(), blocks + 1);
  EXPECT_EQ(cifCountRows("fg", "frame"), 3);
  int result = -1;
  EXPECT_EQ(Matrix("fg", "rotation", 0, &result), (TTexts{"1", "2", "3", "4", "5", "6", "7", "8", "9"}));
  EXPECT_EQ(Matrix("fg", "rotation", 2, &result), (TTexts{"0", "1", "0", "-1", "0", "0", "0", "0", "1"}));
  EXPECT_EQ(Value("fg", "id", 2, &result), "C");
  // The sources are unchanged.
  EXPECT_EQ(cifCountRows("f", "frame"), 2);
  EXPECT_EQ(cifCountRows("g", "frame"), 1);
  EXPECT_EQ(cifMergeDataBlocks("x", "f", "nosuch"), -1);
  EXPECT_EQ(cifMergeDataBlocksByIndex("x", 0, 99), -1);
}

// A row whose key repeats another's is merged into the earlier one, which keeps its values; the
// conflicts are warned about. A clean block gets no message.
TEST_F(CifMatrixInterface, RowsWithRepeatedKeysMergeIntoTheFirst) {
  cifCheckDataBlock("g");
  EXPECT_EQ(cifCountDataBlockErrors("g"), 0);
  EXPECT_EQ(cifCountRows("g", "frame"), 1);
  const std::filesystem::path bad = mFolder / "bad.cif";
  std::ofstream(bad) << "data_bad\n"
                        "loop_\n_frame.id\n_frame.origin\n_frame.scale\n"
                        "P 1 2 3  2\nQ 4 5 6  3\nP 7 8 9  4\n";
  ASSERT_EQ(cifReadFile(bad.c_str(), "matrix.dic"), 1);
  cifCheckDataBlock("bad");
  EXPECT_EQ(cifCountDataBlockErrors("bad"), 0);
  int count = 0;
  char** list = cifGetDataBlockWarnings("bad", &count);
  const std::vector<std::string> warnings = TakeTexts(list, count);
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_NE(warnings[0].find("Duplicate key values '7 8 9' of item '_frame.origin' are detected"),
            std::string::npos) << warnings[0];
  EXPECT_NE(warnings[1].find("Duplicate key values '4' of item '_frame.scale' are detected"),
            std::string::npos) << warnings[1];
  EXPECT_EQ(cifCountRows("bad", "frame"), 2);
  int result = -1;
  EXPECT_EQ(Value("bad", "scale", 0, &result), "2");
  EXPECT_EQ(Value("bad", "id", 1, &result), "Q");
  cifCheckDataBlock("nosuch");  // nothing happens
  cifCheckDataBlockByIndex(99);
}

// Read with the checks on, vectors and matrices of numbers pass element by element, and an
// element that is not a number is reported.
TEST_F(CifMatrixInterface, ValuesOfVectorsAreCheckedElementByElement) {
  cifFree();
  ASSERT_EQ(cifInit(kMatrixDictionary.c_str(), 1, 0), 1);
  ASSERT_EQ(cifReadFile(mData.c_str(), "matrix.dic"), 1);
  std::vector<std::string> errors = BlockErrors("g");
  EXPECT_TRUE(errors.empty()) << errors.front();
  const std::filesystem::path bad = mFolder / "bad.cif";
  std::ofstream(bad) << "data_bad\nloop_\n_frame.id\n_frame.origin\nP 1 x 3\n";
  ASSERT_EQ(cifReadFile(bad.c_str(), "matrix.dic"), 1);
  errors = BlockErrors("bad");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("'x'"), std::string::npos) << errors[0];

  // Outside a loop a vector short of elements is reported; the next item is still read.
  const std::filesystem::path shortOne = mFolder / "short.cif";
  std::ofstream(shortOne) << "data_short\n_frame.id S\n_frame.origin 1 2\n_frame.scale 3\n";
  cifReadFile(shortOne.c_str(), "matrix.dic");
  errors = BlockErrors("short");
  ASSERT_FALSE(errors.empty());
  EXPECT_NE(errors[0].find("Item value expected"), std::string::npos) << errors[0];
  int result = -1;
  EXPECT_EQ(Matrix("short", "origin", 0, &result), (TTexts{"1", "2"}));
  EXPECT_EQ(Value("short", "scale", 0, &result), "3");
}

}  // namespace
