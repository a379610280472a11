#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "cif/CifCodes.h"
#include "cif/CifFile.h"

namespace {

const std::filesystem::path kWriterData = std::filesystem::path(QRVS_TEST_DATA_DIR) / "cif";

std::string BytesOf(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class CifWriterFolder : public ::testing::Test {
protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "cif-writer-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder = pattern;
  }
  void TearDown() override {
    std::error_code error;
    std::filesystem::remove_all(folder, error);
  }
  std::filesystem::path folder;
};

// The committed output was checked once with tools/check_written_cif.py: gemmi reads each
// written file to the same blocks, items and values as the fixture it was written from.
TEST_F(CifWriterFolder, FixturesRewriteByteForByte) {
  for (const char* name :
       {"NaCl", "Si", "rutile", "alpha-quartz", "corundum", "fragment", "writer-cases"}) {
    SCOPED_TRACE(name);
    std::filesystem::path source = kWriterData / (std::string(name) + ".cif");
    CifFile file;
    ASSERT_EQ(file.ReadFile(source.c_str(), nullptr, 1), 1);
    std::filesystem::path out = folder / (std::string(name) + ".cif");
    ASSERT_EQ(file.WriteFile(source.c_str(), out.c_str(), 'w'), 1);
    EXPECT_EQ(BytesOf(out), BytesOf(kWriterData / "written" / (std::string(name) + ".cif")));
    // And our reader reads the output back to the same values.
    CifFile again;
    ASSERT_EQ(again.ReadFile(out.c_str(), nullptr, 1), 1);
    ASSERT_EQ(again.CountDataBlocks(), file.CountDataBlocks());
    for (int b = 0; b < file.CountDataBlocks(); ++b)
      for (int c = 0; c < file.CountCategories(b); ++c)
        for (int i = 0; i < file.CountItem(b, c); ++i) {
          auto* before = file.GetColumnItemValues(b, c, i);
          auto* after = again.GetColumnItemValues(b, c, i);
          ASSERT_TRUE(before && after);
          ASSERT_EQ(before->Length(), after->Length());
          for (unsigned r = 0; r < before->Length(); ++r) {
            EXPECT_EQ((*before)[r].Status(), (*after)[r].Status());
            EXPECT_EQ((*before)[r].Text().View(), (*after)[r].Text().View());
          }
        }
  }
}

TEST_F(CifWriterFolder, ModesFailuresAndNumbersSetInMemory) {
  std::filesystem::path source = kWriterData / "NaCl.cif";
  CifFile file;
  ASSERT_EQ(file.ReadFile(source.c_str(), nullptr, 1), 1);
  std::filesystem::path out = folder / "out.cif";
  EXPECT_EQ(file.WriteFile(source.c_str(), out.c_str(), 'x'), cif::kBadMode);
  EXPECT_FALSE(std::filesystem::exists(out));
  EXPECT_EQ(file.WriteDataBlock(out.c_str(), 'w', "no_such_block"), cif::kNoDataBlock);
  ASSERT_EQ(file.WriteDataBlock(out.c_str(), 'w', "NaCl"), 1);
  std::string once = BytesOf(out);
  ASSERT_EQ(file.WriteDataBlock(out.c_str(), 'a', "NaCl"), 1);
  EXPECT_EQ(BytesOf(out), once + once);
  ASSERT_EQ(file.WriteDataBlock(out.c_str(), 'W', "NaCl"), 1);
  EXPECT_EQ(BytesOf(out), once);

  // A text holding a line that begins with ';' fits no CIF form: refused, the old file kept.
  CifDataBlock& block = file.dataBlocks[0];
  int cell = block.GetIndex("cell");
  CifItemValue bad(1, CifString("first\n;second", 1));
  ASSERT_EQ(block.categories[static_cast<unsigned>(cell)]._items[0].UpdateItemValue(0, &bad, 0) <
                cif::kNoValue,
            true);
  EXPECT_EQ(file.WriteDataBlock(out.c_str(), 'w', "NaCl"), cif::kBadDataType);
  EXPECT_EQ(BytesOf(out), once);
  ASSERT_FALSE(block.errors.Empty());
  EXPECT_NE(block.errors.Last().View().find("begins with ';'"), std::string_view::npos);

  // A number set in memory is written in its shortest form that reads back the same.
  CifFile numbers;
  ASSERT_EQ(numbers.ReadBuffer("data_n\n_cell.length_a 1\n", "n.cif", nullptr, 0), 1);
  CifDataItem& a = numbers.dataBlocks[0].categories[0]._items[0];
  a._nameAttribute._dataType = 3;
  a._itemValues[0] = CifItemValue(1.5e-7);
  std::filesystem::path n = folder / "n.cif";
  ASSERT_EQ(numbers.WriteDataBlock(n.c_str(), 'w', "n"), 1);
  EXPECT_NE(BytesOf(n).find("_cell.length_a\t   1.5e-07\n"), std::string::npos) << BytesOf(n);
}

}  // namespace
