/*
 * Converts between the reader's own types and plain strings for the tests, and loads a file
 * together with its dictionaries. Lines and Column copy texts out, MakeCategory builds a category
 * from literals, and RecordOf captures what a writer puts into a stream.
 */
#include "tests/cif/CifTestSupport.h"

#include <cstdlib>
#include <string>

#include "platform/Resources.h"

std::vector<std::string> Lines(const ReVarCifArray<CifString>& list) {
  std::vector<std::string> out;
  for (const CifString& s : list) out.emplace_back(s.View());
  return out;
}

std::vector<std::string> Column(const CifCategory& category, const char* keyword) {
  std::vector<std::string> out;
  int i = category.GetIndex(keyword);
  // An unknown keyword gives the same empty list as a column without values.
  if (i < 0) return out;
  for (const CifItemValue& v : category._items[static_cast<unsigned>(i)]._itemValues)
    out.push_back(v.Status() == 1 ? "?" : v.Status() == 2 ? "." : std::string(v.Text().View()));
  return out;
}

CifCategory MakeCategory(const char* name,
                         const std::vector<std::pair<const char*, std::vector<const char*>>>& columns) {
  CifCategory category;
  category.SetCategoryName(name);
  for (const auto& [keyword, values] : columns) {
    CifDataItem item;
    item.SetKeyword(name, keyword, "");
    for (const char* text : values) {
      std::string t(text);
      CifItemValue v;
      // The text is stored even for ? and . values; the status 1 or 2 marks them.
      v.UpdateItemValue(1, t == "?" ? 1 : t == "." ? 2 : 0, text);
      item.AppendItemValue(std::move(v));
    }
    category._items.Add(std::move(item));
  }
  return category;
}

std::string RecordOf(const std::function<void(FILE*)>& write) {
  char* data = nullptr;
  size_t size = 0;
  FILE* f = open_memstream(&data, &size);
  write(f);
  // Data and size are final only after the stream is closed, and the buffer then belongs to the
  // caller, who must free it.
  std::fclose(f);
  std::string text(data, size);
  std::free(data);
  return text;
}

::testing::AssertionResult ReadWithBundledDictionaries(const std::filesystem::path& path, CifFile& file) {
  const std::filesystem::path resources = platform::ResourceDirectory();
  const std::filesystem::path steps[3] = {resources / "ddl_core", resources / "cif_mm.dic", path};
  for (int k = 0; k < 3; ++k) {
    // Each step's dictionary is the block the step before it appended last.
    const std::string dictionary = k > 0 ? std::string(file.dataBlocks.Last().datablockName.View()) : "";
    // The first step has no dictionary. The block count is checked after the first two steps
    // because the next one takes the name of the last block.
    if (file.ReadFile(steps[k].c_str(), k > 0 ? dictionary.c_str() : nullptr, 1) != 1 ||
        (k < 2 && file.CountDataBlocks() == 0))
      return ::testing::AssertionFailure() << steps[k] << " could not be read";
  }
  return ::testing::AssertionSuccess();
}
