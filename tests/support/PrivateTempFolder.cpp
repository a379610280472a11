// Linked into every test program: the program's temporary files go into a folder of its own, made
// fresh at start and removed at exit, so that two test programs (or two runs of the suite on one
// machine) never write the same fixed name under the system's temporary folder.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

class PrivateTempFolder {
 public:
  PrivateTempFolder() {
    std::error_code error;
    const std::filesystem::path base = std::filesystem::temp_directory_path(error);
    if (error) return;
    std::string pattern = (base / "qrvs-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return;
    mFolder = pattern;
    // temp_directory_path() reads TMPDIR first; child processes the tests start inherit it.
    ::setenv("TMPDIR", mFolder.c_str(), 1);
  }

  ~PrivateTempFolder() {
    if (mFolder.empty()) return;
    std::error_code error;
    std::filesystem::remove_all(mFolder, error);
  }

  PrivateTempFolder(const PrivateTempFolder&) = delete;
  PrivateTempFolder& operator=(const PrivateTempFolder&) = delete;

 private:
  std::filesystem::path mFolder;
};

const PrivateTempFolder gPrivateTempFolder;

}  // namespace
