#pragma once
// The system's OpenGL driver keeps caches in blocks that only its own static data points to, and
// it is unloaded when the last context goes or the application object ends. The leak check at
// exit then finds those blocks pointed to by nothing, allocated from code of no module it can
// name, so no suppression can say whose they are. Held loaded to the end, the driver's data still
// points to them; a block the driver really drops is reported under the driver's name (and
// suppressed as the driver's, tests/lsan.supp), and a leak of ours is reported as ever.

#include <dlfcn.h>
#include <link.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qrvs::test_support {

// Keeps every OpenGL driver loaded now in memory to the end of the process.
inline void KeepOpenGLDriversLoaded() {
  std::vector<std::string> drivers;
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* found) {
        const std::string_view name = info->dlpi_name != nullptr ? info->dlpi_name : "";
        if (name.find("_dri.so") != std::string_view::npos || name.find("gallium") != std::string_view::npos)
          static_cast<std::vector<std::string>*>(found)->emplace_back(name);
        return 0;
      },
      &drivers);
  // Taken outside the walk, which holds the loader's lock; a handle never given back keeps the
  // driver loaded.
  for (const std::string& driver : drivers) dlopen(driver.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

}  // namespace qrvs::test_support
