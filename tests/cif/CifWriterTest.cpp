#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cif/CifCodes.h"
#include "cif/CifFile.h"
#include "cif/CifInterface.h"
#include "cif/FileIo.h"

#include <sys/stat.h>
#include <unistd.h>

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

namespace {

// A dictionary whose site.x holds its uncertainties in site.x_esd, with descriptions.
constexpr const char* kEsdDictionary = R"(data_esd.dic
_dictionary.title esd.dic
_dictionary.version 1.0
loop_
_item_type_list.code
_item_type_list.primitive_code
_item_type_list.construct
float numb '-?(([0-9]+)[.]?|([0-9]*[.][0-9]+))([(][0-9]+[)])?([eE][+-]?[0-9]+)?([(][0-9]+[)])?'
code char '[A-Za-z0-9_.+-]+'
loop_
_item.name
_item.category_id
_item.mandatory_code
'_site.id' site yes
'_site.x' site no
'_site.x_esd' site no
'_site.y' site no
loop_
_item_type.name
_item_type.code
'_site.id' code
'_site.x' float
'_site.x_esd' float
'_site.y' float
loop_
_item_related.name
_item_related.related_name
_item_related.function_code
'_site.x' '_site.x_esd' associated_esd
'_site.x_esd' '_site.x' associated_value
loop_
_category.id
_category.description
site
;Positions of the sites, each a fraction of the cell edge it lies along, given with the
uncertainty of its last digits.
;
loop_
_item_description.name
_item_description.description
'_site.x' 'The x coordinate.'
loop_
_category_key.id
_category_key.name
site '_site.id'
)";

constexpr const char* kEsdData =
    "data_s\nloop_\n_site.id\n_site.x\n_site.y\n"
    "a 1.234(5) 1.5(2)\nb 0.1(12) 2\nc 1.5e-7(3) .\nd 2.0 ?\n";

std::vector<std::string> EsdColumn(CifFile& file, const char* item) {
  std::vector<std::string> out;
  auto* values = file.dataBlocks[1].GetColumnItemValues(CifString("site", 1), CifString(item, 1));
  if (!values) return out;
  for (const CifItemValue& v : *values) out.push_back(v.Status() == 1 ? "?" : std::string(v.Text().View()));
  return out;
}

// The entries of a folder, by name.
std::vector<std::string> EntriesOf(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// A block appended through the library's interface: to no file, to a CIF (whose last line may
// lack its end), and refused, the old file left as it was and nothing else left behind, where a
// file is there that cannot be read whole (a folder, a named pipe, one larger than any CIF, one
// the user may not read) or whose text does not read as CIF to its end: appended to, the block
// would be lost in it.
TEST_F(CifWriterFolder, AppendingKeepsTheOldFileOrRefusesToTouchIt) {
  const std::filesystem::path source = kWriterData / "NaCl.cif";
  ASSERT_EQ(cifInit(source.c_str(), 0, 0), 1);
  const std::filesystem::path alone = folder / "alone.cif";
  ASSERT_EQ(cifWriteDataBlock(alone.c_str(), 'w', "NaCl", 0, 0, nullptr, nullptr), 1);
  const std::string block = BytesOf(alone);
  const std::string good = "data_old\n_cell.length_a 4.2\n";
  enum class TOld { kNone, kText, kFolder, kPipe, kHuge, kUnreadable };
  struct TCase {
    const char* name;
    TOld old;
    std::string text;     // the old file's, for kText and kUnreadable
    const char* refusal;  // the reason printed; null: appended
  };
  const TCase kCases[] = {
      {"none", TOld::kNone, "", nullptr},
      {"good", TOld::kText, good, nullptr},
      {"good without its last line's end", TOld::kText, "data_old\n_cell.length_a 4.2", nullptr},
      {"empty", TOld::kText, "", nullptr},
      {"text field never closed", TOld::kText, "data_old\n_cell.length_a\n;\nstill open\n",
       "does not read as CIF to its end"},
      {"another kind of file", TOld::kText, std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x10", 20),
       "does not read as CIF to its end"},
      {"folder", TOld::kFolder, "", "is a folder"},
      {"named pipe", TOld::kPipe, "", "is not a regular file"},
      {"larger than any CIF", TOld::kHuge, "", "is larger than"},
      {"not to be read", TOld::kUnreadable, good, "cannot be opened"},
  };
  for (const TCase& c : kCases) {
    SCOPED_TRACE(c.name);
    if (c.old == TOld::kUnreadable && geteuid() == 0) continue;  // root reads it all the same
    const std::filesystem::path out = folder / "out.cif";
    std::filesystem::remove_all(out);
    switch (c.old) {
      case TOld::kNone: break;
      case TOld::kText:
      case TOld::kUnreadable:
        std::ofstream(out, std::ios::binary) << c.text;
        if (c.old == TOld::kUnreadable) std::filesystem::permissions(out, std::filesystem::perms::none);
        break;
      case TOld::kFolder: std::filesystem::create_directory(out); break;
      case TOld::kPipe: ASSERT_EQ(mkfifo(out.c_str(), 0600), 0); break;
      case TOld::kHuge:
        std::ofstream(out, std::ios::binary) << good;
        std::filesystem::resize_file(out, kCifFileKind.limitBytes + 1);  // sparse: no disk taken
        break;
    }
    testing::internal::CaptureStdout();
    const int result = cifWriteDataBlock(out.c_str(), 'a', "NaCl", 0, 0, nullptr, nullptr);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(EntriesOf(folder), (std::vector<std::string>{"alone.cif", "out.cif"}));
    if (c.refusal == nullptr) {
      EXPECT_EQ(result, 1);
      EXPECT_EQ(printed, "");
      const bool ended = c.text.empty() || c.text.back() == '\n';
      EXPECT_EQ(BytesOf(out), c.text + (ended ? "" : "\n") + block);
      CifFile back;
      back.useCache = false;
      EXPECT_EQ(back.ReadFile(out.c_str(), nullptr, 0), 1);
      EXPECT_EQ(back.CountDataBlocks(), c.text.empty() ? 1 : 2);
      continue;
    }
    EXPECT_EQ(result, cif::kCannotOpen);
    EXPECT_EQ(printed.rfind("The file " + out.string() + " cannot be appended to: it " + c.refusal, 0), 0u) << printed;
    EXPECT_NE(printed.find("; it is left as it was\n"), std::string::npos) << printed;
    switch (c.old) {
      case TOld::kFolder: EXPECT_TRUE(std::filesystem::is_directory(out)); break;
      case TOld::kPipe: EXPECT_TRUE(std::filesystem::is_fifo(out)); break;
      case TOld::kHuge: EXPECT_EQ(std::filesystem::file_size(out), kCifFileKind.limitBytes + 1); break;
      default: std::filesystem::permissions(out, std::filesystem::perms::owner_all); EXPECT_EQ(BytesOf(out), c.text);
    }
    std::filesystem::remove_all(out);
  }
  cifFree();
}

}  // namespace

