#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "cif/CifFile.h"
#include "cif/CifInterface.h"

extern "C" int CifInterfaceScenario(const char* dictionary, const char* structure,
                                    const char* output, char* message, size_t size);

namespace {

TEST(CifInterface, ScenarioCompiledAsC) {
  std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("cif-interface-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  std::filesystem::path structure = folder / "c.cif";
  {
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
  ASSERT_EQ(again.ReadFile(output.c_str(), nullptr, 0), 1);
  CifString* text = nullptr;
  int c = again.dataBlocks[0].GetIndex("thing");
  ASSERT_GE(c, 0);
  EXPECT_EQ(again.GetItemValue(&text, 0, c, again.dataBlocks[0].categories[c].GetIndex("id"), 0), 0);
  EXPECT_STREQ(text->Text(), "9");
  EXPECT_EQ(gCifFiles, nullptr);
  std::filesystem::remove_all(folder);
}

}  // namespace
