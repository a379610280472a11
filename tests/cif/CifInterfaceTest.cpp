/*
 * Tests the C interface from both sides: a scenario built as C does an update and writes a file
 * that is read back here through CifFile, and a second test calls the cif functions directly on a
 * small dictionary. The functions work on one global workspace, so cifInit has to come before the
 * queries and cifFree after them. The lists they return belong to the caller, who frees them.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <cstdlib>
#include <string>
#include <vector>
#include <unistd.h>

#include "cif/CifFile.h"
#include "cif/CifInterface.h"

// The declaration is written by hand and must agree with the C definition. Names with C linkage
// carry no parameter types, so the linker would not notice a difference.
extern "C" int CifInterfaceScenario(const char* dictionary, const char* structure,
                                    const char* output, char* message, size_t size);

namespace {

TEST(CifInterface, ScenarioCompiledAsC) {
  std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("cif-interface-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  std::filesystem::path structure = folder / "c.cif";
  {
    // The inner scope closes the stream, which flushes the text to disk before the scenario opens
    // the file.
    std::ofstream out(structure);
    out << "data_c\nloop_\n_thing.id\n_thing.label\n_thing.size\n1 one 0.5\n2 two 1.5\n3 three 2.5\n"
           "loop_\n_part.id\n_part.thing_id\np1 1\np2 2\n";
  }
  std::filesystem::path dictionary = std::filesystem::path(QRVS_TEST_DATA_DIR) / "cif" / "check.dic";
  std::filesystem::path output = folder / "out.cif";
  char message[256];
  EXPECT_EQ(CifInterfaceScenario(dictionary.c_str(), structure.c_str(), output.c_str(), message,
                                 sizeof message),
            0)
      << message;
  // What was written reads back with the update in it.
  CifFile again;
  // Read without a dictionary, so the data is block 0 here and not block 1.
  ASSERT_EQ(again.ReadFile(output.c_str(), nullptr, 0), 1);
  CifString* text = nullptr;
  int c = again.dataBlocks[0].GetIndex("thing");
  // GetIndex gives -1 for a category that isn't there, so this has to hold before c is used as an
  // index.
  ASSERT_GE(c, 0);
  EXPECT_EQ(again.GetItemValue(&text, 0, c, again.dataBlocks[0].categories[c].GetIndex("id"), 0), 0);
  EXPECT_STREQ(text->Text(), "9");
  // The scenario must release the global workspace before it returns, so that it leaves nothing
  // behind for tests in the same process.
  EXPECT_EQ(gCifFiles, nullptr);
  std::filesystem::remove_all(folder);
}

}  // namespace

namespace {

// A dictionary with category groups and item sub-categories, read as the workspace's first file.
TEST(CifInterface, GroupsAndSubcategoriesOfADictionary) {
  std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("cif-groups-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  std::filesystem::path dictionary = folder / "groups.dic";
  {
    std::ofstream out(dictionary);
    // The item names are quoted because a bare word that starts with an underscore is read as a
    // data name in CIF. The last row puts an item of another category, atom_sites, in the same
    // sub-category, to test that queries keep to the category asked for.
    out << "data_groups.dic\n"
           "loop_\n_category_group_list.id\ninclusive_group\natom_group\n"
           "loop_\n_category_group.id\n_category_group.category_id\n"
           "atom_group atom_site\natom_group atom_sites\ninclusive_group cell\n"
           "loop_\n_item_sub_category.id\n_item_sub_category.name\n"
           "cartesian_coordinate '_atom_site.cartn_x'\ncartesian_coordinate '_atom_site.cartn_y'\n"
           "fractional_coordinate '_atom_site.fract_x'\nfractional_coordinate '_atom_sites.x'\n";
  }
  ASSERT_EQ(cifInit(dictionary.c_str(), 0, 0), 1);
  // Copies the strings and then frees each one and the array itself, as both are allocated
  // separately. A null entry shows up as "<null>", and freeing it does nothing.
  auto strings = [](char** list, int count) {
    std::vector<std::string> out;
    for (int k = 0; k < count; ++k) out.emplace_back(list[k] ? list[k] : "<null>");
    for (int k = 0; k < count; ++k) std::free(list[k]);
    std::free(list);
    return out;
  };
  using TNames = std::vector<std::string>;
  int count = -1;
  char** list = cifGetCategoryGroups("groups.dic", &count);
  // The groups come in the order of category_group_list, not in the order of the category_group
  // rows, where atom_group is first.
  EXPECT_EQ(strings(list, count), (TNames{"inclusive_group", "atom_group"}));
  list = cifGetCategoriesInCategoryGroup("groups.dic", "atom_group", &count);
  EXPECT_EQ(strings(list, count), (TNames{"atom_site", "atom_sites"}));
  list = cifGetCategoriesInCategoryGroup("groups.dic", "no_group", &count);
  // An unknown group gives a count of zero. The list is still passed to free, which accepts a null
  // pointer as well.
  EXPECT_EQ(count, 0);
  std::free(list);
  list = cifGetSubcategories("groups.dic", "atom_site", &count);
  // The category's own name comes first, followed by its sub-categories without repeats.
  EXPECT_EQ(strings(list, count), (TNames{"atom_site", "cartesian_coordinate", "fractional_coordinate"}));
  list = cifGetItemKeywordsInSubcategory("groups.dic", "atom_site", "cartesian_coordinate", &count);
  EXPECT_EQ(strings(list, count), (TNames{"cartn_x", "cartn_y"}));
  // Given the category's own name as sub-category, the call collects its items from both
  // sub-categories. _atom_sites.x is left out because it belongs to the other category.
  list = cifGetItemNamesInSubcategory("groups.dic", "atom_site", "atom_site", &count);
  EXPECT_EQ(strings(list, count), (TNames{"_atom_site.cartn_x", "_atom_site.cartn_y", "_atom_site.fract_x"}));
  list = cifGetSubcategories("nosuch", "cell", &count);
  // Even with an unknown block name the list holds the category's own name.
  EXPECT_EQ(strings(list, count), (TNames{"cell"}));
  // A schema of the dictionary block, printed.
  CifSchema* schema = cifConstructSchemaByAlias(0);
  ASSERT_NE(schema, nullptr);
  // Capturing has to start before the print call; GetCapturedStdout then ends it and restores the
  // normal output.
  testing::internal::CaptureStdout();
  cifPrintSchema(schema);
  std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_EQ(printed.substr(0, printed.find('\n')), "Datablock: groups.dic");
  EXPECT_NE(printed.find("\t1 category_id\n"), std::string::npos) << printed;
  // The schema is freed on its own, before the workspace it was made from.
  cifFreeSchema(schema);
  cifFree();
  std::filesystem::remove_all(folder);
}

}  // namespace