TEST_F(CifWriterFolder, UncertaintiesMoveToTheirColumnsAndBack) {
  CifFile file;
  ASSERT_EQ(file.ReadBuffer(kEsdDictionary, "esd.dic", nullptr, 1), 1);
  ASSERT_EQ(file.ReadBuffer(kEsdData, "s.cif", "esd.dic", 1), 1);
  CifDataBlock& block = file.dataBlocks[1];
  // The uncertainty in the units of the number's last digit; the numbers keep their texts.
  EXPECT_EQ(EsdColumn(file, "x_esd"), (std::vector<std::string>{"0.005", "1.2", "0.00000003", "?"}));
  EXPECT_EQ(EsdColumn(file, "x"), (std::vector<std::string>{"1.234(5)", "0.1(12)", "1.5e-7(3)", "2.0"}));
  CifCategory& site = block.categories[static_cast<unsigned>(block.GetIndex("site"))];
  EXPECT_EQ(site.GetIndex("x_esd"), site.GetIndex("x") + 1);
  ASSERT_EQ(block.warnings.Length(), 1u);
  EXPECT_EQ(block.warnings[0].View(),
            "Warning: File(s.cif) Datablock(s) \"Value '1.5(2)' of '_site.y' does not have "
            "'associated_esd' related item\"");
  // An uncertainty with more decimals than its number: the number gains zeros.
  (*block.GetColumnItemValues(CifString("site", 1), CifString("x_esd", 1)))[3].UpdateItemValue(
      3, 0, "0.005");

  std::filesystem::path out = folder / "s.cif";
  ASSERT_EQ(file.WriteDataBlock(out.c_str(), 'w', "s"), 1);
  EXPECT_EQ(BytesOf(out),
            "data_s\nloop_\n_site.id\n_site.x\n_site.y\n"
            "'a'  1.234(5)  1.5(2)  \n'b'  0.1(12)  2  \n'c'  1.5e-7(3)    .  \n"
            "'d'  2.000(5)    ?  \n#\n");
  ASSERT_EQ(file.WriteDataBlock(out.c_str(), 'w', "s", nullptr, nullptr, 0, 1), 1);
  EXPECT_EQ(BytesOf(out),
            "data_s\nloop_\n_site.id\n_site.x\n_site.x_esd\n_site.y\n"
            "'a'  1.234  0.005  1.5(2)  \n'b'  0.1  1.2  2  \n'c'  1.5e-7  0.00000003    .  \n"
            "'d'  2.0  0.005    ?  \n#\n");

  // The dictionary's descriptions before the category, long lines broken at a blank.
  ASSERT_EQ(file.WriteDataBlock(out.c_str(), 'w', "s", nullptr, nullptr, 1, 0), 1);
  std::string commented = BytesOf(out);
  EXPECT_EQ(commented.substr(0, commented.find("loop_")),
            "data_s\n#" + std::string(75, '-') +
                "\n#\tCategory: site\n#\tCategory description: \n"
                "#\t\tPositions of the sites, each a fraction of the cell edge it lies along, given\n"
                "#\t\twith the\n"
                "#\t\tuncertainty of its last digits.\n"
                "#\n#\tid\n#\n#\tx\n#\tItem description: \n#\t\tThe x coordinate.\n#\n#\ty\n#\n");
}
