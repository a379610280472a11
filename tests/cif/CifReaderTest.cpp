/*
 * Runs the CIF reader on fixture files, on short texts held in memory and on small include trees,
 * and compares the stored values and the diagnostics with exact expectations. Read parses a text
 * into a TRead and gathers the messages of its blocks; CategoryOf and Column then turn a column
 * into plain strings. The fixture and line-ending tests flatten a whole parse into a TListing
 * instead, so one map comparison covers names, row counts, tags, states and texts. Reads into the
 * same CifFile add blocks, so the indices in FileLevel and in the dictionary test depend on the
 * order of the read calls.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "cif/CifCodes.h"
#include "cif/CifFile.h"
#include "tests/cif/CifTestSupport.h"

namespace {

const std::filesystem::path kData = std::filesystem::path(QRVS_TEST_DATA_DIR) / "cif";

// Binary mode keeps the line ends as they are on disk, which the line-ending test needs because it
// replaces them itself. A file that cannot be opened gives an empty string.
std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Undoes the escapes that let a value of several lines stand on one listing line: the four
// characters a\nb become a, a line feed and b. An escaped character other than n or t stands for
// itself, and a lone backslash at the end is kept.
std::string Unescaped(const std::string& text) {
  std::string out;
  for (size_t k = 0; k < text.size(); ++k) {
    if (text[k] != '\\' || k + 1 == text.size()) {
      out += text[k];
      continue;
    }
    // Stepping over the escaped character here keeps it from being read again: two backslashes and
    // an n give a backslash and an n, not a line feed.
    char c = text[++k];
    out += c == 'n' ? '\n' : c == 't' ? '\t' : c;
  }
  return out;
}

// The listing of our parse in the form tools/gen_cif_fixtures.py writes gemmi's: blocks in
// order; categories keyed by name; items in column order (the block name column the reader adds
// to every category is left out).
struct TListing {
  std::vector<std::string> blocks;
  // The map sorts its keys, so the order of categories within a block does not count in a
  // comparison, while the order of items and values under one key does.
  std::map<std::string, std::vector<std::string>> categories;  // "block/category" → lines
};

// Block and key carry over from line to line: a category line belongs to the last block line, and
// item and value lines go under the last category line.
TListing ListingOfFile(const std::filesystem::path& path) {
  TListing listing;
  std::ifstream in(path);
  std::string line, block, key;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string kind;
    words >> kind;
    if (kind == "block") {
      words >> block;
      listing.blocks.push_back(block);
    } else if (kind == "category") {
      std::string name;
      words >> name;
      key = block + "/" + name;
      listing.categories[key].push_back(line);
    } else {
      // A value line has its one-digit status at offset 6 and its text from offset 8. An empty
      // value may lack the blank after the status, and substr(8) would throw on such a line of 7
      // characters, hence the size test. Item lines are kept as they are.
      listing.categories[key].push_back(kind == "value" ? "value " + line.substr(6, 1) + " " +
                                                              Unescaped(line.size() > 8 ? line.substr(8) : "")
                                                        : line);
    }
  }
  return listing;
}

// Builds the same lines as ListingOfFile from a parsed file. The wording and the single blanks
// must stay equal to the listing's, since the comparison is by whole strings. The texts are
// copied, so the result does not depend on the file's lifetime.
TListing ListingOfParse(const CifFile& file) {
  TListing listing;
  for (const CifDataBlock& b : file.dataBlocks) {
    std::string block(b.datablockName.View());
    listing.blocks.push_back(block);
    for (const CifCategory& c : b.categories) {
      std::string name(c._name.View());
      std::vector<std::string>& lines = listing.categories[block + "/" + name];
      lines.push_back("category " + name + " " + std::to_string(c.CountRows()));
      for (const CifDataItem& item : c._items) {
        if (item._keyword.View() == "datablock_id") continue;
        // The item as the file spells it: gemmi keeps the tag's letter case.
        std::string tag = item._alias && !item._alias->alias_name.Empty()
                              ? std::string(item._alias->alias_name.View())
                              : "_" + name + "." + std::string(item._keyword.View());
        lines.push_back("item " + tag);
        for (const CifItemValue& v : item._itemValues)
          lines.push_back("value " + std::to_string(v.Status()) + " " + std::string(v.Text().View()));
      }
    }
  }
  return listing;
}

// The messages are joined in block order, so a test on several blocks cannot tell from these lists
// alone which block held one. Messages kept outside dataBlocks are not collected.
struct TRead {
  CifFile file;
  int result = 0;
  std::vector<std::string> errors, warnings;
};

// The default name is the one the expected messages quote as File[m.cif(line N)]. The text is a
// view with a length, so it may contain NUL bytes. References into the file stay good while the
// caller holds the returned pointer.
std::unique_ptr<TRead> Read(std::string_view text, const char* name = "m.cif") {
  auto read = std::make_unique<TRead>();
  read->result = read->file.ReadBuffer(text, name, nullptr, 0);
  for (const CifDataBlock& b : read->file.dataBlocks) {
    for (const std::string& e : Lines(b.errors)) read->errors.push_back(e);
    for (const std::string& w : Lines(b.warnings)) read->warnings.push_back(w);
  }
  return read;
}

// A missing category is reported as a test failure and then replaced by category 0, so the caller
// can go on; the block must therefore hold at least one category. ASSERT_GE cannot be used here
// because it returns without a value.
const CifCategory& CategoryOf(const CifFile& file, int block, const char* name) {
  const CifDataBlock& b = file.dataBlocks[static_cast<unsigned>(block)];
  int c = b.GetIndex(name);
  EXPECT_GE(c, 0) << name;
  return b.categories[static_cast<unsigned>(c < 0 ? 0 : c)];
}

// Gives a test its own folder and removes it with its contents at the end of the scope. The
// process id separates test processes running at the same time, the counter separates folders
// within one process.
class TTempFolder {
public:
  TTempFolder() {
    mPath = std::filesystem::temp_directory_path() /
            ("cif_tests_" + std::to_string(::getpid()) + "_" + std::to_string(sCount++));
    std::filesystem::create_directories(mPath);
  }
  ~TTempFolder() { std::filesystem::remove_all(mPath); }
  std::filesystem::path Write(const char* name, std::string_view text) const {
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before a reader opens the returned path.
    std::ofstream(mPath / name, std::ios::binary) << text;
    return mPath / name;
  }
  const std::filesystem::path& Path() const { return mPath; }

private:
  std::filesystem::path mPath;
  static inline int sCount = 0;
};

}  // namespace

// The reference is gemmi's parse of the same files (tools/gen_cif_fixtures.py): blocks,
// categories, row counts, item tags and value texts must be equal.
TEST(CifReader, EqualsGemmiOnTheFixtures) {
  for (const char* name : {"NaCl", "Si", "rutile", "alpha-quartz", "corundum", "fragment"}) {
    SCOPED_TRACE(name);
    CifFile file;
    // A failed read ends the whole test, not just this fixture, as there would be no parse to
    // compare.
    ASSERT_EQ(file.ReadFile((kData / (std::string(name) + ".cif")).c_str(), nullptr, 0), 1);
    for (const CifDataBlock& b : file.dataBlocks) EXPECT_EQ(Lines(b.errors), std::vector<std::string>());
    TListing expected = ListingOfFile(kData / (std::string(name) + ".listing"));
    TListing actual = ListingOfParse(file);
    EXPECT_EQ(actual.blocks, expected.blocks);
    EXPECT_EQ(actual.categories, expected.categories);
  }
}

TEST(CifReader, StructureValuesByIndex) {
  CifFile file;
  ASSERT_EQ(file.ReadFile((kData / "corundum.cif").c_str(), nullptr, 0), 1);
  const CifCategory& cell = CategoryOf(file, 0, "cell");
  EXPECT_EQ(Column(cell, "length_c"), std::vector<std::string>{"12.991"});
  const CifCategory& ops = CategoryOf(file, 0, "space_group_symop");
  // The point group has 12 operations, and the 3 lattice translations of the hexagonal setting
  // make 12 × 3 = 36.
  EXPECT_EQ(ops.CountRows(), 36);  // R -3 c on hexagonal axes
  const CifCategory& sites = CategoryOf(file, 0, "atom_site");
  EXPECT_EQ(Column(sites, "fract_x"), (std::vector<std::string>{"0", "0.30624"}));
  // Column writes ? for a value whose status is null, so this checks that both sites have a row
  // here although neither has a value.
  EXPECT_EQ(Column(sites, "u_iso_or_equiv"), (std::vector<std::string>{"?", "?"}));
}

// Rewrites each line feed as CR LF or as a bare CR and expects the same categories, texts of
// several lines included. The fixture must hold bare line feeds: a CR LF in it would turn into CR
// CR LF.
TEST(CifReader, LineEndingsDoNotEnterValues) {
  std::string lf = ReadBytes(kData / "fragment.cif");
  // The temporary TRead lives until the end of this statement, long enough because the listing
  // holds copies.
  TListing reference = ListingOfParse(Read(lf)->file);
  for (const char* ending : {"\r\n", "\r"}) {
    std::string text;
    for (char c : lf) text += c == '\n' ? std::string(ending) : std::string(1, c);
    auto read = Read(text);
    EXPECT_EQ(read->result, 1);
    EXPECT_TRUE(read->errors.empty());
    EXPECT_EQ(ListingOfParse(read->file).categories, reference.categories);
  }
}

// Each case gives the return value and the complete lists of messages, so an extra message or
// another order fails as well. Most faults leave the result at 1, since the reader reports them
// and goes on; the unterminated text field and the loop without names give 0. The line in a
// message is where the reader noticed the fault: a name without a value is reported at the next
// name, but an open text field at its opening semicolon.
TEST(CifReader, MalformedTexts) {
  struct TCase {
    const char* what;
    std::string text;
    int result;
    std::vector<std::string> errors;
    std::vector<std::string> warnings;
  };
  // 5 << 20 is 5,242,880 characters, far beyond the 2048 at which the reader warns.
  const std::string longValue(5 << 20, 'x');
  std::vector<TCase> cases = {
      {"unterminated text field", "data_x\n_a.b 1\n_a.c\n;\nabc\n", 0,
       {"ERROR: File[m.cif(line 4)] Datablock(x) \"Unterminated text field\""}, {}},
      {"3 names, 7 values", "data_x\nloop_\n_a.p\n_a.q\n_a.r\n1 2 3\n4 5 6\n7\n", 1,
       {"ERROR: File[m.cif(line 8)] Datablock(x) \"Number of item values does not match number "
        "of item names\""},
       {}},
      {"unmatched quote", "data_x\n_a.b 'abc\n_a.c 1\n", 1,
       {"ERROR: File[m.cif(line 2)] Datablock(x) \"Unmatched '\""}, {}},
      {"unmatched double quote", "data_x\n_a.b \"abc", 1,
       {"ERROR: File[m.cif(line 2)] Datablock(x) \"Unmatched \"\""}, {}},
      {"duplicate item", "data_x\n_a.b 1\n_a.b 2\n_a.c 3\n", 1,
       {"ERROR: File[m.cif(line 3)] Datablock(x) \"Duplicate item names\""}, {}},
      {"repeated category", "data_x\n_a.b 1\n_c.d 2\n_a.e 3\n", 1,
       {"ERROR: File[m.cif(line 4)] Datablock(x) \"Repeated category 'a' at item name '_a.e'\""},
       {}},
      {"save_ alone", "data_x\n_a.b 1\nsave_\n", 1,
       {"ERROR: File[m.cif(line 3)] Datablock(x) \"Reserved word 'save' redundent\""}, {}},
      {"save_ not closed", "data_x\nsave_a\n_a.b 1\nsave_b\n_b.c 2\nsave_\n", 1,
       {"ERROR: File[m.cif(line 4)] Datablock(x) \"Reserved word 'save_' missing\""}, {}},
      {"empty save frame", "data_x\nsave_a\nsave_\n", 1,
       {"ERROR: File[m.cif(line 3)] Datablock(x) \"Item name or reserved word 'loop_' is "
        "expected\""},
       {}},
      {"loop without names", "data_x\nloop_\n1 2\n", 0,
       {"ERROR: File[m.cif(line 3)] Datablock(x) \"Item name expected\""}, {}},
      {"name without value", "data_x\n_a.b\n_a.c 1\n", 1,
       {"ERROR: File[m.cif(line 3)] Datablock(x) \"Item value expected\""}, {}},
      {"loop of two categories", "data_x\nloop_\n_a.p\n_b.q\n1 2\n", 1,
       {"ERROR: File[m.cif(line 4)] Datablock(x) \"Item name '_b.q' is not in the same category "
        "group 'a'\""},
       {}},
      {"bytes 0xFF, 0x81 and NUL", std::string("data_x\n_a.b A\x81\n_a.c x\0y\n_a.d \xFF\n", 30), 1,
       {"ERROR: File[m.cif(line 3)] Datablock(x) \"Control character 0x00 dropped\""},
       {"Warning: File[m.cif(line 2)] Datablock(x) \"Bytes that are not UTF-8 read as Mac Roman\"",
        "Warning: File[m.cif(line 4)] Datablock(x) \"Bytes that are not UTF-8 read as Mac Roman\""}},
      {"5 MB line", "data_x\n_a.b " + longValue + "\n", 1, {},
       {"Warning: File[m.cif(line 2)] Datablock(x) \"Line longer than 2048 characters\""}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    auto read = Read(c.text);
    EXPECT_EQ(read->result, c.result);
    EXPECT_EQ(read->errors, c.errors);
    EXPECT_EQ(read->warnings, c.warnings);
  }
}

// Looks at what is stored for texts like those of MalformedTexts, where only the messages are
// checked.
TEST(CifReader, ValuesOfMalformedTexts) {
  auto padded = Read("data_x\nloop_\n_a.p\n_a.q\n_a.r\n1 2 3\n4 5 6\n7\n");
  const CifCategory& a = CategoryOf(padded->file, 0, "a");
  // Seven values under three names make two full rows and one started by 7, whose missing q and r
  // are filled with nulls.
  EXPECT_EQ(Column(a, "p"), (std::vector<std::string>{"1", "4", "7"}));
  EXPECT_EQ(Column(a, "q"), (std::vector<std::string>{"2", "5", "?"}));
  EXPECT_EQ(Column(a, "r"), (std::vector<std::string>{"3", "6", "?"}));
  // The explicit length carries the text past its NUL, where a conversion from a plain pointer
  // would stop. The 30 bytes end with 0xFF, so the last line has no line feed.
  auto bytes = Read(std::string("data_x\n_a.b A\x81\n_a.c x\0y\n_a.d \xFF\n", 30));
  const CifCategory& b = CategoryOf(bytes->file, 0, "a");
  // Byte 0x81 is Å in Mac Roman, U+00C5, which is C3 85 in UTF-8.
  EXPECT_EQ(Column(b, "b"), std::vector<std::string>{"A\xC3\x85"});  // Å
  EXPECT_EQ(Column(b, "c"), std::vector<std::string>{"xy"});
  EXPECT_EQ(Column(b, "d"), std::vector<std::string>{"\xCB\x87"});  // ˇ
  std::string longValue(5 << 20, 'x');
  auto line = Read("data_x\n_a.b " + longValue + "\n");
  // The warning about the long line goes with an uncut value.
  EXPECT_EQ(Column(CategoryOf(line->file, 0, "a"), "b"), std::vector<std::string>{longValue});
  // Pairs of a category that another category interrupts stay one row.
  auto interrupted = Read("data_x\n_a.x 1\n_b.y 2\n_a.z 3\n");
  const CifCategory& joined = CategoryOf(interrupted->file, 0, "a");
  EXPECT_EQ(joined.CountRows(), 1);
  EXPECT_EQ(Column(joined, "z"), std::vector<std::string>{"3"});
  EXPECT_EQ(interrupted->errors.size(), 1u);
  // A text that repeats a category without end gets a bounded amount of merging.
  std::string repeated = "data_x\n";
  // Each round names category a again with a new column and two values. If all of them were merged
  // there would be 3000 columns of 6000 rows, 18 million cells, from a text of 87,787 bytes. The
  // bound below allows 4 × 87,787 + 200,000 = 551,148 cells.
  for (int k = 0; k < 3000; ++k)
    repeated += "loop_ _a.x" + std::to_string(k) + " 1 2\n_b.y" + std::to_string(k) + " 2\n";
  auto bounded = Read(repeated);
  const CifCategory& merged = CategoryOf(bounded->file, 0, "a");
  EXPECT_LT(static_cast<size_t>(merged.CountItems()) * static_cast<size_t>(merged.CountRows()),
            4 * repeated.size() + 200000);
  auto refused = std::find_if(bounded->errors.begin(), bounded->errors.end(), [](const std::string& e) {
    return e.find("not added") != std::string::npos;
  });
  // Must stay an ASSERT: the next statement dereferences the iterator.
  ASSERT_NE(refused, bounded->errors.end());
  EXPECT_NE(refused->find("Datablock(x) \"Rows of category 'a' not added: the category is "
                          "repeated too often\""),
            std::string::npos);
  // The name from the other category still takes its place in the row, so of 1 2 3 4 the column p
  // gets 1 and 3, not all four.
  auto twoCategories = Read("data_x\nloop_\n_a.p\n_b.q\n1 2\n3 4\n");
  EXPECT_EQ(Column(CategoryOf(twoCategories->file, 0, "a"), "p"),
            (std::vector<std::string>{"1", "3"}));
}

TEST(CifReader, TokensAndQuotes) {
  // The same text as the next one, but with a comment and a quoted value before the first block.
  auto read = Read(
      "# comment\n'lead'\n"
      "DATA_x\n_q.a 'x y'\n_q.b 'don't' _q.c 'it''s'\n_q.d 'a\\' b'\n_q.e '?'\n_q.f ?\n_q.g .\n"
      "_q.h\n;\n;\n_q.i\n;\nline one\nline two\n;\n_q.j 'end'");
  EXPECT_EQ(read->result, 0);  // a value stands where a block was expected
  auto ok = Read(
      "DATA_x\n_q.a 'x y'\n_q.b 'don't' _q.c 'it''s'\n_q.d 'a\\' b'\n_q.e '?'\n_q.f ?\n_q.g .\n"
      "_q.h\n;\n;\n_q.i\n;\nline one\nline two\n;\n_q.j 'end'");
  EXPECT_EQ(ok->result, 1);
  // The streamed operand is evaluated only when the check fails, so errors[0] is not touched while
  // the list is empty.
  EXPECT_TRUE(ok->errors.empty()) << ok->errors[0];
  const CifCategory& q = CategoryOf(ok->file, 0, "q");
  // A quote closes a value only before white space or the end of the text, so 'don't' gives don't
  // and 'it''s' keeps both inner quotes. A backslash before a quote and a blank keeps the value
  // open and the blank is left out. A text field loses the line feed before its closing semicolon,
  // and an empty one gives an empty text.
  std::vector<std::pair<const char*, const char*>> expected = {
      {"a", "x y"}, {"b", "don't"},  {"c", "it''s"}, {"d", "a\\'b"}, {"e", "?"},
      {"f", "?"},   {"g", "."},      {"h", ""},      {"i", "line one\nline two"}, {"j", "end"}};
  for (auto [keyword, text] : expected) EXPECT_EQ(Column(q, keyword), std::vector<std::string>{text}) << keyword;
  // Column shows ? for a quoted question mark and for a null alike; only the status tells them
  // apart, and 0 marks ordinary text.
  EXPECT_EQ(q._items[static_cast<unsigned>(q.GetIndex("e"))]._itemValues[0].Status(), 0u);
  auto loopWord = Read("data_x\nloop_abc\n_a.b\n1\n");
  EXPECT_EQ(Column(CategoryOf(loopWord->file, 0, "a"), "b"), std::vector<std::string>{"1"});
}

TEST(CifReader, FileLevel) {
  testing::internal::CaptureStdout();
  CifFile missing;
  EXPECT_EQ(missing.ReadFile("/nonexistent/x.cif", nullptr, 0), cif::kCannotOpen);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "/nonexistent/x.cif can not be opened\n");
  EXPECT_EQ(missing.CountDataBlocks(), 0);

  CifFile empty;
  // An empty text counts as read, with no blocks, unlike a file that cannot be opened.
  EXPECT_EQ(empty.ReadBuffer("", "e.cif", nullptr, 0), 1);
  EXPECT_EQ(empty.CountDataBlocks(), 0);

  std::string three = "data_a\n_t.x 1\ndata_b\n_t.x 2\ndata_c\n_t.x 3\n";
  CifFile file;
  ASSERT_EQ(file.ReadBuffer(three, "f.cif", nullptr, 0), 1);
  ASSERT_EQ(file.CountDataBlocks(), 3);
  // The offset is counted in bytes from the start of the text: each block takes 14 bytes, so the
  // third begins at 28.
  EXPECT_EQ(file.dataBlocks[2].fileOffset, static_cast<long>(three.find("data_c")));
  // Without a dictionary name, a block is its own dictionary.
  for (int k = 0; k < 3; ++k) EXPECT_EQ(file.dataBlocks[static_cast<unsigned>(k)].dictionaryIndex, k);
  EXPECT_EQ(file.GetIndex("B"), 1);
  // A second read of the same text reports the repeated name in the second copy.
  ASSERT_EQ(file.ReadBuffer(three, "f.cif", nullptr, 0), 1);
  // The second read adds blocks 3 to 5 behind 0 to 2, so index 3 is the second copy of a.
  EXPECT_EQ(Lines(file.dataBlocks[3].errors),
            std::vector<std::string>{"ERROR: File[f.cif(line 1)] Datablock() \"Repeated datablock name at "
                                     "index 0 in file 'f.cif'\""});
  // Read against block 1 as the dictionary.
  ASSERT_EQ(file.ReadBuffer(three, "g.cif", "b", 0), 1);
  // The third read adds blocks 6 to 8. The name b fits blocks 1 and 4, and the first of them is
  // taken.
  EXPECT_EQ(file.dataBlocks[8].dictionaryIndex, 1);
  // Each of these calls has one index out of range, and the code returned names the level at which
  // the lookup failed.
  EXPECT_EQ(file.GetItemDataType(99, 0, 0), cif::kNoDataBlock);
  EXPECT_EQ(file.GetItemDataType(0, 99, 0), cif::kNoCategory);
  EXPECT_EQ(file.GetItemDataType(0, 0, -1), cif::kNoItem);
  EXPECT_EQ(file.GetItemDataType(0, 0, 0), 1);
  testing::internal::CaptureStdout();
  file.PrintDiagnostics();
  EXPECT_NE(testing::internal::GetCapturedStdout().find("There are 1 errors in block a [3]"),
            std::string::npos);
}

// The category written under global_ is found in the block that follows, while globalBlock still
// holds it too.
TEST(CifReader, GlobalValuesReachTheBlocksAfterThem) {
  auto read = Read("global_\n_g.x 1\ndata_a\n_t.y 2\n");
  ASSERT_EQ(read->result, 1);
  EXPECT_EQ(Column(CategoryOf(read->file, 0, "g"), "x"), std::vector<std::string>{"1"});
  EXPECT_EQ(read->file.globalBlock.CountCategories(), 1);
}

// Many one-line categories in no order: the block holds each once, in name order, and finds each
// by name. (Reading them used to take a time that grew with the
// square of their number: 20,000 took minutes.)
TEST(CifReader, ManyCategoriesInNameOrder) {
  constexpr int kCount = 20000;
  std::string text = "data_many\n";
  // 7919 has no common factor with 20,000, so the remainders run through each number from 0 to
  // 19,999 exactly once, in scattered order: 0, 7919, 15838, 3757 and so on. The largest product,
  // about 158 million, fits an int.
  for (int k = 0; k < kCount; ++k)
    text += "_C" + std::to_string((k * 7919) % kCount) + ".v " + std::to_string(k) + "\n";
  auto read = Read(text);
  ASSERT_EQ(read->result, 1);
  CifDataBlock& block = read->file.dataBlocks[0];
  ASSERT_EQ(block.CountCategories(), kCount);
  // Strictly smaller at each neighbouring pair proves both the order and the absence of
  // duplicates.
  for (int k = 1; k < kCount; ++k)
    ASSERT_LT(CompareNoCase(block.categories[k - 1]._name, block.categories[k]._name), 0) << k;
  // Samples 21 names, built with the same formula but with a small c, so the lookup must also
  // ignore case.
  for (int k = 0; k < kCount; k += 997) {
    const std::string name = "c" + std::to_string((k * 7919) % kCount);
    EXPECT_EQ(Column(CategoryOf(read->file, 0, name.c_str()), "v"),
              std::vector<std::string>{std::to_string(k)});
  }
}

TEST(CifReader, Includes) {
  TTempFolder folder;
  // The included files have no data_ line; their items join the block that is open at the
  // include_.
  folder.Write("part.cif", "_p.x 1\n");
  folder.Write("a.cif", "_a.x 1\ninclude_ b.cif\n");
  folder.Write("b.cif", "_b.x 2\ninclude_ a.cif\n");
  auto main = folder.Write("main.cif", "data_m\n_m.x 0\ninclude_ part.cif\ninclude_ a.cif\n"
                                       "include_ missing.cif\n_n.y 3\n");
  CifFile file;
  ASSERT_EQ(file.ReadFile(main.c_str(), nullptr, 0), 1);
  ASSERT_EQ(file.CountDataBlocks(), 1);
  const CifDataBlock& m = file.dataBlocks[0];
  EXPECT_EQ(Column(CategoryOf(file, 0, "p"), "x"), std::vector<std::string>{"1"});
  EXPECT_EQ(Column(CategoryOf(file, 0, "b"), "x"), std::vector<std::string>{"2"});
  EXPECT_EQ(Column(CategoryOf(file, 0, "n"), "y"), std::vector<std::string>{"3"});
  EXPECT_EQ(Lines(m.errors),
            std::vector<std::string>{"ERROR: File[" + (folder.Path() / "b.cif").string() +
                                     "(line 2)] Datablock(m) \"Include file 'a.cif' is already being read\""});
  EXPECT_EQ(Lines(m.warnings),
            std::vector<std::string>{"Warning: File[" + main.string() +
                                     "(line 5)] Datablock(m) \"Include file 'missing.cif' not found\""});
  // A chain deeper than eight files stops at the ninth.
  for (int k = 0; k < 10; ++k)
    folder.Write(("d" + std::to_string(k) + ".cif").c_str(),
                 "_d" + std::to_string(k) + ".x 1\ninclude_ d" + std::to_string(k + 1) + ".cif\n");
  CifFile deep;
  auto start = folder.Write("deep.cif", "data_d\ninclude_ d0.cif\n");
  ASSERT_EQ(deep.ReadFile(start.c_str(), nullptr, 0), 1);
  EXPECT_EQ(deep.dataBlocks[0].errors.Length(), 1u);
  // deep.cif is the first file and d0 to d6 are the second to the eighth, so d7 would be the ninth
  // and its category must be absent.
  EXPECT_GE(deep.dataBlocks[0].GetIndex("d6"), 0);
  EXPECT_LT(deep.dataBlocks[0].GetIndex("d7"), 0);
  // Bytes in memory have no folder: their includes are refused.
  auto buffer = Read("data_x\ninclude_ part.cif\n_x.y 1\n");
  EXPECT_EQ(buffer->warnings.size(), 1u);
}

// The reference holds the number of names, a hash over all of them and the names at both ends of
// the list. The hash covers the whole list; the names at the ends give a readable difference when
// something has shifted.
TEST(CifReader, BundledDictionaryItemNamesEqualGemmi) {
  std::ifstream reference(kData / "cif_mm_item_names.txt");
  std::string line;
  size_t count = 0;
  std::string hash;
  std::vector<std::string> ends;
  while (std::getline(reference, line)) {
    if (line.rfind("count ", 0) == 0) count = std::stoul(line.substr(6));
    if (line.rfind("fnv1a64 ", 0) == 0) hash = line.substr(8);
    if (line.rfind("name ", 0) == 0) ends.push_back(line.substr(5));
  }
  CifFile file;
  ASSERT_EQ(file.ReadFile((std::filesystem::path(QRVS_RESOURCE_DIR) / "ddl_core").c_str(), nullptr, 0), 1);
  // The order of the two reads fixes the indices used below: ddl_core is block 0 and cif_mm.dic is
  // block 1.
  ASSERT_EQ(file.ReadFile((std::filesystem::path(QRVS_RESOURCE_DIR) / "cif_mm.dic").c_str(), nullptr, 0), 1);
  ASSERT_EQ(file.CountDataBlocks(), 2);
  EXPECT_TRUE(file.dataBlocks[1].errors.Empty()) << file.dataBlocks[1].errors[0].Text();
  std::vector<std::string> names = Column(CategoryOf(file, 1, "item"), "name");
  ASSERT_EQ(names.size(), count);
  // FNV-1a with 64 bits: each byte is XORed in, then the product wraps modulo 2^64. The line feed
  // added to each name keeps ab, c apart from a, bc, and the cast keeps a byte above 0x7F from
  // being sign-extended.
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (const std::string& n : names)
    for (char c : n + "\n") h = (h ^ static_cast<unsigned char>(c)) * 0x100000001b3ull;
  // Sixteen hexadecimal digits, leading zeros included, and the terminator.
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
  EXPECT_EQ(text, hash);
  // Ten names from the front and ten from the back, in the order of the reference's name lines;
  // the list must have at least ten.
  std::vector<std::string> ours(names.begin(), names.begin() + 10);
  ours.insert(ours.end(), names.end() - 10, names.end());
  EXPECT_EQ(ours, ends);
  EXPECT_STREQ(file.dataBlocks[1].dictionaryName.Text(), "mmcif_pdbx.dic");
}
