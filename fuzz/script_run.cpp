// Whole runs of any script text: the interpreter must report, never crash or leak, whatever the
// statements do. Loops are the script's own; here every run is cancelled after a few polls of
// the event loop, as Ctrl+period would, and images are kept small.
#include "app/UserMessages.h"
#include "script/ScriptRun.h"

#include <cstddef>
#include <filesystem>
#include <system_error>
#include <cstdint>
#include <string_view>

namespace {

int gPolls = 0;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qrvs::script::SetMaxScriptImagePixels(1 << 16);
  // Member calls save images and write text files: keep them in a folder of their own.
  std::error_code ec;
  const std::filesystem::path folder = std::filesystem::temp_directory_path(ec) / "qrvs_fuzz_script_run";
  std::filesystem::create_directories(folder, ec);
  qrvs::script::SetScriptWorkingFolder(folder);
  InstallMessageSinks({[](std::string_view) {}, [](std::string_view) {}, [](std::string_view) {},
                       [] {
                         if (++gPolls >= 3) gAbort = true;
                       }});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  gPolls = 0;
  qrvs::script::ExecuteScript(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
