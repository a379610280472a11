/*
 * The constructor writes the menu as a Qt Designer file under a temporary folder, then points
 * QRVS_RESOURCE_DIR at that folder; the destructor puts the variable back and deletes the folder.
 * The variable is shared by the whole process, so objects that overlap must end in reverse order
 * of creation.
 */
#pragma once
// For tests of pop-up menus: a resource folder holding one menu layout, used as the resource
// folder while the object lives. Other resources cannot be read meanwhile.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace platform_test {

class TPopUpMenuLayout {
public:
  // The items' texts in order; an empty text is a separator.
  TPopUpMenuLayout(const std::string& nib, const std::string& menu,
                   const std::vector<std::string>& items)
      : mFolder(std::filesystem::temp_directory_path() /
                ("qrvs-popup-" + menu + "-" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(mFolder / "nib" / nib);
    std::string entries, actions;
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (items[i].empty()) {
        entries += "    <addaction name=\"separator\"/>\n";
        continue;
      }
      // Separators use up a number too: the texts "Cut", "", "Paste" give item1, a separator and
      // item3.
      const std::string name = "item" + std::to_string(i + 1);
      entries += "    <addaction name=\"" + name + "\"/>\n";
      actions += "  <action name=\"" + name + "\"><property name=\"text\"><string>" + items[i] +
                 "</string></property></action>\n";
    }
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before the variable names its folder.
    std::ofstream(mFolder / "nib" / nib / (menu + ".ui"))
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ui version=\"4.0\">\n <class>" << menu
        << "</class>\n <widget class=\"QMainWindow\" name=\"" << menu
        << "\">\n  <widget class=\"QMenuBar\" name=\"bar\">\n   <widget class=\"QMenu\" name=\""
        << menu << "\">\n" << entries << "   </widget>\n   <addaction name=\"" << menu
        << "\"/>\n  </widget>\n" << actions << " </widget>\n</ui>\n";
    // Copied now, since setenv may invalidate the pointer getenv returned.
    if (const char* env = std::getenv("QRVS_RESOURCE_DIR")) mPrevious = env;
    ::setenv("QRVS_RESOURCE_DIR", mFolder.c_str(), 1);
  }
  ~TPopUpMenuLayout() {
    if (mPrevious) ::setenv("QRVS_RESOURCE_DIR", mPrevious->c_str(), 1);
    else ::unsetenv("QRVS_RESOURCE_DIR");
    // The error_code overload reports a failed removal without throwing, which in a destructor
    // would end the program.
    std::error_code ignored;
    std::filesystem::remove_all(mFolder, ignored);
  }
  TPopUpMenuLayout(const TPopUpMenuLayout&) = delete;
  TPopUpMenuLayout& operator=(const TPopUpMenuLayout&) = delete;

private:
  std::filesystem::path mFolder;
  // Empty when the variable was unset, so that the destructor unsets it again.
  std::optional<std::string> mPrevious;
};

}  // namespace platform_test
